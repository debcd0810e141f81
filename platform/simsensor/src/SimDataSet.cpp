/*
 * Parses and rebuilds a calibration data set made of a 20-byte header, a chain of tagged records
 * and a 4-byte checksum trailer. Records checks the header, length and checksum and splits the
 * chain. Buffer writes records back with fresh links, length and checksum. Rename and CalDate both
 * work on the first record whose payload is an XML document, and Rename replaces the buffer only
 * after every edit has succeeded.
 */
#include "simsensor/SimDataSet.h"

#include <cstring>

#include <zlib.h>

namespace simdataset {
namespace {

constexpr std::size_t kHeaderSize = 20;  // magic, version, revision, total length
constexpr std::size_t kTrailerSize = 4;  // checksum
constexpr char kMagic[] = "V&M_CALIB_DATA";

struct Record {
    std::uint32_t tag;
    std::vector<std::uint8_t> payload;
};

std::uint32_t Load32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Store32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    Store32(&out[out.size() - 4], value);
}

// CRC-32 without its final inversion: over the whole buffer, trailer
// included, the register then comes out as 0.
std::uint32_t Checksum(const std::uint8_t* data, std::size_t size) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size));
    return static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
}

// The record chain of a version 3.1 buffer whose length and checksum hold.
std::optional<std::vector<Record>> Records(const std::vector<std::uint8_t>& buffer) {
    // The magic, the version digits '3' and '1' at offsets 14 and 15, and a little-endian length
    // equal to the buffer size must all match.
    if (buffer.size() < kHeaderSize + kTrailerSize || std::memcmp(buffer.data(), kMagic, 14) != 0 ||
        buffer[14] != '3' || buffer[15] != '1' || Load32(&buffer[16]) != buffer.size())
        return std::nullopt;
    const std::size_t end = buffer.size() - kTrailerSize;
    if (Checksum(buffer.data(), end) != Load32(&buffer[end])) return std::nullopt;
    std::vector<Record> records;
    // Each record head holds a tag and the absolute offset of the next record, with 0 ending the
    // chain. Example: in a 44-byte buffer, a lone record at 20 has a 12-byte payload running from
    // 28 up to the trailer at 40.
    for (std::size_t pos = kHeaderSize; pos != 0;) {
        if (pos + 8 > end) return std::nullopt;
        const std::size_t next = Load32(&buffer[pos + 4]);
        const std::size_t payloadEnd = next == 0 ? end : next;
        // Each record ends behind its own start, so the walk always moves on.
        if (payloadEnd < pos + 8 || payloadEnd > end) return std::nullopt;
        records.push_back({Load32(&buffer[pos]),
                           std::vector<std::uint8_t>(buffer.begin() + pos + 8, buffer.begin() + payloadEnd)});
        pos = next;
    }
    return records;
}

// The buffer of `records` behind the header of `original`, its length and checksum anew.
std::vector<std::uint8_t> Buffer(const std::vector<std::uint8_t>& original,
                                 const std::vector<Record>& records) {
    // Magic and version carry over from the original's first 20 bytes; the length at offset 16 is
    // overwritten below.
    std::vector<std::uint8_t> out(original.begin(), original.begin() + kHeaderSize);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t at = out.size();
        Append32(out, records[i].tag);
        Append32(out, 0);  // stays 0 in the last record
        out.insert(out.end(), records[i].payload.begin(), records[i].payload.end());
        if (i + 1 < records.size()) Store32(&out[at + 4], static_cast<std::uint32_t>(out.size()));
    }
    // The length counts the trailer: the header plus one record with a 12-byte payload make 40
    // bytes here and 44 stored, and the checksum covers all 40.
    Store32(&out[16], static_cast<std::uint32_t>(out.size() + kTrailerSize));
    Append32(out, Checksum(out.data(), out.size()));
    return out;
}

// The text of the properties record (an XML document ending at its first NUL), or empty.
std::string PropertiesText(const Record& record) {
    static const char kDeclaration[] = "<?xml";
    const auto& p = record.payload;
    if (p.size() < 5 || std::memcmp(p.data(), kDeclaration, 5) != 0) return {};
    std::string text(p.begin(), p.end());
    return text.substr(0, text.find('\0'));
}

// A padded text field: the text, then one to four NUL bytes up to a multiple of four.
std::vector<std::uint8_t> Padded(const std::string& text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    // 10 characters round down to 8 and grow to 12 (two NULs), while 12 grow to 16 (four), so
    // PropertiesText always finds a NUL to cut at.
    out.resize((text.size() & ~std::size_t{3}) + 4, 0);
    return out;
}

struct Element {
    std::size_t start, stop;               // the whole element
    std::size_t contentBegin, contentEnd;  // its text (empty for <name/>)
};

// The first element `name` lying within [from, to) of `xml`.
std::optional<Element> Find(const std::string& xml, const std::string& name, std::size_t from,
                            std::size_t to) {
    // Tags are matched literally, so an opening tag that carries attributes is not found.
    const std::string open = "<" + name + ">", empty = "<" + name + "/>", close = "</" + name + ">";
    const std::size_t full = xml.find(open, from), bare = xml.find(empty, from);
    // The self-closing form wins only when it lies inside the range and before any full opening
    // tag; npos compares greater than every offset.
    if (bare < to && bare < full) return Element{bare, bare + empty.size(), bare, bare};
    if (full >= to) return std::nullopt;
    const std::size_t end = xml.find(close, full + open.size());
    if (end == std::string::npos || end + close.size() > to) return std::nullopt;
    return Element{full, end + close.size(), full + open.size(), end};
}

// UTF-8 text as the document's ISO-8859-1 element text ('?' for what it cannot hold).
std::string XmlText(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // Lead bytes 0xC2 and 0xC3 carry U+0080 to U+00FF, one byte each: é (C3 A9) gives 0xC0 |
        // 0x29 = 0xE9. A lead byte at the very end becomes '?'.
        if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
            c = static_cast<unsigned char>(((c & 0x03) << 6) |
                                           (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else if (c >= 0x80) {
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
            c = '?';
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Unescaped(std::string text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    // Scanning resumes past the replaced character, so "&amp;lt;" becomes "&lt;", not "<".
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        for (const auto& [entity, c] : kEntities) {
            const std::size_t length = std::strlen(entity);
            if (text.compare(at, length, entity) == 0) {
                text.replace(at, length, 1, c);
                break;
            }
        }
    }
    return text;
}

}  // namespace

// Only the first XML record is edited. False means an invalid chain, no XML record, or a sensor_id
// lacking name or serial_num, and in each case the buffer is left as it was.
bool Rename(std::vector<std::uint8_t>& buffer, const std::string& product, const std::string& serial) {
    auto records = Records(buffer);
    if (!records) return false;
    for (Record& record : *records) {
        std::string xml = PropertiesText(record);
        if (xml.empty()) continue;
        for (const auto& [key, value] :
             {std::make_pair("name", &product), std::make_pair("serial_num", &serial)}) {
            // sensor_id is found anew on each pass, since the first replacement shifts all later
            // offsets.
            const auto id = Find(xml, "sensor_id", 0, xml.size());
            const auto field = id ? Find(xml, key, id->contentBegin, id->contentEnd) : std::nullopt;
            if (!field) return false;
            // The new element is always written in full form, even where a <name/> stood.
            const std::string element = std::string("<") + key + ">" + XmlText(*value) + "</" + key + ">";
            xml.replace(field->start, field->stop - field->start, element);
        }
        // Payload sizes change, so links, length and checksum are all rebuilt; bytes after the old
        // payload's first NUL are dropped.
        record.payload = Padded(xml);
        buffer = Buffer(buffer, *records);
        return true;
    }
    return false;
}

// No valid chain, no XML record or no cal_info gives nullopt, while a missing procedure or date
// gives an empty string. The date text is unescaped but stays in the document's single-byte
// encoding.
std::optional<std::string> CalDate(const std::vector<std::uint8_t>& buffer, const std::string& procedure) {
    const auto records = Records(buffer);
    if (!records) return std::nullopt;
    for (const Record& record : *records) {
        const std::string xml = PropertiesText(record);
        if (xml.empty()) continue;
        const auto info = Find(xml, "cal_info", 0, xml.size());
        if (!info) return std::nullopt;
        const auto kind = Find(xml, procedure, info->contentBegin, info->contentEnd);
        const auto date = kind ? Find(xml, "date", kind->contentBegin, kind->contentEnd) : std::nullopt;
        if (!date) return std::string();
        return Unescaped(xml.substr(date->contentBegin, date->contentEnd - date->contentBegin));
    }
    return std::nullopt;
}

}  // namespace simdataset
