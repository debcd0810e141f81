/*
 * Reads a version 4.0 calibration archive from memory into the CQuorra set given at construction.
 * ParseArchive opens the zip, reads the root MD5 list and root XML document, checks the root's
 * signature, version and revision, then walks the directory's "include" entries and parses each
 * present measurement document in directory order. Every XML and raw entry is checked against its
 * own directory's MD5 list before use. A document's raw entry is loaded into m_raw and consumed in
 * sequence by NextFloat, but only after NeedFloats has confirmed it holds enough floats. Counts
 * from XML are capped through SetCountLimit, and AnnounceChannels makes channel counts agree
 * across documents.
 */
#include <algorithm>
#include <cstring>
#include <sstream>

#include <boost/algorithm/string/trim.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "codec/XmlNesting.h"
#include "model/QuorraErrors.h"
#include "v4/CalibDataBufferV4.h"
#include "v4/Md5.h"

namespace {

using quorra_error::Throw;

// The key under which boost property_tree keeps an element's XML attributes as children.
const char kXmlAttr[] = "<xmlattr>";
// Written into every calibration info field before any document is read, so a measurement whose
// document is absent keeps this text.
const char kNotApplicable[] = "not applicable";

// Each channel entry of a misc document takes at least this many bytes of text.
constexpr std::size_t kMinTextPerEntry = 8;

}  // namespace

// The reader starts without a buffer, because a null pointer skips OpenBuffer; ParseArchive opens
// the real one.
CalibDataBufferParserV4::CalibDataBufferParserV4(CQuorra& set)
    : CalibDataBufferParser(set), m_zip(nullptr, 0) {}

CalibDataBufferParserV4::~CalibDataBufferParserV4() = default;

void CalibDataBufferParserV4::ParseArchive(const char* buffer, std::size_t size) {
    try {
        // Both trees are emptied first, so nothing read by an earlier call can reach this one.
        m_directoryTree.clear();
        m_documentTree.clear();
        // No firmware update header is skipped: such a buffer is no archive.
        m_zip.OpenBuffer(buffer, size);
        m_archiveSize = size;
        CQuorra& set = Set();
        // The set is reset before the version is stamped and the info fields are filled, so tables
        // from a previous set cannot mix with this archive's.
        set.Reinitialize();
        set.m_versionAndRevision = std::make_tuple('4', '0');
        for (CQuorra::MeasCalInfo& info : set.m_calInfo)
            info = {kNotApplicable, kNotApplicable, kNotApplicable};
        // The order is required: the root list fills m_digests that ReadXmlEntry checks against,
        // and ParseRootDoc fills m_directoryTree before ParseDirectory reads it.
        ReadMd5List("", "root");
        ReadXmlEntry("", "root");
        ParseRootDoc();
        ParseDirectory();
    } catch (const boost::property_tree::ptree_bad_path&) {
        Throw(quorra_error::propertyNotFound);
    } catch (const boost::property_tree::ptree_error&) {
        // Not well-formed XML, a value that does not convert or a count
        // larger than the archive could back.
        Throw(quorra_error::bufferNotParsable);
    }
}

// ---- entries

void CalibDataBufferParserV4::ReadMd5List(const std::string& directory, const std::string& name) {
    // Each list replaces the previous directory's digests, so only files of the directory just
    // listed can pass CheckDigest. Lines split on '\n', and a last line without a newline is still
    // parsed.
    m_digests.clear();
    std::string list;
    m_zip.ReadEntry(EntryName(directory, name + ".md5"), list);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        ParseMd5Line(list.substr(start, end - start));
        start = end + 1;
    }
}

// Lines without '*' are skipped, and so are empty ones. For example, "<32 hex chars> *abs.raw"
// maps "abs.raw" to those 32 characters. trim_copy also strips a trailing '\r'. A repeated file
// name keeps the later digest.
void CalibDataBufferParserV4::ParseMd5Line(const std::string& line) {
    const std::size_t star = line.find('*');
    if (line.empty() || star == std::string::npos) return;
    const std::string digest = boost::algorithm::trim_copy(line.substr(0, star));
    const std::string file = boost::algorithm::trim_copy(line.substr(star + 1));
    if (file.empty() || digest.size() != 32) Throw(quorra_error::checksumFailed);
    m_digests[file] = digest;
}

// A file missing from the current list fails as indexOutOfRange, while a mismatch fails as
// checksumFailed. The comparison is exact text against Md5Hex, so letter case counts.
void CalibDataBufferParserV4::CheckDigest(const std::string& file, const std::string& bytes) const {
    const auto found = m_digests.find(file);
    if (found == m_digests.end()) Throw(quorra_error::indexOutOfRange);
    if (found->second != quorra_v4::Md5Hex(bytes)) Throw(quorra_error::checksumFailed);
}

// The digest and nesting depth are checked before parsing. The parse fills a local tree that is
// swapped in only on success, so a throw leaves m_documentTree as it was.
void CalibDataBufferParserV4::ReadXmlEntry(const std::string& directory, const std::string& name) {
    const std::string file = name + ".xml";
    std::string text;
    m_zip.ReadEntry(EntryName(directory, file), text);
    CheckDigest(file, text);
    // The XML reader descends one level per element: no real document nests deep.
    if (!quorra_codec::XmlNestingWithin(text)) Throw(quorra_error::bufferNotParsable);
    std::istringstream xml(text);
    Tree document;
    boost::property_tree::read_xml(
        xml, document,
        boost::property_tree::xml_parser::trim_whitespace | boost::property_tree::xml_parser::no_comments);
    m_documentTree.swap(document);
    // A channel or configuration count is backed by entries in the text.
    SetCountLimit(text.size() / kMinTextPerEntry);
}

// The swap replaces the previous raw entry, and the position reset makes NextFloat start at this
// entry's first byte.
void CalibDataBufferParserV4::ReadRawEntry(const std::string& directory, const std::string& name) {
    const std::string file = name + ".raw";
    std::string raw;
    m_zip.ReadEntry(EntryName(directory, file), raw);
    CheckDigest(file, raw);
    m_raw.swap(raw);
    m_rawPosition = 0;
}

// Directory, list, document and root element share one name: "abs" reads "abs/abs.md5" and
// "abs/abs.xml" and returns the "abs_data" element. The reference points into m_documentTree and
// stays valid only until the next ReadXmlEntry.
CalibDataBufferParser::Tree& CalibDataBufferParserV4::ReadDocument(const std::string& name) {
    ReadMd5List(name, name);
    ReadXmlEntry(name, name);
    return m_documentTree.get_child(name + "_data");
}

void CalibDataBufferParserV4::NeedFloats(std::uint64_t floats) const {
    // Dividing the byte size instead of multiplying the count keeps a huge requested count from
    // overflowing. A 10-byte entry holds 2 floats.
    if (floats > m_raw.size() / 4) Throw(quorra_error::bufferNotParsable);
}

// This must follow ReadRawEntry, because it replaces the text-based limit that ReadXmlEntry set
// with the new m_raw size.
std::int32_t CalibDataBufferParserV4::RawBoundedCount(const Tree& document, const char* key) {
    // Every table entry takes at least one byte of its raw entry.
    SetCountLimit(m_raw.size());
    return ReadCount(document, key);
}

// Has no bounds check of its own, so callers first pass the total through NeedFloats.
double CalibDataBufferParserV4::NextFloat() {
    std::uint32_t bits = 0;
    // Byte 0 ends up least significant, so the stream reads as little-endian on any host. Bytes 00
    // 00 80 3F give bits 0x3F800000, which is 1.0f.
    for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(m_raw[m_rawPosition + i]);
    m_rawPosition += 4;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void CalibDataBufferParserV4::AnnounceChannels(std::int32_t channels) {
    // The first document to call this fixes the channel count, and every later call must repeat
    // it.
    if (!m_channelsAnnounced) {
        m_channelsAnnounced = true;
        m_announcedChannels = channels;
    } else if (channels != m_announcedChannels) {
        Throw(quorra_error::bufferNotParsable);
    }
}

// ---- documents

void CalibDataBufferParserV4::ParseDocCalInfo(const Tree& document, const CMeasurement& kind) {
    // The info slot is chosen by the measurement's number, so each document writes only its own
    // entry.
    ParseCalInfo(document.get_child("cal_info"), Set().m_calInfo[kind.num()]);
}

void CalibDataBufferParserV4::ParseRootDoc() {
    Tree& root = m_documentTree.get_child("root_data");
    const Tree& attributes = root.get_child(kXmlAttr);
    // Missing attributes fall back to defaults, so an absent signature, version or revision fails
    // as a wrong value and not as propertyNotFound.
    if (attributes.get<std::string>("signature", std::string()) != signature)
        Throw(quorra_error::wrongSignature);
    if (attributes.get<int>("version", 0) != 4) Throw(quorra_error::unsupportedVersion);
    if (attributes.get<int>("revision", 0) != 0) Throw(quorra_error::unsupportedRevision);
    ParseSensorId(root, false);
    ParseCalInfoExt(root.get_child("cal_info"));
    // The directory is copied out because the next ReadXmlEntry replaces m_documentTree.
    m_directoryTree = root.get_child("directory");
}

void CalibDataBufferParserV4::ParseDirectory() {
    const Tree directory = m_directoryTree;
    for (const auto& child : directory) {
        // Only "include" children are parsed. A "meas" value matching none of the branches below
        // is passed over without error.
        if (child.first != "include") continue;
        const Tree& attributes = child.second.get_child(kXmlAttr);
        const std::string meas = attributes.get_child("meas").data();
        // The result is discarded: the call only requires "category" to exist, and a missing one
        // throws ptree_bad_path, which becomes propertyNotFound.
        attributes.get_child("category");
        // Text that does not convert to bool throws ptree_bad_data, which ParseArchive turns into
        // bufferNotParsable.
        if (!attributes.get_child("present").get_value<bool>()) continue;
        if (meas == "misc")
            ParseMiscDoc();
        else if (meas == "abs")
            ParseAbsDoc();
        else if (meas == "refl")
            ParseReflDoc();
        else if (meas == "temp")
            ParseTempDoc();
        else if (meas == "lin")
            ParseLinDoc();
        else if (meas == "s-par")
            ParseSParaDoc();
    }
}

void CalibDataBufferParserV4::ParseMiscDoc() {
    Tree& misc = ReadDocument("misc");
    ParseDocCalInfo(misc, CMeasurement::Misc);
    // All three channel counts are announced before any part is parsed, so a disagreement fails
    // before the set is sized. These counts are capped only by the text limit, because misc has no
    // raw entry.
    for (const char* part : {"zero_offset", "diode_par", "model_par"}) {
        const auto node = misc.get_child_optional(part);
        if (node) AnnounceChannels(ReadCount(*node, "chan_count"));
    }
    // Our own writer leaves "zero_offset" out for a set without zero defaults.
    if (misc.get_child_optional("zero_offset")) ParseZeroOffset(misc, false);
    ParseDiodePar(misc, false);
    ParseModelPar(misc, false);
    ParseMiscNum(misc, false);
    ParseNoise(misc, false);
    ParseDither(misc, false);
    const auto properties = misc.get_child_optional("properties");
    // An empty "properties" element is not copied.
    if (properties && !properties->empty()) Set().m_properties->put_child("properties", *properties);
}

void CalibDataBufferParserV4::ParseAbsDoc() {
    CQuorra& set = Set();
    const Tree& abs = ReadDocument("abs");
    ParseDocCalInfo(abs, CMeasurement::Abso);
    ReadRawEntry("abs", "abs");
    // The raw entry is read before the counts, so each count is capped by its size.
    const std::int32_t channels = RawBoundedCount(abs, "chan_count");
    const std::int32_t freqs = RawBoundedCount(abs, "freq_count");
    AnnounceChannels(channels);
    // The stream holds the frequencies, then two floats per channel per frequency. Ten frequencies
    // and 2 channels need 50 floats, which is 200 bytes.
    NeedFloats(static_cast<std::uint64_t>(freqs) * (1 + 2 * static_cast<std::uint64_t>(channels)));
    set.SetChannelNumber(channels);
    set.SetAbsoCalPointNumber(freqs, 0);
    for (double& f : set.m_absoFreqs) f = NextFloat();
    // Only the first inner row of each frequency is filled.
    for (auto& byFreq : set.m_absoCF)
        for (CQuorra::Pair& cf : byFreq.front()) {
            const FKAtt v{static_cast<float>(NextFloat()), static_cast<float>(NextFloat())};
            cf = CQuorra::ConvertFromFKAtt(v);
        }
}

void CalibDataBufferParserV4::ParseReflDoc() {
    CQuorra& set = Set();
    const Tree& refl = ReadDocument("refl");
    ParseDocCalInfo(refl, CMeasurement::Refl);
    ReadRawEntry("refl", "refl");
    const std::int32_t levels = RawBoundedCount(refl, "lev_count");
    const std::int32_t freqs = RawBoundedCount(refl, "freq_count");
    // Zero levels still leave one coefficient slot per frequency. Four frequencies and no levels
    // need 4 + 0 + 3×4×1 = 16 floats.
    const auto slots = static_cast<std::uint64_t>(std::max(levels, 1));
    NeedFloats(static_cast<std::uint64_t>(freqs) + static_cast<std::uint64_t>(levels) +
               3 * static_cast<std::uint64_t>(freqs) * slots);
    set.SetReflCalPointNumber(freqs, levels);
    for (double& f : set.m_reflFreqs) f = NextFloat();
    for (double& l : set.m_reflLevels) l = NextFloat();
    for (auto& byFreq : set.m_reflCoeffs)
        for (CQuorra::Triple& coeff : byFreq) {
            const ComplexFloat v{static_cast<float>(NextFloat()), static_cast<float>(NextFloat()),
                                 static_cast<float>(NextFloat())};
            coeff = CQuorra::ConvertFromComplexFloat(v);
        }
}

void CalibDataBufferParserV4::ParseTempDoc() {
    CQuorra& set = Set();
    const Tree& temp = ReadDocument("temp");
    ParseDocCalInfo(temp, CMeasurement::Temp);
    ReadRawEntry("temp", "temp");
    const std::int32_t channels = RawBoundedCount(temp, "chan_count");
    const std::int32_t levels = RawBoundedCount(temp, "lev_count");
    const std::int32_t temps = RawBoundedCount(temp, "temp_count");
    const std::int32_t freqs = RawBoundedCount(temp, "freq_count");
    AnnounceChannels(channels);
    // Each count is at most the raw size, so the product fits in 64 bits
    // only after the first factors were checked: check step by step.
    const auto f = static_cast<std::uint64_t>(freqs), t = static_cast<std::uint64_t>(temps);
    const auto c = static_cast<std::uint64_t>(channels), l = static_cast<std::uint64_t>(levels);
    // Without levels every channel still has its one level slot.
    const std::uint64_t slots = std::max<std::uint64_t>(l, 1);
    NeedFloats(f * t);
    NeedFloats(f * t * c);
    // The stream holds frequencies, temperatures and levels, then two floats per pair. Two
    // frequencies, 3 temperatures, 1 channel and no levels need 2 + 3 + 0 + 2×2×3×1×1 = 17 floats.
    NeedFloats(f + t + l + 2 * f * t * c * slots);
    set.SetChannelNumber(channels);
    set.SetTempCalPointNumber(freqs, temps, levels);
    for (double& value : set.m_tempFreqs) value = NextFloat();
    for (double& value : set.m_tempTemps) value = NextFloat();
    for (double& value : set.m_tempLevels) value = NextFloat();
    for (auto& byFreq : set.m_tempCF)
        for (auto& byTemp : byFreq)
            for (auto& byChannel : byTemp)
                for (CQuorra::Pair& cf : byChannel) {
                    const FKAtt v{static_cast<float>(NextFloat()), static_cast<float>(NextFloat())};
                    cf = CQuorra::ConvertFromFKAtt(v);
                }
}

void CalibDataBufferParserV4::ParseLinDoc() {
    CQuorra& set = Set();
    const Tree& lin = ReadDocument("lin");
    ParseDocCalInfo(lin, CMeasurement::Lin);
    // These two values are read before the raw entry and are not count-limited, so the degree gets
    // its own size check below.
    const std::int32_t type = lin.get_child("polynomial_type").get_value<std::int32_t>();
    const std::int32_t degree = lin.get_child("polynomial_degree").get_value<std::int32_t>();
    ReadRawEntry("lin", "lin");
    const std::int32_t channels = RawBoundedCount(lin, "chan_count");
    const std::int32_t points = RawBoundedCount(lin, "lev_count");
    // A negative degree skips this check and counts as 0 in the float total.
    if (degree > 0 && static_cast<std::uint64_t>(degree) > m_raw.size())
        Throw(quorra_error::bufferNotParsable);
    AnnounceChannels(channels);
    const auto c = static_cast<std::uint64_t>(channels), p = static_cast<std::uint64_t>(points);
    NeedFloats(c * p);
    // Two channels, 4 points and degree 1 need 2×4×(1+3) = 32 floats.
    NeedFloats(c * p * (static_cast<std::uint64_t>(std::max(degree, 0)) + 3));
    set.SetIntPolyType(type);
    set.SetIntPolyDegree(degree);
    set.SetChannelNumber(channels);
    set.SetLinCalPointNumber(points);
    for (CQuorra::LinChannel& channel : set.m_linChannels) {
        for (double& level : channel.levels) level = NextFloat();
        for (CQuorra::LinPoint& point : channel.points) {
            for (double& coeff : point.coeffs) coeff = NextFloat();
            point.sigma = NextFloat();
        }
    }
}

void CalibDataBufferParserV4::ParseSParaDoc() {
    CQuorra& set = Set();
    // The document has no raw entry of its own. Each device reads "s-par/s-parNNN.raw", which must
    // be listed in the s-par MD5 list that ReadDocument loaded.
    Tree& spar = ReadDocument("s-par");
    ParseSParaFlags(spar.get_child("flags"));
    set.SetSParaDefaultDevice(spar.get_child("default_device").get_value<std::int32_t>());
    Tree& devices = spar.get_child("devices");
    std::int32_t number = 0;
    for (auto& child : devices) {
        // Every child of "devices" must be a "device", and each is numbered by its position
        // starting at 0.
        if (child.first != "device") Throw(quorra_error::bufferInvalid);
        ReadDevice(child.second, number++);
    }
}

void CalibDataBufferParserV4::ParseSParaFlags(const Tree& node) {
    std::int32_t flags = 0;
    // Each true flag sets one bit of the definition passed to SetSParaCorrDef.
    if (node.get_child("active_after_reset").get_value<bool>()) flags |= CQuorra::sParaCorr_activeAfterReset;
    if (node.get_child("state_locked").get_value<bool>()) flags |= CQuorra::sParaCorr_stateLocked;
    if (node.get_child("device_locked").get_value<bool>()) flags |= CQuorra::sParaCorr_deviceLocked;
    Set().SetSParaCorrDef(flags);
}

void CalibDataBufferParserV4::ReadDevice(Tree& device, std::int32_t number) {
    CQuorra& set = Set();
    ParseDocCalInfo(device, CMeasurement::SPara);
    // The "idx" attribute must equal the device's position, so devices out of order or with gaps
    // fail.
    if (device.get_child(kXmlAttr).get_child("idx").get_value<std::int32_t>() != number)
        Throw(quorra_error::bufferInvalid);
    // The device count grows by one per device before m_sParaDevices[number] is indexed below.
    set.SetSParaDeviceNumber(number + 1);
    ReadRawEntry("s-par", DeviceName(static_cast<std::size_t>(number)));
    const std::int32_t points = RawBoundedCount(device, "freq_count");
    // Each frequency point takes 13 floats, so 10 points need 130 floats, which is 520 bytes.
    NeedFloats(13 * static_cast<std::uint64_t>(points));
    set.SetSParaFreqNumber(number, points);
    set.SetSPDMnemonic(number, device.get_child("mnemonic").data());
    set.SetSParaMinPower(number, device.get_child("p_min").get_value<double>());
    set.SetSParaMaxPower(number, device.get_child("p_max").get_value<double>());
    const bool writeProtected = device.get_child("flags").get_child("write_protected").get_value<bool>();
    CQuorra::SParaDevice& out = set.m_sParaDevices[static_cast<std::size_t>(number)];
    out.flags = writeProtected ? CQuorra::sParaDev_writeProtected : 0;
    for (double& f : out.freqs) f = NextFloat();
    for (auto& values : out.values)
        for (CQuorra::Triple& value : values) {
            const ComplexFloat v{static_cast<float>(NextFloat()), static_cast<float>(NextFloat()),
                                 static_cast<float>(NextFloat())};
            value = CQuorra::ConvertFromComplexFloat(v);
        }
}
