#pragma once
// The XML text of a version 3 properties record: ISO-8859-1 in the buffer,
// read into a property tree as UTF-8 with whitespace around texts trimmed and
// comments dropped. The writer runs the same reading on what it is about to
// write, so that it never stores a record that does not read back.

#include <string>

#include <boost/property_tree/ptree.hpp>

namespace quorra_codec {

// Reads the record's text into the tree; false, with the tree left alone,
// when the text is not an XML document the reader takes.
bool ReadPropertiesXml(const std::string& latin1, boost::property_tree::ptree& tree);

}  // namespace quorra_codec
