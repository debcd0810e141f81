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

    explicit CZipItemStream(unzFile archive) : archive_(archive) {}
    ~CZipItemStream();
    CZipItemStream(const CZipItemStream&) = delete;
    CZipItemStream& operator=(const CZipItemStream&) = delete;

    // A ZipResult code: success, password required or corrupt.
    std::uint32_t Open(const char* password);
    // Bytes read, 0 at the end, kWrongPassword or another negative value on an error.
    int Read(void* buffer, unsigned length);
    // UNZ_OK, or an error such as UNZ_CRCERROR when the whole item was read.
    int Close();
    bool IsOpen() const { return open_; }
    bool IsEncrypted() const { return encrypted_; }

private:
    void InitKeys(const char* password);
    void UpdateKeys(std::uint8_t plain);
    void Decrypt(std::uint8_t* bytes, std::size_t count);
    int ReadDecrypted(void* buffer, unsigned length);
    int Inflate(void* buffer, unsigned length);

    unzFile archive_;
    bool open_ = false;
    bool encrypted_ = false;
    bool deflated_ = false;
    bool ended_ = false;
    bool inflating_ = false;
    std::uint32_t keys_[3] = {};
    std::uint32_t expectedCrc_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t remaining_ = 0;  // of the stated size: no item unpacks to more
    z_stream inflater_{};
    std::vector<std::uint8_t> input_;
};
