/*
 * Bounds-checked views over the records of a version 3 buffer. A ByteCursor walks the bytes from a
 * start position. Each payload's Parse reads its counts and uses ProductWithin to check that the
 * bytes they announce fit in what remains. It then keeps pointers into the buffer rather than
 * copies, and Done stores the end position in m_end. Clear returns a view to no data. Accessors
 * such as TempPayload::Value and LinPayload::Point turn indices into offsets using the same counts
 * that Parse checked.
 */
#include "codec/V3Payloads.h"

#include <cstring>
#include <new>

#include "codec/CalibDataBufferCommonV3.h"

namespace quorra_codec {

// Overflow is avoided by comparing against limit / factor before multiplying. Example: {3, 5, 8}
// with limit 100 gives 15, then 15 > 100 / 8 = 12, so the result is false. A zero factor ends the
// product at 0 and succeeds, but only if the factors before it passed.
bool ProductWithin(std::initializer_list<std::uint64_t> factors, std::uint64_t limit,
                   std::uint64_t* product) {
    std::uint64_t result = 1;
    bool zero = false;
    for (std::uint64_t factor : factors) {
        if (factor == 0) zero = true;
        if (zero) continue;
        if (result > limit / factor) return false;
        result *= factor;
    }
    if (product != nullptr) *product = zero ? 0 : result;
    return zero || result <= limit;
}

bool ByteCursor::ReadInt32(std::int32_t& value) {
    if (Remaining() < 4) return false;
    value = LoadI32(m_buffer + m_position);
    m_position += 4;
    return true;
}

// Rejects negative counts. Each counted item must also be backed by at least one remaining byte, a
// loose bound that the later Take tightens.
bool ByteCursor::ReadCount(std::int32_t& count) {
    return ReadInt32(count) && count >= 0 && static_cast<std::uint64_t>(count) <= Remaining();
}

// On failure neither the position nor at changes.
bool ByteCursor::Take(std::initializer_list<std::uint64_t> factors, const unsigned char*& at) {
    std::uint64_t bytes = 0;
    if (!ProductWithin(factors, Remaining(), &bytes)) return false;
    at = m_buffer + m_position;
    m_position += static_cast<std::size_t>(bytes);
    return true;
}

// The text runs up to the first NUL, which must lie inside the remaining bytes. The cursor then
// moves past the NUL and padding to the next multiple of 4. Lengths 0, 4 and 5 advance by 4, 8 and
// 8 bytes.
bool ByteCursor::ReadPadded(BufferText& text) {
    const std::uint64_t remaining = Remaining();
    const void* nul =
        remaining > 0 ? std::memchr(m_buffer + m_position, 0, static_cast<std::size_t>(remaining)) : nullptr;
    if (nul == nullptr) return false;
    const std::size_t length = static_cast<const unsigned char*>(nul) - (m_buffer + m_position);
    const std::uint64_t padded = (static_cast<std::uint64_t>(length) & ~std::uint64_t{3}) + 4;
    // Padding that would run past the end fails, even when the NUL itself was found.
    if (padded > remaining) return false;
    text.data = reinterpret_cast<const char*>(m_buffer + m_position);
    text.size = length;
    m_position += static_cast<std::size_t>(padded);
    return true;
}

namespace {
// Finishes a view's parse: records where the payload ended.
std::int32_t Done(bool ok, const ByteCursor& cursor, std::size_t& end) {
    if (!ok) return Payload::tooShort;
    end = cursor.Position();
    return Payload::parsed;
}
}  // namespace

std::int32_t SensorIdPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    return Done(in.ReadPadded(name) && in.ReadPadded(stockField) && in.ReadPadded(serialField), in, m_end);
}

void SensorIdPayload::Clear() { name = stockField = serialField = BufferText(); }

std::int32_t CalInfoPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    bool ok = true;
    // The entry count is fixed by the array. After the first failure, ok short-circuits the
    // remaining reads.
    for (Entry& entry : entries)
        ok = ok && in.ReadPadded(entry.date) && in.ReadPadded(entry.lab) && in.ReadPadded(entry.engineer);
    return Done(ok, in, m_end);
}

void CalInfoPayload::Clear() {
    for (Entry& entry : entries) entry = Entry();
}

std::int32_t CalInfoExtPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    return Done(in.ReadPadded(expiryDate) && in.ReadPadded(certificateNo), in, m_end);
}

void CalInfoExtPayload::Clear() { expiryDate = certificateNo = BufferText(); }

// Example: 2 configurations of 3 channels take 2 × 3 × 8 = 48 bytes.
std::int32_t ZeroOffsPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    const bool ok =
        in.ReadCount(configs) && in.ReadCount(channels) &&
        in.Take({static_cast<std::uint64_t>(configs), static_cast<std::uint64_t>(channels), 8}, pairs);
    return Done(ok, in, m_end);
}

void ZeroOffsPayload::Clear() {
    configs = channels = 0;
    pairs = nullptr;
}

std::int32_t CountedPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    const bool ok = in.ReadCount(count) && in.Take({static_cast<std::uint64_t>(count), m_entrySize}, entries);
    return Done(ok, in, m_end);
}

void CountedPayload::Clear() {
    count = 0;
    entries = nullptr;
}

std::int32_t ModelParPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    // The 12-byte global block is required even when count is 0.
    const bool ok = in.ReadCount(count) && in.Take({static_cast<std::uint64_t>(count), 20}, channels) &&
                    in.Take({12}, global);
    return Done(ok, in, m_end);
}

void ModelParPayload::Clear() {
    count = 0;
    channels = global = nullptr;
}

std::int32_t FixedPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    return Done(in.Take({m_payloadSize}, data), in, m_end);
}

void FixedPayload::Clear() { data = nullptr; }

std::int32_t PropertiesPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    return Done(in.ReadPadded(xml), in, m_end);
}

void PropertiesPayload::Clear() { xml = BufferText(); }

std::int32_t AbsoPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    // The channel count sizes every per-channel table of the set, even with no
    // frequency: each channel must be backed by at least one value's bytes.
    const bool ok =
        in.ReadCount(freqs) && in.ReadCount(channels) &&
        ProductWithin({static_cast<std::uint64_t>(channels), 8}, in.Remaining(), nullptr) &&
        in.Take({static_cast<std::uint64_t>(freqs), 4}, frequencies) &&
        in.Take({static_cast<std::uint64_t>(freqs), static_cast<std::uint64_t>(channels), 8}, values);
    return Done(ok, in, m_end);
}

void AbsoPayload::Clear() {
    freqs = channels = 0;
    frequencies = values = nullptr;
}

std::int32_t ReflPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    const unsigned char* levelsAt = nullptr;
    bool ok = in.ReadCount(freqs) && in.ReadCount(levels) &&
              in.Take({static_cast<std::uint64_t>(freqs), 4}, frequencies) &&
              in.Take({static_cast<std::uint64_t>(levels), 4}, levelsAt);
    ok = ok &&
         in.Take({static_cast<std::uint64_t>(freqs), static_cast<std::uint64_t>(levels > 0 ? levels : 1), 12},
                 values);
    // levelValues stays null unless there are levels, which is what ApplyRefl's level loop relies
    // on.
    levelValues = ok && levels > 0 ? levelsAt : nullptr;
    return Done(ok, in, m_end);
}

void ReflPayload::Clear() {
    freqs = levels = 0;
    frequencies = levelValues = values = nullptr;
}

std::int32_t TempPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    bool ok = in.ReadCount(freqs) && in.ReadCount(temps) && in.ReadCount(levels) && in.ReadCount(channels);
    const auto f = static_cast<std::uint64_t>(freqs), t = static_cast<std::uint64_t>(temps),
               l = static_cast<std::uint64_t>(levels), n = static_cast<std::uint64_t>(channels);
    ok = ok && in.Take({f, 4}, frequencies) && in.Take({t, 4}, temperatures) && in.Take({l, 4}, levelValues);
    // The data set sizes its table [freq][temp][channel] even without levels.
    ok = ok && ProductWithin({f, t, n}, in.Remaining(), nullptr) && in.Take({f, t, n, l, 8}, values);
    // Without channels the grid of empty cells is still allocated: bound it by
    // the buffer's size so that forged counts cannot demand gigabytes.
    ok = ok && (n != 0 || ProductWithin({f, t}, size, nullptr));
    return Done(ok, in, m_end);
}

void TempPayload::Clear() {
    freqs = temps = levels = channels = 0;
    frequencies = temperatures = levelValues = values = nullptr;
}

const unsigned char* TempPayload::Value(std::int32_t f, std::int32_t t, std::int32_t c,
                                        std::int32_t l) const {
    // Row-major [freq][temp][channel][level] at 8 bytes each. With 2 temps, 3 channels and 4
    // levels, (1, 0, 2, 3) gives ((1 × 2 + 0) × 3 + 2) × 4 + 3 = 35, at byte 280.
    const std::uint64_t index =
        ((static_cast<std::uint64_t>(f) * temps + t) * channels + c) * static_cast<std::uint64_t>(levels) + l;
    return values + index * 8;
}

std::int32_t LinPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    bool ok =
        in.ReadInt32(polyType) && in.ReadCount(degree) && in.ReadCount(points) && in.ReadCount(channels);
    // One channel: P levels, then per point D + 1 coefficients and a sigma.
    ok = ok &&
         in.Take({static_cast<std::uint64_t>(channels), static_cast<std::uint64_t>(points), 4 + PointBytes()},
                 data);
    return Done(ok, in, m_end);
}

void LinPayload::Clear() {
    polyType = degree = points = channels = 0;
    data = nullptr;
}

// degree + 1 coefficients plus one sigma, 4 bytes each.
std::uint64_t LinPayload::PointBytes() const { return (static_cast<std::uint64_t>(degree) + 2) * 4; }

std::uint64_t LinPayload::ChannelBytes() const {
    return static_cast<std::uint64_t>(points) * (4 + PointBytes());
}

const unsigned char* LinPayload::Level(std::int32_t c, std::int32_t p) const {
    return data + c * ChannelBytes() + static_cast<std::uint64_t>(p) * 4;
}

const unsigned char* LinPayload::Point(std::int32_t c, std::int32_t p) const {
    // Point data starts after the channel's points levels. With degree 1 and 3 points, PointBytes
    // is 12 and ChannelBytes is 48, so Point(1, 2) lies at 48 + 12 + 24 = 84.
    return data + c * ChannelBytes() + static_cast<std::uint64_t>(points) * 4 + p * PointBytes();
}

std::int32_t SParaPayload::Parse(const unsigned char* buffer, std::size_t size, std::size_t position) {
    ByteCursor in(buffer, size, position);
    // Every device takes at least its four leading fields and an empty mnemonic.
    bool ok = in.ReadInt32(correction) && in.ReadCount(count) && in.ReadInt32(defaultDevice) &&
              ProductWithin({static_cast<std::uint64_t>(count), 20}, in.Remaining(), nullptr);
    try {
        devices.clear();
        devices.reserve(ok ? static_cast<std::size_t>(count) : 0);
        for (std::int32_t d = 0; ok && d < count; ++d) {
            Device device;
            std::int32_t minBits = 0, maxBits = 0;
            ok = in.ReadInt32(device.flags) && in.ReadInt32(minBits) && in.ReadInt32(maxBits) &&
                 in.ReadCount(device.freqs);
            const auto f = static_cast<std::uint64_t>(device.freqs);
            ok = ok && in.Take({f, 4}, device.frequencies) && in.Take({f, 48}, device.values) &&
                 in.ReadPadded(device.mnemonic);
            // A failing device leaves the earlier ones in devices, and the result is tooShort.
            if (!ok) break;
            // The power limits are stored as raw float bit patterns.
            device.minPower = BitsToFloat(static_cast<std::uint32_t>(minBits));
            device.maxPower = BitsToFloat(static_cast<std::uint32_t>(maxBits));
            devices.push_back(device);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while collecting devices is returned as a result rather than
        // thrown.
        return outOfMemory;
    }
    return Done(ok, in, m_end);
}

void SParaPayload::Clear() {
    correction = count = defaultDevice = 0;
    devices.clear();
}

}  // namespace quorra_codec
