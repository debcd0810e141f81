// Feeds arbitrary bytes to the version 2.x reader and validation, once as
// given and once with magic, version, length words and byte sum repaired so
// that the sections are reached. A set that was read is written again. Only
// MorvaneDLLError may leave the library.

#include <cstddef>
#include <cstdint>
#include <string>

#include "quorra/Quorra.h"

namespace {

void StoreU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Sealed(std::string bytes) {
    if (bytes.size() < 192) bytes.resize(192, '\0');
    bytes.replace(0, 14, "V&M_CALIB_DATA");
    bytes[14] = '2';
    bytes[15] = static_cast<char>('0' + static_cast<unsigned char>(bytes[15]) % 5);
    const std::size_t data = bytes.size() - 8;
    StoreU32(bytes, 16, static_cast<std::uint32_t>(bytes.size()));
    StoreU32(bytes, 140, static_cast<std::uint32_t>(data));
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data; ++i) sum += static_cast<unsigned char>(bytes[i]);
    StoreU32(bytes, data, sum);
    StoreU32(bytes, data + 4, ~sum);
    return bytes;
}

void ReadAndWriteAgain(const std::string& bytes) {
    try {
        CQuorra::ValidateBuffer(bytes);
    } catch (const MorvaneDLLError&) {}
    CQuorra set;
    try {
        set.ParseBuffer_2_x(bytes);
    } catch (const MorvaneDLLError&) {
        return;
    }
    try {
        std::string again(CQuorraUtil::maxQorFileSize, '\0');
        set.FormatBuffer_2_x(again);
    } catch (const MorvaneDLLError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAndWriteAgain(bytes);
    ReadAndWriteAgain(Sealed(bytes));
    return 0;
}
