/*
 * Decodes a version 2.x calibration buffer into a CQuorra set. Validate checks the signature,
 * version, revision, lengths and byte-sum trailer. Parse then copies the 41 little-endian header
 * words into m_words and runs the section parsers in a fixed order: texts, scalars,
 * absolute/reflection, temperature, linearity, S-parameters. Each section starts at an offset word
 * and walks m_position forward through ReadInt32, ReadFloat and ReadText, which all bound-check
 * through Need. Counts are checked against the buffer before the set is resized, so an impossible
 * count throws instead of allocating.
 */
#include <cstring>
#include <limits>

#include "model/Charset.h"
#include "model/QuorraErrors.h"
#include "v2/CalibDataBufferV2.h"

namespace {

using quorra_error::Throw;

// Assembles four bytes least significant first on any host: bytes 01 02 03 04 give 0x04030201.
std::uint32_t LoadU32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Product of sizes that saturates instead of wrapping, for the bounds checks.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
    // Dividing the maximum by a tests for overflow without causing it, and a zero factor gives
    // zero. For example, 2^33 times 2^32 returns the maximum, which then fails any Need against a
    // real buffer size.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// Zero or negative counts map to one, so a table without levels still reserves one level row per
// frequency in the size checks.
std::uint64_t AtLeastOne(std::int32_t count) { return count > 0 ? static_cast<std::uint64_t>(count) : 1; }

// Only calibration-info texts go through this ISO Latin-1 to UTF-8 conversion; identity strings
// keep their bytes.
std::string Latin1ToUtf8(const std::string& text) {
    return quorra_charset::ToUtf8(text, quorra_charset::isoLatin1);
}

}  // namespace

CalibDataBufferParserV2::~CalibDataBufferParserV2() = default;

// Touches no set, so it can check a buffer on its own. buffer and size are local copies, so
// skipping the ar header here does not move the caller's pointer.
void CalibDataBufferParserV2::Validate(const char* buffer, std::size_t size) {
    if (IsArHeader(buffer, size)) SkipArHeader(buffer, size);
    // The whole header must be present before any of the fixed offsets below is read.
    if (buffer == nullptr || size < headerSize) Throw(quorra_error::bufferInvalid);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    if (std::memcmp(bytes, magic, magicSize) != 0) Throw(quorra_error::wrongSignature);
    // Byte 14 directly follows the 14-byte magic and holds the major version digit; byte 15 holds
    // the revision digit.
    if (buffer[14] != '2') Throw(quorra_error::unsupportedVersion);
    // Compared as a signed byte: 0x80 and above count as old revisions.
    if (static_cast<signed char>(buffer[15]) > '4') Throw(quorra_error::unsupportedRevision);
    // Both lengths are taken as signed 32-bit, so a value with the top bit set becomes negative
    // and is refused. The data length word sits at 20 + 4*30 = 140.
    const std::int64_t total = static_cast<std::int32_t>(LoadU32(bytes + 16));
    const std::int64_t dataLength = static_cast<std::int32_t>(LoadU32(bytes + wordsOffset + 4 * wDataLength));
    const auto length = static_cast<std::int64_t>(size);
    // The 8-byte trailer must fit after the data: with size 1000, a data length of 992 passes and
    // 993 fails.
    if (total < 0 || total > length || dataLength < 0 ||
        dataLength + static_cast<std::int64_t>(trailerSize) > length)
        Throw(quorra_error::bufferInvalid);
    // The trailer holds the byte sum of the first dataLength bytes followed by its bitwise
    // complement; both must match.
    const std::uint32_t sum = ByteSum(bytes, static_cast<std::size_t>(dataLength));
    if (LoadU32(bytes + dataLength) != sum || LoadU32(bytes + dataLength + 4) != ~sum)
        Throw(quorra_error::checksumFailed);
}

// Validate runs first, so no offset is used before the checksum has passed. The set is
// reinitialized before any section is read, so a throw from a later section leaves the sections
// already stored.
void CalibDataBufferParserV2::Parse(const char* buffer, std::size_t size) {
    Validate(buffer, size);
    // Repeated here because Validate advanced only its own copies of buffer and size.
    if (IsArHeader(buffer, size)) SkipArHeader(buffer, size);
    CQuorra& set = Set();
    set.Reinitialize();
    // The buffer is borrowed, not copied, and must stay alive while Parse runs.
    m_buffer = reinterpret_cast<const unsigned char*>(buffer);
    m_size = size;
    // Words are kept signed; Offset turns negative offsets into unreachable ones and callers
    // interpret negative counts.
    for (std::size_t i = 0; i < wordCount; ++i)
        m_words[i] = static_cast<std::int32_t>(LoadU32(m_buffer + wordsOffset + 4 * i));
    const auto revision = static_cast<signed char>(buffer[15]);
    // Revisions before '1' have no mnemonic word, and revisions before '3' have no expiry or
    // certificate words. Zeroing these words makes the later != 0 tests skip those reads.
    if (revision < '1') m_words[wMnemonic] = 0;
    if (revision < '3') m_words[wExpiryDate] = m_words[wCertificateNo] = 0;

    // Every channel has a zero default pair in the scalar block: a count the
    // buffer cannot hold is refused before anything is sized by it.
    const std::int32_t channels = Count(wChannelCount);
    // Each channel needs an 8-byte zero pair at the scalar offset; for example, 4 channels need 32
    // bytes there.
    if (channels > 0) Need(Offset(wScalars), static_cast<std::uint64_t>(channels), 8);
    set.SetChannelNumber(channels);
    set.m_versionAndRevision = std::make_tuple('2', static_cast<char>(revision));

    // Order matters: ParseScalars stores the polynomial degree that ParseLin uses to size each
    // point.
    ParseTexts(static_cast<char>(revision));
    ParseScalars(static_cast<char>(revision));
    ParseAbsoAndRefl();
    ParseTemp();
    ParseLin();
    ParseSPara();
}

// Returning the maximum makes Need's at > m_size test throw for it.
std::uint64_t CalibDataBufferParserV2::Offset(Word word) const {
    // A negative offset lies beyond any buffer.
    return m_words[word] < 0 ? std::numeric_limits<std::uint64_t>::max()
                             : static_cast<std::uint64_t>(m_words[word]);
}

std::int32_t CalibDataBufferParserV2::Count(Word word) const { return m_words[word]; }

// Testing at first keeps m_size - at from wrapping, and Times saturates so a huge count cannot
// wrap into a small product. With m_size 100, a 4-byte read at 96 passes and at 97 throws.
void CalibDataBufferParserV2::Need(std::uint64_t at, std::uint64_t count, std::uint64_t width) const {
    if (at > m_size || Times(count, width) > m_size - at) Throw(quorra_error::bufferNotParsable);
}

std::int32_t CalibDataBufferParserV2::ReadInt32(std::uint64_t at) const {
    Need(at, 1, 4);
    return static_cast<std::int32_t>(LoadU32(m_buffer + at));
}

// Copies the four loaded bytes into the float bit for bit.
float CalibDataBufferParserV2::ReadFloat(std::uint64_t at) const {
    const std::uint32_t bits = static_cast<std::uint32_t>(ReadInt32(at));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The text runs to the first NUL inside the buffer, and a missing NUL throws. The reserved field
// counts the NUL and is rounded up to a multiple of four: length 3 takes 4 bytes, and length 4 or
// 5 takes 8.
std::string CalibDataBufferParserV2::ReadText(std::uint64_t at, std::uint64_t* behind) const {
    if (at >= m_size) Throw(quorra_error::bufferNotParsable);
    const auto* start = m_buffer + at;
    const void* nul = std::memchr(start, 0, static_cast<std::size_t>(m_size - at));
    if (nul == nullptr) Throw(quorra_error::bufferNotParsable);
    const std::size_t length = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - start);
    const std::uint64_t padded = (length & ~std::size_t{3}) + 4;
    Need(at, padded, 1);
    // behind is set just past the padding, where ParseTexts looks for an optional attribute text.
    if (behind != nullptr) *behind = at + padded;
    // The string copy runs inside ReportingHeapExhaustion, so an allocation failure goes through
    // its reporting path.
    return quorra_error::ReportingHeapExhaustion(
        [&] { return std::string(reinterpret_cast<const char*>(start), length); });
}

std::string CalibDataBufferParserV2::ReadTextAt(Word word) const { return ReadText(Offset(word)); }

// The revision is unused here; the expiry and certificate reads depend on the words Parse zeroed
// instead.
void CalibDataBufferParserV2::ParseTexts(char) {
    CQuorra& set = Set();
    // Identity strings keep their bytes, as the set stores them unchanged.
    set.m_sensorName = ReadTextAt(wSensorName);
    std::uint64_t behindStock = 0;
    set.m_stockNumber = ReadText(Offset(wStockNumber), &behindStock);
    // An attribute is read only when the padded stock number ends before the serial number offset,
    // for example stock ending at 240 with serial at 256.
    if (behindStock < Offset(wSerialNumber)) set.m_attribute = ReadText(behindStock);
    set.m_serialNumber = ReadTextAt(wSerialNumber);
    // Date, lab and engineer words are three runs indexed by measurement kind: kind 2 reads words
    // 5, 11 and 17.
    for (std::size_t kind = 0; kind < set.m_calInfo.size(); ++kind) {
        CQuorra::MeasCalInfo& info = set.m_calInfo[kind];
        info.calDate = Latin1ToUtf8(ReadTextAt(static_cast<Word>(wCalDate + kind)));
        info.calLab = Latin1ToUtf8(ReadTextAt(static_cast<Word>(wCalLab + kind)));
        info.calEng = Latin1ToUtf8(ReadTextAt(static_cast<Word>(wCalEng + kind)));
    }
    if (m_words[wExpiryDate] != 0) set.m_expiryDate = Latin1ToUtf8(ReadTextAt(wExpiryDate));
    if (m_words[wCertificateNo] != 0) set.m_certificateNo = Latin1ToUtf8(ReadTextAt(wCertificateNo));
}

// Reads the scalar block strictly in order through m_position. Every later field's position
// depends on the channel count and revision, so fields cannot be reordered or skipped.
void CalibDataBufferParserV2::ParseScalars(char revision) {
    CQuorra& set = Set();
    const std::size_t channels = static_cast<std::size_t>(set.m_channelNumber);
    m_position = Offset(wScalars);
    auto nextInt = [this] {
        const std::int32_t value = ReadInt32(m_position);
        m_position += 4;
        return value;
    };
    auto nextFloat = [this] {
        const float value = ReadFloat(m_position);
        m_position += 4;
        return value;
    };

    // Version 2 holds one zero default configuration, filled per channel from an int32 pair.
    set.SetZeroDefaultConfigNumber(1);
    for (std::size_t c = 0; c < channels; ++c) {
        ZeroOffset zero;
        zero.first = nextInt();
        zero.second = nextInt();
        set.m_zeroDefaults[0][c] = CQuorra::ConvertFromZeroOffset(zero);
    }
    MiscNum& misc = set.m_miscNum;
    misc.ditherSlope = nextInt();
    misc.refTemperature = nextFloat();
    misc.refFrequency = nextFloat();
    misc.lowerPowerLimit = nextFloat();
    misc.upperPowerLimit = nextFloat();
    set.SetSParaDeviceNumber(1);
    set.m_sParaDevices[0].minPower = nextFloat();
    set.m_sParaDevices[0].maxPower = nextFloat();
    auto& diode = set.m_diodeParams;
    // Diode parameters are stored field-major: all channels' r_null_ref, then all r_ser_ref, and
    // so on.
    for (float DiodeParam::*field : {&DiodeParam::r_null_ref, &DiodeParam::r_ser_ref, &DiodeParam::n_ref,
                                     &DiodeParam::a_therm, &DiodeParam::tc_r_null})
        for (std::size_t c = 0; c < channels; ++c) diode[c].*field = nextFloat();
    set.m_diodeParamsValid = true;
    const std::int32_t polynomial = nextInt();
    // The low byte is the polynomial type and the next byte its degree: 0x0203 gives type 3,
    // degree 2.
    set.SetIntPolyType(polynomial & 0xFF);
    set.SetIntPolyDegree((polynomial >> 8) & 0xFF);
    set.SetSParaCorrDef(nextInt());
    // Each revision appends to the fields of the older ones. Revision '2' adds three field-major
    // diode arrays, '3' a temperature offset, and '4' per-channel and global model parameters.
    if (revision >= '2')
        for (float DiodeParam::*field : {&DiodeParam::c_therm, &DiodeParam::d_therm, &DiodeParam::c_j})
            for (std::size_t c = 0; c < channels; ++c) diode[c].*field = nextFloat();
    if (revision >= '3') set.m_tempOffset = nextFloat();
    if (revision >= '4') {
        for (std::size_t c = 0; c < channels; ++c) {
            PerChannelModelParam& p = set.m_perChannelModelParams[c];
            for (float* value : {&p.c_a, &p.c_b, &p.c_c, &p.r_a, &p.r_b}) *value = nextFloat();
        }
        GlobalModelParam& g = set.m_globalModelParam;
        for (float* value : {&g.c_k, &g.a_lin, &g.b_lin}) *value = nextFloat();
        set.m_modelParamsValid = true;
    }
    // Noise and channel-dependent dither are not read from the buffer; both noise values become
    // quiet NaN.
    set.m_noise = Noise{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    set.m_channelDependentDither = false;
}

// Absolute and reflection tables share one frequency and level grid, read once from the absolute
// words.
void CalibDataBufferParserV2::ParseAbsoAndRefl() {
    CQuorra& set = Set();
    const std::int32_t freqs = Count(wAbsoFreqCount);
    const std::int32_t levels = Count(wAbsoLevelCount);
    const std::size_t channels = static_cast<std::size_t>(set.m_channelNumber);
    // Negative counts skip the pre-checks and go straight to the setters; each read below is still
    // bound-checked.
    if (freqs >= 0 && levels >= 0) {
        Need(Offset(wAbsoFreqs), static_cast<std::uint64_t>(freqs), 4);
        if (levels > 0) Need(Offset(wAbsoLevels), static_cast<std::uint64_t>(levels), 4);
        // Each frequency-level cell holds one int32/float pair per channel and then a 12-byte
        // complex value, 8*channels+12 bytes. With 3 frequencies, no levels and 2 channels, that
        // is 3*1*28 = 84 bytes.
        Need(Offset(wAbsoValues), Times(static_cast<std::uint64_t>(freqs), AtLeastOne(levels)),
             8 * channels + 12);
    }
    set.SetAbsoCalPointNumber(freqs, levels);
    set.SetReflCalPointNumber(freqs, levels);
    // Loop bounds come from the sizes the setters produced, not from the header words.
    for (std::size_t f = 0; f < set.m_absoFreqs.size(); ++f)
        set.m_absoFreqs[f] = set.m_reflFreqs[f] = ReadFloat(Offset(wAbsoFreqs) + 4 * f);
    for (std::size_t l = 0; l < set.m_absoLevels.size(); ++l)
        set.m_absoLevels[l] = set.m_reflLevels[l] = ReadFloat(Offset(wAbsoLevels) + 4 * l);
    m_position = Offset(wAbsoValues);
    for (std::size_t f = 0; f < set.m_absoCF.size(); ++f)
        for (std::size_t l = 0; l < set.m_absoCF[f].size(); ++l) {
            for (CQuorra::Pair& cf : set.m_absoCF[f][l]) {
                // Within a cell the pairs and the reflection value are interleaved, so m_position
                // advances 8 per channel and then 12.
                const KAtt v{ReadInt32(m_position), ReadFloat(m_position + 4)};
                cf = CQuorra::ConvertFromKAtt(v);
                m_position += 8;
            }
            const ComplexFloat r{ReadFloat(m_position), ReadFloat(m_position + 4), ReadFloat(m_position + 8)};
            set.m_reflCoeffs[f][l] = CQuorra::ConvertFromComplexFloat(r);
            m_position += 12;
        }
}

// The level count lives in the data, not the header: the wTempLevelCount word is the offset of an
// int32 count, and the level floats follow it.
void CalibDataBufferParserV2::ParseTemp() {
    CQuorra& set = Set();
    const std::int32_t freqs = Count(wTempFreqCount);
    const std::int32_t temps = Count(wTempTempCount);
    // An offset word below 1 means there is no level table; then only frequencies and temperatures
    // are read.
    const bool hasLevels = m_words[wTempLevelCount] >= 1;
    const std::int32_t levels = hasLevels ? ReadInt32(Offset(wTempLevelCount)) : 0;
    const std::uint64_t levelsAt = Offset(wTempLevelCount) + 4;
    const std::uint64_t channels = static_cast<std::uint64_t>(set.m_channelNumber);
    if (freqs >= 0 && temps >= 0 && levels >= 0) {
        if (freqs > 0) Need(Offset(wTempFreqs), static_cast<std::uint64_t>(freqs), 4);
        if (temps > 0) Need(Offset(wTempTemps), static_cast<std::uint64_t>(temps), 4);
        const auto l = static_cast<std::uint64_t>(levels);
        if (hasLevels) Need(levelsAt, l, 4);
        const std::uint64_t entries =
            Times(static_cast<std::uint64_t>(freqs), static_cast<std::uint64_t>(temps));
        if (entries > 0) {
            // With frequencies and temperatures the writer always puts the
            // level count and the values behind them; every channel has at
            // least one level slot.
            if (!hasLevels) Throw(quorra_error::bufferNotParsable);
            // Values follow the levels. For 2 frequencies, 3 temperatures, 2 channels and 4
            // levels, that is 2*3*2*4*8 = 384 bytes.
            Need(levelsAt + 4 * l, Times(Times(entries, channels), AtLeastOne(levels)), 8);
            // A table without channels holds no values, but the set still
            // keeps one entry per frequency and temperature.
            if (entries > m_size) Throw(quorra_error::bufferNotParsable);
        }
    }
    set.SetTempCalPointNumber(freqs, temps, levels);
    for (std::size_t f = 0; f < set.m_tempFreqs.size(); ++f)
        set.m_tempFreqs[f] = ReadFloat(Offset(wTempFreqs) + 4 * f);
    for (std::size_t t = 0; t < set.m_tempTemps.size(); ++t)
        set.m_tempTemps[t] = ReadFloat(Offset(wTempTemps) + 4 * t);
    // Without a level table no values are read, and the set keeps what SetTempCalPointNumber gave
    // it.
    if (!hasLevels) return;
    m_position = levelsAt;
    for (double& level : set.m_tempLevels) {
        level = ReadFloat(m_position);
        m_position += 4;
    }
    // Values are read in frequency, temperature and channel order, innermost pairs last, each as
    // an unsigned int32 and a float.
    for (auto& byFreq : set.m_tempCF)
        for (auto& byTemp : byFreq)
            for (auto& byChannel : byTemp)
                for (CQuorra::Pair& cf : byChannel) {
                    const UKAtt v{static_cast<std::uint32_t>(ReadInt32(m_position)),
                                  ReadFloat(m_position + 4)};
                    cf = CQuorra::ConvertFromUKAtt(v);
                    m_position += 8;
                }
}

void CalibDataBufferParserV2::ParseLin() {
    CQuorra& set = Set();
    const std::int32_t points = Count(wLinPointCount);
    // Each point is checked as degree + 3 words; with degree 2 that is 20 bytes per point and
    // channel.
    const std::uint64_t perPoint = 4 * (static_cast<std::uint64_t>(set.m_intPolyDegree) + 3);
    if (points > 0)
        Need(Offset(wLin),
             Times(static_cast<std::uint64_t>(set.m_channelNumber), static_cast<std::uint64_t>(points)),
             perPoint);
    set.SetLinCalPointNumber(points);
    // A zero or negative count leaves the table empty and reads nothing.
    if (set.m_linCalPointNumber <= 0) return;
    m_position = Offset(wLin);
    // Channel-major layout: for each point, a fixed-point level, the fixed-point coefficients,
    // then a float sigma.
    for (CQuorra::LinChannel& channel : set.m_linChannels)
        for (std::size_t p = 0; p < channel.points.size(); ++p) {
            channel.levels[p] = CQuorra::ConvertFromFixedPoint(ReadInt32(m_position));
            m_position += 4;
            for (double& coeff : channel.points[p].coeffs) {
                coeff = CQuorra::ConvertFromFixedPoint(ReadInt32(m_position));
                m_position += 4;
            }
            channel.points[p].sigma = ReadFloat(m_position);
            m_position += 4;
        }
}

void CalibDataBufferParserV2::ParseSPara() {
    CQuorra& set = Set();
    const std::int32_t points = Count(wSParaFreqCount);
    // Each point takes a 4-byte frequency and four 12-byte complex values, 52 bytes, so 10 points
    // need 520.
    if (points > 0) Need(Offset(wSPara), static_cast<std::uint64_t>(points), 4 + 4 * 12);
    set.SetSParaFreqNumber(0, points);
    // Only device 0 exists in version 2; its flags are cleared, not read.
    set.SetSParaDefaultDevice(0);
    CQuorra::SParaDevice& device = set.m_sParaDevices[0];
    device.flags = 0;
    m_position = Offset(wSPara);
    for (std::size_t p = 0; p < device.freqs.size(); ++p) {
        device.freqs[p] = ReadFloat(m_position);
        m_position += 4;
        for (CQuorra::Triple& value : device.values[p]) {
            const ComplexFloat v{ReadFloat(m_position), ReadFloat(m_position + 4), ReadFloat(m_position + 8)};
            value = CQuorra::ConvertFromComplexFloat(v);
            m_position += 12;
        }
    }
    // Read only for a nonzero word, which Parse forces to zero for revisions before '1'.
    if (m_words[wMnemonic] != 0) set.m_sParaDevices[0].mnemonic = ReadTextAt(wMnemonic);
}
