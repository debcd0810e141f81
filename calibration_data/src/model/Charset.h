#pragma once
// Conversion between the data set's UTF-8 texts and the interface charset.
// Characters the target charset cannot hold are skipped, never a failure.

#include <string>

namespace quorra_charset {

extern const char* const utf8;       // "UTF-8"
extern const char* const isoLatin1;  // "ISO-8859-1"

std::string ToUtf8(const std::string& text, const std::string& fromCharset);
std::string FromUtf8(const std::string& text, const std::string& toCharset);

}  // namespace quorra_charset
