/*
 * Import reads the stream into a string, checks its nesting depth and only then lets Boost's XML
 * reader parse it without comments. ReadRoot, ReadDevices and ClampDefaultDevice fill m_staged,
 * and Commit swaps it into the set last, after every step that can throw. A missing required node
 * or an unreadable flag or default device throws the tree's own exceptions. A missing mnemonic or
 * power limit and an unreadable point number fall back to defaults instead.
 */
#include "sparam/SParameterImporter.h"

#include <istream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

#include <boost/property_tree/xml_parser.hpp>

#include "codec/XmlNesting.h"
#include "sparam/SParaText.h"

using boost::property_tree::ptree_bad_data;
using boost::property_tree::ptree_bad_path;
using boost::property_tree::xml_parser_error;

namespace {

typedef SParameterCommon::Tree Tree;

// find looks only at the direct children under the literal key, never at a dotted path.
const Tree& Child(const Tree& node, const char* key) {
    const auto found = node.find(key);
    if (found == node.not_found()) {
        throw ptree_bad_path("missing node", Tree::path_type(key));
    }
    return found->second;
}

// A required true/false attribute.
bool Flag(const Tree& attributes, const char* name) {
    const std::string& text = Child(attributes, name).data();
    bool flag = false;
    if (!quorra_sparam::ReadFlag(text, flag)) {
        throw ptree_bad_data("not a flag", text);
    }
    return flag;
}

std::int32_t FlagBit(bool set, std::int32_t bit) { return set ? bit : 0; }

}  // namespace

SParameterImporter::SParameterImporter(CQuorra& set) : m_set(&set) {}

SParameterImporter::~SParameterImporter() = default;

void SParameterImporter::Import(std::istream& in) {
    // Starts from an empty staging record, so a second Import on the same object does not append
    // to earlier devices.
    m_staged = Staging();
    // The XML reader descends once per nesting level: a document nested
    // deeper than any exchange file is refused before it is parsed.
    const std::string text{std::istreambuf_iterator<char>(in.rdbuf()), std::istreambuf_iterator<char>()};
    if (!in.good()) {
        throw xml_parser_error("read error", std::string(), 0);
    }
    if (!quorra_codec::XmlNestingWithin(text)) {
        throw xml_parser_error("elements nested too deeply", std::string(), 0);
    }
    std::istringstream document(text);
    boost::property_tree::read_xml(document, m_tree, boost::property_tree::xml_parser::no_comments);
    // The root must carry the expected name; other top-level nodes are ignored.
    const Tree& root = Child(m_tree, rootElement);
    ReadRoot(root);
    ReadDevices(root);
    ClampDefaultDevice();
    Commit();
}

void SParameterImporter::ReadRoot(const Tree& root) {
    const Tree& attributes = Child(root, attributesNode);
    m_staged.sParaCorrDef =
        FlagBit(Flag(attributes, activeAfterResetAttribute), CQuorra::sParaCorr_activeAfterReset) |
        FlagBit(Flag(attributes, stateLockedAttribute), CQuorra::sParaCorr_stateLocked) |
        FlagBit(Flag(attributes, deviceLockedAttribute), CQuorra::sParaCorr_deviceLocked);
    const std::string& defaultDevice = Child(attributes, defaultDeviceAttribute).data();
    // The default device must be a whole 32-bit number: "2.0" or an empty attribute throws.
    if (!quorra_sparam::ReadInteger(defaultDevice, m_staged.sParaDefaultDevice)) {
        throw ptree_bad_data("not an integer", defaultDevice);
    }
}

void SParameterImporter::ReadDevices(const Tree& root) {
    // Every child counts, whatever its name; the attributes node is the first.
    std::size_t position = 0;
    // Positions count the attributes node and every other child in document order, so with
    // attributes and two devices the devices sit at 1 and 2. Children from position 999 on are not
    // looked at.
    for (auto child = root.begin(); child != root.end() && position < devicePositionLimit;
         ++child, ++position) {
        if (child->first == deviceElement) {
            m_staged.sParaDevices.push_back(ReadDevice(child->second, position));
        }
    }
}

CQuorra::SParaDevice SParameterImporter::ReadDevice(const Tree& element, std::size_t position) const {
    const Tree& attributes = Child(element, attributesNode);
    CQuorra::SParaDevice device;
    device.flags = FlagBit(Flag(attributes, writeProtectedAttribute), CQuorra::sParaDev_writeProtected);
    const auto mnemonic = attributes.find(mnemonicAttribute);
    // Without a mnemonic the device is named after its position, for example "device1" for a
    // device right after the attributes.
    device.mnemonic = mnemonic != attributes.not_found()
                          ? mnemonic->second.data()
                          : std::string(deviceElement) + std::to_string(position);
    device.minPower = PowerOr(attributes, minPowerAttribute, m_set->m_miscNum.lowerPowerLimit);
    device.maxPower = PowerOr(attributes, maxPowerAttribute, m_set->m_miscNum.upperPowerLimit);
    // Each cp child adds one entry to both freqs and values, so the two vectors keep the same
    // length.
    for (const auto& child : element) {
        if (child.first == pointElement) {
            double freq = 0.0;
            std::array<CQuorra::Triple, 4> values;
            ReadPoint(child.second.data(), freq, values);
            device.freqs.push_back(freq);
            device.values.push_back(values);
        }
    }
    return device;
}

double SParameterImporter::PowerOr(const Tree& attributes, const char* name, float fallback) {
    const auto found = attributes.find(name);
    double power = fallback;
    if (found != attributes.not_found()) {
        // An unreadable value leaves power at the fallback; the result is not checked.
        quorra_sparam::ReadNumber(found->second.data(), power);
    }
    return power;
}

void SParameterImporter::ReadPoint(const std::string& text, double& freq,
                                   std::array<CQuorra::Triple, 4>& values) {
    freq = std::numeric_limits<double>::quiet_NaN();
    values.fill(CQuorra::Triple(0.0, 0.0, 0.0));
    std::istringstream tokens(text);
    // The classic locale keeps the splitting into tokens independent of the global locale.
    tokens.imbue(std::locale::classic());
    std::string token;
    // Example: "1e9 0.5 x" gives freq 1e9 and 0.5 as the first part of the first triple the chain
    // visits, and leaves everything from the x on at 0.
    if (!(tokens >> token) || !quorra_sparam::ReadNumber(token, freq)) {
        return;
    }
    for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
        CQuorra::Triple& value = values[static_cast<std::size_t>(s->idx())];
        for (double* part : {&std::get<0>(value), &std::get<1>(value), &std::get<2>(value)}) {
            if (!(tokens >> token) || !quorra_sparam::ReadNumber(token, *part)) {
                return;
            }
        }
    }
}

void SParameterImporter::ClampDefaultDevice() {
    if (m_staged.sParaDefaultDevice >= 0 &&
        static_cast<std::size_t>(m_staged.sParaDefaultDevice) >= m_staged.sParaDevices.size()) {
        m_staged.sParaDefaultDevice = 0;
    }
}

void SParameterImporter::Commit() noexcept {
    using std::swap;
    // The swaps cannot throw; the staging ends up with the set's old values and is dropped with
    // the importer.
    swap(m_staged.sParaCorrDef, m_set->m_sParaCorrDef);
    swap(m_staged.sParaDefaultDevice, m_set->m_sParaDefaultDevice);
    swap(m_staged.sParaDevices, m_set->m_sParaDevices);
}
