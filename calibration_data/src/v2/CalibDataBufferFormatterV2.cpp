/*
 * Writes a data set in the version 2 buffer layout. Format checks that the set fits the layout and
 * zero-fills the header. It then writes the texts, scalars, absolute and reflection values,
 * temperature, linearity and S-parameter blocks, recording each block's start offset in m_words
 * through Mark. Only once the data length is known does WriteHeader fill the magic, version,
 * revision, total length and word table at the front, and the byte-sum trailer follows. The
 * revision chosen from the set decides which optional scalars WriteScalars adds.
 */
#include <cmath>
#include <cstring>

#include "model/QuorraErrors.h"
#include "v2/CalibDataBufferV2.h"

namespace {

using quorra_error::Throw;

// Equal in count and in every value; a NaN is never equal.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// Type and degree share one written word, a byte each.
bool FitsByte(std::int32_t value) { return value >= 0 && value <= 0xFF; }

void StoreU32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// Defines the constexpr array, which is needed before C++17 when its address is taken, as memcpy
// does.
constexpr char CalibDataBufferCommonV2::magic[];

CalibDataBufferCommonV2::~CalibDataBufferCommonV2() = default;

std::uint32_t CalibDataBufferCommonV2::ByteSum(const unsigned char* data, std::size_t size) {
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32.
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

CalibDataBufferFormatterV2::~CalibDataBufferFormatterV2() = default;

bool CalibDataBufferFormatterV2::FixedClip() const {
    return Set().m_clipInsteadOfFailForFixedPointConversions;
}

bool CalibDataBufferFormatterV2::FloatClip() const {
    return Set().m_clipInsteadOfFailForFloatingPointConversions;
}

void CalibDataBufferFormatterV2::WriteDouble(double value) {
    m_writer.WriteFloat(CQuorra::ConvertToFloat(value, FloatClip()));
}

char CalibDataBufferFormatterV2::ChooseRevision() const {
    const CQuorra& set = Set();
    // Model parameters need revision 4; a temperature offset, expiry date or certificate number
    // needs 3. A NaN offset with an empty date and certificate stays at 2.
    if (set.m_modelParamsValid) return '4';
    if (!std::isnan(set.m_tempOffset) || !set.m_expiryDate.empty() || !set.m_certificateNo.empty())
        return '3';
    return '2';
}

void CalibDataBufferFormatterV2::CheckWritable() const {
    const CQuorra& set = Set();
    // Each of these blocks needs at least one point, and only the first S-parameter device is
    // written.
    if (set.m_absoFreqs.empty()) Throw(quorra_error::noAbsolutePoint);
    if (set.m_reflFreqs.empty()) Throw(quorra_error::noReflectionPoint);
    if (set.m_sParaDevices.empty() || set.m_sParaDevices.front().freqs.empty())
        Throw(quorra_error::sParaDeviceWithoutPoint);
    const auto properties = set.m_properties
                                ? static_cast<const Tree&>(*set.m_properties).get_child_optional("properties")
                                : boost::optional<const Tree&>();
    // The layout has room for one zero configuration and one S-parameter device, needs diode
    // parameters, keeps reflection on the absolute grid and carries no user properties; anything
    // else is refused as incompatible.
    const bool fits = set.m_zeroDefaults.size() <= 1 && set.m_diodeParamsValid &&
                      SameValues(set.m_reflFreqs, set.m_absoFreqs) &&
                      SameValues(set.m_reflLevels, set.m_absoLevels) && set.m_sParaDevices.size() <= 1 &&
                      (!properties || properties->empty()) && FitsByte(set.m_intPolyType) &&
                      FitsByte(set.m_intPolyDegree);
    if (!fits) Throw(quorra_error::incompatibleWithVersion);
}

std::size_t CalibDataBufferFormatterV2::Format(char* destination, std::size_t capacity) {
    CheckWritable();
    CheckStorableV2();
    const char revision = ChooseRevision();
    m_destination = reinterpret_cast<unsigned char*>(destination);
    m_writer.Start(m_destination, capacity);
    while (m_writer.Position() < headerSize) m_writer.WriteInt32(0);
    // Words of optional blocks that are never marked stay 0.
    m_words.fill(0);

    WriteTexts();
    WriteScalars(revision);
    WriteAbsoAndRefl();
    WriteTemp();
    WriteLin();
    WriteSPara();

    const std::uint64_t dataLength = m_writer.Position();
    // The total with the trailer is stored as a signed 32-bit word.
    if (dataLength + trailerSize > 0x7FFFFFFF) Throw(quorra_error::bufferTooSmall);
    m_words[wDataLength] = static_cast<std::int32_t>(dataLength);
    WriteHeader(revision);
    // The sum covers the header as well, so WriteHeader must come first. The trailer is the sum
    // and then its complement, for example 0x10 then 0xFFFFFFEF.
    const std::uint32_t sum = ByteSum(m_destination, static_cast<std::size_t>(dataLength));
    m_writer.WriteUInt32(sum);
    m_writer.WriteUInt32(~sum);
    return static_cast<std::size_t>(m_writer.Position());
}

void CalibDataBufferFormatterV2::Mark(Word word) {
    // Offsets count from the start of the buffer, header included.
    m_words[word] = static_cast<std::int32_t>(m_writer.Position());
}

void CalibDataBufferFormatterV2::WriteTexts() {
    const CQuorra& set = Set();
    Mark(wSensorName);
    m_writer.WritePaddedStoredText(set.m_sensorName);
    Mark(wStockNumber);
    m_writer.WritePaddedStoredText(set.m_stockNumber);
    // The attribute has no header word: it lies between stock and serial number.
    if (!set.m_attribute.empty()) m_writer.WritePaddedStoredText(set.m_attribute);
    Mark(wSerialNumber);
    // The serial number is written as stored, without UTF-8 conversion.
    m_writer.WritePaddedLatin1(set.m_serialNumber);
    for (std::size_t kind = 0; kind < set.m_calInfo.size(); ++kind) {
        const CQuorra::MeasCalInfo& info = set.m_calInfo[kind];
        // Kind k takes the k-th word after wCalDate, wCalLab and wCalEng.
        Mark(static_cast<Word>(wCalDate + kind));
        m_writer.WritePaddedText(info.calDate);
        Mark(static_cast<Word>(wCalLab + kind));
        m_writer.WritePaddedText(info.calLab);
        Mark(static_cast<Word>(wCalEng + kind));
        m_writer.WritePaddedText(info.calEng);
    }
    Mark(wMnemonic);
    m_writer.WritePaddedStoredText(set.m_sParaDevices.front().mnemonic);
    // An empty expiry date or certificate number writes nothing and leaves its word 0.
    if (!set.m_expiryDate.empty()) {
        Mark(wExpiryDate);
        m_writer.WritePaddedText(set.m_expiryDate);
    }
    if (!set.m_certificateNo.empty()) {
        Mark(wCertificateNo);
        m_writer.WritePaddedText(set.m_certificateNo);
    }
}

void CalibDataBufferFormatterV2::WriteScalars(char revision) {
    const CQuorra& set = Set();
    const std::size_t channels = static_cast<std::size_t>(set.m_channelNumber);
    Mark(wScalars);
    // The reader always takes one pair per channel: zeros stand in for a
    // missing configuration.
    for (std::size_t c = 0; c < channels; ++c) {
        const CQuorra::Pair pair =
            set.m_zeroDefaults.empty() ? CQuorra::Pair(0.0, 0.0) : set.m_zeroDefaults[0][c];
        const ZeroOffset zero = CQuorra::ConvertToZeroOffset(pair, FixedClip());
        m_writer.WriteInt32(zero.first);
        m_writer.WriteInt32(zero.second);
    }
    const MiscNum& misc = set.m_miscNum;
    m_writer.WriteInt32(misc.ditherSlope);
    m_writer.WriteFloat(misc.refTemperature);
    m_writer.WriteFloat(misc.refFrequency);
    m_writer.WriteFloat(misc.lowerPowerLimit);
    m_writer.WriteFloat(misc.upperPowerLimit);
    // The first device's power limits go out as floats, converted under the float clip setting.
    WriteDouble(set.m_sParaDevices.front().minPower);
    WriteDouble(set.m_sParaDevices.front().maxPower);
    const auto& diode = set.m_diodeParams;
    // The fields go out one at a time, each for all channels: with 2 channels, r_null_ref of
    // channels 0 and 1, then r_ser_ref of 0 and 1, and so on.
    for (float DiodeParam::*field : {&DiodeParam::r_null_ref, &DiodeParam::r_ser_ref, &DiodeParam::n_ref,
                                     &DiodeParam::a_therm, &DiodeParam::tc_r_null})
        for (std::size_t c = 0; c < channels; ++c) m_writer.WriteFloat(diode[c].*field);
    // Type goes in the low byte and degree in the next; FitsByte keeps them from overlapping.
    m_writer.WriteInt32(set.m_intPolyType | set.m_intPolyDegree << 8);
    m_writer.WriteInt32(set.m_sParaCorrDef);
    for (float DiodeParam::*field : {&DiodeParam::c_therm, &DiodeParam::d_therm, &DiodeParam::c_j})
        for (std::size_t c = 0; c < channels; ++c) m_writer.WriteFloat(diode[c].*field);
    // Revision characters compare in order, so '4' also writes the offset.
    if (revision >= '3') m_writer.WriteFloat(set.m_tempOffset);
    if (revision >= '4') {
        for (std::size_t c = 0; c < channels; ++c) {
            const PerChannelModelParam& p = set.m_perChannelModelParams[c];
            // Five floats per channel, then three shared ones.
            for (float value : {p.c_a, p.c_b, p.c_c, p.r_a, p.r_b}) m_writer.WriteFloat(value);
        }
        const GlobalModelParam& g = set.m_globalModelParam;
        for (float value : {g.c_k, g.a_lin, g.b_lin}) m_writer.WriteFloat(value);
    }
}

void CalibDataBufferFormatterV2::WriteAbsoAndRefl() {
    const CQuorra& set = Set();
    const CQuorra::ClipFlags clip(FixedClip(), FloatClip());
    Mark(wAbsoFreqs);
    for (double f : set.m_absoFreqs) WriteDouble(f);
    if (!set.m_absoLevels.empty()) {
        Mark(wAbsoLevels);
        for (double l : set.m_absoLevels) WriteDouble(l);
    }
    Mark(wAbsoValues);
    // For each absolute frequency and level, every pair in m_absoCF[f][l] is written, then the
    // reflection triple at the same indices. This is valid because CheckWritable required the
    // reflection grid to match.
    for (std::size_t f = 0; f < set.m_absoCF.size(); ++f)
        for (std::size_t l = 0; l < set.m_absoCF[f].size(); ++l) {
            for (const CQuorra::Pair& cf : set.m_absoCF[f][l]) {
                const KAtt v = CQuorra::ConvertToKAtt(cf, clip);
                m_writer.WriteInt32(v.value);
                m_writer.WriteFloat(v.unc);
            }
            const ComplexFloat r = CQuorra::ConvertToComplexFloat(set.m_reflCoeffs[f][l], FloatClip());
            m_writer.WriteFloat(r.re);
            m_writer.WriteFloat(r.im);
            m_writer.WriteFloat(r.unc);
        }
}

void CalibDataBufferFormatterV2::WriteTemp() {
    const CQuorra& set = Set();
    const CQuorra::ClipFlags clip(FixedClip(), FloatClip());
    if (!set.m_tempFreqs.empty()) {
        Mark(wTempFreqs);
        for (double f : set.m_tempFreqs) WriteDouble(f);
    }
    if (!set.m_tempTemps.empty()) {
        Mark(wTempTemps);
        for (double t : set.m_tempTemps) WriteDouble(t);
    }
    // Without both grids nothing more is written and the level-count word stays 0.
    if (set.m_tempFreqs.empty() || set.m_tempTemps.empty()) return;
    Mark(wTempLevelCount);
    // The level count is written in the data as well, before the levels.
    m_writer.WriteInt32(static_cast<std::int32_t>(set.m_tempLevels.size()));
    for (double l : set.m_tempLevels) WriteDouble(l);
    // Pairs go out in m_tempCF's own nesting order, innermost last.
    for (const auto& byFreq : set.m_tempCF)
        for (const auto& byTemp : byFreq)
            for (const auto& byChannel : byTemp)
                for (const CQuorra::Pair& cf : byChannel) {
                    const UKAtt v = CQuorra::ConvertToUKAtt(cf, clip);
                    m_writer.WriteUInt32(v.value);
                    m_writer.WriteFloat(v.unc);
                }
}

void CalibDataBufferFormatterV2::WriteLin() {
    const CQuorra& set = Set();
    // With no points, the block and its word are skipped.
    if (set.m_linCalPointNumber <= 0) return;
    Mark(wLin);
    for (const CQuorra::LinChannel& channel : set.m_linChannels)
        for (std::size_t p = 0; p < channel.points.size(); ++p) {
            // Each point holds the level, each coefficient, then sigma.
            m_writer.WriteInt32(CQuorra::ConvertToFixedPoint(channel.levels[p], FixedClip()));
            for (double coeff : channel.points[p].coeffs)
                m_writer.WriteInt32(CQuorra::ConvertToFixedPoint(coeff, FixedClip()));
            WriteDouble(channel.points[p].sigma);
        }
}

void CalibDataBufferFormatterV2::WriteSPara() {
    const CQuorra::SParaDevice& device = Set().m_sParaDevices.front();
    Mark(wSPara);
    // Each point holds the frequency, then its triples in array order, unlike the exchange file,
    // which follows the SParaType chain.
    for (std::size_t p = 0; p < device.freqs.size(); ++p) {
        WriteDouble(device.freqs[p]);
        for (const CQuorra::Triple& value : device.values[p]) {
            const ComplexFloat v = CQuorra::ConvertToComplexFloat(value, FloatClip());
            m_writer.WriteFloat(v.re);
            m_writer.WriteFloat(v.im);
            m_writer.WriteFloat(v.unc);
        }
    }
}

void CalibDataBufferFormatterV2::WriteHeader(char revision) {
    const CQuorra& set = Set();
    m_words[wAbsoFreqCount] = static_cast<std::int32_t>(set.m_absoFreqs.size());
    m_words[wAbsoLevelCount] = static_cast<std::int32_t>(set.m_absoLevels.size());
    m_words[wTempFreqCount] = static_cast<std::int32_t>(set.m_tempFreqs.size());
    m_words[wTempTempCount] = static_cast<std::int32_t>(set.m_tempTemps.size());
    m_words[wLinPointCount] = set.m_linCalPointNumber;
    m_words[wSParaFreqCount] = static_cast<std::int32_t>(set.m_sParaDevices.front().freqs.size());
    m_words[wChannelCount] = set.m_channelNumber;
    std::memcpy(m_destination, magic, magicSize);
    // Bytes 14 and 15 hold the format version '2' and the chosen revision.
    m_destination[14] = '2';
    m_destination[15] = static_cast<unsigned char>(revision);
    // The stored length includes the trailer.
    StoreU32(m_destination + 16, static_cast<std::uint32_t>(m_words[wDataLength]) + trailerSize);
    // Each word goes little-endian into the table at wordsOffset.
    for (std::size_t i = 0; i < wordCount; ++i)
        StoreU32(m_destination + wordsOffset + 4 * i, static_cast<std::uint32_t>(m_words[i]));
}
