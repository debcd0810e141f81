#pragma once
// A record of everything a simulated sensor saw and did, for tests.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SimTranscriptEntry {
    enum Kind { ControlIn, ControlOut, BulkOut, BulkIn, CommandLine, Event } kind = ControlOut;
    std::uint8_t request = 0;
    std::uint16_t index = 0;
    std::uint16_t value = 0;
    std::uint32_t length = 0;
    std::uint32_t status = 0;
    std::vector<std::uint8_t> bytes;  // bulk data; for CommandLine and Event the text
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

class SimTranscript {
public:
    void Add(SimTranscriptEntry entry);
    std::vector<SimTranscriptEntry> Entries() const;
    std::vector<SimTranscriptEntry> Entries(SimTranscriptEntry::Kind kind) const;
    // All bulk OUT bytes in order, as one string.
    std::string BulkOutText() const;
    void Clear();
    // Bulk payloads are recorded up to this many bytes each (streams stay cheap).
    void SetBulkLimit(std::size_t limit);
    std::size_t BulkLimit() const;
    // At most this many entries are kept, the newest (0 = all); a sensor that
    // runs for hours in a program must not fill the memory with its record.
    void SetEntryLimit(std::size_t limit);
    std::size_t EntryLimit() const;

private:
    mutable std::mutex m_mutex;
    std::vector<SimTranscriptEntry> m_entries;
    std::size_t m_bulkLimit = 4096;
    std::size_t m_entryLimit = 0;
};
