/*
 * Writes a CQuorra set as a version 4 archive. The archive is a zip built in memory that holds,
 * for each measurement directory, a raw little-endian float stream, an XML document built from
 * Boost property trees, and an MD5 list. FormatArchive runs FormatDocuments and then the root
 * document. Each included XML entry adds an include node to m_directoryTree, which FormatRootDoc
 * copies, so the root must come last. m_raw, m_documentTree and m_digests are shared scratch state
 * that each group clears before use, and m_digests collects what the next AddMd5Entry lists.
 */
#include <cstdio>
#include <cstring>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "model/QuorraErrors.h"
#include "v4/CalibDataBufferV4.h"
#include "v4/Md5.h"

namespace {

using quorra_error::Throw;

// Boost property trees keep XML attributes under this child key.
const char kXmlAttr[] = "<xmlattr>";

const char* Flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// The out-of-class definition gives the constexpr array storage, which is needed before C++17 when
// it is bound by address or reference.
constexpr char CalibDataBufferCommonV4::signature[];

CalibDataBufferCommonV4::~CalibDataBufferCommonV4() = default;

// An empty directory puts the file at the archive root: ("", "root.xml") gives "root.xml", and
// ("abs", "abs.raw") gives "abs/abs.raw".
std::string CalibDataBufferCommonV4::EntryName(const std::string& directory, const std::string& file) {
    return directory.empty() ? file : directory + "/" + file;
}

// Zero-padded to at least three digits: device 7 gives "s-par007", and device 1234 gives
// "s-par1234".
std::string CalibDataBufferCommonV4::DeviceName(std::size_t device) {
    char name[32];
    std::snprintf(name, sizeof name, "s-par%03u", static_cast<unsigned>(device));
    return name;
}

// ---------------------------------------------------------------- writer

CalibDataBufferFormatterV4::CalibDataBufferFormatterV4(const CQuorra& set)
    : CalibDataBufferFormatter(set), m_zip(0) {
    // m_propertiesNode points into the set's own tree, not a copy, so the set must outlive the
    // formatter. Without a "properties" child it is null.
    if (set.m_properties) {
        const Tree& root = *set.m_properties;
        const auto found = root.find("properties");
        m_propertiesNode = found != root.not_found() ? &found->second : nullptr;
    }
}

CalibDataBufferFormatterV4::~CalibDataBufferFormatterV4() = default;

bool CalibDataBufferFormatterV4::FloatClip() const {
    return Set().m_clipInsteadOfFailForFloatingPointConversions;
}

// Property-tree errors raised while building map to propertyNotFound for bad paths and to
// propertySetFailed otherwise. The finished archive is copied out only if it fits capacity;
// otherwise bufferTooSmall is thrown.
std::size_t CalibDataBufferFormatterV4::FormatArchive(char* destination, std::size_t capacity) {
    CheckStorable();
    try {
        m_zip.ResetHeap(capacity);
        m_directoryTree.clear();
        FormatDocuments();
        // Cleared so root.md5 lists only root.xml, not the s-par digests left by FormatDocuments.
        m_digests.clear();
        FormatRootDoc();
        // include is false, so the root does not list itself in its own directory.
        AddXmlEntry("", "root", false);
        AddMd5Entry("", "root");
    } catch (const boost::property_tree::ptree_bad_path&) {
        Throw(quorra_error::propertyNotFound);
    } catch (const boost::property_tree::ptree_error&) {
        Throw(quorra_error::propertySetFailed);
    }
    const std::string& archive = m_zip.FinalizeHeap();
    if (destination == nullptr || archive.size() > capacity) Throw(quorra_error::bufferTooSmall);
    std::memcpy(destination, archive.data(), archive.size());
    return archive.size();
}

void CalibDataBufferFormatterV4::FormatDocuments() {
    // The misc document is written when there are channels or a nonempty properties node, since
    // the properties travel inside it.
    if (HasChannels() || (m_propertiesNode != nullptr && !m_propertiesNode->empty())) {
        m_digests.clear();
        FormatMiscDoc();
        AddXmlEntry("misc", "misc", true);
        AddMd5Entry("misc", "misc");
    }
    if (HasChannels()) {
        WriteAbs();
        WriteRefl();
    }
    // WriteTempRaw does not clear the stream itself, so ResetRawStream must come first.
    if (HasTempTable()) {
        ResetRawStream();
        WriteTempRaw();
        WriteDirectory("temp", CMeasurement::Temp);
    }
    if (HasLinTable()) WriteLin();

    // The S-parameter group is always written. Each device adds its raw entry and digest first, so
    // s-par.md5 lists every device file together with s-par.xml.
    m_digests.clear();
    Tree& devices = FormatSParaDoc();
    for (std::size_t d = 0; d < Set().m_sParaDevices.size(); ++d) WriteDevice(devices, d);
    AddXmlEntry("s-par", "s-par", true);
    AddMd5Entry("s-par", "s-par");
}

// The raw entry goes first and the XML follows, so the MD5 list holds both digests.
void CalibDataBufferFormatterV4::WriteDirectory(const char* name, const CMeasurement& kind) {
    // The raw stream is ready; the document is built after it was added.
    m_digests.clear();
    AddRawEntry(name, name);
    FormatMeasDoc(name, kind);
    AddXmlEntry(name, name, true);
    AddMd5Entry(name, name);
}

// The root carries the signature, version "4", revision "0", the sensor identity, the extended cal
// info and the includes gathered so far.
CalibDataBufferFormatter::Tree& CalibDataBufferFormatterV4::FormatRootDoc() {
    m_documentTree.clear();
    Tree& root = PutKey(m_documentTree, "root_data", std::string());
    Tree& attributes = PutKey(root, kXmlAttr, std::string());
    PutKey(attributes, "signature", signature);
    PutKey(attributes, "version", "4");
    PutKey(attributes, "revision", "0");
    FormatSensorId(root);
    FormatCalInfoExt(PutKey(root, "cal_info", std::string()));
    // Copies m_directoryTree, so includes added after this call are missing from the root.
    root.push_back(Tree::value_type("directory", m_directoryTree));
    return root;
}

CalibDataBufferFormatter::Tree& CalibDataBufferFormatterV4::FormatMiscDoc() {
    m_documentTree.clear();
    Tree& misc = PutKey(m_documentTree, "misc_data", std::string());
    FormatCalInfo(PutKey(misc, "cal_info", std::string()), Set().m_calInfo[CMeasurement::Misc.num()]);
    if (HasZeroOffset()) FormatZeroOffset(misc);
    if (HasDiodePar()) FormatDiodePar(misc);
    if (HasModelPar()) FormatModelPar(misc);
    if (HasMiscNum()) FormatMiscNum(misc);
    if (HasNoise()) FormatNoise(misc);
    if (HasDither()) FormatDither(misc);
    // The properties subtree is copied whole under a "properties" key.
    if (m_propertiesNode != nullptr && !m_propertiesNode->empty())
        misc.push_back(Tree::value_type("properties", *m_propertiesNode));
    return misc;
}

CalibDataBufferFormatter::Tree& CalibDataBufferFormatterV4::FormatMeasDoc(const char* name,
                                                                          const CMeasurement& kind) {
    const CQuorra& set = Set();
    m_documentTree.clear();
    Tree& doc = PutKey(m_documentTree, std::string(name) + "_data", std::string());
    Tree& attributes = PutKey(doc, kXmlAttr, std::string());
    auto count = [](std::size_t n) { return std::to_string(n); };
    const std::string channels = std::to_string(set.m_channelNumber);
    // Kinds are matched by address, so only the CMeasurement static objects match; any other kind
    // falls to the linearity branch.
    if (&kind == &CMeasurement::Abso) {
        PutKey(attributes, "freq_count", count(set.m_absoFreqs.size()));
        PutKey(attributes, "chan_count", channels);
    } else if (&kind == &CMeasurement::Refl) {
        PutKey(attributes, "freq_count", count(set.m_reflFreqs.size()));
        PutKey(attributes, "lev_count", count(set.m_reflLevels.size()));
    } else if (&kind == &CMeasurement::Temp) {
        PutKey(attributes, "freq_count", count(set.m_tempFreqs.size()));
        PutKey(attributes, "temp_count", count(set.m_tempTemps.size()));
        PutKey(attributes, "lev_count", count(set.m_tempLevels.size()));
        PutKey(attributes, "chan_count", channels);
    } else {
        PutKey(attributes, "chan_count", channels);
        PutKey(attributes, "lev_count", std::to_string(set.m_linCalPointNumber));
    }
    FormatCalInfo(PutKey(doc, "cal_info", std::string()), set.m_calInfo[kind.num()]);
    // Polynomial type and degree appear only in the linearity document.
    if (&kind == &CMeasurement::Lin) {
        PutKey(doc, "polynomial_type", std::to_string(set.m_intPolyType));
        PutKey(doc, "polynomial_degree", std::to_string(set.m_intPolyDegree));
    }
    return doc;
}

CalibDataBufferFormatter::Tree& CalibDataBufferFormatterV4::FormatSParaDoc() {
    m_documentTree.clear();
    Tree& spar = PutKey(m_documentTree, "s-par_data", std::string());
    FormatSParaFlags(spar);
    PutKey(spar, "default_device", std::to_string(Set().m_sParaDefaultDevice));
    return PutKey(spar, "devices", std::string());
}

void CalibDataBufferFormatterV4::FormatSParaFlags(Tree& node) {
    // The three correction-definition bits become separate "true"/"false" flags.
    const std::int32_t flags = Set().m_sParaCorrDef;
    Tree& out = PutKey(node, "flags", std::string());
    PutKey(out, "active_after_reset", Flag((flags & CQuorra::sParaCorr_activeAfterReset) != 0));
    PutKey(out, "state_locked", Flag((flags & CQuorra::sParaCorr_stateLocked) != 0));
    PutKey(out, "device_locked", Flag((flags & CQuorra::sParaCorr_deviceLocked) != 0));
}

void CalibDataBufferFormatterV4::FormatDevice(Tree& devices, std::size_t d) {
    const CQuorra::SParaDevice& device = Set().m_sParaDevices[d];
    // Devices are appended, not keyed, so repeated "device" children keep call order.
    Tree& node = devices.push_back(Tree::value_type("device", Tree()))->second;
    Tree& attributes = PutKey(node, kXmlAttr, std::string());
    PutKey(attributes, "idx", std::to_string(d));
    PutKey(attributes, "freq_count", std::to_string(device.freqs.size()));
    FormatCalInfo(PutKey(node, "cal_info", std::string()), Set().m_calInfo[CMeasurement::SPara.num()]);
    PutKey(node, "mnemonic", device.mnemonic);
    PutKey(node, "p_min", FormatValue(device.minPower));
    PutKey(node, "p_max", FormatValue(device.maxPower));
    PutKey(PutKey(node, "flags", std::string()), "write_protected",
           Flag((device.flags & CQuorra::sParaDev_writeProtected) != 0));
}

// ---- raw tables

void CalibDataBufferFormatterV4::ResetRawStream() { m_raw.clear(); }

// Narrows through ConvertToFloat, which clips or fails according to the set's clip flag. It then
// writes the bits least significant byte first on any host.
void CalibDataBufferFormatterV4::WriteFloat(double value) {
    const float narrow = CQuorra::ConvertToFloat(value, FloatClip());
    char bytes[4];
    std::uint32_t bits;
    std::memcpy(&bits, &narrow, 4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
    m_raw.append(bytes, 4);
}

void CalibDataBufferFormatterV4::WriteFloats(const std::vector<double>& values) {
    for (double value : values) WriteFloat(value);
}

// A pair goes out as two floats, value then uncertainty.
void CalibDataBufferFormatterV4::WriteFloatPair(const CQuorra::Pair& pair) {
    const FKAtt v = CQuorra::ConvertToFKAtt(pair, FloatClip());
    WriteFloat(v.value);
    WriteFloat(v.unc);
}

// Each complex value takes 12 bytes: real, imaginary, uncertainty.
void CalibDataBufferFormatterV4::WriteComplex(const CQuorra::Triple& value) {
    const ComplexFloat v = CQuorra::ConvertToComplexFloat(value, FloatClip());
    WriteFloat(v.re);
    WriteFloat(v.im);
    WriteFloat(v.unc);
}

// Layout: all frequencies, then for each frequency the pairs of its first level row.
void CalibDataBufferFormatterV4::WriteAbs() {
    const CQuorra& set = Set();
    if (set.m_absoFreqs.empty()) Throw(quorra_error::noAbsolutePoint);
    ResetRawStream();
    WriteFloats(set.m_absoFreqs);
    // Absolute levels are refused before writing: the single level slot.
    for (const auto& byFreq : set.m_absoCF)
        for (const CQuorra::Pair& cf : byFreq.front()) WriteFloatPair(cf);
    WriteDirectory("abs", CMeasurement::Abso);
}

// Layout: frequencies, levels, then one complex coefficient per frequency and level.
void CalibDataBufferFormatterV4::WriteRefl() {
    const CQuorra& set = Set();
    if (set.m_reflFreqs.empty()) Throw(quorra_error::noReflectionPoint);
    ResetRawStream();
    WriteFloats(set.m_reflFreqs);
    WriteFloats(set.m_reflLevels);
    for (const auto& byFreq : set.m_reflCoeffs)
        for (const CQuorra::Triple& coeff : byFreq) WriteComplex(coeff);
    WriteDirectory("refl", CMeasurement::Refl);
}

void CalibDataBufferFormatterV4::WriteTempRaw() {
    const CQuorra& set = Set();
    WriteFloats(set.m_tempFreqs);
    WriteFloats(set.m_tempTemps);
    WriteFloats(set.m_tempLevels);
    for (const auto& byFreq : set.m_tempCF)
        for (const auto& byTemp : byFreq)
            for (const auto& byChannel : byTemp)
                for (const CQuorra::Pair& cf : byChannel) WriteFloatPair(cf);
}

// Channel-major: each channel's levels, then for each point its coefficients and sigma; the XML
// counts tell a reader how to split the stream.
void CalibDataBufferFormatterV4::WriteLin() {
    ResetRawStream();
    for (const CQuorra::LinChannel& channel : Set().m_linChannels) {
        WriteFloats(channel.levels);
        for (const CQuorra::LinPoint& point : channel.points) {
            WriteFloats(point.coeffs);
            WriteFloat(point.sigma);
        }
    }
    WriteDirectory("lin", CMeasurement::Lin);
}

// A device without frequencies aborts the whole archive. Its raw file is named by DeviceName, for
// example s-par/s-par002.raw for device 2.
void CalibDataBufferFormatterV4::WriteDevice(Tree& devices, std::size_t d) {
    const CQuorra::SParaDevice& device = Set().m_sParaDevices[d];
    if (device.freqs.empty()) Throw(quorra_error::sParaDeviceWithoutPoint);
    ResetRawStream();
    WriteFloats(device.freqs);
    for (const auto& values : device.values)
        for (const CQuorra::Triple& value : values) WriteComplex(value);
    AddRawEntry("s-par", DeviceName(d));
    FormatDevice(devices, d);
}

// ---- entries

void CalibDataBufferFormatterV4::AddRawEntry(const std::string& directory, const std::string& name) {
    // The digest is keyed by the bare file name, as the MD5 list names it, while the zip entry
    // gets the directory path.
    const std::string file = name + ".raw";
    m_digests[file] = quorra_v4::Md5Hex(m_raw);
    m_zip.AddEntry(EntryName(directory, file), m_raw);
}

void CalibDataBufferFormatterV4::AddXmlEntry(const std::string& directory, const std::string& name,
                                             bool include) {
    // Tab indentation, one tab per level, with a UTF-8 declaration.
    std::ostringstream xml;
    boost::property_tree::write_xml(
        xml, m_documentTree, boost::property_tree::xml_writer_make_settings<std::string>('\t', 1, "UTF-8"));
    const std::string text = xml.str();
    const std::string file = name + ".xml";
    m_digests[file] = quorra_v4::Md5Hex(text);
    m_zip.AddEntry(EntryName(directory, file), text);
    // Included documents are listed in the root directory under category "factory".
    if (include) AddDirectoryEntry(name, "factory", true);
}

void CalibDataBufferFormatterV4::AddMd5Entry(const std::string& directory, const std::string& name) {
    std::string list;
    for (const auto& entry : m_digests) list += entry.second + " *" + entry.first + "\n";
    m_zip.AddEntry(EntryName(directory, name + ".md5"), list);
}

// Each call appends a new include node, so a directory added twice is listed twice.
void CalibDataBufferFormatterV4::AddDirectoryEntry(const std::string& meas, const char* category,
                                                   bool present) {
    Tree& include = m_directoryTree.push_back(Tree::value_type("include", Tree()))->second;
    Tree& attributes = PutKey(include, kXmlAttr, std::string());
    PutKey(attributes, "meas", meas);
    PutKey(attributes, "category", category);
    PutKey(attributes, "present", Flag(present));
}
