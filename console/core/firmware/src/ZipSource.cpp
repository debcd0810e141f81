/*
 * Adapts three kinds of byte source (a descriptor the caller keeps, a regular file opened here, or
 * a caller's memory block) to minizip's 64-bit file-function table. ZipSourceOpen builds the
 * ZipSource record, and the ZipSource* functions read, seek, tell and close through it. The static
 * callbacks at the end only cast minizip's stream pointer back to ZipSource and forward the call.
 * Descriptor sources keep their position in the descriptor itself. Memory sources keep it in the
 * position field and never touch fd.
 */
#include "ZipSource.h"

#include "firmware/ZipReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "suite/FileIO.h"

namespace {

bool PositionOf(int fd, std::int64_t* position) {
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here < 0) return false;
    *position = here;
    return true;
}

}  // namespace

// Descriptor and file sources fall through to the shared setup below the switch. A memory source
// returns early, so isHandle stays false and fd, ownsHandle and startOffset keep their defaults.
ZipSource* ZipSourceOpen(const void* target, std::uint64_t length, ZipSourceKind kind,
                         std::uint32_t* result) {
    auto* source = new ZipSource;
    switch (kind) {
    case ZipSourceKind::Handle:
        // The caller keeps the descriptor: ownsHandle stays false, so ZipSourceClose leaves it
        // open.
        source->fd = *static_cast<const int*>(target);
        break;
    case ZipSourceKind::File:
        // A FIFO or a device is refused at once: it could block or never end.
        if (!suite::OpenRegularFile(static_cast<const char*>(target), source->fd)) {
            delete source;
            *result = ZipResult::kOpenFile;
            return nullptr;
        }
        // Only a descriptor opened here is closed by ZipSourceClose.
        source->ownsHandle = true;
        break;
    case ZipSourceKind::Memory:
        source->block = static_cast<const std::uint8_t*>(target);
        source->length = length;
        source->seekable = true;
        *result = ZipResult::kSuccess;
        return source;
    default:
        delete source;
        *result = ZipResult::kBadArguments;
        return nullptr;
    }
    source->isHandle = true;
    // A descriptor that cannot report its position (a pipe, say) is treated as unseekable, and its
    // offsets count from zero.
    source->seekable = PositionOf(source->fd, &source->startOffset);
    if (!source->seekable) source->startOffset = 0;
    *result = ZipResult::kSuccess;
    return source;
}

int ZipSourceClose(ZipSource* source) {
    if (source == nullptr) return -1;
    if (source->ownsHandle) close(source->fd);
    delete source;
    return 0;
}

bool ZipSourceError(const ZipSource* source) {
    return source != nullptr && source->isHandle && source->readError;
}

std::int64_t ZipSourceTell(const ZipSource* source) {
    if (!source->isHandle) return source->position;
    std::int64_t here = 0;
    // An unseekable source reports 0. Otherwise the position counts from where the descriptor
    // stood at open: opened at byte 100 and now at 130, Tell gives 30.
    if (!source->seekable || !PositionOf(source->fd, &here)) return 0;
    return here - source->startOffset;
}

int ZipSourceSeek(ZipSource* source, std::int64_t offset, int origin) {
    if (source->isHandle) {
        if (!source->seekable) return -1;
        off_t moved = -1;
        switch (origin) {
        case 0:
            // Only moves from the start are shifted by startOffset, so offset 30 on a source
            // opened at byte 100 lands on byte 130.
            moved = lseek(source->fd, source->startOffset + offset, SEEK_SET);
            break;
        case 1:
            moved = lseek(source->fd, offset, SEEK_CUR);
            break;
        case 2:
            moved = lseek(source->fd, offset, SEEK_END);
            break;
        default:
            return -1;
        }
        return moved < 0 ? -1 : 0;
    }
    std::int64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = source->position;
        break;
    case 2:
        base = static_cast<std::int64_t>(source->length);
        break;
    default:
        return -1;
    }
    // A position before the block cannot be read from; one beyond it reads nothing.
    if (offset < 0 && base + offset < 0) return -1;
    // Positions past the block's end are kept as they are; ZipSourceRead then copies nothing from
    // them.
    source->position = base + offset;
    return 0;
}

std::size_t ZipSourceRead(ZipSource* source, void* buffer, std::size_t size, std::size_t count) {
    if (size == 0) return 0;
    // The byte count for descriptors and blocks alike. The result is returned in whole elements of
    // size.
    const std::size_t wanted = size * count;
    if (source->isHandle) {
        std::size_t got = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        // read may return fewer bytes than asked, so the loop repeats until the count is met, end
        // of file arrives (0) or an error occurs. EINTR is retried. Any other error is recorded
        // for ZipSourceError, and the bytes read so far are still counted.
        while (got < wanted) {
            const ssize_t n = read(source->fd, out + got, wanted - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                source->readError = true;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Partial elements are dropped: 10 bytes read with size 4 gives 2.
        return got / size;
    }
    const auto position = static_cast<std::uint64_t>(source->position);
    // A position at or past the end leaves nothing. With length 100, position 90 and wanted 20,
    // left is 10, copied is 10, and position ends at 100.
    const std::uint64_t left = position < source->length ? source->length - position : 0;
    const std::size_t copied = left < wanted ? static_cast<std::size_t>(left) : wanted;
    if (copied > 0) std::memcpy(buffer, source->block + position, copied);
    source->position += static_cast<std::int64_t>(copied);
    return copied / size;
}

namespace {

// minizip's "path" argument is the ZipSource itself, so opening just hands it back as the stream.
voidpf OpenFn(voidpf, const void* source, int) { return const_cast<void*>(source); }

uLong ReadFn(voidpf, voidpf stream, void* buffer, uLong size) {
    // Size 1 makes the element count a byte count, which is what minizip expects back.
    return static_cast<uLong>(ZipSourceRead(static_cast<ZipSource*>(stream), buffer, 1, size));
}

// Sources are read-only: every write reports 0 bytes written.
uLong WriteFn(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellFn(voidpf, voidpf stream) {
    const std::int64_t here = ZipSourceTell(static_cast<ZipSource*>(stream));
    return static_cast<ZPOS64_T>(here);
}

long SeekFn(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    // minizip passes positions unsigned; moves from the current position or
    // the end may be meant as negative.
    return ZipSourceSeek(static_cast<ZipSource*>(stream), static_cast<std::int64_t>(offset), origin);
}

int CloseFn(voidpf, voidpf stream) { return ZipSourceClose(static_cast<ZipSource*>(stream)); }

int ErrorFn(voidpf, voidpf stream) { return ZipSourceError(static_cast<ZipSource*>(stream)) ? 1 : 0; }

}  // namespace

// Every callback takes the ZipSource from the stream argument and ignores opaque, so opaque stays
// null.
zlib_filefunc64_def ZipSourceFunctions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenFn;
    functions.zread_file = ReadFn;
    functions.zwrite_file = WriteFn;
    functions.ztell64_file = TellFn;
    functions.zseek64_file = SeekFn;
    functions.zclose_file = CloseFn;
    functions.zerror_file = ErrorFn;
    functions.opaque = nullptr;
    return functions;
}
