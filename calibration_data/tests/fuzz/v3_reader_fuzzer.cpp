// Feeds arbitrary bytes to the version 3.0 and 3.1 readers, once as given and
// once with a repaired header and checksum so that the record walk and the
// payload views are reached. A set that was read is formatted again. Only
// MorvaneDLLError may leave the library.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/CalibDataBufferCommonV3.h"
#include "quorra/Quorra.h"

namespace {

void StoreU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Magic, version, revision, total length and trailer made valid.
std::string Sealed(std::string bytes) {
    std::memcpy(&bytes[0], CalibDataBufferCommonV3::magic, CalibDataBufferCommonV3::magicSize);
    bytes[14] = '3';
    bytes[15] = (bytes[15] & 1) != 0 ? '1' : '0';
    StoreU32(bytes, 16, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t data = bytes.size() - 4;
    StoreU32(bytes, data, CalibDataBufferCommonV3::Checksum(bytes.data(), data));
    return bytes;
}

void ReadAndWriteAgain(const std::string& bytes, bool revision31) {
    CQuorra set;
    try {
        if (revision31)
            set.ParseBuffer_3_1(bytes);
        else
            set.ParseBuffer_3_0(bytes);
    } catch (const MorvaneDLLError&) {
        return;
    }
    std::string again(bytes.size() * 2 + 4096, '\0');
    try {
        if (revision31)
            set.FormatBuffer_3_1(again);
        else
            set.FormatBuffer_3_0(again);
    } catch (const MorvaneDLLError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    ReadAndWriteAgain(input, false);
    ReadAndWriteAgain(input, true);
    if (size >= 32) {
        const std::string sealed = Sealed(input);
        ReadAndWriteAgain(sealed, sealed[15] == '1');
    }
    return 0;
}
