#include "sundrel/TextConversion.h"

#include <boost/locale/encoding.hpp>

namespace conv = boost::locale::conv;

namespace {
const char* const latin1 = "ISO-8859-1";
}

std::string ToLatin1(const std::wstring& text) {
    return conv::from_utf(text, latin1, conv::skip);
}

std::wstring FromLatin1(const std::string& bytes) {
    return conv::to_utf<wchar_t>(bytes, latin1, conv::skip);
}

std::string ToUtf8(const std::wstring& text) {
    return conv::utf_to_utf<char>(text, conv::skip);
}

std::wstring FromUtf8(const std::string& bytes) {
    return conv::utf_to_utf<wchar_t>(bytes, conv::skip);
}
