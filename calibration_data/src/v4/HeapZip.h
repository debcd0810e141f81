#pragma once
// The version 4.0 archive in memory: a zip writer whose archive grows on the
// heap and a zip reader over a caller's bytes, both through minizip with a
// file layer of our own over memory. Every failure is code 101, except an
// entry that is absent (1).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorra_v4 {

// The bytes minizip reads and writes instead of a file.
struct MemoryFile {
    std::string owned;           // the archive being written
    const char* data = nullptr;  // the archive being read (or owned.data())
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    bool writable = false;
};

class heap_miniz_writer {
public:
    explicit heap_miniz_writer(std::size_t initialAllocation);
    ~heap_miniz_writer();
    heap_miniz_writer(const heap_miniz_writer&) = delete;
    heap_miniz_writer& operator=(const heap_miniz_writer&) = delete;

    void ResetHeap(std::size_t initialAllocation);
    // Adds one deflated entry (level 6), its name marked as UTF-8.
    void AddEntry(const std::string& name, const std::string& bytes);
    // Finishes the archive; its bytes stay owned by the writer.
    const std::string& FinalizeHeap();

private:
    void End();

    MemoryFile m_file;
    void* m_zip = nullptr;
};

class heap_miniz_reader {
public:
    heap_miniz_reader(const char* bytes, std::size_t size);
    ~heap_miniz_reader();
    heap_miniz_reader(const heap_miniz_reader&) = delete;
    heap_miniz_reader& operator=(const heap_miniz_reader&) = delete;

    void OpenBuffer(const char* bytes, std::size_t size);
    // Appends the entry of exactly this name (case-sensitive) to 'out'.
    void ReadEntry(const std::string& name, std::string& out);

    // An entry may inflate to no more than this many bytes per archive byte
    // (deflate's own limit is about 1032), and never beyond kMaxEntryBytes.
    static constexpr std::uint64_t kMaxInflationRatio = 1100;
    static constexpr std::uint64_t kMaxEntryBytes = 64u << 20;

private:
    void End();

    MemoryFile m_file;
    void* m_unzip = nullptr;
};

}  // namespace quorra_v4
