#pragma once
// A sensor on the network for the tests: a TCP server on 127.0.0.1 that
// speaks the sensor's SCPI as plain text ("*idn?", "*cls", "syst:err?",
// "syst:help:head?", the calibration data sets as definite-length blocks
// and their stores), one connection at a time. "raw?" answers whatever the
// test put into `SetRawReply`. A reply can be held back part-way, as from a
// sensor that is slow to answer (`HoldNextReply`, `ReleaseHeldReply`), or
// go on for ever (`SetEndlessReply`).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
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
    // The next "raw?" is answered by `head` and then `piece` over and over,
    // each after `pause`, until the peer goes away, StopStreaming is called
    // or the server ends: an instrument that keeps sending.
    void SetEndlessReply(const std::string& head, const std::string& piece,
                         std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    void StopStreaming();

private:
    void Run();
    void Serve(int fd);
    // Answers complete commands from `input`; false when the peer should be dropped.
    void Handle(int fd, std::string& input);
    std::string Answer(const std::string& command, const std::string* block);
    bool Send(int fd, const char* bytes, std::size_t size);
    // Sends `reply`, holding its rest back when a hold is set.
    bool SendReply(int fd, const std::string& reply, const std::vector<std::string>& commands);
    // Sends the endless reply's pieces; false when the peer went away.
    bool Stream(int fd);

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
    bool m_endlessSet = false, m_streaming = false;
    std::string m_endlessHead, m_endlessPiece;
    std::chrono::milliseconds m_endlessPause{0};
    std::map<std::string, std::string> m_data;  // "cal:data", "cal:user:data"
    std::thread m_thread;
};

// Runs `call` on a thread of its own and waits for it at most `bound`. A
// call still held by the streaming server then is ended by stopping the
// stream; `ended` tells whether it ended in time. Answers the call's result.
template <typename Call>
auto EndsWhileServerStreams(ScpiLoopbackServer& server, Call call, bool& ended,
                            std::chrono::seconds bound = std::chrono::seconds(30)) {
    auto result = std::async(std::launch::async, call);
    ended = result.wait_for(bound) == std::future_status::ready;
    if (!ended) server.StopStreaming();
    return result.get();
}
