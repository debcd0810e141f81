// Unpacks arbitrary bytes as a firmware container into a private folder
// below a scratch folder of its own: every image must land inside the
// unpack folder, and nothing may stay behind once the folder is removed.
// Images are bounded to a small size here, and so is every file the process
// writes (RLIMIT_FSIZE): an item that reaches the disk beyond the bound
// ends the run with SIGXFSZ, which the fuzzer reports.

#include "update/ContainerUnpacker.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The scratch folder that TMPDIR names for the unpacker, made once.
const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "container-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("TMPDIR", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Small enough for a few bytes of input to inflate beyond it; larger than
// anything the fuzzer itself writes.
constexpr CContainerUnpacker::Limits kLimits{100, 236, 64 * 1024};

// No file of the process grows beyond an image: set once.
void BoundFileSizes() {
    static const bool bounded = [] {
        const rlimit limit{kLimits.headerBytes + kLimits.imageBytes,
                           kLimits.headerBytes + kLimits.imageBytes};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    if (!bounded) std::abort();
}

bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = std::filesystem::weakly_canonical(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BoundFileSizes();
    const std::filesystem::path& scratch = ScratchFolder();
    const std::vector<std::uint8_t> archive(data, data + size);
    {
        CContainerUnpacker unpacker;
        std::vector<CContainerUnpacker::Image> images;
        std::string error;
        const bool unpacked = unpacker.Unpack(archive, "fuzz.zul", kLimits, images, error);
        if (unpacked == !error.empty()) std::abort();  // an outcome is either an image list or a message
        if (unpacked) {
            const std::filesystem::path folder = std::filesystem::canonical(unpacker.Folder());
            if (!Inside(folder, scratch)) std::abort();
            for (const auto& image : images)
                if (!Inside(image.path, folder) || !std::filesystem::is_regular_file(image.path) ||
                    std::filesystem::file_size(image.path) > kLimits.headerBytes + kLimits.imageBytes)
                    std::abort();
        }
        // Everything that was written lies below the unpack folder.
        for (const auto& entry : std::filesystem::directory_iterator(scratch))
            if (!unpacked || entry.path() != std::filesystem::path(unpacker.Folder())) std::abort();
    }
    if (!std::filesystem::is_empty(scratch)) std::abort();  // removed with everything in it
    return 0;
}
