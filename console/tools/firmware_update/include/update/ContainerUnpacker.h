#pragma once
// Unpacks the zip archive of a firmware container into a private temporary
// folder of its own (made with mkdtemp, removed again by Remove or the
// destructor). Every zip result is checked; a container that cannot be
// opened or unpacked, that holds no image, more than the update's image
// table takes or an image larger than a sensor takes, is refused with a
// message. An image's size is checked before it is written, from the
// archive's directory and again while it is unpacked: no larger file
// reaches the disk.
#include <cstdint>
#include <string>
#include <vector>

class CContainerUnpacker {
public:
    struct Image {
        std::string path;  // the unpacked file
        std::string name;  // the item's name in the archive
    };

    CContainerUnpacker() = default;
    ~CContainerUnpacker();
    CContainerUnpacker(const CContainerUnpacker&) = delete;
    CContainerUnpacker& operator=(const CContainerUnpacker&) = delete;

    struct Limits {
        std::size_t images;         // items that are no folder
        std::uint64_t headerBytes;  // each item is a firmware file: a header,
        std::uint64_t imageBytes;   // then its image
    };

    // archive: the container's bytes behind its header; container: its file,
    // as refusals name it. False with `error` set when the container is
    // refused; nothing is left behind then.
    bool Unpack(const std::vector<std::uint8_t>& archive, const std::string& container, const Limits& limits,
                std::vector<Image>& images, std::string& error);
    // Removes the folder with everything in it.
    void Remove();
    const std::string& Folder() const { return m_folder; }

private:
    bool MakeFolder(std::string& error);
    std::string m_folder;
};
