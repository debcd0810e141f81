#pragma once
// Version 2.x calibration data buffers: a 184-byte header of offsets and
// counts, the sections at those offsets, and a byte-sum trailer. One zero
// default configuration, one S-parameter device, no user properties.
//
// Absolute and temperature levels are floats on both sides (4 bytes each).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/CalibDataBufferCommon.h"
#include "v2/BoundedWriter.h"

class CalibDataBufferCommonV2 {
public:
    virtual ~CalibDataBufferCommonV2();

    static constexpr std::size_t headerSize = 184;
    static constexpr std::size_t trailerSize = 8;
    static constexpr char magic[] = "V&M_CALIB_DATA";
    static constexpr std::size_t magicSize = 14;
    static constexpr std::size_t wordsOffset = 20;
    static constexpr std::size_t wordCount = 41;

    // Positions of the header words, counted from offset 20 in words.
    enum Word : std::size_t {
        wSensorName = 0,
        wStockNumber = 1,
        wSerialNumber = 2,
        wCalDate = 3,  // six, by measurement kind
        wCalLab = 9,   // six
        wCalEng = 15,  // six
        wScalars = 21,
        wAbsoFreqs = 22,
        wAbsoLevels = 23,
        wAbsoValues = 24,
        wTempFreqs = 25,
        wTempTemps = 26,
        wTempLevelCount = 27,
        wLin = 28,
        wSPara = 29,
        wDataLength = 30,
        wAbsoFreqCount = 31,
        wAbsoLevelCount = 32,
        wTempFreqCount = 33,
        wTempTempCount = 34,
        wLinPointCount = 35,
        wSParaFreqCount = 36,
        wChannelCount = 37,
        wMnemonic = 38,
        wExpiryDate = 39,
        wCertificateNo = 40,
    };

    // Byte sum of the data, each byte taken unsigned, modulo 2^32.
    static std::uint32_t ByteSum(const unsigned char* data, std::size_t size);

protected:
    std::array<std::int32_t, wordCount> m_words{};
};

class CalibDataBufferFormatterV2 : public CalibDataBufferFormatter, public CalibDataBufferCommonV2 {
public:
    explicit CalibDataBufferFormatterV2(const CQuorra& set) : CalibDataBufferFormatter(set) {}
    ~CalibDataBufferFormatterV2() override;

    // Writes the buffer; returns its total length.
    std::size_t Format(char* destination, std::size_t capacity);
    // '4' with model parameters; '3' with a temperature offset, expiry date or
    // certificate number; else '2'.
    char ChooseRevision() const;

private:
    // 209, 210, 211, then 214 for what version 2 cannot hold.
    void CheckWritable() const;
    void Mark(Word word);
    void WriteTexts();
    void WriteScalars(char revision);
    void WriteAbsoAndRefl();
    void WriteTemp();
    void WriteLin();
    void WriteSPara();
    void WriteHeader(char revision);
    bool FixedClip() const;
    bool FloatClip() const;
    void WriteDouble(double value);

    quorra_v2::BoundedWriter m_writer;
    unsigned char* m_destination = nullptr;
};

class CalibDataBufferParserV2 : public CalibDataBufferParser, public CalibDataBufferCommonV2 {
public:
    explicit CalibDataBufferParserV2(CQuorra& set) : CalibDataBufferParser(set) {}
    ~CalibDataBufferParserV2() override;

    void Parse(const char* buffer, std::size_t size);
    // The checks behind ValidateBuffer; the first step of parsing.
    static void Validate(const char* buffer, std::size_t size);

private:
    std::int32_t ReadInt32(std::uint64_t at) const;
    float ReadFloat(std::uint64_t at) const;
    // Reads a NUL-terminated text and its padding; returns the bytes.
    std::string ReadText(std::uint64_t at, std::uint64_t* behind = nullptr) const;
    std::string ReadTextAt(Word word) const;
    // 201 unless 'count' elements of 'width' bytes from 'at' lie in the buffer.
    void Need(std::uint64_t at, std::uint64_t count, std::uint64_t width) const;
    std::uint64_t Offset(Word word) const;
    std::int32_t Count(Word word) const;

    void ParseTexts(char revision);
    void ParseScalars(char revision);
    void ParseAbsoAndRefl();
    void ParseTemp();
    void ParseLin();
    void ParseSPara();

    std::size_t m_size = 0;
    std::uint64_t m_position = 0;
    const unsigned char* m_buffer = nullptr;
};
