// A device's configuration descriptor block is outside input: building the
// configuration information from any block stays inside its tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "usbio/CUsbIo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses which interfaces count as configured.
    std::vector<UsbInterfaceSelection> configured;
    for (int i = 0; i < 8; ++i)
        if (data[0] & (1u << i)) configured.push_back({static_cast<std::uint8_t>(i), 0, 4096});
    const USBIO_CONFIGURATION_INFO info =
        SynthesizeConfigurationInfo(data + 1, static_cast<std::uint32_t>(size - 1), configured);
    if (info.NbOfInterfaces > USBIO_MAX_INTERFACES || info.NbOfPipes > USBIO_MAX_PIPES) __builtin_trap();
    return 0;
}
