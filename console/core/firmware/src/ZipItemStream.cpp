/*
 * Streams one item of a minizip archive. Reads either go straight to minizip or, for items with
 * the encryption flag, the item is opened raw and decrypted and inflated here. Open must come
 * first: it checks the password against the 12-byte encryption header and sets up the keys, the
 * remaining byte count and the inflater. Read then decrypts each raw byte with three rolling keys,
 * inflates deflated data and keeps a running CRC-32 over what it returns. Close ends the inflater
 * and minizip's item and, when an encrypted item was read to its end, compares that CRC with the
 * stated one.
 */
#include "ZipItemStream.h"

#include "firmware/ZipReader.h"

namespace {

constexpr int kEncryptionHeaderSize = 12;
constexpr std::size_t kInputSize = 16384;
constexpr int kDataError = -3;

// One byte of table-driven CRC-32 using zlib's table, without the inversion on entry and exit that
// crc32() adds, as the key update uses it.
std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t byte) {
    const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

CZipItemStream::~CZipItemStream() { Close(); }

// The key update of traditional zip encryption, fed with each plaintext byte. Key 1 takes the low
// byte of the new key 0, and key 2 takes the top byte of the new key 1, so the three must change
// in exactly this order.
void CZipItemStream::UpdateKeys(std::uint8_t plain) {
    m_keys[0] = CrcStep(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813U + 1;
    m_keys[2] = CrcStep(m_keys[2], static_cast<std::uint8_t>(m_keys[1] >> 24));
}

void CZipItemStream::InitKeys(const char* password) {
    m_keys[0] = 0x12345678U;
    m_keys[1] = 0x23456789U;
    m_keys[2] = 0x34567890U;
    for (const char* p = password; *p != '\0'; ++p) UpdateKeys(static_cast<std::uint8_t>(*p));
}

// Each byte is XORed with a keystream byte derived from the low 16 bits of key 2, and the keys are
// then updated with the plain byte just recovered. Bytes must therefore pass in stream order, each
// call continuing where the last one stopped.
void CZipItemStream::Decrypt(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t temp = (m_keys[2] & 0xFFFF) | 2;
        bytes[i] ^= static_cast<std::uint8_t>(((temp * (temp ^ 1)) >> 8) & 0xFF);
        UpdateKeys(bytes[i]);
    }
}

std::uint32_t CZipItemStream::Open(const char* password) {
    Close();
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipResult::kCorrupt;
    m_encrypted = (info.flag & 1) != 0;
    if (!m_encrypted) {
        if (unzOpenCurrentFile(m_archive) != UNZ_OK) return ZipResult::kCorrupt;
        m_open = true;
        return ZipResult::kSuccess;
    }
    if (password == nullptr) return ZipResult::kPassword;
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return ZipResult::kCorrupt;
    // The last argument asks minizip for the raw stored bytes, still encrypted and compressed.
    if (unzOpenCurrentFile2(m_archive, nullptr, nullptr, 1) != UNZ_OK) return ZipResult::kCorrupt;
    m_open = true;
    InitKeys(password);
    std::uint8_t header[kEncryptionHeaderSize];
    if (unzReadCurrentFile(m_archive, header, sizeof header) != kEncryptionHeaderSize) {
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
    m_expectedCrc = static_cast<std::uint32_t>(info.crc);
    // Read stops at the stated uncompressed size, and reaching that stop is what marks the item as
    // ended for the CRC check in Close.
    m_remaining = info.uncompressed_size;
    m_crc = 0;
    m_ended = false;
    m_deflated = info.compression_method == Z_DEFLATED;
    if (m_deflated) {
        m_inflater = z_stream{};
        // Negative window bits set up raw deflate without a zlib header, as zip stores it.
        if (inflateInit2(&m_inflater, -MAX_WBITS) != Z_OK) {
            Close();
            return ZipResult::kCorrupt;
        }
        m_inflating = true;
        m_input.resize(kInputSize);
    }
    return ZipResult::kSuccess;
}

int CZipItemStream::ReadDecrypted(void* buffer, unsigned length) {
    const int got = unzReadCurrentFile(m_archive, buffer, length);
    if (got > 0) Decrypt(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(got));
    return got;
}

int CZipItemStream::Inflate(void* buffer, unsigned length) {
    m_inflater.next_out = static_cast<Bytef*>(buffer);
    m_inflater.avail_out = length;
    while (!m_ended) {
        bool rawEnd = false;
        // New raw input is fetched only once inflate has used up the last; a read of 0 bytes means
        // the stored data are exhausted. Z_BUF_ERROR only says that no progress was possible with
        // this input, so the loop reads more and tries again.
        if (m_inflater.avail_in == 0) {
            const int got = ReadDecrypted(m_input.data(), static_cast<unsigned>(m_input.size()));
            if (got < 0) return got;
            rawEnd = got == 0;
            m_inflater.next_in = m_input.data();
            m_inflater.avail_in = static_cast<uInt>(got);
        }
        const int status = inflate(&m_inflater, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            m_ended = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            return kDataError;
        const unsigned produced = length - m_inflater.avail_out;
        if (produced > 0) return static_cast<int>(produced);
        if (rawEnd && !m_ended) return kDataError;  // the data stop before the stream's end
    }
    return 0;
}

int CZipItemStream::Read(void* buffer, unsigned length) {
    if (!m_open) return UNZ_PARAMERROR;
    if (!m_encrypted) return unzReadCurrentFile(m_archive, buffer, length);
    // Example: with 100 bytes left and a request for 16384, only 100 are asked for; the next call
    // finds 0 left and reports the end.
    if (length > m_remaining) length = static_cast<unsigned>(m_remaining);
    if (length == 0) {
        m_ended = true;
        return 0;
    }
    const int got = m_deflated ? Inflate(buffer, length) : ReadDecrypted(buffer, length);
    if (got > 0) {
        m_remaining -= static_cast<std::uint64_t>(got);
        m_crc = static_cast<std::uint32_t>(
            crc32(m_crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
    } else if (got == 0) {
        m_ended = true;
    } else if (m_encrypted) {
        return kWrongPassword;  // with the right password the data would make sense
    }
    return got;
}

int CZipItemStream::Close() {
    if (!m_open) return UNZ_OK;
    m_open = false;
    if (m_inflating) inflateEnd(&m_inflater);
    m_inflating = false;
    const int closed = unzCloseCurrentFile(m_archive);
    // The item was opened raw, so its CRC is compared here, and only when every byte up to the end
    // was read.
    if (m_encrypted && m_ended && m_crc != m_expectedCrc) return UNZ_CRCERROR;
    return closed;
}
