// Feeds arbitrary bytes to the zip reader as an archive in memory: every
// item's record, a search by its name, unpacking into memory and to a
// descriptor, and the base-folder check of its name.

#include "firmware/ZipReader.h"

#include "ZipTargetPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kMostItems = 32;
    constexpr int kMostPieces = 256;  // a bound on what one item may inflate to here
    if (size == 0) return 0;
    const char* password = (data[0] & 1) != 0 ? "secret" : nullptr;
    ZipHandle* handle = ZipOpenMemory(data, static_cast<std::uint32_t>(size), password);
    if (handle == nullptr) return 0;
    static const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ZipItem count{};
    ZipGetItem(handle, -1, &count);
    for (int i = 0; i < count.index && i < kMostItems; ++i) {
        ZipItem item{};
        if (ZipGetItem(handle, i, &item) != ZipResult::kSuccess) continue;
        int found = -1;
        ZipFindItem(handle, item.name, (i & 1) != 0, &found, nullptr);
        (void)ZipNameLeavesFolder(item.name);
        char piece[4096];
        for (int n = 0; n < kMostPieces; ++n)
            if (ZipUnzipToMemory(handle, i, piece, sizeof piece) != ZipResult::kMoreData) break;
        if (item.size < 1 << 20) ZipUnzipToHandle(handle, i, sink);
    }
    ZipClose(handle);
    return 0;
}
