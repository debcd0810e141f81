/*
 * Converts the record's ISO-8859-1 text to UTF-8, refuses it when it nests too deep for the
 * recursive reader, and parses it into a local tree that replaces the caller's tree only on
 * success.
 */
#include "codec/V3PropertiesXml.h"

#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "codec/XmlNesting.h"
#include "model/Charset.h"

namespace quorra_codec {

bool ReadPropertiesXml(const std::string& latin1, boost::property_tree::ptree& tree) {
    const std::string text = quorra_charset::ToUtf8(latin1, quorra_charset::isoLatin1);
    if (!XmlNestingWithin(text)) return false;  // no real document nests that deep
    std::istringstream xml(text);
    boost::property_tree::ptree read;
    try {
        boost::property_tree::read_xml(xml, read,
                                       boost::property_tree::xml_parser::trim_whitespace |
                                           boost::property_tree::xml_parser::no_comments);
    } catch (const boost::property_tree::ptree_error&) {
        // read_xml reports malformed XML as xml_parser_error, which is a kind of ptree_error.
        return false;
    }
    tree = std::move(read);
    return true;
}

}  // namespace quorra_codec
