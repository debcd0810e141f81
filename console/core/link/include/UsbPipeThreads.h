#pragma once
// The link's pipe threads: the reader that queues reply blocks, the
// buffered writer behind Write and the file writer that streams an image.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "usbio/CUsbIoThread.h"

class CUsbLayer;

class CUsbIoRdBuf : public CUsbIoReader {
public:
    explicit CUsbIoRdBuf(CUsbLayer& link) : m_link(link) {}
    ~CUsbIoRdBuf() override;
    void ProcessData(CUsbIoBuf* buf) override;
    void ProcessBuffer(CUsbIoBuf* buf) override;
    void BufErrorHandler(CUsbIoBuf* buf) override;
    void OnThreadError(const char* what) override;
    void OnThreadExit() override;

private:
    CUsbLayer& m_link;
    CUsbIoBuf* m_last = nullptr;
};

class CUsbIoWrBuf : public CUsbIoWriter {
public:
    explicit CUsbIoWrBuf(CUsbLayer& link) : m_link(link) {}
    ~CUsbIoWrBuf() override;
    // A copy of the bytes to send; the send position starts at 0.
    void SetData(const void* bytes, int length);
    void ProcessBuffer(CUsbIoBuf* buf) override;
    void BufErrorHandler(CUsbIoBuf* buf) override;
    void OnThreadError(const char* what) override;
    void OnThreadExit() override;

private:
    CUsbLayer& m_link;
    std::vector<std::uint8_t> m_data;
    std::size_t m_position = 0;
};

class CUsbIoWrFile : public CUsbIoWriter {
public:
    explicit CUsbIoWrFile(CUsbLayer& link) : m_link(link) {}
    ~CUsbIoWrFile() override;
    // Opens the file at the offset; false when it cannot be opened or sought.
    bool OpenFile(const char* path, std::int64_t offset);
    std::int64_t SentBytes() const { return m_sent; }
    std::int64_t FileLength() const { return m_length; }
    void ProcessBuffer(CUsbIoBuf* buf) override;
    void BufErrorHandler(CUsbIoBuf* buf) override;
    void OnThreadError(const char* what) override;
    void OnThreadExit() override;

private:
    void CloseFile();
    CUsbLayer& m_link;
    std::FILE* m_file = nullptr;
    std::atomic<std::int64_t> m_sent{0};
    std::atomic<std::int64_t> m_length{0};
};
