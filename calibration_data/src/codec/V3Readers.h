#pragma once
// Record readers of versions 3.0 and 3.1: walk the chain of tagged records,
// hand each known tag's payload to its view, skip unknown tags, and check that
// the channel counts of the records agree.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "codec/V3Payloads.h"

namespace quorra_codec {

class V3ChainReader : public Payload {
public:
    // Walks the whole buffer; the position argument is not used.
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;

protected:
    ~V3ChainReader() = default;
    // Sorted by tag.
    void SetTagTable(std::vector<std::pair<std::int32_t, Payload*>> table);
    virtual bool ChannelCountsAgree() const = 0;

private:
    Payload* Find(std::int32_t tag) const;

    const unsigned char* m_buffer = nullptr;
    std::vector<std::pair<std::int32_t, Payload*>> m_table;
};

// Version 3.0: fifteen record kinds.
class CQuorraReader : public V3ChainReader {
public:
    CQuorraReader();
    CQuorraReader(const CQuorraReader&) = delete;
    CQuorraReader& operator=(const CQuorraReader&) = delete;
    virtual ~CQuorraReader() = default;

    SensorIdPayload sensorId;
    CalInfoPayload calInfo;
    CalInfoExtPayload calInfoExt;
    ZeroOffsPayload zeroOffsets;
    CountedPayload diodePar{32};
    ModelParPayload modelPar;
    FixedPayload miscNum{20};
    AbsoPayload abso;
    ReflPayload refl;
    TempPayload temp;
    LinPayload lin;
    SParaPayload sPara;
    FixedPayload noise{8};
    CountedPayload dither{4};
    PropertiesPayload properties;

protected:
    bool ChannelCountsAgree() const override;
};

// Version 3.1: the tables as floats, the scalar parts in the XML record.
class ZulQuorraReader : public V3ChainReader {
public:
    ZulQuorraReader();
    ZulQuorraReader(const ZulQuorraReader&) = delete;
    ZulQuorraReader& operator=(const ZulQuorraReader&) = delete;
    virtual ~ZulQuorraReader() = default;

    AbsoPayload abso;
    ReflPayload refl;
    TempPayload temp;
    LinPayload lin;
    SParaPayload sPara;
    PropertiesPayload properties;

protected:
    bool ChannelCountsAgree() const override;
};

}  // namespace quorra_codec
