#pragma once
// Reads the current item of an open archive. Items without encryption go
// through minizip as they are; encrypted items (traditional zip encryption,
// which the installed minizip cannot undo) are read raw, decrypted and
// inflated here.

#include <cstdint>
#include <string>
#include <vector>

#include <unzip.h>
#include <zlib.h>

class CZipItemStream {
public:
    static constexpr int kWrongPassword = -106;

    explicit CZipItemStream(unzFile archive) : m_archive(archive) {}
    ~CZipItemStream();
    CZipItemStream(const CZipItemStream&) = delete;
    CZipItemStream& operator=(const CZipItemStream&) = delete;

    // A ZipResult code: success, password required or corrupt.
    std::uint32_t Open(const char* password);
    // Bytes read, 0 at the end, kWrongPassword or another negative value on an error.
    int Read(void* buffer, unsigned length);
    // UNZ_OK, or an error such as UNZ_CRCERROR when the whole item was read.
    int Close();
    bool IsOpen() const { return m_open; }
    bool IsEncrypted() const { return m_encrypted; }

private:
    void InitKeys(const char* password);
    void UpdateKeys(std::uint8_t plain);
    void Decrypt(std::uint8_t* bytes, std::size_t count);
    int ReadDecrypted(void* buffer, unsigned length);
    int Inflate(void* buffer, unsigned length);

    unzFile m_archive;
    bool m_open = false;
    bool m_encrypted = false;
    bool m_deflated = false;
    bool m_ended = false;
    bool m_inflating = false;
    std::uint32_t m_keys[3] = {};
    std::uint32_t m_expectedCrc = 0;
    std::uint32_t m_crc = 0;
    std::uint64_t m_remaining = 0;  // of the stated size: no item unpacks to more
    z_stream m_inflater{};
    std::vector<std::uint8_t> m_input;
};
