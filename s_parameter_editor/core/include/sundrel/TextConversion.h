#pragma once
// Conversions between the editor's wide window texts and the narrow strings
// of the libraries, file paths and options. They never fail: what cannot be
// converted is dropped.

#include <string>

std::string ToLatin1(const std::wstring& text);     // characters outside ISO-8859-1 are dropped
std::wstring FromLatin1(const std::string& bytes);  // ISO-8859-1 bytes to wide text
std::string ToUtf8(const std::wstring& text);       // unconvertible characters are dropped
std::wstring FromUtf8(const std::string& bytes);    // invalid sequences are dropped

// The number in a window text taken as a decimal int: an optional '+' or '-'
// and then digits only (no blanks), within the int range. Any other text,
// also an empty one, gives `fallback`.
int GetWindowInt(const std::wstring& windowText, int fallback);
