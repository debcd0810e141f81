#pragma once
// A sensor on the network for the tests: a TCP server on 127.0.0.1 that
// speaks the sensor's SCPI as plain text ("*idn?", "*cls", "syst:err?",
// "syst:help:head?", the calibration data sets as definite-length blocks
// and their stores), one connection at a time. "raw?" answers whatever the
// test put into `SetRawReply`.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class ScpiLoopbackServer {
public:
    ScpiLoopbackServer();
    ~ScpiLoopbackServer();
    int Port() const { return m_port; }

    void SetIdentity(const std::string& idn);
    void SetRawReply(const std::string& bytes);
    void SetSystemError(const std::string& reply);
    std::string Stored(const std::string& header);

private:
    void Run();
    void Serve(int fd);
    // Answers complete commands from `input`; false when the peer should be dropped.
    void Handle(int fd, std::string& input);
    std::string Answer(const std::string& command, const std::string* block);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_identity = "Velto&Marrune,ZUL-Z51,100017,1.00";
    std::string m_raw;
    std::string m_systemError = "0,\"No error\"";
    std::map<std::string, std::string> m_data;  // "cal:data", "cal:user:data"
    std::thread m_thread;
};
