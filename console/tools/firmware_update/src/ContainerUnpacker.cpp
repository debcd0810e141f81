/*
 * Turns an in-memory zip archive into files in a fresh folder under TMPDIR (or /tmp), and answers
 * each file's path together with its name in the archive. Unpack removes any earlier folder, opens
 * and counts the archive, makes the folder, then unpacks each item that is no folder under a size
 * cap of one header plus one image. The first failing step ends the loop with a message. On any
 * refusal the list is emptied and the folder removed, so an instance holds either one complete set
 * of images or none. Remove, also run by the destructor, deletes the folder.
 */
#include "update/ContainerUnpacker.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CFormat.h"
#include "firmware/ZipReader.h"

namespace {

// Gives the zip library's text for a result followed by the raw code in hex, so every refusal
// names both.
std::string ResultText(std::uint32_t code) {
    char text[128] = {};
    ZipResultText(code, text, sizeof text);
    return FormatC("%s (0x%X)", text, code);
}

// The item's file name without any folder part, so that every image lands
// flat in the private folder whatever the archive names it.
std::string BaseName(const char* name) {
    std::string text = name;
    // Both separators count: "fw\\v2/a.bin" gives "a.bin", and a name without any separator stays
    // as it is.
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Folders carry no image: by their attribute or, as zip tools write them,
// by a name that ends in a separator.
bool IsFolder(const ZipItem& item) {
    const std::size_t length = std::strlen(item.name);
    return (item.attributes & kZipAttrDirectory) != 0 ||
           (length > 0 && (item.name[length - 1] == '/' || item.name[length - 1] == '\\'));
}

// The refusal of an item whose image is larger than a sensor takes; the
// size is known when the directory names it (its record cuts it at the
// largest int32), else only unpacking showed it.
std::string TooLarge(const std::string& container, const ZipItem& item,
                     const CContainerUnpacker::Limits& limits) {
    const auto size = static_cast<std::uint64_t>(item.size);
    // Example: with headerBytes 256, imageBytes 1000 and an item of 1500 bytes, the size is known
    // and the image is shown as 1244 bytes. A size the directory capped shows as "more than 1000
    // bytes".
    const bool known = size > limits.headerBytes + limits.imageBytes && item.size < INT32_MAX;
    const auto largest = static_cast<unsigned long long>(limits.imageBytes);
    const std::string image =
        known ? FormatC("%llu bytes", static_cast<unsigned long long>(size - limits.headerBytes))
              : FormatC("more than %llu bytes", largest);
    return FormatC(
        "An image of the firmware container is too large !\r\n%s\r\nItem: %s\r\nImage: %s\r\n"
        "Largest image of a sensor: %llu bytes",
        container.c_str(), item.name, image.c_str(), largest);
}

// Closes the archive on every return path out of Unpack; a null handle from a failed open is not
// closed.
struct ZipCloser {
    ZipHandle* handle;
    ~ZipCloser() {
        if (handle) ZipClose(handle);
    }
};

}  // namespace

CContainerUnpacker::~CContainerUnpacker() { Remove(); }

bool CContainerUnpacker::MakeFolder(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable
    // buffer that ends in NUL. The error message shows the pattern as it was before the
    // replacement.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-update-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        error = FormatC("Unable to create a temporary folder !\r\n%s\r\n%s", pattern.c_str(),
                        std::strerror(errno));
        return false;
    }
    m_folder = buffer.data();
    return true;
}

bool CContainerUnpacker::Unpack(const std::vector<std::uint8_t>& archive, const std::string& container,
                                const Limits& limits, std::vector<Image>& images, std::string& error) {
    // Removes any folder from an earlier call, so one instance never holds two folders.
    Remove();
    images.clear();
    ZipCloser zip{ZipOpenMemory(archive.data(), static_cast<std::uint32_t>(archive.size()), nullptr)};
    if (!zip.handle) {
        error = "Unable to open the firmware container !\r\n" + ResultText(ZipLastResult);
        return false;
    }
    ZipItem count{};
    // Index -1 asks for the archive as a whole; its index field then holds the number of items,
    // which bounds the loop below.
    std::uint32_t result = ZipGetItem(zip.handle, -1, &count);
    if (result != ZipResult::kSuccess) {
        error = "Unable to read the firmware container !\r\n" + ResultText(result);
        return false;
    }
    // The folder is made only after the archive has opened and been counted, so an unreadable
    // container leaves nothing on disk.
    if (!MakeFolder(error)) return false;
    result = ZipSetBaseFolder(zip.handle, m_folder.c_str());
    if (result == ZipResult::kSuccess)
        result = ZipSetSizeLimit(zip.handle, limits.headerBytes + limits.imageBytes);
    if (result != ZipResult::kSuccess)
        error = "Unable to unpack the firmware container !\r\n" + ResultText(result);
    for (int i = 0; error.empty() && i < count.index; ++i) {
        ZipItem item{};
        result = ZipGetItem(zip.handle, i, &item);
        // A failed ZipGetItem skips the folder and count checks and ends in the generic unpack
        // message below.
        if (result == ZipResult::kSuccess && IsFolder(item)) continue;
        // The count is checked before anything is written: with limits.images set to 100, the
        // 101st item that is no folder is refused unwritten.
        if (result == ZipResult::kSuccess && images.size() >= limits.images) {
            error = FormatC("The firmware container holds more than %zu images !", limits.images);
            break;
        }
        // The index prefix keeps two items with the same base name apart: item 7 "fw/a.bin"
        // becomes "007-a.bin".
        const std::string target = FormatC("%03d-", i) + BaseName(item.name);
        if (result == ZipResult::kSuccess) result = ZipUnzipToFile(zip.handle, i, target.c_str());
        if (result == ZipResult::kTooLarge) {
            error = TooLarge(container, item, limits);
            break;
        }
        if (result != ZipResult::kSuccess) {
            error =
                FormatC("Unable to unpack item %d of the firmware container !\r\n", i) + ResultText(result);
            break;
        }
        // The path is that of the written file; the name is the archive's own, with its folder
        // part.
        images.push_back({m_folder + "/" + target, item.name});
    }
    // An archive with no items, or with only folders, is refused here.
    if (error.empty() && images.empty()) error = "The firmware container holds no image !";
    if (!error.empty()) {
        images.clear();
        Remove();
        return false;
    }
    return true;
}

void CContainerUnpacker::Remove() {
    if (m_folder.empty()) return;
    std::error_code ignored;
    // The error_code overload keeps failures quiet, so the destructor can call this; the path is
    // cleared either way.
    std::filesystem::remove_all(m_folder, ignored);
    m_folder.clear();
}
