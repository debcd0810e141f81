#pragma once
// The XML reader of the property tree descends recursively, one level per
// element, so a document nested deeper than any real one could exhaust the
// stack. Readers of XML from buffers test the nesting first.

#include <cstddef>
#include <string>

namespace quorra_codec {

// Deepest element nesting accepted in a document read from a buffer.
constexpr std::size_t kMaxXmlNesting = 256;

// False when elements nest deeper than maxDepth. A rough scan: comments,
// CDATA sections, declarations and quoted attribute values are skipped; any
// miscount only errs towards refusing.
bool XmlNestingWithin(const std::string& text, std::size_t maxDepth = kMaxXmlNesting);

}  // namespace quorra_codec
