/*
 * Walks the version 3 record chain and checks its channel counts. V3ChainReader keeps a table from
 * tag to view, sorts it once and binary-searches it for each record. Parse follows each next
 * offset from behind the header, hands known payloads to their views and skips the others. It then
 * asks the subclass whether the tables' channel counts match the absolute record's.
 */
#include "codec/V3Readers.h"

#include <algorithm>

#include "codec/CalibDataBufferCommonV3.h"

namespace quorra_codec {

namespace {
typedef CalibDataBufferCommonV3 V3;

// The table's channel count must equal the reference where the table holds data.
bool Agrees(bool applies, std::int32_t channels, std::int32_t reference) {
    // A table without data passes; for example, diodePar with count 4 passes only when abso has 4
    // channels.
    return !applies || channels == reference;
}
}  // namespace

void V3ChainReader::SetTagTable(std::vector<std::pair<std::int32_t, Payload*>> table) {
    // Find's lower_bound needs the table in ascending order of tag.
    std::sort(table.begin(), table.end(),
              [](const std::pair<std::int32_t, Payload*>& a, const std::pair<std::int32_t, Payload*>& b) {
                  return a.first < b.first;
              });
    m_table = std::move(table);
}

Payload* V3ChainReader::Find(std::int32_t tag) const {
    auto it = std::lower_bound(
        m_table.begin(), m_table.end(), tag,
        [](const std::pair<std::int32_t, Payload*>& entry, std::int32_t t) { return entry.first < t; });
    // An unknown tag yields null, and Parse then skips its record.
    return it != m_table.end() && it->first == tag ? it->second : nullptr;
}

void V3ChainReader::Clear() {
    m_buffer = nullptr;
    for (auto& entry : m_table) entry.second->Clear();
}

std::int32_t V3ChainReader::Parse(const unsigned char* buffer, std::size_t size, std::size_t) {
    // Resets every view so that pointers into the previous buffer do not remain for records this
    // buffer lacks.
    if (m_buffer != nullptr) Clear();
    m_buffer = buffer;
    std::uint64_t position = V3::headerSize;
    for (;;) {
        // The tag and the next offset need 8 bytes, so a record header running past the end fails.
        if (position + 8 > size) return tooShort;
        const std::int32_t tag = LoadI32(buffer + position);
        const std::int32_t next = LoadI32(buffer + position + 4);
        std::uint64_t end = position + 8;
        if (Payload* view = Find(tag)) {
            const std::int32_t result = view->Parse(buffer, size, static_cast<std::size_t>(end));
            if (result != parsed) return result;
            // For an unknown tag, end stays 8 bytes behind the record start.
            end = view->End();
        }
        if (next == 0) break;
        // A next record inside or before this one would make the walk loop.
        if (next < 0 || static_cast<std::uint64_t>(next) < end) return tooShort;
        // Each step moves forward: a record at 16 whose payload ends at 40 accepts only a next of
        // 40 or more, so the walk ends.
        position = static_cast<std::uint64_t>(next);
    }
    m_end = size;
    // Counts are compared only after every record has been read, wherever each record lies in the
    // chain.
    return ChannelCountsAgree() ? parsed : countsDisagree;
}

CQuorraReader::CQuorraReader() {
    SetTagTable({{V3::tagSensorId, &sensorId},
                 {V3::tagCalInfo, &calInfo},
                 {V3::tagCalInfoExt, &calInfoExt},
                 {V3::tagZeroOffsets, &zeroOffsets},
                 {V3::tagDiodePar, &diodePar},
                 {V3::tagMiscNum, &miscNum},
                 {V3::tagAbso, &abso},
                 {V3::tagRefl, &refl},
                 {V3::tagTemp, &temp},
                 {V3::tagLin, &lin},
                 {V3::tagSPara, &sPara},
                 {V3::tagNoise, &noise},
                 {V3::tagDither, &dither},
                 {V3::tagModelPar, &modelPar},
                 {V3::tagProperties, &properties}});
}

bool CQuorraReader::ChannelCountsAgree() const {
    const std::int32_t reference = abso.channels;
    // Zero offsets are applied per channel of the set whenever configurations
    // exist, so their channel count must then match too.
    return Agrees(zeroOffsets.channels >= 1 || zeroOffsets.configs >= 1, zeroOffsets.channels, reference) &&
           Agrees(diodePar.count >= 1, diodePar.count, reference) &&
           Agrees(modelPar.count >= 1, modelPar.count, reference) &&
           Agrees(temp.freqs >= 1, temp.channels, reference) &&
           Agrees(lin.points >= 1, lin.channels, reference);
}

ZulQuorraReader::ZulQuorraReader() {
    SetTagTable({{V3::tagAbsoFlt, &abso},
                 {V3::tagRefl, &refl},
                 {V3::tagTempFlt, &temp},
                 {V3::tagLinFlt, &lin},
                 {V3::tagSPara, &sPara},
                 {V3::tagProperties, &properties}});
}

bool ZulQuorraReader::ChannelCountsAgree() const {
    const std::int32_t reference = abso.channels;
    // With no absolute record the reference is 0, so any temperature or linearity data then fails
    // the check.
    return Agrees(temp.freqs >= 1, temp.channels, reference) &&
           Agrees(lin.points >= 1, lin.channels, reference);
}

}  // namespace quorra_codec
