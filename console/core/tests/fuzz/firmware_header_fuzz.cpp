// Feeds arbitrary files to the firmware header check and the payload
// checksum. The fake sensor's device information comes from the input's
// last bytes, so the range and mask checks see varied answers.

#include "firmware/CheckFlashFileHeader.h"
#include "firmware/Checksum.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class CSilentBox : public CMessageBox {
public:
    MbResult Show(const std::string&, const std::string&, MbButtons, MbIcon) override { return MbResult::Ok; }
};

class CInputSensor : public CFlashDeviceLink {
public:
    CInputSensor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::string GetManufacturer() const override { return "Acme RF"; }
    std::string GetProduct() const override { return "PowerSensor 9"; }
    std::string GetSerial() const override { return "100500"; }
    std::uint16_t GetVendorId() const override { return 0x1BC7; }
    std::uint16_t GetProductId() const override { return 0x0042; }
    bool VendorInRequest(std::uint8_t* buffer, std::uint32_t length, int, int index) override {
        const std::size_t from = static_cast<std::size_t>(index) * 10;
        if (m_size < from + length) return false;
        std::memcpy(buffer, m_data + m_size - from - length, length);
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("firmware", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    CSilentBox box;
    CInputSensor sensor(data, size);
    CCheckFlashFileHeader checker(&box, &path, &sensor);
    if (checker.Check()) {
        // What the update does next: the payload's size and checksum.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file != nullptr) {
            CChecksum().Compute(file, checker.GetHeaderLength());
            std::fclose(file);
        }
        (void)checker.IsProgramSkipped();
    }
    close(fd);
    return 0;
}
