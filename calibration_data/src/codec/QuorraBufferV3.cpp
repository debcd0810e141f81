// CQuorra's entry points for the version 3.0 and 3.1 buffers: each builds one
// codec object on the set, runs it and lets only MorvaneDLLError through.

#include "codec/CalibDataBufferFormatterV3.h"
#include "codec/CalibDataBufferParserV3.h"
#include "codec/CodecFailures.h"

using quorra_codec::TranslateFailures;

namespace {

// Codes for failures other than the codec's own: a writer can only fail in
// its copy of the property tree (114), a reader on a buffer it cannot take
// apart (201).
constexpr std::int32_t kFormatFailure = quorra_error::propertySetFailed;
constexpr std::int32_t kParseFailure = quorra_error::bufferNotParsable;

template <typename Formatter>
std::size_t Format(const CQuorra& set, char* buffer, std::size_t size) {
    return TranslateFailures(kFormatFailure, [&] {
        Formatter formatter(set);
        return formatter.Format(buffer, size);
    });
}

template <typename Parser>
void Parse(CQuorra& set, const char* buffer, std::size_t size) {
    TranslateFailures(kParseFailure, [&] {
        Parser parser(set);
        parser.Parse(buffer, size);
    });
}

// The string's present bytes are the room; it is cut to the bytes written.
template <typename Formatter>
void FormatIntoString(const CQuorra& set, std::string& buffer) {
    const std::size_t written = Format<Formatter>(set, buffer.empty() ? nullptr : &buffer[0], buffer.size());
    buffer.resize(written);
}

}  // namespace

std::size_t CQuorra::FormatBuffer_3_0(char* buffer, std::size_t size) const {
    return Format<CalibDataBufferFormatterV30>(*this, buffer, size);
}

void CQuorra::FormatBuffer_3_0(std::string& buffer) const {
    FormatIntoString<CalibDataBufferFormatterV30>(*this, buffer);
}

std::size_t CQuorra::FormatBuffer_3_1(char* buffer, std::size_t size) const {
    return Format<CalibDataBufferFormatterV31>(*this, buffer, size);
}

void CQuorra::FormatBuffer_3_1(std::string& buffer) const {
    FormatIntoString<CalibDataBufferFormatterV31>(*this, buffer);
}

void CQuorra::ParseBuffer_3_0(const char* buffer, std::size_t size) {
    Parse<CalibDataBufferParserV30>(*this, buffer, size);
}

void CQuorra::ParseBuffer_3_0(const std::string& buffer) { ParseBuffer_3_0(buffer.data(), buffer.size()); }

void CQuorra::ParseBuffer_3_1(const char* buffer, std::size_t size) {
    Parse<CalibDataBufferParserV31>(*this, buffer, size);
}

void CQuorra::ParseBuffer_3_1(const std::string& buffer) { ParseBuffer_3_1(buffer.data(), buffer.size()); }

bool CQuorra::HasArHeader(const char* buffer, std::size_t size) {
    return CalibDataBufferCommon::IsArHeader(buffer, size);
}

bool CQuorra::HasArHeader(const std::string& buffer) { return HasArHeader(buffer.data(), buffer.size()); }
