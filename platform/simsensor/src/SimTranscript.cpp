/*
 * Keeps a mutex-guarded log of the sensor's transfers and events for tests to read back. Bulk
 * entries are cut to a byte limit, and the log is kept to an entry limit, where zero means no
 * limit.
 */
#include "simsensor/SimTranscript.h"

#include <algorithm>

void SimTranscript::Add(SimTranscriptEntry entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only bulk entries are truncated; control replies and event paths keep all their bytes.
    if ((entry.kind == SimTranscriptEntry::BulkOut || entry.kind == SimTranscriptEntry::BulkIn) &&
        entry.bytes.size() > m_bulkLimit)
        entry.bytes.resize(m_bulkLimit);
    m_entries.push_back(std::move(entry));
    if (m_entryLimit && m_entries.size() > m_entryLimit) {
        // Drop the older half at once, so that keeping the limit costs little.
        const std::size_t keep = std::max<std::size_t>(1, m_entryLimit / 2);
        m_entries.erase(m_entries.begin(), m_entries.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

std::vector<SimTranscriptEntry> SimTranscript::Entries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers read it without holding the lock.
    return m_entries;
}

std::vector<SimTranscriptEntry> SimTranscript::Entries(SimTranscriptEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SimTranscriptEntry> out;
    for (const auto& e : m_entries)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::string SimTranscript::BulkOutText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const auto& e : m_entries)
        if (e.kind == SimTranscriptEntry::BulkOut) text.append(e.bytes.begin(), e.bytes.end());
    return text;
}

void SimTranscript::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

void SimTranscript::SetBulkLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bulkLimit = limit;
}

std::size_t SimTranscript::BulkLimit() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bulkLimit;
}

void SimTranscript::SetEntryLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entryLimit = limit;
}

std::size_t SimTranscript::EntryLimit() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entryLimit;
}
