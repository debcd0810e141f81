#pragma once
// Unpacks the zip archive of a firmware container into a private temporary
// folder of its own (made with mkdtemp, removed again by Remove or the
// destructor). Every zip result is checked; a container that cannot be
// opened or unpacked, that holds no image or more than the update's image
// table takes, is refused with a message.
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

    // archive: the container's bytes behind its header. False with `error`
    // set when the container is refused; nothing is left behind then.
    bool Unpack(const std::vector<std::uint8_t>& archive, std::size_t maxImages, std::vector<Image>& images,
                std::string& error);
    // Removes the folder with everything in it.
    void Remove();
    const std::string& Folder() const { return m_folder; }

private:
    bool MakeFolder(std::string& error);
    std::string m_folder;
};
