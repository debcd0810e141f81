// The pipe side of the USB link: reader, buffered writer and file writer,
// the receive queue, the response stopwatch and the command text.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "CUsbLayer.h"
#include "CUserString.h"
#include "suite/FileIO.h"

namespace {
// Three pipe workers run on threads that CUsbLayer starts. The reader clears each buffer before a
// transfer and passes received bytes to OnReceived, which cuts them into IO_BLOCKs on the receive
// queue and then informs a callback or a window. The buffered writer streams its own copy of a
// byte array, and the file writer streams a regular file. Both writers report through m_writing
// and OnWriterEnd, and Write and StartFileWrite share m_writeMutex. Commands collect in m_pending
// through AddCommand and go out in Flush, which starts the response stopwatch that OnReceived
// updates.
constexpr std::uint32_t kReadBuffers = 64;
constexpr std::uint32_t kWriteBuffers = 64;
constexpr std::uint32_t kWriteBufferSize = 4096;
}  // namespace

// ---- reader ----

CUsbIoRdBuf::~CUsbIoRdBuf() { ShutdownThread(); }

// Each read asks for the full buffer size, and zeroing first means no bytes from the previous
// transfer remain past BytesTransferred.
void CUsbIoRdBuf::ProcessBuffer(CUsbIoBuf* buf) {
    std::fill_n(static_cast<std::uint8_t*>(buf->Buffer()), buf->Size(), 0);
    buf->NumberOfBytesToTransfer = buf->Size();
}

void CUsbIoRdBuf::ProcessData(CUsbIoBuf* buf) {
    // m_last is recorded before the status check, so it also points at a failed buffer; failed
    // buffers never reach OnReceived and are reported through BufErrorHandler instead.
    m_last = buf;
    if (buf->Status != USBIO_ERR_SUCCESS) return;
    std::this_thread::yield();
    m_link.OnReceived(static_cast<const std::uint8_t*>(buf->Buffer()), buf->BytesTransferred);
    std::this_thread::yield();
}

void CUsbIoRdBuf::BufErrorHandler(CUsbIoBuf* buf) {
    m_link.ReportError(buf->Status, m_link.PipeName().c_str());
}

void CUsbIoRdBuf::OnThreadError(const char* what) { m_link.LogThreadError(what); }

// The pipe is aborted before OnReaderEnd clears m_reading, so nothing is still pending on the pipe
// once IsReading turns false.
void CUsbIoRdBuf::OnThreadExit() {
    AbortPipe();
    m_link.OnReaderEnd();
}

// ---- buffered writer ----

CUsbIoWrBuf::~CUsbIoWrBuf() { ShutdownThread(); }

// The bytes are copied, so the caller's buffer may go away after Write returns; a null pointer or
// a negative length gives empty data, and the position is reset so the next send starts at the
// first byte.
void CUsbIoWrBuf::SetData(const void* bytes, int length) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    m_data.assign(p, p + (p ? std::max(0, length) : 0));
    m_position = 0;
}

// Example with 10000 bytes and 4096-byte buffers: transfers of 4096, 4096 and 1808 bytes, then a
// zero-byte buffer marked finished ends the operation.
void CUsbIoWrBuf::ProcessBuffer(CUsbIoBuf* buf) {
    if (m_position >= m_data.size()) {
        buf->NumberOfBytesToTransfer = 0;
        buf->OperationFinished = true;
        return;
    }
    const std::size_t n = std::min<std::size_t>(buf->Size(), m_data.size() - m_position);
    std::copy_n(m_data.data() + m_position, n, static_cast<std::uint8_t*>(buf->Buffer()));
    buf->NumberOfBytesToTransfer = static_cast<std::uint32_t>(n);
    m_position += n;
}

void CUsbIoWrBuf::BufErrorHandler(CUsbIoBuf* buf) {
    m_link.ReportError(buf->Status, m_link.PipeName().c_str());
}

void CUsbIoWrBuf::OnThreadError(const char* what) { m_link.LogThreadError(what); }

void CUsbIoWrBuf::OnThreadExit() { m_link.OnWriterEnd(); }

// ---- file writer ----

CUsbIoWrFile::~CUsbIoWrFile() {
    ShutdownThread();
    CloseFile();
}

// m_length ends up as the size of the whole file, while m_sent counts only the bytes read after
// the offset.
bool CUsbIoWrFile::OpenFile(const char* path, std::int64_t offset) {
    CloseFile();
    m_sent = 0;
    m_length = 0;
    // Only a regular file is streamed: a FIFO or a device is refused at once
    // instead of blocking the caller or sending for ever.
    int fd = -1;
    if (!path || !suite::OpenRegularFile(path, fd)) return false;
    // After a successful fdopen the FILE owns the descriptor and fclose in CloseFile closes it;
    // only on failure must the descriptor be closed by hand.
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        return false;
    }
    if (std::fseek(m_file, 0, SEEK_END) != 0) {
        CloseFile();
        return false;
    }
    m_length = std::ftell(m_file);
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
        CloseFile();
        return false;
    }
    return true;
}

void CUsbIoWrFile::CloseFile() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

// Without an open file the buffer is sent empty but not marked finished.
void CUsbIoWrFile::ProcessBuffer(CUsbIoBuf* buf) {
    if (!m_file) {
        buf->NumberOfBytesToTransfer = 0;
        return;
    }
    const std::size_t n = std::fread(buf->Buffer(), 1, buf->Size(), m_file);
    // A zero read stops the stream, whether it comes from end of file or from a read error.
    if (n == 0) {
        buf->NumberOfBytesToTransfer = 0;
        buf->OperationFinished = true;
        return;
    }
    buf->NumberOfBytesToTransfer = static_cast<std::uint32_t>(n);
    m_sent += static_cast<std::int64_t>(n);
}

void CUsbIoWrFile::BufErrorHandler(CUsbIoBuf* buf) { m_link.ReportError(buf->Status, nullptr); }

void CUsbIoWrFile::OnThreadError(const char* what) { m_link.LogThreadError(what); }

void CUsbIoWrFile::OnThreadExit() {
    CloseFile();
    m_link.OnWriterEnd();
}

// ---- the link's pipe side ----

bool CUsbLayer::IsReading() {
    // The flags are written by the pipe threads; the yield gives them a chance to run before a
    // polling caller reads the flag again.
    std::this_thread::yield();
    return m_reading;
}

bool CUsbLayer::IsWriting() {
    std::this_thread::yield();
    return m_writing;
}

// Nothing happens unless the device is open and the in endpoint was found; if several pipes match
// m_inEndpoint, the last one is kept.
void CUsbLayer::StartReader() {
    if (!m_opened) return;
    USBIO_CONFIGURATION_INFO info;
    if (!ReadConfigurationInfo(info, "getting configuration")) return;
    bool found = false;
    for (std::uint32_t i = 0; i < info.NbOfPipes && i < USBIO_MAX_PIPES; ++i) {
        if (info.PipeInfo[i].EndpointAddress == m_inEndpoint && m_inFound) {
            m_currentPipe = info.PipeInfo[i];
            found = true;
        }
    }
    if (!found) {
        Log("Error in getting pipe info\r\n");
        return;
    }
    {
        // The name is set under the log mutex because PipeName reads it from the reader thread's
        // error handler.
        std::lock_guard<std::recursive_mutex> lock(m_logMutex);
        m_pipeName = FormatC("Pipe 0x%02X: ", m_inEndpoint);
    }
    m_reader.FreeBuffers();
    // A read buffer size of 0 is raised to 1 so that allocation never asks for empty buffers.
    if (!m_reader.AllocateBuffers(std::max<std::uint32_t>(m_readBufferSize, 1), kReadBuffers)) {
        Log("Cannot allocate buffers.\r\n");
        return;
    }
    // The flag is set before the start so that a thread ending at once clears it.
    m_reading = true;
    if (!m_reader.StartThread(5)) {
        m_reading = false;
        Log("Cannot start receive thread.\r\n");
        return;
    }
    Log("Read thread started\r\n");
}

std::string CUsbLayer::PipeName() const {
    std::lock_guard<std::recursive_mutex> lock(m_logMutex);
    return m_pipeName;
}

// Only whole blocks are queued: a count worth two and a half blocks adds two, and the remainder is
// dropped. The callback still receives the full raw count, and when a callback is set the window
// gets no message.
void CUsbLayer::OnReceived(const std::uint8_t* bytes, std::uint32_t count) {
    m_response.Update();
    const int blocks = static_cast<int>(count / IO_BLOCK::kSize);
    for (int i = 0; i < blocks; ++i)
        m_receiveQueue.Add(IO_BLOCK::FromBytes(bytes + static_cast<std::size_t>(i) * IO_BLOCK::kSize));
    if (CCallbackInterface* callback = m_callback.load()) {
        callback->OnDataReceived(reinterpret_cast<const IO_BLOCK*>(bytes), static_cast<int>(count));
    } else if (CMessageWindow* owner = m_owner.load(); owner && owner->IsWindow()) {
        // The reader reuses its buffer at once, so the message carries no address.
        owner->PostMessage(WM_USB_DATA, 0, blocks);
    }
}

// Log may throw while building the text; the exception must not escape into the thread's error
// path.
void CUsbLayer::LogThreadError(const char* what) {
    try {
        Log("Pipe thread stopped: %s\r\n", what);
    } catch (...) {
        // out of memory for the text: the thread's end is still reported
    }
}

void CUsbLayer::OnReaderEnd() {
    m_reading = false;
    if (CCallbackInterface* callback = m_callback.load()) callback->OnReadThreadEnd();
    Log("\r\nRead thread terminated\r\n");
}

void CUsbLayer::OnWriterEnd() {
    m_writing = false;
    if (CCallbackInterface* callback = m_callback.load()) callback->OnWriteThreadEnd();
    Log("Write thread terminated\r\n");
}

// The running buffered writer is stopped before its data is replaced, because its thread reads
// m_data. The result is the requested length clamped to 0, not the number of bytes sent, since
// sending continues on the thread.
int CUsbLayer::Write(const void* bytes, int length) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_bufWriter.ShutdownThread();
    m_bufWriter.SetData(bytes, length);
    m_bufWriter.FreeBuffers();
    if (!m_bufWriter.AllocateBuffers(kWriteBufferSize, kWriteBuffers)) {
        Log("Cannot allocate Buffers\r\n");
        return 0;
    }
    m_writing = true;
    if (!m_bufWriter.StartThread(3)) {
        m_writing = false;
        Log("Cannot start write thread\r\n");
        return 0;
    }
    return std::max(0, length);
}

// Both writers are stopped under the write mutex, so only one of them sends at a time.
bool CUsbLayer::StartFileWrite(const char* path, std::int32_t offset) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_bufWriter.ShutdownThread();
    m_fileWriter.ShutdownThread();
    if (!m_fileWriter.OpenFile(path, offset)) {
        Log("Unable to open file '%s'\r\n", path ? path : "");
        return false;
    }
    m_fileWriter.FreeBuffers();
    // The tolerated error is set before the file thread starts, so it already applies to the first
    // transfers.
    SetToleratedError(kTolerateStreamStart);
    if (!m_fileWriter.AllocateBuffers(kWriteBufferSize, kWriteBuffers)) {
        Log("Cannot allocate Buffers\r\n");
        return false;
    }
    m_writing = true;
    if (!m_fileWriter.StartThread(3)) {
        m_writing = false;
        Log("Cannot start write thread\r\n");
        return false;
    }
    return true;
}

// The percentage is truncated: 250 of 1000 bytes gives 25, and an empty or unopened file gives 0.
int CUsbLayer::GetWritePercent() const {
    const std::int64_t length = m_fileWriter.FileLength();
    if (length <= 0) return 0;
    return static_cast<int>(static_cast<double>(m_fileWriter.SentBytes()) / static_cast<double>(length) *
                            100.0);
}

// This always returns true, and a null pointer is accepted and just skipped.
bool CUsbLayer::GetResponseTime(std::uint32_t* milliseconds) {
    if (milliseconds) *milliseconds = m_response.GetLastElapsed();
    return true;
}

// The whole receive queue is drained into the decoder; an empty queue passes zero blocks.
bool CUsbLayer::FetchBlocks() {
    const int count = m_receiveQueue.GetCount();
    std::vector<IO_BLOCK> blocks(static_cast<std::size_t>(std::max(count, 0)));
    const int taken = count > 0 ? m_receiveQueue.GetData(blocks.data(), count) : 0;
    return m_decoder.SetBlocks(blocks.data(), taken);
}

// The block starts zeroed, so if GetFirst writes nothing the caller gets an all-zero block.
IO_BLOCK CUsbLayer::GetNextBlock() {
    IO_BLOCK block{};
    m_decoder.GetBlockQueue().GetFirst(block);
    return block;
}

// The two numeric arguments are not used. An empty queue returns 0 and leaves text untouched.
int CUsbLayer::ReadResponse(std::uintptr_t, std::intptr_t, std::string& text) {
    const int count = m_receiveQueue.GetCount();
    if (count <= 0) return 0;
    std::vector<IO_BLOCK> blocks(static_cast<std::size_t>(count));
    const int taken = m_receiveQueue.GetData(blocks.data(), count);
    m_decoder.Decode(blocks.data(), static_cast<unsigned>(taken));
    return m_decoder.GetText(text);
}

// ---- command text ----

void CUsbLayer::SetSleeper(std::function<void(unsigned milliseconds)> sleeper) {
    // An empty function is replaced by a real sleep, so m_sleeper is always callable in
    // AddCommand.
    if (!sleeper) sleeper = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m_sleeper = std::move(sleeper);
}

// Lines that are passed over count as success but add nothing. Directives are matched anywhere in
// the uppercased line: "@del 500" sleeps 500 ms and "@tmo 2" calls SetTimeout(2.0). "@EXIT" and
// unknown directives return false, and only "@OUT" falls through to be queued.
bool CUsbLayer::AddCommand(const std::string& line) {
    if (!m_opened) return false;
    if (IsPassedOverCommand(line)) return true;
    if (line[0] == '@') {
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        CUserString tokens;
        tokens.SetText(upper.c_str());
        if (upper.find("@DEL") != std::string::npos) {
            tokens.ParseKeyword("@DEL", " ,=\t", ';');
            // Without a number the wait is 0 ms.
            const std::int32_t ms = tokens.GetTokenCount() > 0 ? tokens.GetTokenLong(0) : 0;
            if (ms > 0) m_sleeper(static_cast<unsigned>(ms));
            return true;
        }
        if (upper.find("@TMO") != std::string::npos) {
            tokens.ParseKeyword("@TMO", " ,=\t", ';');
            return SetTimeout(tokens.GetTokenCount() > 0 ? tokens.GetTokenDouble(0) : 0.0);
        }
        if (upper.find("@EXIT") != std::string::npos) return false;
        if (upper.find("@OUT") == std::string::npos) return false;
        // "@OUT": the whole line goes out as it is.
    }
    // Every queued line ends with "\n\r", in that order.
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending += line;
    m_pending += "\n\r";
    return true;
}

// m_pending is cleared first, so only this line is sent; a directive that queues nothing returns
// true without writing.
bool CUsbLayer::SendCommand(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pending.clear();
    }
    if (!AddCommand(line)) return false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (m_pending.empty()) return true;
    }
    return Flush();
}

// The swap empties m_pending under the lock, so lines added during the write wait for the next
// flush.
bool CUsbLayer::Flush() {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        text.swap(m_pending);
    }
    // Started before the write, so that a quick reply is not measured against
    // the previous start.
    m_response.Start();
    // Empty text gives a Write result of 0 and so returns false.
    return Write(text.data(), static_cast<int>(text.size())) > 0;
}
