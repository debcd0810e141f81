// Unpacks arbitrary bytes as a firmware container into a private folder
// below a scratch folder of its own: every image must land inside the
// unpack folder, and nothing may stay behind once the folder is removed.

#include "update/ContainerUnpacker.h"

#include <stdlib.h>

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

bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = std::filesystem::weakly_canonical(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& scratch = ScratchFolder();
    const std::vector<std::uint8_t> archive(data, data + size);
    {
        CContainerUnpacker unpacker;
        std::vector<CContainerUnpacker::Image> images;
        std::string error;
        const bool unpacked = unpacker.Unpack(archive, 100, images, error);
        if (unpacked == !error.empty()) std::abort();  // an outcome is either an image list or a message
        if (unpacked) {
            const std::filesystem::path folder = std::filesystem::canonical(unpacker.Folder());
            if (!Inside(folder, scratch)) std::abort();
            for (const auto& image : images)
                if (!Inside(image.path, folder) || !std::filesystem::is_regular_file(image.path))
                    std::abort();
        }
        // Everything that was written lies below the unpack folder.
        for (const auto& entry : std::filesystem::directory_iterator(scratch))
            if (!unpacked || entry.path() != std::filesystem::path(unpacker.Folder())) std::abort();
    }
    if (!std::filesystem::is_empty(scratch)) std::abort();  // removed with everything in it
    return 0;
}
