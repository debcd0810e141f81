#pragma once
// Views of the version 3 record payloads. A view only checks that its payload
// lies inside the buffer and keeps counts and pointers into it; the parser
// converts the values into the data set afterwards. Every count is checked
// against the bytes that must hold it before anything is sized by it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorra_codec {

// Raw text inside the buffer (ISO-8859-1, without its NUL padding).
struct BufferText {
    const char* data = nullptr;
    std::size_t size = 0;
    std::string str() const { return data != nullptr ? std::string(data, size) : std::string(); }
    bool empty() const { return size == 0; }
};

// Reads fields of one payload, each only when it lies inside the buffer.
class ByteCursor {
public:
    ByteCursor(const unsigned char* buffer, std::size_t size, std::size_t position)
        : m_buffer(buffer), m_size(size), m_position(position) {}

    bool ReadInt32(std::int32_t& value);
    // A count: not negative and not larger than the bytes behind it, so that
    // even a table of empty entries cannot be sized beyond the buffer.
    bool ReadCount(std::int32_t& count);
    // Takes the next bytes (product of the factors) and returns where they start.
    bool Take(std::initializer_list<std::uint64_t> factors, const unsigned char*& at);
    bool ReadPadded(BufferText& text);

    std::uint64_t Remaining() const { return m_position <= m_size ? m_size - m_position : 0; }
    std::size_t Position() const { return m_position; }

private:
    const unsigned char* m_buffer;
    std::size_t m_size;
    std::size_t m_position;
};

// True when the product of the factors is at most the limit (no overflow).
bool ProductWithin(std::initializer_list<std::uint64_t> factors, std::uint64_t limit, std::uint64_t* product);

class Payload {
public:
    enum Result : std::int32_t { parsed = 0, tooShort = 1, countsDisagree = 2, outOfMemory = 3 };

    virtual std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) = 0;
    virtual void Clear() = 0;

    // First byte behind the payload last parsed.
    std::size_t End() const { return m_end; }

protected:
    ~Payload() = default;
    std::size_t m_end = 0;
};

class SensorIdPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    BufferText name, stockField, serialField;
};

class CalInfoPayload : public Payload {
public:
    struct Entry {
        BufferText date, lab, engineer;
    };
    CalInfoPayload() : entries(6) {}
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::vector<Entry> entries;  // one per measurement kind, by number
};

class CalInfoExtPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    BufferText expiryDate, certificateNo;
};

class ZeroOffsPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::int32_t configs = 0, channels = 0;
    const unsigned char* pairs = nullptr;  // [config][channel] of 8 bytes
};

// Record 30 (entries of 32 bytes) and record 110 (entries of 4 bytes).
class CountedPayload : public Payload {
public:
    explicit CountedPayload(std::size_t entrySize) : m_entrySize(entrySize) {}
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::int32_t count = 0;
    const unsigned char* entries = nullptr;

private:
    std::size_t m_entrySize;
};

class ModelParPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::int32_t count = 0;
    const unsigned char* channels = nullptr;  // count entries of 20 bytes
    const unsigned char* global = nullptr;    // 12 bytes
};

// Records 40 (20 bytes) and 100 (8 bytes).
class FixedPayload : public Payload {
public:
    explicit FixedPayload(std::size_t payloadSize) : m_payloadSize(payloadSize) {}
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    const unsigned char* data = nullptr;  // null while the record is absent

private:
    std::size_t m_payloadSize;
};

class PropertiesPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    BufferText xml;
};

// Records 50 and 51: the same layout with fixed-point or float values.
class AbsoPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::int32_t freqs = 0, channels = 0;
    const unsigned char* frequencies = nullptr;
    const unsigned char* values = nullptr;  // [freq][channel] of 8 bytes
};

class ReflPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::int32_t freqs = 0, levels = 0;
    const unsigned char* frequencies = nullptr;
    const unsigned char* levelValues = nullptr;  // null with no level
    const unsigned char* values = nullptr;       // [freq][max(levels, 1)] of 12 bytes
};

// Records 70 and 71.
class TempPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    // The 8-byte value of [freq][temp][channel][level].
    const unsigned char* Value(std::int32_t f, std::int32_t t, std::int32_t c, std::int32_t l) const;
    std::int32_t freqs = 0, temps = 0, levels = 0, channels = 0;
    const unsigned char* frequencies = nullptr;
    const unsigned char* temperatures = nullptr;
    const unsigned char* levelValues = nullptr;
    const unsigned char* values = nullptr;
};

// Records 80 and 81.
class LinPayload : public Payload {
public:
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    const unsigned char* Level(std::int32_t c, std::int32_t p) const;
    // The D + 1 coefficients of a point, followed by its sigma.
    const unsigned char* Point(std::int32_t c, std::int32_t p) const;
    std::int32_t polyType = 0, degree = 0, points = 0, channels = 0;
    const unsigned char* data = nullptr;

private:
    std::uint64_t ChannelBytes() const;
    std::uint64_t PointBytes() const;
};

class SParaPayload : public Payload {
public:
    struct Device {
        std::int32_t flags = 0;
        float minPower = 0, maxPower = 0;
        std::int32_t freqs = 0;
        const unsigned char* frequencies = nullptr;
        const unsigned char* values = nullptr;  // [freq] of four 12-byte triples
        BufferText mnemonic;
    };
    std::int32_t Parse(const unsigned char* buffer, std::size_t size, std::size_t position) override;
    void Clear() override;
    std::int32_t correction = 0, count = 0, defaultDevice = 0;
    std::vector<Device> devices;
};

}  // namespace quorra_codec
