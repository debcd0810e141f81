#pragma once
// The file layer under the archive reader: minizip reads through it from a
// file descriptor, a named file or a memory block.

#include <cstddef>
#include <cstdint>

#include <ioapi.h>

enum class ZipSourceKind { Handle = 1, File = 2, Memory = 3 };

struct ZipSource {
    bool isHandle = false;
    bool seekable = false;
    int fd = -1;
    bool readError = false;
    std::int64_t startOffset = 0;  // handle position at open; seeks from the start are relative to it
    bool ownsHandle = false;
    const std::uint8_t* block = nullptr;
    std::uint64_t length = 0;
    std::int64_t position = 0;
};

// target: a path (File), a pointer to the descriptor (Handle) or the block
// (Memory). Null on failure with the reason in result.
ZipSource* ZipSourceOpen(const void* target, std::uint64_t length, ZipSourceKind kind, std::uint32_t* result);
int ZipSourceClose(ZipSource* source);
bool ZipSourceError(const ZipSource* source);
std::int64_t ZipSourceTell(const ZipSource* source);
// origin 0 start, 1 current, 2 end; 0 on success.
int ZipSourceSeek(ZipSource* source, std::int64_t offset, int origin);
// Number of whole elements read.
std::size_t ZipSourceRead(ZipSource* source, void* buffer, std::size_t size, std::size_t count);

// minizip's function table over ZipSource; the "path" minizip is given is the
// ZipSource itself.
zlib_filefunc64_def ZipSourceFunctions();
