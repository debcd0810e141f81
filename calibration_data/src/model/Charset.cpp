/*
 * Both directions call Boost.Locale's between with UTF-8 on one side and the skip method.
 * ReportingHeapExhaustion turns a bad_alloc or length_error raised during the conversion into
 * error code 101.
 */
#include "model/Charset.h"

#include <boost/locale/encoding.hpp>

#include "model/QuorraErrors.h"

namespace quorra_charset {

const char* const utf8 = "UTF-8";
const char* const isoLatin1 = "ISO-8859-1";

std::string ToUtf8(const std::string& text, const std::string& fromCharset) {
    return quorra_error::ReportingHeapExhaustion(
        [&] { return boost::locale::conv::between(text, utf8, fromCharset, boost::locale::conv::skip); });
}

std::string FromUtf8(const std::string& text, const std::string& toCharset) {
    return quorra_error::ReportingHeapExhaustion(
        [&] { return boost::locale::conv::between(text, toCharset, utf8, boost::locale::conv::skip); });
}

}  // namespace quorra_charset
