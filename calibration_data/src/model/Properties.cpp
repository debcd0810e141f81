// User properties: a tree below the node "properties", addressed by keys
// whose parts are separated by ".".

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/property_tree/ptree.hpp>

#include "model/Charset.h"
#include "model/QuorraErrors.h"
#include "quorra/Quorra.h"

using boost::property_tree::ptree;
using namespace quorra_error;

namespace {

const char* const propertiesNode = "properties";
const char* const whitespace = " \t\n\r\v\f";

// Splits keys at '.', so "a.b" addresses child "b" of child "a" below the node the path is applied
// to.
ptree::path_type PathOf(const std::string& key) { return ptree::path_type(key, '.'); }

// Trims the key and turns every inner run of whitespace into one ".".
std::string NormalisedKey(const std::string& key) {
    // Example: "  a \t b c " trims to "a \t b c", and the loop gives "a.b.c"; the tab and spaces
    // between a and b form one run and so one dot.
    const std::string trimmed = boost::algorithm::trim_copy_if(key, boost::algorithm::is_any_of(whitespace));
    std::string normalised;
    bool inRun = false;
    for (char ch : trimmed) {
        const bool space = std::string(whitespace).find(ch) != std::string::npos;
        if (space && !inRun) {
            normalised += '.';
        } else if (!space) {
            normalised += ch;
        }
        // inRun remembers whether the previous character was whitespace, so only the first
        // character of a run emits a dot.
        inRun = space;
    }
    return normalised;
}

// Whitespace-only input reaches here empty after trimming and is rejected; a dot at either end
// would give an empty path part.
bool IsLegalKey(const std::string& key) { return !key.empty() && key.front() != '.' && key.back() != '.'; }

void Flatten(const ptree& node, const std::string& prefix, const std::string& charset,
             CQuorra::PropertyList& out) {
    for (const auto& child : node) {
        const std::string key = prefix + child.first;
        // Emits a node that has data, or a leaf even if its data is empty. An inner node without
        // data is skipped, but its children are still listed: "a.b" = "1" yields only ("a.b",
        // "1").
        if (!child.second.data().empty() || child.second.empty()) {
            out.emplace_back(quorra_charset::FromUtf8(key, charset),
                             quorra_charset::FromUtf8(child.second.data(), charset));
        }
        // Children are prefixed with the full key and a dot, so nested names come out in the same
        // dotted form SetPropertyValue accepts.
        Flatten(child.second, key + ".", charset, out);
    }
}

}  // namespace

void CQuorra::SetPropertyValue(const std::string& key, const std::string& value) {
    const std::string normalised = ReportingHeapExhaustion([&] { return NormalisedKey(key); });
    if (!IsLegalKey(normalised)) {
        Throw(illegalPropertyName);
    }
    // Converting may drop characters the charset cannot hold; the key must
    // still be legal afterwards.
    const std::string keyUtf8 = quorra_charset::ToUtf8(normalised, m_charset);
    if (!IsLegalKey(keyUtf8)) {
        Throw(illegalPropertyName);
    }
    const std::string valueUtf8 = quorra_charset::ToUtf8(value, m_charset);
    // A set whose "properties" node is missing fails here instead of recreating the node.
    auto properties = m_properties->find(propertiesNode);
    if (properties == m_properties->not_found()) {
        Throw(propertySetFailed);
    }
    try {
        // put creates any missing intermediate nodes and overwrites an existing value at the path.
        properties->second.put(PathOf(keyUtf8), valueUtf8);
    } catch (const std::bad_alloc&) {
        Throw(outOfMemory);
    } catch (const boost::property_tree::ptree_error&) {
        Throw(propertySetFailed);
    }
}

std::string CQuorra::GetPropertyValue(const std::string& key) const {
    auto properties = m_properties->find(propertiesNode);
    if (properties == m_properties->not_found()) {
        Throw(propertyNotFound);
    }
    // Unlike the setter, the key is not normalised, so whitespace in a lookup key is not turned
    // into dots.
    const std::string keyUtf8 = quorra_charset::ToUtf8(key, m_charset);
    auto node = properties->second.get_child_optional(PathOf(keyUtf8));
    if (!node) {
        Throw(propertyNotFound);
    }
    return quorra_charset::FromUtf8(node->data(), m_charset);
}

void CQuorra::DeleteProperties() {
    auto properties = m_properties->find(propertiesNode);
    if (properties != m_properties->not_found()) {
        // Only the children go; the node itself stays, so later SetPropertyValue calls still find
        // it.
        properties->second.clear();
    }
}

CQuorra::PropertyList CQuorra::GetPropertiesFlattened() const {
    // The flattening and every charset conversion run inside the wrapper, so running out of memory
    // anywhere in the list becomes code 101.
    return ReportingHeapExhaustion([&] {
        PropertyList list;
        auto properties = m_properties->find(propertiesNode);
        if (properties != m_properties->not_found()) {
            Flatten(properties->second, std::string(), m_charset, list);
        }
        return list;
    });
}
