#pragma once
// Readers of the version 3.0 and 3.1 buffers into a data set: header checks
// (203 to 208), the record walk (201, 101), then the records applied in a
// fixed order after the set was reinitialised.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/CalibDataBufferCommon.h"
#include "codec/CalibDataBufferCommonV3.h"
#include "codec/V3Readers.h"

class CalibDataBufferParserV3 : public CalibDataBufferParser, public CalibDataBufferCommonV3 {
public:
    explicit CalibDataBufferParserV3(CQuorra& set) : CalibDataBufferParser(set) {}
    ~CalibDataBufferParserV3() override;

protected:
    // Checks the header, walks the records and reinitialises the set with the
    // buffer's version and revision; throws before the set is touched.
    void ReadRecords(const unsigned char* buffer, std::size_t size, char revision,
                     quorra_codec::V3ChainReader& reader);

    void ApplyAbso(const quorra_codec::AbsoPayload& view, bool asFloat);
    void ApplyRefl(const quorra_codec::ReflPayload& view);
    void ApplyTemp(const quorra_codec::TempPayload& view, bool asFloat);
    void ApplyLin(const quorra_codec::LinPayload& view, bool asFloat);
    void ApplySPara(const quorra_codec::SParaPayload& view);
    // Replaces the set's property tree by the record's XML document; text that
    // is not well-formed XML is ignored.
    void ApplyProperties(const quorra_codec::PropertiesPayload& view);

private:
    // Fills a device's tables with the record's points, reusing the storage
    // of the device the set held before at the same index.
    void FillSParaTables(CQuorra::SParaDevice& device, const quorra_codec::SParaPayload::Device& source,
                         std::size_t index);

    // The S-parameter devices the set held before it was reinitialised: their
    // memory is already mapped and takes the new tables of the same size.
    std::vector<CQuorra::SParaDevice> m_previousDevices;
};

class CalibDataBufferParserV30 : public CalibDataBufferParserV3 {
public:
    explicit CalibDataBufferParserV30(CQuorra& set) : CalibDataBufferParserV3(set) {}
    ~CalibDataBufferParserV30() override;
    void Parse(const char* buffer, std::size_t size);

private:
    void ApplySensorId();
    void ApplyCalInfo();
    void ApplyZeroOffsets();
    void ApplyDiodePar();
    void ApplyModelPar();
    void ApplyMiscNum();
    void ApplyNoise();
    void ApplyDither();

    quorra_codec::CQuorraReader m_reader;
};

class CalibDataBufferParserV31 : public CalibDataBufferParserV3 {
public:
    explicit CalibDataBufferParserV31(CQuorra& set) : CalibDataBufferParserV3(set) {}
    ~CalibDataBufferParserV31() override;
    void Parse(const char* buffer, std::size_t size);

private:
    // Takes the scalar parts out of the XML record's "properties" node.
    void ApplyScalarParts();
    void TakeScalarParts(Tree& properties);
    // 201 unless the part's "chan_count" equals the channel count of the tables.
    void CheckChannelCount(const Tree& properties, const char* part) const;

    quorra_codec::ZulQuorraReader m_reader;
};
