#include "usbio/CUsbIoThread.h"

#include <exception>

CUsbIoThread::~CUsbIoThread() {
    // A derived class shuts its thread down in its own destructor while its
    // hooks still exist; this is the last guard.
    if (m_thread.joinable()) {
        m_terminate = true;
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void CUsbIoThread::ProcessData(CUsbIoBuf*) {}
void CUsbIoThread::ProcessBuffer(CUsbIoBuf*) {}
void CUsbIoThread::BufErrorHandler(CUsbIoBuf*) {}
void CUsbIoThread::OnThreadExit() {}
void CUsbIoThread::OnThreadError(const char*) {}
void CUsbIoThread::TerminateThread() { AbortPipe(); }

bool CUsbIoThread::AllocateBuffers(std::uint32_t sizeOfBuffer, std::uint32_t numberOfBuffers) {
    if (m_running) return false;
    m_pool.Free();
    return m_pool.Allocate(sizeOfBuffer, numberOfBuffers);
}

void CUsbIoThread::FreeBuffers() {
    if (!m_running) m_pool.Free();
}

bool CUsbIoThread::StartThread(std::uint32_t maxIoErrorCount) {
    if (m_running || !IsBound() || m_pool.Count() == 0) return false;
    if (m_thread.joinable()) m_thread.join();  // the previous run has ended
    m_maxErrorCount = maxIoErrorCount;
    m_terminate = false;
    m_running = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

bool CUsbIoThread::ShutdownThread() {
    m_terminate = true;
    if (!m_thread.joinable()) return true;
    if (m_thread.get_id() == std::this_thread::get_id()) return true;  // the thread ends after its hook
    TerminateThread();
    m_thread.join();
    return true;
}

void CUsbIoThread::Run() {
    // An exception that left the thread would end the program: it ends the
    // routine instead, and the class hears of it before the thread's exit.
    try {
        ThreadRoutine();
    } catch (const std::exception& error) {
        OnThreadError(error.what());
    } catch (...) {
        OnThreadError("unknown error");
    }
    OnThreadExit();
    m_running = false;
}

bool CUsbIoThread::CountResult(CUsbIoBuf* buf, std::uint32_t& consecutiveErrors) {
    if (buf->Status == USBIO_ERR_SUCCESS) {
        consecutiveErrors = 0;
        return true;
    }
    if (m_terminate) return false;  // the abort of a shutdown is no error of the pipe
    BufErrorHandler(buf);
    return ++consecutiveErrors <= m_maxErrorCount;
}

CUsbIoBuf* CUsbIoThread::NextBuffer() {
    CUsbIoBuf* buf = m_pool.Get();
    if (buf) {
        buf->NumberOfBytesToTransfer = buf->Size();
        buf->BytesTransferred = 0;
        buf->Status = USBIO_ERR_SUCCESS;
        buf->OperationFinished = false;
    }
    return buf;
}

void CUsbIoReader::ThreadRoutine() {
    std::uint32_t errors = 0;
    while (!m_terminate) {
        CUsbIoBuf* buf = NextBuffer();
        if (!buf) break;
        ProcessBuffer(buf);
        Transfer(buf, kReadPollMs);
        bool goOn = true;
        if (buf->Status == USBIO_ERR_TIMEOUT && buf->BytesTransferred == 0) {
            // nothing arrived yet: ask again
        } else if (CountResult(buf, errors)) {
            ProcessData(buf);
        } else {
            goOn = false;
        }
        m_pool.Put(buf);
        if (!goOn) break;
    }
}

void CUsbIoWriter::ThreadRoutine() {
    std::uint32_t errors = 0;
    while (!m_terminate) {
        CUsbIoBuf* buf = NextBuffer();
        if (!buf) break;
        ProcessBuffer(buf);
        // The end of the data goes out as its own buffer, empty when the fill
        // hook says so: on the wire a transfer whose length is a multiple of
        // the packet size ends only with a zero-length packet. A buffer left
        // empty without the end flag carries nothing; without this the thread
        // would spin on empty buffers for ever.
        const bool last = buf->OperationFinished || buf->NumberOfBytesToTransfer == 0;
        bool goOn = !last;
        if (buf->NumberOfBytesToTransfer > 0 || buf->OperationFinished) {
            Transfer(buf, kWriteTimeoutMs);
            if (!CountResult(buf, errors)) goOn = false;
        }
        m_pool.Put(buf);
        if (!goOn) break;
    }
}
