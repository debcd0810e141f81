#pragma once
// Pipe threads: a thread per pipe that keeps its ring of buffers moving and
// calls the hooks of its class for every buffer.
#include <atomic>
#include <cstdint>
#include <thread>

#include "usbio/CUsbIoPipe.h"

class CUsbIoThread : public CUsbIoPipe {
public:
    CUsbIoThread() = default;
    // Hooks, in this order: received data, fill or prepare, buffer error,
    // thread exit, the thread routine, terminate.
    ~CUsbIoThread() override;
    virtual void ProcessData(CUsbIoBuf* buf);
    virtual void ProcessBuffer(CUsbIoBuf* buf);
    virtual void BufErrorHandler(CUsbIoBuf* buf);
    virtual void OnThreadExit();
    // An exception ended the thread routine (called on the thread, before
    // OnThreadExit); it must not throw.
    virtual void OnThreadError(const char* what);
    virtual void ThreadRoutine() = 0;
    // Called by ShutdownThread after the terminate request: aborts the pipe.
    virtual void TerminateThread();

    bool AllocateBuffers(std::uint32_t sizeOfBuffer, std::uint32_t numberOfBuffers);
    void FreeBuffers();
    bool StartThread(std::uint32_t maxIoErrorCount = 3);
    // Requests the end, calls TerminateThread and waits for the thread's end
    // (from the thread itself it only requests the end).
    bool ShutdownThread();
    bool IsRunning() const { return m_running; }

    // How long a reader waits for data before it looks at the terminate request.
    static constexpr std::uint32_t kReadPollMs = 100;
    // A writer waits as long as the device takes (0 = no limit): a buffer
    // given up after a time would leave a hole in the stream, and a shutdown
    // ends a waiting write through the pipe abort anyway.
    static constexpr std::uint32_t kWriteTimeoutMs = 0;

protected:
    CUsbIoBufPool m_pool;
    std::atomic<bool> m_terminate{false};
    std::uint32_t m_maxErrorCount = 3;
    // The next buffer of the ring, reset for a transfer of its full size.
    CUsbIoBuf* NextBuffer();
    // Counts a transfer's outcome; false once the thread must end.
    bool CountResult(CUsbIoBuf* buf, std::uint32_t& consecutiveErrors);

private:
    void Run();
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

class CUsbIoReader : public CUsbIoThread {
public:
    void ThreadRoutine() override;
};

class CUsbIoWriter : public CUsbIoThread {
public:
    void ThreadRoutine() override;
};
