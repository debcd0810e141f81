#include "simsensor/SimTranscript.h"

#include <algorithm>

void SimTranscript::Add(SimTranscriptEntry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((entry.kind == SimTranscriptEntry::BulkOut || entry.kind == SimTranscriptEntry::BulkIn) &&
        entry.bytes.size() > bulkLimit_)
        entry.bytes.resize(bulkLimit_);
    entries_.push_back(std::move(entry));
    if (entryLimit_ && entries_.size() > entryLimit_) {
        // Drop the older half at once, so that keeping the limit costs little.
        const std::size_t keep = std::max<std::size_t>(1, entryLimit_ / 2);
        entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

std::vector<SimTranscriptEntry> SimTranscript::Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<SimTranscriptEntry> SimTranscript::Entries(SimTranscriptEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SimTranscriptEntry> out;
    for (const auto& e : entries_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::string SimTranscript::BulkOutText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const auto& e : entries_)
        if (e.kind == SimTranscriptEntry::BulkOut) text.append(e.bytes.begin(), e.bytes.end());
    return text;
}

void SimTranscript::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

void SimTranscript::SetBulkLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    bulkLimit_ = limit;
}

std::size_t SimTranscript::BulkLimit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bulkLimit_;
}

void SimTranscript::SetEntryLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    entryLimit_ = limit;
}

std::size_t SimTranscript::EntryLimit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entryLimit_;
}
