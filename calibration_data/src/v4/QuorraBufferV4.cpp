// CQuorra's entry points for version 4.0 buffers.

#include "loadstore/CodecCalls.h"
#include "v4/CalibDataBufferV4.h"

using namespace quorra_loadstore;

// Both FormatBuffer_4_0 forms and both ParseBuffer_4_x forms hand the set to the shared codec
// helpers with the version 4 formatter or parser; only the type argument differs.
std::size_t CQuorra::FormatBuffer_4_0(char* buffer, std::size_t size) const {
    return FormatWith<CalibDataBufferFormatterV4>(*this, buffer, size);
}

void CQuorra::FormatBuffer_4_0(std::string& buffer) const {
    FormatIntoString<CalibDataBufferFormatterV4>(*this, buffer);
}

void CQuorra::ParseBuffer_4_x(const char* buffer, std::size_t size) {
    ParseWith<CalibDataBufferParserV4>(*this, buffer, size);
}

void CQuorra::ParseBuffer_4_x(const std::string& buffer) { ParseBuffer_4_x(buffer.data(), buffer.size()); }
