#pragma once
// Faults a test can inject into a simulated sensor.
#include <cstdint>
#include <map>
#include <string>

#include "usbio/UsbIoStatus.h"

struct SimRequestFault {
    UsbStatus status = USBIO_ERR_STALL;
    int remaining = -1;  // times to fail; -1 = until failUntilMs
    std::uint64_t failUntilMs = 0;
};

struct SimFaults {
    // Vendor requests, keyed (request << 16) | index.
    std::map<std::uint32_t, SimRequestFault> requests;
    // Answer "busy" (0) to download, checksum and phase status until this time.
    std::uint64_t busyUntilMs = 0;
    bool wrongChecksum = false;
    // 0 none, else the phase (1 erase, 2 program, 4 manifestation) that ends in 255.
    int failPhase = 0;
    // After a detach the device stays away.
    bool noReattach = false;
    // Unplug once this many bytes of a firmware payload have arrived (0 = never).
    std::uint64_t unplugAfterPayloadBytes = 0;
    // Unplug when this vendor request arrives ((request << 16) | index; 0 = never).
    std::uint32_t unplugAtRequest = 0xFFFFFFFFu;
    // Reply blocks: leave out every block, or only the 'R' blocks.
    bool silence = false;
    bool dropResponses = false;
    // A binary reply ("cal:data?", "service:tdes?") breaks off after this many
    // 'B' blocks and its result follows early (-1 = every block is sent).
    int binaryBlocksBeforeResult = -1;
    // Error code given to a command (lower-case header as sent) instead of success.
    std::map<std::string, std::uint8_t> commandErrors;

    static std::uint32_t Key(std::uint8_t request, std::uint16_t index) {
        return (static_cast<std::uint32_t>(request) << 16) | index;
    }
};
