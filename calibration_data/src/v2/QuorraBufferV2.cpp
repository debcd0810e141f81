// CQuorra's entry points for version 2.x buffers.

#include "loadstore/CodecCalls.h"
#include "v2/CalibDataBufferV2.h"

using namespace quorra_loadstore;

// Returns the length the version 2 formatter wrote into buffer, whose capacity is size.
std::size_t CQuorra::FormatBuffer_2_x(char* buffer, std::size_t size) const {
    return FormatWith<CalibDataBufferFormatterV2>(*this, buffer, size);
}

void CQuorra::FormatBuffer_2_x(std::string& buffer) const {
    FormatIntoString<CalibDataBufferFormatterV2>(*this, buffer);
}

void CQuorra::ParseBuffer_2_x(const char* buffer, std::size_t size) {
    ParseWith<CalibDataBufferParserV2>(*this, buffer, size);
}

// Forwards data and size, so embedded NUL bytes are kept.
void CQuorra::ParseBuffer_2_x(const std::string& buffer) { ParseBuffer_2_x(buffer.data(), buffer.size()); }

// Runs only Validate's header, length and checksum checks, so the set is untouched; failures are
// translated under kParseFailure.
void CQuorra::ValidateBuffer(const char* buffer, std::size_t size) {
    quorra_codec::TranslateFailures(kParseFailure, [&] { CalibDataBufferParserV2::Validate(buffer, size); });
}

void CQuorra::ValidateBuffer(const std::string& buffer) { ValidateBuffer(buffer.data(), buffer.size()); }
