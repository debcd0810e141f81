/*
 * Converts a calibration data set (CQuorra) to and from a boost property tree, with a formatter
 * and a parser that share one node layout. The formatter writes each section through PutKey, which
 * reuses an existing key, and AddEntry, which appends numbered entries such as ch0, ch1. Its Has*
 * checks report whether a section has content, and CheckStorable or CheckStorableV2 rejects sets a
 * version cannot hold. The parser reads the same keys back into the set and bounds every
 * "<xmlattr>" count by m_countLimit before sizing a table. With remove set, it erases each section
 * after reading it.
 */
#include "codec/CalibDataBufferCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>

#include "model/QuorraErrors.h"

namespace {

typedef boost::property_tree::ptree Tree;

// Calls visit(number, child) for the entries prefix0, prefix1, ... that stand
// in ascending order without gaps; every other child is skipped.
template <typename Node, typename Visit>
void ForEachEntry(Node& node, const char* prefix, Visit visit) {
    // Entries must appear in document order. For children ch0, ch2, ch1, the function visits ch0
    // and then ch1. ch2 is skipped because it came while ch1 was still expected.
    std::size_t counter = 0;
    std::string expected = prefix + std::to_string(counter);
    for (auto& child : node) {
        if (child.first != expected) continue;
        visit(counter, child.second);
        expected = prefix + std::to_string(++counter);
    }
}

// Boost's XML reader and writer map the child with this key to the element's attributes, so counts
// stored under it become XML attributes.
const char kXmlAttr[] = "<xmlattr>";

}  // namespace

// ---------------------------------------------------------------- common

CalibDataBufferCommon::~CalibDataBufferCommon() = default;

// True only for a non-null buffer that holds at least arHeaderSize bytes and starts with the eight
// bytes "arhdr_01".
bool CalibDataBufferCommon::IsArHeader(const char* data, std::size_t size) {
    return data != nullptr && size >= arHeaderSize && std::memcmp(data, "arhdr_01", 8) == 0;
}

// No length check is made here, so call it only after IsArHeader returned true; otherwise size
// would wrap below zero.
void CalibDataBufferCommon::SkipArHeader(const char*& data, std::size_t& size) {
    data += arHeaderSize;
    size -= arHeaderSize;
}

// ---------------------------------------------------------------- formatter

CalibDataBufferFormatter::CalibDataBufferFormatter(const CQuorra& set) : m_set(set) {
    // The classic locale keeps '.' as the decimal point and drops digit grouping, whatever the
    // program's global locale is.
    m_valueFormat.imbue(std::locale::classic());
}

CalibDataBufferFormatter::~CalibDataBufferFormatter() = default;

std::string CalibDataBufferFormatter::FormatValue(double value) {
    // A default-formatted stream follows "%g": precision 6, trailing zeros
    // dropped, exponent form below 1e-4 and from 1e6 on.
    m_valueFormat.str(std::string());
    // Resets the stream's error flags, since a failed earlier insertion would make every later one
    // fail. Floats are widened to double here, so 1e-5f prints as "1e-05" and 1234567 as
    // "1.23457e+06".
    m_valueFormat.clear();
    m_valueFormat << value;
    return m_valueFormat.str();
}

// Replaces the data of the first child named key, or appends a new child. Calling it twice with
// one key therefore leaves a single child, and the returned child can be filled further.
Tree& CalibDataBufferFormatter::PutKey(Tree& node, const std::string& key, const std::string& data) {
    auto found = node.find(key);
    if (found != node.not_found()) {
        found->second.data() = data;
        return found->second;
    }
    return node.push_back(Tree::value_type(key, Tree(data)))->second;
}

Tree& CalibDataBufferFormatter::AddEntry(Tree& node, const char* prefix, std::size_t number,
                                         const std::string& data) {
    // Always appends, even if a child with the same name exists. For prefix "ch" and number 3 the
    // child is named "ch3", matching what ForEachEntry expects.
    return node.push_back(Tree::value_type(prefix + std::to_string(number), Tree(data)))->second;
}

void CalibDataBufferFormatter::FormatSensorId(Tree& node) {
    // The sensor_id node is written even when all five strings are empty. ParseSensorId requires
    // it.
    Tree& id = PutKey(node, "sensor_id", std::string());
    const std::pair<const char*, const std::string*> keys[] = {
        {"name", &m_set.m_sensorName},
        {"stock_num", &m_set.m_stockNumber},
        {"stock_num_int", &m_set.m_attribute},
        {"serial_num", &m_set.m_serialNumber},
        {"serial_num_int", &m_set.m_serialNumberInternal}};
    for (const auto& key : keys)
        if (!key.second->empty()) PutKey(id, key.first, *key.second);
}

// Empty strings are left out; the parser reads a missing key back as an empty string.
void CalibDataBufferFormatter::FormatCalInfo(Tree& node, const CQuorra::MeasCalInfo& info) {
    if (!info.calDate.empty()) PutKey(node, "date", info.calDate);
    if (!info.calLab.empty()) PutKey(node, "lab", info.calLab);
    if (!info.calEng.empty()) PutKey(node, "eng", info.calEng);
}

void CalibDataBufferFormatter::FormatCalInfoExt(Tree& node) {
    if (!m_set.m_expiryDate.empty()) PutKey(node, "exp_date", m_set.m_expiryDate);
    if (!m_set.m_certificateNo.empty()) PutKey(node, "cert_num", m_set.m_certificateNo);
}

void CalibDataBufferFormatter::FormatZeroOffset(Tree& node) {
    const auto& configs = m_set.m_zeroDefaults;
    Tree& zero = PutKey(node, "zero_offset", std::string());
    Tree& attributes = PutKey(zero, kXmlAttr, std::string());
    PutKey(attributes, "cfg_count", std::to_string(configs.size()));
    // The channel count is taken from the first configuration's size and is 0 when there are no
    // configurations. The layout assumes all configurations are that long.
    PutKey(attributes, "chan_count", std::to_string(configs.empty() ? 0 : configs.front().size()));
    for (std::size_t n = 0; n < configs.size(); ++n)
        FormatZeroConfig(AddEntry(zero, "cfg", n, std::string()), configs[n]);
}

void CalibDataBufferFormatter::FormatZeroConfig(Tree& config, const std::vector<CQuorra::Pair>& pairs) {
    for (std::size_t m = 0; m < pairs.size(); ++m)
        FormatZeroChannel(AddEntry(config, "ch", m, std::string()), pairs[m]);
}

// Inverse of ParseZeroChannel. For the pair (10, 30) it writes cm 20 and dm 10, and the parser
// rebuilds 20-10 and 20+10.
void CalibDataBufferFormatter::FormatZeroChannel(Tree& channel, const CQuorra::Pair& pair) {
    // Stored as common mode and differential mode of the pair.
    const double first = std::get<0>(pair);
    const double second = std::get<1>(pair);
    PutKey(channel, "cm", FormatValue((first + second) / 2));
    PutKey(channel, "dm", FormatValue((second - first) / 2));
}

void CalibDataBufferFormatter::FormatDiodePar(Tree& node) {
    const auto& params = m_set.m_diodeParams;
    Tree& diode = PutKey(node, "diode_par", std::string());
    PutKey(PutKey(diode, kXmlAttr, std::string()), "chan_count", std::to_string(params.size()));
    for (std::size_t n = 0; n < params.size(); ++n)
        FormatDiodeChannel(AddEntry(diode, "ch", n, std::string()), params[n]);
}

void CalibDataBufferFormatter::FormatDiodeChannel(Tree& channel, const DiodeParam& p) {
    const std::pair<const char*, float> fields[] = {{"r_null_ref", p.r_null_ref}, {"r_ser_ref", p.r_ser_ref},
                                                    {"n_ref", p.n_ref},           {"a_therm", p.a_therm},
                                                    {"tc_r_null", p.tc_r_null},   {"c_therm", p.c_therm},
                                                    {"d_therm", p.d_therm},       {"c_j", p.c_j}};
    // Zero fields are omitted. ParseDiodeChannel defaults missing fields to 0, so they read back
    // unchanged.
    for (const auto& field : fields)
        if (field.second != 0) PutKey(channel, field.first, FormatValue(field.second));
}

void CalibDataBufferFormatter::FormatModelPar(Tree& node) {
    const auto& params = m_set.m_perChannelModelParams;
    Tree& model = PutKey(node, "model_par", std::string());
    PutKey(PutKey(model, kXmlAttr, std::string()), "chan_count", std::to_string(params.size()));
    for (std::size_t n = 0; n < params.size(); ++n)
        FormatModelChannel(AddEntry(model, "ch", n, std::string()), params[n]);
    // The global fields a_lin, b_lin and c_k sit directly under model_par, next to the ch entries,
    // not under any single channel.
    FormatGlobalModel(model, m_set.m_globalModelParam);
}

void CalibDataBufferFormatter::FormatModelChannel(Tree& channel, const PerChannelModelParam& p) {
    PutKey(channel, "c_a", FormatValue(p.c_a));
    PutKey(channel, "c_b", FormatValue(p.c_b));
    PutKey(channel, "c_c", FormatValue(p.c_c));
    PutKey(channel, "r_a", FormatValue(p.r_a));
    PutKey(channel, "r_b", FormatValue(p.r_b));
}

void CalibDataBufferFormatter::FormatGlobalModel(Tree& node, const GlobalModelParam& p) {
    PutKey(node, "a_lin", FormatValue(p.a_lin));
    PutKey(node, "b_lin", FormatValue(p.b_lin));
    PutKey(node, "c_k", FormatValue(p.c_k));
}

void CalibDataBufferFormatter::FormatMiscNum(Tree& node) {
    const MiscNum& misc = m_set.m_miscNum;
    // The slope is written as the raw fixed-point integer, not scaled by 2^-30. It is omitted when
    // 0, which is the parser's default.
    if (misc.ditherSlope != 0) PutKey(node, "a_dither", std::to_string(misc.ditherSlope));
    PutKey(node, "f_ref", FormatValue(misc.refFrequency));
    PutKey(node, "t_ref", FormatValue(misc.refTemperature));
    PutKey(node, "p_min", FormatValue(misc.lowerPowerLimit));
    PutKey(node, "p_max", FormatValue(misc.upperPowerLimit));
}

void CalibDataBufferFormatter::FormatNoise(Tree& node) {
    Tree& noise = PutKey(node, "noise", std::string());
    PutKey(noise, "voltage", FormatValue(m_set.m_noise.voltage));
    PutKey(noise, "f_c", FormatValue(m_set.m_noise.cornerFrequency));
}

void CalibDataBufferFormatter::FormatDither(Tree& node) {
    Tree& dither = PutKey(node, "dgain", std::string());
    // Each chN entry carries its value as its own data, with no subkeys. ParseDither reads it with
    // get_value.
    for (std::size_t n = 0; n < m_set.m_dither.size(); ++n)
        AddEntry(dither, "ch", n, FormatValue(m_set.m_dither[n]));
}

// Every Has* check below requires at least one channel, so a set without channels writes none of
// these sections.
bool CalibDataBufferFormatter::HasChannels() const { return m_set.m_channelNumber > 0; }

bool CalibDataBufferFormatter::HasZeroOffset() const {
    return !m_set.m_zeroDefaults.empty() && HasChannels();
}

bool CalibDataBufferFormatter::HasDiodePar() const { return m_set.m_diodeParamsValid && HasChannels(); }

bool CalibDataBufferFormatter::HasModelPar() const { return m_set.m_modelParamsValid && HasChannels(); }

// NaN marks an unset value here. If any one of the four floats is NaN, the whole block counts as
// absent.
bool CalibDataBufferFormatter::HasMiscNum() const {
    const MiscNum& misc = m_set.m_miscNum;
    return !std::isnan(misc.refTemperature) && !std::isnan(misc.refFrequency) &&
           !std::isnan(misc.lowerPowerLimit) && !std::isnan(misc.upperPowerLimit) && HasChannels();
}

bool CalibDataBufferFormatter::HasNoise() const {
    return !std::isnan(m_set.m_noise.voltage) && !std::isnan(m_set.m_noise.cornerFrequency) && HasChannels();
}

bool CalibDataBufferFormatter::HasDither() const { return m_set.m_channelDependentDither && HasChannels(); }

bool CalibDataBufferFormatter::HasTempTable() const {
    return HasChannels() && !m_set.m_tempFreqs.empty() && !m_set.m_tempTemps.empty() &&
           !m_set.m_tempLevels.empty();
}

bool CalibDataBufferFormatter::HasLinTable() const { return HasChannels() && m_set.m_linCalPointNumber > 0; }

// The temperature offset counts as set whenever it is not NaN. Either it or any absolute level
// throws incompatibleWithVersion before monotonicity is checked.
void CalibDataBufferFormatter::CheckStorable() const {
    // Versions 3 and 4 hold neither a temperature offset nor absolute levels.
    if (!std::isnan(m_set.m_tempOffset) || !m_set.m_absoLevels.empty())
        quorra_error::Throw(quorra_error::incompatibleWithVersion);
    m_set.CheckMonotonicity();
}

// Version 2 is checked only for monotonicity, so sets with a temperature offset or absolute levels
// pass here.
void CalibDataBufferFormatter::CheckStorableV2() const { m_set.CheckMonotonicity(); }

// ---------------------------------------------------------------- parser

CalibDataBufferParser::CalibDataBufferParser(CQuorra& set)
    : m_set(set), m_countLimit(std::numeric_limits<std::int32_t>::max()) {}

CalibDataBufferParser::~CalibDataBufferParser() = default;

// get_child throws if the attribute node or key is missing. get_value throws ptree_bad_data if the
// text is not an unsigned number.
std::int32_t CalibDataBufferParser::ReadCount(const Tree& node, const char* key) const {
    const Tree& attributes = node.get_child(kXmlAttr);
    const Tree& field = attributes.get_child(key);
    const unsigned count = field.get_value<unsigned>();
    // Because the limit is capped at INT32_MAX, the cast to int32 on return cannot overflow. A
    // count of 2^31 is rejected even if m_countLimit is larger.
    const std::uint64_t limit = std::min<std::uint64_t>(
        m_countLimit, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    if (count > limit)
        throw boost::property_tree::ptree_bad_data("count larger than its text allows", field.data());
    return static_cast<std::int32_t>(count);
}

void CalibDataBufferParser::ParseSensorId(Tree& node, bool remove) {
    // Unlike the optional sections, sensor_id is required: get_child throws when it is absent.
    // Missing fields inside it become empty strings.
    const Tree& id = node.get_child("sensor_id");
    m_set.m_sensorName = id.get<std::string>("name", std::string());
    m_set.m_stockNumber = id.get<std::string>("stock_num", std::string());
    m_set.m_attribute = id.get<std::string>("stock_num_int", std::string());
    m_set.m_serialNumber = id.get<std::string>("serial_num", std::string());
    m_set.m_serialNumberInternal = id.get<std::string>("serial_num_int", std::string());
    // The section is erased only after all reads, since erasing first would leave id referring to
    // a removed node.
    if (remove) node.erase("sensor_id");
}

void CalibDataBufferParser::ParseCalInfo(const Tree& node, CQuorra::MeasCalInfo& info) {
    info.calDate = node.get<std::string>("date", std::string());
    info.calLab = node.get<std::string>("lab", std::string());
    info.calEng = node.get<std::string>("eng", std::string());
}

void CalibDataBufferParser::ParseCalInfoExt(const Tree& node) {
    m_set.m_expiryDate = node.get<std::string>("exp_date", std::string());
    m_set.m_certificateNo = node.get<std::string>("cert_num", std::string());
}

void CalibDataBufferParser::ParseZeroOffset(Tree& node, bool remove) {
    const Tree& zero = node.get_child("zero_offset");
    const std::int32_t configs = ReadCount(zero, "cfg_count");
    // Both counts are at most INT32_MAX, so their product fits in 64 bits. A channel count of 0 is
    // treated as 1, so 3 configurations with 0 channels still count as 3 entries.
    const std::int32_t channels = ReadCount(zero, "chan_count");
    // Every pair of the table would need an entry in the text.
    if (static_cast<std::uint64_t>(configs) * static_cast<std::uint64_t>(std::max(channels, 1)) >
        m_countLimit)
        throw boost::property_tree::ptree_bad_data("zero default table larger than its text allows", configs);
    // The configuration count is set before the channel count, and both are set before any pair is
    // stored through SetZeroDefault.
    m_set.SetZeroDefaultConfigNumber(configs);
    m_set.SetChannelNumber(channels);
    ForEachEntry(zero, "cfg", [this](std::size_t n, const Tree& config) {
        ParseZeroConfig(config, static_cast<std::int32_t>(n));
    });
    if (remove) node.erase("zero_offset");
}

void CalibDataBufferParser::ParseZeroConfig(const Tree& config, std::int32_t configIndex) {
    // The index is checked against the set before any of its channels is parsed.
    m_set.CheckConfigRange(configIndex);
    ForEachEntry(config, "ch", [this, configIndex](std::size_t m, const Tree& channel) {
        ParseZeroChannel(channel, configIndex, static_cast<std::int32_t>(m));
    });
}

void CalibDataBufferParser::ParseZeroChannel(const Tree& channel, std::int32_t configIndex,
                                             std::int32_t channelIndex) {
    // A missing cm or dm reads as 0, so an entry with neither yields the pair (0, 0). cm 20 and dm
    // 10 yield (10, 30).
    const double cm = channel.get<double>("cm", 0.0);
    const double dm = channel.get<double>("dm", 0.0);
    m_set.SetZeroDefault(configIndex, channelIndex, CQuorra::Pair(cm - dm, cm + dm));
}

void CalibDataBufferParser::ParseDiodePar(Tree& node, bool remove) {
    const auto diode = node.get_child_optional("diode_par");
    // Sections parsed through get_child_optional may be absent. The set then keeps whatever it
    // held before.
    if (!diode) return;
    m_set.SetChannelNumber(ReadCount(*diode, "chan_count"));
    ForEachEntry(*diode, "ch", [this](std::size_t n, const Tree& channel) {
        // The index is range-checked before m_diodeParams[n] is written.
        m_set.CheckChannelRange(static_cast<std::int32_t>(n));
        ParseDiodeChannel(channel, m_set.m_diodeParams[n]);
    });
    // The parameters are marked valid even when no ch entry was found, leaving the all-zero or
    // earlier values in place.
    m_set.m_diodeParamsValid = true;
    if (remove) node.erase("diode_par");
}

void CalibDataBufferParser::ParseDiodeChannel(const Tree& channel, DiodeParam& p) {
    p.r_null_ref = channel.get<float>("r_null_ref", 0.0f);
    p.r_ser_ref = channel.get<float>("r_ser_ref", 0.0f);
    p.n_ref = channel.get<float>("n_ref", 0.0f);
    p.a_therm = channel.get<float>("a_therm", 0.0f);
    p.tc_r_null = channel.get<float>("tc_r_null", 0.0f);
    p.c_therm = channel.get<float>("c_therm", 0.0f);
    p.d_therm = channel.get<float>("d_therm", 0.0f);
    p.c_j = channel.get<float>("c_j", 0.0f);
}

void CalibDataBufferParser::ParseModelPar(Tree& node, bool remove) {
    const auto model = node.get_child_optional("model_par");
    if (!model) return;
    m_set.SetChannelNumber(ReadCount(*model, "chan_count"));
    auto& params = m_set.m_perChannelModelParams;
    ForEachEntry(*model, "ch", [this, &params](std::size_t n, const Tree& channel) {
        // Entries at or beyond the table size are skipped silently rather than checked like the
        // diode channels.
        if (n < params.size()) ParseModelChannel(channel, params[n]);
    });
    ParseGlobalModel(*model, m_set.m_globalModelParam);
    m_set.m_modelParamsValid = true;
    if (remove) node.erase("model_par");
}

void CalibDataBufferParser::ParseModelChannel(const Tree& channel, PerChannelModelParam& p) {
    p.c_a = channel.get<float>("c_a", 0.0f);
    p.c_b = channel.get<float>("c_b", 0.0f);
    p.c_c = channel.get<float>("c_c", 0.0f);
    p.r_a = channel.get<float>("r_a", 0.0f);
    p.r_b = channel.get<float>("r_b", 0.0f);
}

void CalibDataBufferParser::ParseGlobalModel(const Tree& node, GlobalModelParam& p) {
    p.a_lin = node.get<float>("a_lin", 0.0f);
    p.b_lin = node.get<float>("b_lin", 0.0f);
    p.c_k = node.get<float>("c_k", 0.0f);
}

void CalibDataBufferParser::ParseMiscNum(Tree& node, bool remove) {
    MiscNum& misc = m_set.m_miscNum;
    // These keys sit directly on node. A missing one becomes 0, not NaN, so a set read this way
    // passes HasMiscNum's NaN test on the next write.
    misc.ditherSlope = node.get<std::int32_t>("a_dither", 0);
    misc.refFrequency = node.get<float>("f_ref", 0.0f);
    misc.refTemperature = node.get<float>("t_ref", 0.0f);
    misc.lowerPowerLimit = node.get<float>("p_min", 0.0f);
    misc.upperPowerLimit = node.get<float>("p_max", 0.0f);
    if (remove)
        for (const char* key : {"a_dither", "f_ref", "t_ref", "p_min", "p_max"}) node.erase(key);
}

// A missing voltage or f_c reads as 0, which HasNoise counts as present.
void CalibDataBufferParser::ParseNoise(Tree& node, bool remove) {
    const auto noise = node.get_child_optional("noise");
    if (!noise) return;
    m_set.m_noise.voltage = noise->get<float>("voltage", 0.0f);
    m_set.m_noise.cornerFrequency = noise->get<float>("f_c", 0.0f);
    if (remove) node.erase("noise");
}

void CalibDataBufferParser::ParseDither(Tree& node, bool remove) {
    const auto dither = node.get_child_optional("dgain");
    if (!dither) return;
    auto& values = m_set.m_dither;
    ForEachEntry(*dither, "ch", [&values](std::size_t n, const Tree& channel) {
        // Values beyond the table's size are ignored.
        if (n < values.size()) values[n] = channel.get_value<double>();
    });
    // This flag is what HasDither tests, so a dgain section read here is written again on the next
    // store.
    m_set.m_channelDependentDither = true;
    if (remove) node.erase("dgain");
}
