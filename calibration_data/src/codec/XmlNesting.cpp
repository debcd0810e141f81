#include "codec/XmlNesting.h"

namespace quorra_codec {

namespace {

// Position behind the first 'end' at or after 'from', or npos.
std::size_t Behind(const std::string& text, std::size_t from, const char* end) {
    const std::size_t at = text.find(end, from);
    return at == std::string::npos ? std::string::npos : at + std::char_traits<char>::length(end);
}

// Position behind the '>' that closes a tag opened at 'from'. Quotes hide a
// '>' only inside element tags: the XML reader ends a declaration ("<!x ...>",
// a DOCTYPE) at its first '>', quoted or not, so the scan must do the same.
std::size_t BehindTag(const std::string& text, std::size_t from, bool honourQuotes, bool& selfClosing) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (honourQuotes && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == '>') {
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

bool XmlNestingWithin(const std::string& text, std::size_t maxDepth) {
    std::size_t depth = 0;
    std::size_t i = text.find('<');
    while (i != std::string::npos && i < text.size()) {
        if (text.compare(i, 4, "<!--") == 0) {
            i = Behind(text, i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = Behind(text, i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            i = Behind(text, i + 2, "?>");
        } else {
            bool selfClosing = false;
            const bool closing = text.compare(i, 2, "</") == 0;
            const bool declaration = text.compare(i, 2, "<!") == 0;
            i = BehindTag(text, i + 1, !declaration, selfClosing);
            if (closing) {
                if (depth > 0) --depth;
            } else if (!declaration && !selfClosing && ++depth > maxDepth) {
                return false;
            }
        }
        if (i != std::string::npos) i = text.find('<', i);
    }
    return true;
}

}  // namespace quorra_codec
