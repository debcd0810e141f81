/*
 * Writes the version 3.0 and 3.1 buffers by turning each part of the data set into a tagged record
 * through m_writer. Each Format runs CheckStorable, starts the writer on the destination, writes
 * the records in a fixed order and finishes with its revision character. The constructor copies
 * the data set's property tree, and WriteProperties stores that whole copy as one ISO-8859-1 XML
 * record after checking that it reads back. Version 3.0 writes every part as a binary record with
 * fixed-point tables. Version 3.1 moves the scalar parts into the copied tree and writes only the
 * float tables, S-parameters and the XML record.
 */
#include "codec/CalibDataBufferFormatterV3.h"

#include <algorithm>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "codec/V3PropertiesXml.h"
#include "model/Charset.h"
#include "model/QuorraErrors.h"

namespace {

// Child of the copied tree that holds the user properties and, in version 3.1, the scalar parts as
// well.
const char kPropertiesKey[] = "properties";

// The extra field is marked only when present: main "1234" with extra "X" gives "1234 >>X<<", and
// an empty extra leaves "1234" unchanged.
std::string JoinIdentityField(const std::string& main, const std::string& extra) {
    return extra.empty() ? main : main + " >>" + extra + "<<";
}

}  // namespace

// m_properties starts null and is set by CopyProperties from the fresh copy.
CalibDataBufferFormatterV3::CalibDataBufferFormatterV3(const CQuorra& set)
    : CalibDataBufferFormatter(set), m_properties(nullptr) {
    CopyProperties();
}

CalibDataBufferFormatterV3::~CalibDataBufferFormatterV3() = default;

// m_properties points into m_tree, so it is looked up again after every copy; a node of the
// replaced tree must not be used after the assignment.
void CalibDataBufferFormatterV3::CopyProperties() {
    m_tree = Set().m_properties ? *Set().m_properties : Tree();
    auto found = m_tree.find(kPropertiesKey);
    m_properties = found != m_tree.not_found() ? &found->second : nullptr;
}

// Adds an empty "properties" child on first need; later calls return the same node until the next
// CopyProperties.
CalibDataBufferFormatter::Tree& CalibDataBufferFormatterV3::PropertiesOrNew() {
    if (m_properties == nullptr) m_properties = &PutKey(m_tree, kPropertiesKey, std::string());
    return *m_properties;
}

bool CalibDataBufferFormatterV3::FixedClip() const {
    return Set().m_clipInsteadOfFailForFixedPointConversions;
}

bool CalibDataBufferFormatterV3::FloatClip() const {
    return Set().m_clipInsteadOfFailForFloatingPointConversions;
}

// Signed and unsigned fixed forms hold an integer value with a float uncertainty, so they take
// both clip flags; the floating form holds two floats and needs only the float flag.
void CalibDataBufferFormatterV3::WriteCalFactor(const CQuorra::Pair& cf, ValueForm form) {
    switch (form) {
    case ValueForm::signedFixed: {
        const KAtt v = CQuorra::ConvertToKAtt(cf, CQuorra::ClipFlags(FixedClip(), FloatClip()));
        m_writer.WriteInt32(v.value);
        m_writer.WriteFloat(v.unc);
        break;
    }
    case ValueForm::unsignedFixed: {
        const UKAtt v = CQuorra::ConvertToUKAtt(cf, CQuorra::ClipFlags(FixedClip(), FloatClip()));
        m_writer.WriteUInt32(v.value);
        m_writer.WriteFloat(v.unc);
        break;
    }
    case ValueForm::floating: {
        const FKAtt v = CQuorra::ConvertToFKAtt(cf, FloatClip());
        m_writer.WriteFloat(v.value);
        m_writer.WriteFloat(v.unc);
        break;
    }
    }
}

// Three floats in this order: real part, imaginary part, uncertainty.
void CalibDataBufferFormatterV3::WriteComplex(const CQuorra::Triple& value) {
    const ComplexFloat v = CQuorra::ConvertToComplexFloat(value, FloatClip());
    m_writer.WriteFloat(v.re);
    m_writer.WriteFloat(v.im);
    m_writer.WriteFloat(v.unc);
}

// Three padded texts: the sensor name, the stock number joined with the attribute, and the serial
// number joined with the internal serial number.
void CalibDataBufferFormatterV3::WriteSensorId() {
    const CQuorra& set = Set();
    m_writer.BeginRecord(tagSensorId);
    m_writer.WritePaddedStoredText(set.m_sensorName);
    m_writer.WritePaddedStoredText(JoinIdentityField(set.m_stockNumber, set.m_attribute));
    m_writer.WritePaddedStoredText(JoinIdentityField(set.m_serialNumber, set.m_serialNumberInternal));
}

// One date, lab and engineer text for each entry of m_calInfo, in order, with no count written
// before them.
void CalibDataBufferFormatterV3::WriteCalInfo() {
    m_writer.BeginRecord(tagCalInfo);
    for (const CQuorra::MeasCalInfo& info : Set().m_calInfo) {
        m_writer.WritePaddedText(info.calDate);
        m_writer.WritePaddedText(info.calLab);
        m_writer.WritePaddedText(info.calEng);
    }
}

void CalibDataBufferFormatterV3::WriteCalInfoExt() {
    m_writer.BeginRecord(tagCalInfoExt);
    m_writer.WritePaddedText(Set().m_expiryDate);
    m_writer.WritePaddedText(Set().m_certificateNo);
}

// The configuration count and the channel count come first, then two int32 per channel for each
// configuration, so each configuration needs at least m_channelNumber entries.
void CalibDataBufferFormatterV3::WriteZeroOffsets() {
    const CQuorra& set = Set();
    m_writer.BeginRecord(tagZeroOffsets);
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_zeroDefaults.size()));
    m_writer.WriteInt32(set.m_channelNumber);
    for (const auto& config : set.m_zeroDefaults)
        for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
            const ZeroOffset zero = CQuorra::ConvertToZeroOffset(config[c], FixedClip());
            m_writer.WriteInt32(zero.first);
            m_writer.WriteInt32(zero.second);
        }
}

// Eight floats per channel; the order of this list is the record layout.
void CalibDataBufferFormatterV3::WriteDiodePar() {
    const CQuorra& set = Set();
    m_writer.BeginRecord(tagDiodePar);
    m_writer.WriteInt32(set.m_channelNumber);
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
        const DiodeParam& p = set.m_diodeParams[c];
        for (float v :
             {p.r_null_ref, p.r_ser_ref, p.n_ref, p.a_therm, p.tc_r_null, p.c_therm, p.d_therm, p.c_j})
            m_writer.WriteFloat(v);
    }
}

// Five floats for each channel, then the three global parameters once after the last channel.
void CalibDataBufferFormatterV3::WriteModelPar() {
    const CQuorra& set = Set();
    m_writer.BeginRecord(tagModelPar);
    m_writer.WriteInt32(set.m_channelNumber);
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
        const PerChannelModelParam& p = set.m_perChannelModelParams[c];
        for (float v : {p.c_a, p.c_b, p.c_c, p.r_a, p.r_b}) m_writer.WriteFloat(v);
    }
    const GlobalModelParam& g = set.m_globalModelParam;
    for (float v : {g.c_k, g.a_lin, g.b_lin}) m_writer.WriteFloat(v);
}

// The dither slope as int32, then four floats.
void CalibDataBufferFormatterV3::WriteMiscNum() {
    const MiscNum& misc = Set().m_miscNum;
    m_writer.BeginRecord(tagMiscNum);
    m_writer.WriteInt32(misc.ditherSlope);
    for (float v : {misc.refTemperature, misc.refFrequency, misc.lowerPowerLimit, misc.upperPowerLimit})
        m_writer.WriteFloat(v);
}

void CalibDataBufferFormatterV3::WriteNoise() {
    m_writer.BeginRecord(tagNoise);
    m_writer.WriteFloat(Set().m_noise.voltage);
    m_writer.WriteFloat(Set().m_noise.cornerFrequency);
}

// One fixed-point value per channel after the channel count.
void CalibDataBufferFormatterV3::WriteDither() {
    const CQuorra& set = Set();
    m_writer.BeginRecord(tagDither);
    m_writer.WriteInt32(set.m_channelNumber);
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c)
        m_writer.WriteInt32(CQuorra::ConvertToFixedPoint(set.m_dither[c], FixedClip()));
}

// The empty check throws before BeginRecord, so no record is started. Only level 0 of each row is
// written: with 2 frequencies and 3 channels, 2 frequency floats are followed by 6 factors.
void CalibDataBufferFormatterV3::WriteAbso(bool asFloat) {
    const CQuorra& set = Set();
    if (set.m_absoFreqs.empty()) quorra_error::Throw(quorra_error::noAbsolutePoint);
    m_writer.BeginRecord(asFloat ? tagAbsoFlt : tagAbso);
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_absoFreqs.size()));
    m_writer.WriteInt32(set.m_channelNumber);
    for (double f : set.m_absoFreqs) m_writer.WriteFloat(CQuorra::ConvertToFloat(f, FloatClip()));
    for (const auto& row : set.m_absoCF)
        for (std::int32_t c = 0; c < set.m_channelNumber; ++c)
            // Version 3 holds no absolute levels: level 0 of each frequency.
            WriteCalFactor(row[0][c], asFloat ? ValueForm::floating : ValueForm::signedFixed);
}

// The frequency and level counts precede the value lists; each row of m_reflCoeffs is then written
// as complex triples with no length of its own.
void CalibDataBufferFormatterV3::WriteRefl() {
    const CQuorra& set = Set();
    if (set.m_reflFreqs.empty()) quorra_error::Throw(quorra_error::noReflectionPoint);
    m_writer.BeginRecord(tagRefl);
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_reflFreqs.size()));
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_reflLevels.size()));
    for (double f : set.m_reflFreqs) m_writer.WriteFloat(CQuorra::ConvertToFloat(f, FloatClip()));
    for (double l : set.m_reflLevels) m_writer.WriteFloat(CQuorra::ConvertToFloat(l, FloatClip()));
    for (const auto& row : set.m_reflCoeffs)
        for (const CQuorra::Triple& coeff : row) WriteComplex(coeff);
}

// Four counts, the frequency and temperature lists as floats, and the levels as fixed point or
// float. The factors follow with the level index innermost: 2 rows of 3 entries, 1 channel and 4
// levels give 24 factors. Fixed-point factors here are unsigned, unlike the signed absolute ones.
void CalibDataBufferFormatterV3::WriteTemp(bool asFloat) {
    const CQuorra& set = Set();
    m_writer.BeginRecord(asFloat ? tagTempFlt : tagTemp);
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_tempFreqs.size()));
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_tempTemps.size()));
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_tempLevels.size()));
    m_writer.WriteInt32(set.m_channelNumber);
    for (double f : set.m_tempFreqs) m_writer.WriteFloat(CQuorra::ConvertToFloat(f, FloatClip()));
    for (double t : set.m_tempTemps) m_writer.WriteFloat(CQuorra::ConvertToFloat(t, FloatClip()));
    for (double l : set.m_tempLevels) {
        if (asFloat)
            m_writer.WriteFloat(CQuorra::ConvertToFloat(l, FloatClip()));
        else
            m_writer.WriteInt32(CQuorra::ConvertToFixedPoint(l, FixedClip()));
    }
    const std::size_t levels = set.m_tempLevels.size();
    for (const auto& row : set.m_tempCF)
        for (const auto& entry : row)
            for (std::int32_t c = 0; c < set.m_channelNumber; ++c)
                for (std::size_t l = 0; l < levels; ++l)
                    WriteCalFactor(entry[c][l], asFloat ? ValueForm::floating : ValueForm::unsignedFixed);
}

// For each channel, its levels come first, then each point's coefficients followed by its sigma;
// sigma is written as a float even in the fixed-point record.
void CalibDataBufferFormatterV3::WriteLin(bool asFloat) {
    const CQuorra& set = Set();
    m_writer.BeginRecord(asFloat ? tagLinFlt : tagLin);
    m_writer.WriteInt32(set.m_intPolyType);
    m_writer.WriteInt32(set.m_intPolyDegree);
    m_writer.WriteInt32(set.m_linCalPointNumber);
    m_writer.WriteInt32(set.m_channelNumber);
    auto writeNumber = [this, asFloat](double v) {
        if (asFloat)
            m_writer.WriteFloat(CQuorra::ConvertToFloat(v, FloatClip()));
        else
            m_writer.WriteInt32(CQuorra::ConvertToFixedPoint(v, FixedClip()));
    };
    for (std::int32_t c = 0; c < set.m_channelNumber; ++c) {
        const CQuorra::LinChannel& channel = set.m_linChannels[c];
        for (double level : channel.levels) writeNumber(level);
        for (const CQuorra::LinPoint& point : channel.points) {
            for (double coeff : point.coeffs) writeNumber(coeff);
            m_writer.WriteFloat(CQuorra::ConvertToFloat(point.sigma, FloatClip()));
        }
    }
}

// Every device is checked for a frequency before BeginRecord, so a failure leaves no partial
// record. Each device then gives its flags, power limits, frequency count, frequencies, four
// complex values per frequency and its mnemonic.
void CalibDataBufferFormatterV3::WriteSPara() {
    const CQuorra& set = Set();
    for (const CQuorra::SParaDevice& device : set.m_sParaDevices)
        if (device.freqs.empty()) quorra_error::Throw(quorra_error::sParaDeviceWithoutPoint);
    m_writer.BeginRecord(tagSPara);
    m_writer.WriteInt32(set.m_sParaCorrDef);
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_sParaDevices.size()));
    m_writer.WriteInt32(set.m_sParaDefaultDevice);
    for (const CQuorra::SParaDevice& device : set.m_sParaDevices) {
        m_writer.WriteInt32(device.flags);
        m_writer.WriteFloat(CQuorra::ConvertToFloat(device.minPower, FloatClip()));
        m_writer.WriteFloat(CQuorra::ConvertToFloat(device.maxPower, FloatClip()));
        m_writer.WriteInt32(static_cast<std::int32_t>(device.freqs.size()));
        for (double f : device.freqs) m_writer.WriteFloat(CQuorra::ConvertToFloat(f, FloatClip()));
        for (const auto& point : device.values)
            for (const CQuorra::Triple& value : point) WriteComplex(value);  // S11, S12, S21, S22
        m_writer.WritePaddedStoredText(device.mnemonic);
    }
}

// The written tree is the whole copy, including any nodes beside "properties".
void CalibDataBufferFormatterV3::WriteProperties() {
    std::ostringstream xml;
    // No indentation: the declaration, one line feed, then all elements on one line.
    boost::property_tree::write_xml(
        xml, m_tree, boost::property_tree::xml_writer_make_settings<std::string>('\t', 0, "ISO-8859-1"));
    // A NUL byte in a key or value would end the record's text and leave a
    // document that no longer reads; XML cannot hold it anyway.
    std::string text = xml.str();
    // Removing NULs before conversion keeps the stored text and the text that was read back the
    // same.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    // The tree holds UTF-8 text, and the stored record is ISO-8859-1.
    const std::string latin1 = quorra_charset::FromUtf8(text, quorra_charset::isoLatin1);
    // A user property key that is no XML name ("a/b") gives a document the
    // reader cannot take back; the buffer is refused rather than stored with
    // properties that would be lost (or, in version 3.1, be unreadable).
    Tree readBack;
    // The check parses the same bytes that are stored, so a record that is written can also be
    // read.
    if (!quorra_codec::ReadPropertiesXml(latin1, readBack))
        quorra_error::Throw(quorra_error::propertySetFailed);
    m_writer.BeginRecord(tagProperties);
    m_writer.WritePaddedLatin1(latin1);
}

CalibDataBufferFormatterV30::~CalibDataBufferFormatterV30() = default;

// The calls below set the record order in the buffer. The extended calibration info is written
// only when the expiry date or certificate number is set. Properties are written only when the
// copy has a non-empty "properties" node.
std::size_t CalibDataBufferFormatterV30::Format(char* destination, std::size_t capacity) {
    CheckStorable();
    m_writer.Start(reinterpret_cast<unsigned char*>(destination), capacity);
    WriteSensorId();
    WriteCalInfo();
    if (!Set().m_expiryDate.empty() || !Set().m_certificateNo.empty()) WriteCalInfoExt();
    if (HasZeroOffset()) WriteZeroOffsets();
    if (HasDiodePar()) WriteDiodePar();
    if (HasModelPar()) WriteModelPar();
    if (HasMiscNum()) WriteMiscNum();
    if (HasNoise()) WriteNoise();
    if (HasDither()) WriteDither();
    if (HasChannels()) WriteAbso(false);
    if (HasChannels()) WriteRefl();
    if (HasTempTable()) WriteTemp(false);
    if (HasLinTable()) WriteLin(false);
    WriteSPara();
    if (Properties() != nullptr && !Properties()->empty()) WriteProperties();
    return m_writer.Finish(revision30);
}

CalibDataBufferFormatterV31::~CalibDataBufferFormatterV31() = default;

// get_child throws ptree_bad_path when there is no "sensor_id" node. Values that are already valid
// UTF-8 are left alone, so a second pass changes nothing.
void CalibDataBufferFormatterV31::IdentityToUtf8(Tree& properties) {
    Tree& id = properties.get_child("sensor_id");
    for (const char* key : {"name", "stock_num", "stock_num_int", "serial_num", "serial_num_int"}) {
        auto found = id.find(key);
        if (found != id.not_found() && !quorra_codec::IsUtf8(found->second.data()))
            found->second.data() = quorra_charset::ToUtf8(found->second.data(), quorra_charset::isoLatin1);
    }
}

void CalibDataBufferFormatterV31::AddScalarParts(Tree& properties) {
    FormatSensorId(properties);
    IdentityToUtf8(properties);
    Tree& calInfo = PutKey(properties, "cal_info", std::string());
    for (const CMeasurement* kind = CMeasurement::first; kind->hasNext(); kind = kind->next())
        FormatCalInfo(PutKey(calInfo, kind->txt(), std::string()), Set().m_calInfo[kind->num()]);
    FormatCalInfoExt(calInfo);
    if (HasZeroOffset()) FormatZeroOffset(properties);
    if (HasDiodePar()) FormatDiodePar(properties);
    if (HasModelPar()) FormatModelPar(properties);
    if (HasMiscNum()) FormatMiscNum(properties);
    if (HasNoise()) FormatNoise(properties);
    if (HasDither()) FormatDither(properties);
}

// Starting from a fresh copy keeps scalar parts added by an earlier Format call out of this one.
// The XML record is always written here, because it now carries the identity and calibration info.
std::size_t CalibDataBufferFormatterV31::Format(char* destination, std::size_t capacity) {
    CheckStorable();
    CopyProperties();  // every format starts from the data set's own tree
    AddScalarParts(PropertiesOrNew());
    m_writer.Start(reinterpret_cast<unsigned char*>(destination), capacity);
    if (HasChannels()) WriteAbso(true);
    if (HasChannels()) WriteRefl();
    if (HasTempTable()) WriteTemp(true);
    if (HasLinTable()) WriteLin(true);
    WriteSPara();
    WriteProperties();
    return m_writer.Finish(revision31);
}
