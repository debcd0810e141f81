#pragma once
// A sensor on the network for the tests: a TCP server on 127.0.0.1 that
// speaks the sensor's SCPI as plain text ("*idn?", "*cls", "syst:err?",
// "syst:help:head?", the calibration data sets as definite-length blocks
// and their stores), one connection at a time. "raw?" answers whatever the
// test put into `SetRawReply`. A reply can be held back part-way, as from a
// sensor that is slow to answer (`HoldNextReply`, `ReleaseHeldReply`).
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScpiLoopbackServer {
public:
    ScpiLoopbackServer();
    ~ScpiLoopbackServer();
    int Port() const { return m_port; }

    void SetIdentity(const std::string& idn);
    void SetRawReply(const std::string& bytes);
    void SetSystemError(const std::string& reply);
    std::string Stored(const std::string& header);
    // The next reply (to a line holding `command`, when one is named) goes
    // out up to `sentFirst` bytes only; the rest waits for ReleaseHeldReply,
    // and so do the commands behind it.
    void HoldNextReply(std::size_t sentFirst, const std::string& command = "");
    void ReleaseHeldReply();

private:
    void Run();
    void Serve(int fd);
    // Answers complete commands from `input`; false when the peer should be dropped.
    void Handle(int fd, std::string& input);
    std::string Answer(const std::string& command, const std::string* block);
    bool Send(int fd, const char* bytes, std::size_t size);
    // Sends `reply`, holding its rest back when a hold is set.
    bool SendReply(int fd, const std::string& reply, const std::vector<std::string>& commands);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holdSet = false, m_releaseGiven = false;
    std::size_t m_holdAt = 0;
    std::string m_holdCommand;
    std::string m_identity = "Velto&Marrune,ZUL-Z51,100017,1.00";
    std::string m_raw;
    std::string m_systemError = "0,\"No error\"";
    std::map<std::string, std::string> m_data;  // "cal:data", "cal:user:data"
    std::thread m_thread;
};
