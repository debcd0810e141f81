#include "simsensor/SimTranscript.h"

void SimTranscript::Add(SimTranscriptEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if ((entry.kind == SimTranscriptEntry::BulkOut || entry.kind == SimTranscriptEntry::BulkIn) &&
      entry.bytes.size() > bulkLimit_)
    entry.bytes.resize(bulkLimit_);
  entries_.push_back(std::move(entry));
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
