// The simulated sensor's boot loader: its vendor requests, the image
// download over the bulk pipe and the timed erase, program and
// manifestation phases that end with the image in flash.
#include "simsensor/SimSensor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "suite/SensorLimits.h"

namespace {
// Setup index under request 2 that sets the image type. Type 2 skips the erase and program phases
// (see PhaseStatus).
constexpr std::uint8_t kDownloadType = 0x10;

// Answers an IN request with one status byte padded with zeros to eight bytes. len is cut to at
// most 8, so a 1-byte request gets only the value and a 4-byte request gets the value followed by
// three zeros.
void PutByte(std::uint8_t* data, std::uint32_t& len, std::uint8_t value) {
    std::uint8_t reply[8] = {value};
    len = std::min<std::uint32_t>(len, 8);
    if (len) std::memcpy(data, reply, len);
}
}  // namespace

// Commits the image once, the first time manifestation reports done. A manifestation that reads
// 255 never commits.
void SimSensor::ServiceProgramming(std::uint64_t now) {
    if (m_programming && !m_committed && PhaseStatus(4, now) == 1) {
        // Manifestation done: the new image is the sensor's firmware from now on.
        m_committed = true;
        m_flash->firmware = m_image;
        char version[32];
        // Parameter A carries the major version in its high half and the minor version in its low
        // half: 0x00010002 gives "1.02".
        std::snprintf(version, sizeof version, "%u.%02u", m_paramA >> 16, m_paramA & 0xFFFF);
        m_flash->firmwareVersion = version;
        m_flash->SaveFirmware();
    }
}

UsbStatus SimSensor::BootLoaderRequest(bool in, const UsbControlSetup& setup, std::uint8_t* data,
                                       std::uint32_t& len) {
    const std::uint64_t now = m_clock->NowMs();
    // While the busyUntilMs fault lasts, every status request reads 0.
    const bool busy = now < m_faults.busyUntilMs;
    if (!in) {
        len = 0;
        const std::uint16_t v = setup.wValue;
        // Each OUT request carries 16 bits in wValue, so a 32-bit value takes two requests.
        // Example: size 0x00012345 is sent as low 0x2345 at index 1 and high 0x0001 at index 2.
        auto setLow = [v](std::uint32_t& word) { word = (word & 0xFFFF0000u) | v; };
        auto setHigh = [v](std::uint32_t& word) {
            word = (word & 0x0000FFFFu) | (static_cast<std::uint32_t>(v) << 16);
        };
        switch (setup.bRequest) {
        case 1:
            // Only index 0 with value 0, or index 1 with value 1, restarts into the application
            // after the reattach delay. Any other pair stalls.
            if ((setup.wIndex == 0 && v == 0) || (setup.wIndex == 1 && v == 1)) {
                Detach(Mode::Application, true);
                return USBIO_ERR_SUCCESS;
            }
            return USBIO_ERR_STALL;
        case 2:
            switch (setup.wIndex) {
            case 1:
                setLow(m_size);
                return USBIO_ERR_SUCCESS;
            case 2:
                setHigh(m_size);
                return USBIO_ERR_SUCCESS;
            case 0x20:
                setLow(m_checksum);
                return USBIO_ERR_SUCCESS;
            case 0x21:
                setHigh(m_checksum);
                return USBIO_ERR_SUCCESS;
            case 0x30:
                setLow(m_paramA);
                return USBIO_ERR_SUCCESS;
            case 0x31:
                setHigh(m_paramA);
                return USBIO_ERR_SUCCESS;
            case 0x32:
                setLow(m_paramB);
                return USBIO_ERR_SUCCESS;
            case 0x33:
                setHigh(m_paramB);
                return USBIO_ERR_SUCCESS;
            case kDownloadType:
                m_imageType = static_cast<std::uint8_t>(v);
                return USBIO_ERR_SUCCESS;
            default:
                return USBIO_ERR_STALL;
            }
        case 3:
            if (setup.wIndex == 0x40) {
                // Starting a download discards the earlier image, byte count and commit, and
                // restarts the CRC register at all ones.
                m_downloading = true;
                m_programming = false;
                m_committed = false;
                m_image.clear();
                // The host names the size; no sensor's flash takes more.
                m_image.reserve(static_cast<std::size_t>(
                    std::min<std::uint64_t>(m_size, suite::sensor::kFirmwareImageBytes)));
                m_payloadBytes = 0;
                m_crc = 0xFFFFFFFFu;
                return USBIO_ERR_SUCCESS;
            }
            if (setup.wIndex == 0x41) {
                // Programming starts only when exactly the announced byte count has arrived with a
                // matching CRC. Otherwise the request stalls and the download state stays as it is
                // for status queries.
                const bool complete =
                    m_payloadBytes == m_size && (m_crc == m_checksum) && !m_faults.wrongChecksum;
                if (!complete) return USBIO_ERR_STALL;
                m_downloading = false;
                m_programming = true;
                m_programStart = now;
                return USBIO_ERR_SUCCESS;
            }
            return USBIO_ERR_STALL;
        default:
            return USBIO_ERR_STALL;
        }
    }
    switch (setup.bRequest) {
    case 4:
        if (setup.wIndex == 1) {
            // Download status: 0 while busy or short of the size, 1 at exactly the size, 2 when
            // more bytes came than announced.
            const std::uint8_t s = busy || m_payloadBytes < m_size ? 0 : m_payloadBytes == m_size ? 1 : 2;
            PutByte(data, len, s);
            return USBIO_ERR_SUCCESS;
        }
        if (setup.wIndex == 2) {
            std::uint8_t s = 0;
            // CRC status: 0 until all bytes have arrived, then 1 for a match and 2 for a mismatch
            // or the wrongChecksum fault.
            if (!busy && m_payloadBytes >= m_size)
                s = (m_crc == m_checksum && !m_faults.wrongChecksum) ? 1 : 2;
            PutByte(data, len, s);
            return USBIO_ERR_SUCCESS;
        }
        break;
    case 5:
        if (setup.wIndex == 3) {
            PutByte(data, len, static_cast<std::uint8_t>(ProgressPercent(now)));
            return USBIO_ERR_SUCCESS;
        }
        // Status of the erase (1), program (2) and manifestation (4) phases. Index 3 above gives
        // the percentage instead.
        if (setup.wIndex == 1 || setup.wIndex == 2 || setup.wIndex == 4) {
            PutByte(data, len, busy ? 0 : PhaseStatus(setup.wIndex, now));
            return USBIO_ERR_SUCCESS;
        }
        break;
    default:
        break;
    }
    len = 0;
    return USBIO_ERR_STALL;
}

// Status of a phase (1 erase, 2 program, 4 manifestation): 0 busy, 1 done, 255 error.
std::uint8_t SimSensor::PhaseStatus(int phase, std::uint64_t now) const {
    // Phases end at cumulative times from the start of programming. With eraseMs 300, programMs
    // 600 and manifestMs 200 the ends are 300, 900 and 1100. At 500 ms erase reads 1, while
    // program and manifestation read 0.
    if (!m_programming) return 0;
    const bool noErase = m_imageType == 2;
    const std::uint64_t eraseEnd = noErase ? 0 : m_timing.eraseMs;
    const std::uint64_t programEnd = eraseEnd + (noErase ? 0 : m_timing.programMs);
    const std::uint64_t manifestEnd = programEnd + m_timing.manifestMs;
    const std::uint64_t elapsed = now - m_programStart;
    const int order[] = {1, 2, 4};
    const std::uint64_t ends[] = {eraseEnd, programEnd, manifestEnd};
    for (int i = 0; i < 3; ++i) {
        const bool reached = elapsed >= ends[i];
        // Once the failing phase reaches its end it reads 255 and every later phase stays at 0.
        // Earlier phases have already returned 1 in earlier passes of the loop.
        if (order[i] == m_faults.failPhase && reached)
            return order[i] == phase ? 255 : (phase > order[i] ? 0 : 1);
        if (order[i] == phase) return reached ? 1 : 0;
    }
    return 0;
}

int SimSensor::ProgressPercent(std::uint64_t now) const {
    if (!m_programming) return 0;
    const bool noErase = m_imageType == 2;
    // Example: with a total of 1100 ms, 550 ms elapsed gives 50. The result is capped at 100, and
    // a zero total reads as done.
    const std::uint64_t total = (noErase ? 0 : m_timing.eraseMs + m_timing.programMs) + m_timing.manifestMs;
    if (total == 0) return 100;
    const std::uint64_t elapsed = now - m_programStart;
    return static_cast<int>(std::min<std::uint64_t>(100, elapsed * 100 / total));
}

void SimSensor::ReceivePayload(const std::uint8_t* data, std::uint32_t len) {
    // The boot loader compares the CRC-32 register without its final
    // inversion; zlib's crc32 keeps the inverted register between calls.
    m_crc = ~static_cast<std::uint32_t>(::crc32(~m_crc & 0xFFFFFFFFu, data, len));
    // Bytes past the announced size still count and enter the CRC, but they are not stored, so the
    // download status then reads 2.
    if (m_image.size() < m_size) {
        const std::size_t keep = std::min<std::size_t>(len, m_size - m_image.size());
        m_image.insert(m_image.end(), data, data + keep);
    }
    m_payloadBytes += len;
    // The unplugAfterPayloadBytes fault detaches the sensor, in its current mode and with no
    // reattach, as soon as that many payload bytes have arrived.
    if (m_faults.unplugAfterPayloadBytes && m_payloadBytes >= m_faults.unplugAfterPayloadBytes)
        Detach(m_mode, false);
}
