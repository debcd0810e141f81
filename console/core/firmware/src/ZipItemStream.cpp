#include "ZipItemStream.h"

#include "firmware/ZipReader.h"

namespace {

constexpr int kEncryptionHeaderSize = 12;
constexpr std::size_t kInputSize = 16384;
constexpr int kDataError = -3;

std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t byte) {
    const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

CZipItemStream::~CZipItemStream() { Close(); }

void CZipItemStream::UpdateKeys(std::uint8_t plain) {
    keys_[0] = CrcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813U + 1;
    keys_[2] = CrcStep(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

void CZipItemStream::InitKeys(const char* password) {
    keys_[0] = 0x12345678U;
    keys_[1] = 0x23456789U;
    keys_[2] = 0x34567890U;
    for (const char* p = password; *p != '\0'; ++p) UpdateKeys(static_cast<std::uint8_t>(*p));
}

void CZipItemStream::Decrypt(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t temp = (keys_[2] & 0xFFFF) | 2;
        bytes[i] ^= static_cast<std::uint8_t>(((temp * (temp ^ 1)) >> 8) & 0xFF);
        UpdateKeys(bytes[i]);
    }
}

std::uint32_t CZipItemStream::Open(const char* password) {
    Close();
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipResult::kCorrupt;
    encrypted_ = (info.flag & 1) != 0;
    if (!encrypted_) {
        if (unzOpenCurrentFile(archive_) != UNZ_OK) return ZipResult::kCorrupt;
        open_ = true;
        return ZipResult::kSuccess;
    }
    if (password == nullptr) return ZipResult::kPassword;
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return ZipResult::kCorrupt;
    if (unzOpenCurrentFile2(archive_, nullptr, nullptr, 1) != UNZ_OK) return ZipResult::kCorrupt;
    open_ = true;
    InitKeys(password);
    std::uint8_t header[kEncryptionHeaderSize];
    if (unzReadCurrentFile(archive_, header, sizeof header) != kEncryptionHeaderSize) {
        Close();
        return ZipResult::kCorrupt;
    }
    Decrypt(header, sizeof header);
    // The last header byte repeats the CRC's high byte, or with a data
    // descriptor the high byte of the DOS time.
    const std::uint8_t check = (info.flag & 8) != 0 ? static_cast<std::uint8_t>(info.dosDate >> 8)
                                                    : static_cast<std::uint8_t>(info.crc >> 24);
    if (header[kEncryptionHeaderSize - 1] != check) {
        Close();
        return ZipResult::kPassword;
    }
    expectedCrc_ = static_cast<std::uint32_t>(info.crc);
    remaining_ = info.uncompressed_size;
    crc_ = 0;
    ended_ = false;
    deflated_ = info.compression_method == Z_DEFLATED;
    if (deflated_) {
        inflater_ = z_stream{};
        if (inflateInit2(&inflater_, -MAX_WBITS) != Z_OK) {
            Close();
            return ZipResult::kCorrupt;
        }
        inflating_ = true;
        input_.resize(kInputSize);
    }
    return ZipResult::kSuccess;
}

int CZipItemStream::ReadDecrypted(void* buffer, unsigned length) {
    const int got = unzReadCurrentFile(archive_, buffer, length);
    if (got > 0) Decrypt(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(got));
    return got;
}

int CZipItemStream::Inflate(void* buffer, unsigned length) {
    inflater_.next_out = static_cast<Bytef*>(buffer);
    inflater_.avail_out = length;
    while (!ended_) {
        bool rawEnd = false;
        if (inflater_.avail_in == 0) {
            const int got = ReadDecrypted(input_.data(), static_cast<unsigned>(input_.size()));
            if (got < 0) return got;
            rawEnd = got == 0;
            inflater_.next_in = input_.data();
            inflater_.avail_in = static_cast<uInt>(got);
        }
        const int status = inflate(&inflater_, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            ended_ = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            return kDataError;
        const unsigned produced = length - inflater_.avail_out;
        if (produced > 0) return static_cast<int>(produced);
        if (rawEnd && !ended_) return kDataError;  // the data stop before the stream's end
    }
    return 0;
}

int CZipItemStream::Read(void* buffer, unsigned length) {
    if (!open_) return UNZ_PARAMERROR;
    if (!encrypted_) return unzReadCurrentFile(archive_, buffer, length);
    if (length > remaining_) length = static_cast<unsigned>(remaining_);
    if (length == 0) {
        ended_ = true;
        return 0;
    }
    const int got = deflated_ ? Inflate(buffer, length) : ReadDecrypted(buffer, length);
    if (got > 0) {
        remaining_ -= static_cast<std::uint64_t>(got);
        crc_ = static_cast<std::uint32_t>(
            crc32(crc_, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
    } else if (got == 0) {
        ended_ = true;
    } else if (encrypted_) {
        return kWrongPassword;  // with the right password the data would make sense
    }
    return got;
}

int CZipItemStream::Close() {
    if (!open_) return UNZ_OK;
    open_ = false;
    if (inflating_) inflateEnd(&inflater_);
    inflating_ = false;
    const int closed = unzCloseCurrentFile(archive_);
    if (encrypted_ && ended_ && crc_ != expectedCrc_) return UNZ_CRCERROR;
    return closed;
}
