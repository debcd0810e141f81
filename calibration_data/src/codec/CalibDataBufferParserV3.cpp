/*
 * Turns a version 3.0 or 3.1 buffer into the data set the parser was built on. Each version's
 * Parse first calls ReadRecords. ReadRecords checks the header, lets the version's chain reader
 * split the buffer into views that point into it, and reinitialises the set. The Apply steps then
 * copy the views into the set in a fixed order. Version 3.0 takes every part from binary records
 * and reads several table values as fixed point. Version 3.1 reads those values as floats and
 * takes its scalar parts from the XML properties record. The S-parameter devices the set held
 * before are parked in m_previousDevices so their storage can be reused, and are released when
 * ApplySPara ends.
 */
#include "codec/CalibDataBufferParserV3.h"

#include "codec/V3PropertiesXml.h"
#include "model/Charset.h"
#include "model/QuorraErrors.h"

#include <array>
#include <vector>

using namespace quorra_codec;

namespace {

// Name of the root node that ApplyScalarParts looks up in the 3.1 property tree.
const char kPropertiesKey[] = "properties";

// Splits "main >>extra<<" at the first " >>" and the first "<<" behind it;
// without both markers the field stays whole and extra is left alone.
void SplitIdentityField(const std::string& field, std::string& main, std::string& extra) {
    main = field;
    const std::size_t open = field.find(" >>");
    if (open == std::string::npos) return;
    const std::size_t close = field.find("<<", open);
    if (close == std::string::npos) return;
    // For "1234 >>A<<", open is 4 and close is 8, so extra becomes the 1 character from index 7,
    // "A", and main becomes "1234"; anything after "<<" is dropped.
    extra = field.substr(open + 3, close - (open + 3));
    main = field.substr(0, open);
}

// The conversions of CQuorra, inline for the large tables. A fixed-point
// value counts units of 2^-30: the product is exact, as ldexp is.
constexpr double kFixedPointUnit = 1.0 / 1073741824.0;

// 1073741824 gives 1.0 and -536870912 gives -0.5.
double FromFixedPoint(std::int32_t n) { return static_cast<double>(n) * kFixedPointUnit; }
double FromFixedPointU(std::uint32_t n) { return static_cast<double>(n) * kFixedPointUnit; }

// An 8-byte pair: the first word is a signed fixed-point value in 3.0 and a float in 3.1, and the
// second word is a float in both.
CQuorra::Pair ReadKAtt(const unsigned char* p, bool asFloat) {
    if (asFloat) return CQuorra::Pair(LoadF32(p), LoadF32(p + 4));
    return CQuorra::Pair(FromFixedPoint(LoadI32(p)), LoadF32(p + 4));
}

CQuorra::Pair ReadUKAtt(const unsigned char* p, bool asFloat) {
    if (asFloat) return CQuorra::Pair(LoadF32(p), LoadF32(p + 4));
    return CQuorra::Pair(FromFixedPointU(LoadU32(p)), LoadF32(p + 4));
}

// A level or coefficient: fixed point in the 3.0 records, float in the 3.1 ones.
double ReadNumber(const unsigned char* p, bool asFloat) {
    return asFloat ? static_cast<double>(LoadF32(p)) : FromFixedPoint(LoadI32(p));
}

// The same triple as CQuorra::ConvertFromComplexFloat, built in place: the
// S-parameter tables hold most of a buffer's values.
CQuorra::Triple ReadComplex(const unsigned char* p) {
    return CQuorra::Triple(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8));
}

}  // namespace

// ---------------------------------------------------------------- common

CalibDataBufferParserV3::~CalibDataBufferParserV3() = default;

void CalibDataBufferParserV3::ReadRecords(const unsigned char* buffer, std::size_t size, char revision,
                                          V3ChainReader& reader) {
    // Clearing first means no view from an earlier buffer outlives a failed parse of this one.
    reader.Clear();
    const std::int32_t check = CheckHeader(buffer, size, revision);
    if (check != headerValid) quorra_error::Throw(static_cast<quorra_error::Code>(HeaderErrorCode(check)));
    // The walk starts at position 0, the header included; any result other than parsed or
    // outOfMemory becomes bufferNotParsable.
    switch (reader.Parse(buffer, size, 0)) {
    case Payload::parsed:
        break;
    case Payload::outOfMemory:
        quorra_error::Throw(quorra_error::outOfMemory);
    default:
        quorra_error::Throw(quorra_error::bufferNotParsable);
    }
    CQuorra& set = Set();
    // The old devices are taken out before Reinitialize so that FillSParaTables can reuse their
    // vectors.
    m_previousDevices.swap(set.m_sParaDevices);
    set.Reinitialize();
    // Read only after CheckHeader has accepted the buffer, so both offsets lie inside it.
    set.m_versionAndRevision =
        std::make_tuple(static_cast<char>(buffer[versionOffset]), static_cast<char>(buffer[revisionOffset]));
}

// Values are laid out [frequency][channel], 8 bytes per pair. Each Parse sets the set's channel
// count from view.channels beforehand, so the stride matches the loop. Example: f = 2, c = 1,
// channels = 3 gives offset 8 × (2 × 3 + 1) = 56.
void CalibDataBufferParserV3::ApplyAbso(const AbsoPayload& view, bool asFloat) {
    CQuorra& set = Set();
    set.SetAbsoCalPointNumber(view.freqs, 0);
    for (std::int32_t f = 0; f < view.freqs; ++f) {
        set.m_absoFreqs[f] = LoadF32(view.frequencies + 4 * f);
        for (std::int32_t c = 0; c < set.m_channelNumber; ++c)
            set.m_absoCF[f][0][c] =
                ReadKAtt(view.values + 8 * (static_cast<std::size_t>(f) * view.channels + c), asFloat);
    }
}

void CalibDataBufferParserV3::ApplyRefl(const ReflPayload& view) {
    CQuorra& set = Set();
    set.SetReflCalPointNumber(view.freqs, view.levels);
    for (std::int32_t f = 0; f < view.freqs; ++f) set.m_reflFreqs[f] = LoadF32(view.frequencies + 4 * f);
    for (std::int32_t l = 0; l < view.levels; ++l) set.m_reflLevels[l] = LoadF32(view.levelValues + 4 * l);
    // A record without levels still holds one complex value per frequency, as ReflPayload::Parse
    // requires. With 2 frequencies and 0 levels, f = 1 reads at 12 × (1 × 1 + 0) = 12.
    const std::size_t cells = view.levels > 0 ? static_cast<std::size_t>(view.levels) : 1;
    for (std::int32_t f = 0; f < view.freqs; ++f)
        for (std::size_t l = 0; l < cells; ++l)
            set.m_reflCoeffs[f][l] = ReadComplex(view.values + 12 * (f * cells + l));
}

void CalibDataBufferParserV3::ApplyTemp(const TempPayload& view, bool asFloat) {
    CQuorra& set = Set();
    set.SetTempCalPointNumber(view.freqs, view.temps, view.levels);
    for (std::int32_t f = 0; f < view.freqs; ++f) set.m_tempFreqs[f] = LoadF32(view.frequencies + 4 * f);
    for (std::int32_t t = 0; t < view.temps; ++t) set.m_tempTemps[t] = LoadF32(view.temperatures + 4 * t);
    for (std::int32_t l = 0; l < view.levels; ++l)
        set.m_tempLevels[l] = ReadNumber(view.levelValues + 4 * l, asFloat);
    // With no levels the innermost loop does nothing, and the cells keep what
    // SetTempCalPointNumber gave them.
    for (std::int32_t f = 0; f < view.freqs; ++f)
        for (std::int32_t t = 0; t < view.temps; ++t)
            for (std::int32_t c = 0; c < set.m_channelNumber; ++c)
                for (std::int32_t l = 0; l < view.levels; ++l) {
                    set.m_tempCF[f][t][c][l] = ReadUKAtt(view.Value(f, t, c, l), asFloat);
                }
}

void CalibDataBufferParserV3::ApplyLin(const LinPayload& view, bool asFloat) {
    CQuorra& set = Set();
    // The poly type is stored before the degree and point count size the channels.
    set.m_intPolyType = view.polyType;
    set.SetIntPolyDegree(view.degree);
    set.SetLinCalPointNumber(view.points);
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c)
        for (std::int32_t p = 0; p < view.points; ++p) {
            CQuorra::LinChannel& channel = set.m_linChannels[c];
            channel.levels[p] = ReadNumber(view.Level(c, p), asFloat);
            const unsigned char* point = view.Point(c, p);
            // degree + 1 coefficients come first, then the sigma, which is always a float. For
            // degree 2 the coefficients sit at 0, 4 and 8 and the sigma at 12.
            for (std::int32_t k = 0; k <= view.degree; ++k)
                channel.points[p].coeffs[k] = ReadNumber(point + 4 * k, asFloat);
            channel.points[p].sigma = LoadF32(point + 4 * (static_cast<std::size_t>(view.degree) + 1));
        }
}

void CalibDataBufferParserV3::ApplySPara(const SParaPayload& view) {
    CQuorra& set = Set();
    set.m_sParaCorrDef = view.correction;
    set.m_sParaDefaultDevice = view.defaultDevice;
    set.SetSParaDeviceNumber(view.count);
    for (std::int32_t d = 0; d < view.count; ++d) {
        const SParaPayload::Device& source = view.devices[d];
        CQuorra::SParaDevice& device = set.m_sParaDevices[d];
        device.flags = source.flags;
        device.minPower = source.minPower;
        device.maxPower = source.maxPower;
        // Devices keep their record order, so index d also picks the previous device whose storage
        // may be reused.
        FillSParaTables(device, source, static_cast<std::size_t>(d));
        device.mnemonic = source.mnemonic.str();
    }
    // Previous devices not reused, such as those beyond the new count or those too large, are
    // freed here.
    m_previousDevices.clear();
}

void CalibDataBufferParserV3::FillSParaTables(CQuorra::SParaDevice& device,
                                              const SParaPayload::Device& source, std::size_t index) {
    // The record's count was bounded by the buffer; a previous table more
    // than twice as large would keep too much memory and is left to go.
    const auto points = static_cast<std::size_t>(source.freqs);
    // Reuse happens only at the same index. Example: a previous capacity of 300 is kept for 150
    // new points (300 ≤ 300) but let go for 100 (300 > 200).
    if (index < m_previousDevices.size()) {
        CQuorra::SParaDevice& previous = m_previousDevices[index];
        if (previous.values.capacity() <= 2 * points) {
            device.freqs.swap(previous.freqs);
            device.values.swap(previous.values);
        }
    }
    // Every entry is written below: entries kept by the resize are overwritten.
    quorra_error::ReportingHeapExhaustion([&] {
        device.freqs.resize(points);
        device.values.resize(points);
    });
    double* freqs = device.freqs.data();
    std::array<CQuorra::Triple, 4>* values = device.values.data();
    for (std::size_t p = 0; p < points; ++p) {
        freqs[p] = LoadF32(source.frequencies + 4 * p);
        // Each point holds four 12-byte complex triples, 48 bytes in all, matching the Take in
        // SParaPayload::Parse.
        const unsigned char* point = source.values + 48 * p;
        for (std::size_t s = 0; s < 4; ++s) values[p][s] = ReadComplex(point + 12 * s);
    }
}

void CalibDataBufferParserV3::ApplyProperties(const PropertiesPayload& view) {
    // An empty record leaves the set's tree as Reinitialize left it.
    if (view.xml.empty()) return;
    Tree tree;
    // Text that is not XML is dropped: the set keeps the empty tree it was
    // reinitialised with.
    if (ReadPropertiesXml(view.xml.str(), tree)) *Set().m_properties = std::move(tree);
}

// ---------------------------------------------------------------- version 3.0

CalibDataBufferParserV30::~CalibDataBufferParserV30() = default;

void CalibDataBufferParserV30::Parse(const char* buffer, std::size_t size) {
    // A leading AR header is skipped before the header check, so CheckHeader sees the version 3
    // header.
    if (IsArHeader(buffer, size)) SkipArHeader(buffer, size);
    ReadRecords(reinterpret_cast<const unsigned char*>(buffer), size, revision30, m_reader);
    ApplySensorId();
    ApplyCalInfo();
    // Set before the per-channel steps below, which all loop over m_channelNumber.
    Set().SetChannelNumber(m_reader.abso.channels);
    ApplyZeroOffsets();
    ApplyDiodePar();
    ApplyModelPar();
    ApplyMiscNum();
    ApplyNoise();
    ApplyDither();
    ApplyAbso(m_reader.abso, false);
    ApplyRefl(m_reader.refl);
    ApplyTemp(m_reader.temp, false);
    ApplyLin(m_reader.lin, false);
    ApplySPara(m_reader.sPara);
    ApplyProperties(m_reader.properties);
}

void CalibDataBufferParserV30::ApplySensorId() {
    CQuorra& set = Set();
    const SensorIdPayload& view = m_reader.sensorId;
    set.m_sensorName = view.name.str();
    // The stock field yields the stock number and attribute; the serial field yields the serial
    // number and its internal part.
    SplitIdentityField(view.stockField.str(), set.m_stockNumber, set.m_attribute);
    SplitIdentityField(view.serialField.str(), set.m_serialNumber, set.m_serialNumberInternal);
}

void CalibDataBufferParserV30::ApplyCalInfo() {
    CQuorra& set = Set();
    // Bounded by both sizes, so neither a short record nor a longer entry list overruns the other
    // array.
    for (std::size_t k = 0; k < m_reader.calInfo.entries.size() && k < set.m_calInfo.size(); ++k) {
        const CalInfoPayload::Entry& entry = m_reader.calInfo.entries[k];
        set.m_calInfo[k].calDate = quorra_charset::ToUtf8(entry.date.str(), quorra_charset::isoLatin1);
        set.m_calInfo[k].calLab = quorra_charset::ToUtf8(entry.lab.str(), quorra_charset::isoLatin1);
        set.m_calInfo[k].calEng = quorra_charset::ToUtf8(entry.engineer.str(), quorra_charset::isoLatin1);
    }
    // Written in ISO-8859-1 like every text, so read back the same way.
    set.m_expiryDate =
        quorra_charset::ToUtf8(m_reader.calInfoExt.expiryDate.str(), quorra_charset::isoLatin1);
    set.m_certificateNo =
        quorra_charset::ToUtf8(m_reader.calInfoExt.certificateNo.str(), quorra_charset::isoLatin1);
}

void CalibDataBufferParserV30::ApplyZeroOffsets() {
    // The reader made sure the record holds one pair per channel of the set.
    CQuorra& set = Set();
    const ZeroOffsPayload& view = m_reader.zeroOffsets;
    // Rows hold view.channels pairs of two 32-bit words. For k = 1, c = 2 and 4 channels, the pair
    // starts at 8 × (1 × 4 + 2) = 48.
    set.SetZeroDefaultConfigNumber(view.configs);
    for (std::int32_t k = 0; k < view.configs; ++k)
        for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
            const unsigned char* p = view.pairs + 8 * (static_cast<std::size_t>(k) * view.channels + c);
            set.m_zeroDefaults[k][c] = CQuorra::ConvertFromZeroOffset(ZeroOffset{LoadI32(p), LoadI32(p + 4)});
        }
}

void CalibDataBufferParserV30::ApplyDiodePar() {
    CQuorra& set = Set();
    const CountedPayload& view = m_reader.diodePar;
    // Without entries the parameters and their valid flag stay as the reinitialised set holds
    // them.
    if (view.count <= 0) return;
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
        // Eight floats per channel, 32 bytes.
        const unsigned char* p = view.entries + 32 * c;
        set.m_diodeParams[c] = DiodeParam{LoadF32(p),      LoadF32(p + 4),  LoadF32(p + 8),  LoadF32(p + 12),
                                          LoadF32(p + 16), LoadF32(p + 20), LoadF32(p + 24), LoadF32(p + 28)};
    }
    set.m_diodeParamsValid = true;
}

void CalibDataBufferParserV30::ApplyModelPar() {
    CQuorra& set = Set();
    const ModelParPayload& view = m_reader.modelPar;
    if (view.count <= 0) return;
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
        // Five floats per channel, 20 bytes, followed by the 12-byte global block that
        // ModelParPayload kept separately.
        const unsigned char* p = view.channels + 20 * c;
        set.m_perChannelModelParams[c] = PerChannelModelParam{LoadF32(p), LoadF32(p + 4), LoadF32(p + 8),
                                                              LoadF32(p + 12), LoadF32(p + 16)};
    }
    set.m_globalModelParam =
        GlobalModelParam{LoadF32(view.global), LoadF32(view.global + 4), LoadF32(view.global + 8)};
    set.m_modelParamsValid = true;
}

void CalibDataBufferParserV30::ApplyMiscNum() {
    const unsigned char* p = m_reader.miscNum.data;
    if (p == nullptr) return;  // the reinitialised set holds the defaults
    Set().m_miscNum = MiscNum{LoadI32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12), LoadF32(p + 16)};
}

void CalibDataBufferParserV30::ApplyNoise() {
    const unsigned char* p = m_reader.noise.data;
    if (p == nullptr) return;
    Set().m_noise = Noise{LoadF32(p), LoadF32(p + 4)};
}

void CalibDataBufferParserV30::ApplyDither() {
    CQuorra& set = Set();
    const CountedPayload& view = m_reader.dither;
    if (view.count <= 0) return;
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
        // Channels beyond the record's count take the raw value -1.
        const std::int32_t raw = c < view.count ? LoadI32(view.entries + 4 * c) : -1;
        set.m_dither[c] = CQuorra::ConvertFromFixedPoint(raw);
    }
    // Set only when the record has at least one entry.
    set.m_channelDependentDither = true;
}

// ---------------------------------------------------------------- version 3.1

CalibDataBufferParserV31::~CalibDataBufferParserV31() = default;

void CalibDataBufferParserV31::Parse(const char* buffer, std::size_t size) {
    ReadRecords(reinterpret_cast<const unsigned char*>(buffer), size, revision31, m_reader);
    // The channel count comes from the float records, before the XML parts are compared against
    // it.
    Set().SetChannelNumber(m_reader.abso.channels);
    // Must precede ApplyScalarParts, which reads the scalar parts from the tree this step
    // installs.
    ApplyProperties(m_reader.properties);
    ApplyScalarParts();
    ApplyAbso(m_reader.abso, true);
    ApplyRefl(m_reader.refl);
    ApplyTemp(m_reader.temp, true);
    ApplyLin(m_reader.lin, true);
    ApplySPara(m_reader.sPara);
}

void CalibDataBufferParserV31::ApplyScalarParts() {
    // No configuration or channel count may exceed the size of the XML text.
    SetCountLimit(m_reader.properties.xml.size);
    try {
        // A missing node, or any property tree error raised while reading it, is reported as
        // propertyNotFound.
        auto properties = Set().m_properties->get_child_optional(kPropertiesKey);
        if (!properties) quorra_error::Throw(quorra_error::propertyNotFound);
        TakeScalarParts(*properties);
    } catch (const boost::property_tree::ptree_error&) {
        quorra_error::Throw(quorra_error::propertyNotFound);
    } catch (const MorvaneDLLError& e) {
        // An entry beyond the announced counts is a fault of the XML part.
        if (e.code == 105) quorra_error::Throw(quorra_error::propertyNotFound);
        // Any other code passes through unchanged.
        throw;
    }
}

void CalibDataBufferParserV31::TakeScalarParts(Tree& properties) {
    CQuorra& set = Set();
    ParseSensorId(properties, true);
    const Tree& calInfo = properties.get_child("cal_info");
    for (const CMeasurement* kind = CMeasurement::first; kind->hasNext(); kind = kind->next())
        ParseCalInfo(calInfo.get_child(kind->txt()), set.m_calInfo[kind->num()]);
    ParseCalInfoExt(calInfo);
    properties.erase("cal_info");
    // Without channels no per-channel part is read; the sensor identity and calibration info have
    // already been taken.
    if (set.m_channelNumber <= 0) return;

    // The tables were sized by the float records; the XML part must agree.
    for (const char* part : {"zero_offset", "diode_par", "model_par"}) CheckChannelCount(properties, part);
    // A set with channels but no zero defaults is written without "zero_offset".
    if (properties.find("zero_offset") != properties.not_found()) ParseZeroOffset(properties, true);
    ParseDiodePar(properties, true);
    ParseModelPar(properties, true);
    ParseMiscNum(properties, true);
    ParseNoise(properties, true);
    ParseDither(properties, true);
}

void CalibDataBufferParserV31::CheckChannelCount(const Tree& properties, const char* part) const {
    const auto found = properties.find(part);
    // An absent part passes; only a part that is present must agree with the tables.
    if (found == properties.not_found()) return;
    if (ReadCount(found->second, "chan_count") != Set().m_channelNumber)
        quorra_error::Throw(quorra_error::bufferNotParsable);
}
