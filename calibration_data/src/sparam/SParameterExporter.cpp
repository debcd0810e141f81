/*
 * Builds the exchange document in the inherited tree and hands it to Boost's XML writer. PutRoot
 * adds the root with the correction bits as true/false attributes and the default device as a
 * number. PutDevice then adds, for each device in set order, the column header comment, the
 * attributes and one "cp" text per frequency point from PointLine. All numbers go through
 * NumberText, so the output does not depend on any locale.
 */
#include "sparam/SParameterExporter.h"

#include <cstdint>
#include <ostream>

#include <boost/property_tree/xml_parser.hpp>

#include "sparam/SParaText.h"

using quorra_sparam::FlagText;
using quorra_sparam::NumberText;

namespace {

// Labels the columns of the "cp" lines in the order their values are written.
const char* const columnHeader =
    "         f in Hz"
    "           Re_S11           Im_S11          Unc_S11"
    "           Re_S12           Im_S12          Unc_S12"
    "           Re_S21           Im_S21          Unc_S21"
    "           Re_S22           Im_S22          Unc_S22";

const std::size_t fieldWidth = 16;

// The exchange file declares ISO-8859-1; the strings are written as stored.
const char* const documentEncoding = "ISO-8859-1";

void AppendField(std::string& line, double value) {
    const std::string text = NumberText(value);
    // A longer text is not cut and shifts the later columns: NumberText(1e9) gives "1000000000"
    // and gets 6 blanks, while 0.1 gives the 19 characters "0.10000000000000001" and none.
    if (text.size() < fieldWidth) {
        line.append(fieldWidth - text.size(), ' ');
    }
    line += text;
    line += ' ';
}

bool HasBit(std::int32_t word, std::int32_t bit) { return (word & bit) != 0; }

}  // namespace

SParameterExporter::SParameterExporter(const CQuorra& set) : m_set(&set) {}

SParameterExporter::~SParameterExporter() = default;

void SParameterExporter::Export(std::ostream& out) {
    // Clearing lets the same exporter write again without adding a second root.
    m_tree.clear();
    Tree& root = PutRoot();
    for (std::size_t i = 0; i < m_set->m_sParaDevices.size(); ++i) {
        PutDevice(root, i, m_set->m_sParaDevices[i]);
    }
    // One tab per level; the encoding is only declared, and the stored bytes are not converted.
    boost::property_tree::write_xml(
        out, m_tree, boost::property_tree::xml_writer_make_settings<std::string>('\t', 1, documentEncoding));
}

SParameterExporter::Tree& SParameterExporter::PutRoot() {
    Tree& root = m_tree.add_child(Tree::path_type(rootElement), Tree());
    // Boost's XML writer emits the children of "<xmlattr>" as the element's attributes.
    Tree& attributes = root.push_back(Tree::value_type(attributesNode, Tree()))->second;
    const std::int32_t flags = m_set->m_sParaCorrDef;
    attributes.push_back(Tree::value_type(
        activeAfterResetAttribute, Tree(FlagText(HasBit(flags, CQuorra::sParaCorr_activeAfterReset)))));
    attributes.push_back(Tree::value_type(stateLockedAttribute,
                                          Tree(FlagText(HasBit(flags, CQuorra::sParaCorr_stateLocked)))));
    attributes.push_back(Tree::value_type(deviceLockedAttribute,
                                          Tree(FlagText(HasBit(flags, CQuorra::sParaCorr_deviceLocked)))));
    attributes.push_back(
        Tree::value_type(defaultDeviceAttribute, Tree(std::to_string(m_set->m_sParaDefaultDevice))));
    return root;
}

void SParameterExporter::PutDevice(Tree& root, std::size_t index, const CQuorra::SParaDevice& device) {
    Tree& element = root.push_back(Tree::value_type(deviceElement, Tree()))->second;
    // The comment is the element's first child, so it is written above the cp lines it labels.
    element.push_back(Tree::value_type(commentNode, Tree(columnHeader)));
    Tree& attributes = element.push_back(Tree::value_type(attributesNode, Tree()))->second;
    // The idx attribute is the device's position in the set's vector, starting at 0.
    attributes.push_back(Tree::value_type(indexAttribute, Tree(std::to_string(index))));
    attributes.push_back(Tree::value_type(mnemonicAttribute, Tree(device.mnemonic)));
    attributes.push_back(Tree::value_type(
        writeProtectedAttribute, Tree(FlagText(HasBit(device.flags, CQuorra::sParaDev_writeProtected)))));
    attributes.push_back(Tree::value_type(minPowerAttribute, Tree(NumberText(device.minPower))));
    attributes.push_back(Tree::value_type(maxPowerAttribute, Tree(NumberText(device.maxPower))));
    // Points are written only while both vectors have an entry; the extra entries of a longer one
    // are dropped.
    for (std::size_t p = 0; p < device.freqs.size() && p < device.values.size(); ++p) {
        element.push_back(Tree::value_type(pointElement, Tree(PointLine(device.freqs[p], device.values[p]))));
    }
}

std::string SParameterExporter::PointLine(double freq, const std::array<CQuorra::Triple, 4>& values) {
    std::string line;
    AppendField(line, freq);
    // The importer walks the same SParaType chain, so the column order written here is the order
    // read back.
    for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
        const CQuorra::Triple& value = values[static_cast<std::size_t>(s->idx())];
        AppendField(line, std::get<0>(value));
        AppendField(line, std::get<1>(value));
        AppendField(line, std::get<2>(value));
    }
    return line;
}
