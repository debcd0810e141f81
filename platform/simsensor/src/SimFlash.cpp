/*
 * Keeps a simulated sensor's flash images as files in one folder, or only in memory when the
 * folder name is empty, in which case loads do nothing and writes report success. LoadIdentity
 * overlays keys from sensor.ini on given defaults. Load reads the images and, for a new sensor,
 * seeds the calibration data sets named after the owner and writes a default target descriptor.
 * Each Save call writes one image atomically.
 */
#include "simsensor/SimFlash.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "simsensor/SimDataSet.h"
#include "suite/FileIO.h"

namespace fs = std::filesystem;

// The real data sets compiled into the simulation (they name the default identity).
std::vector<std::uint8_t> SimSeedCalibrationData();
std::vector<std::uint8_t> SimSeedUserCalibrationData();

namespace {
// An unreadable or missing file reads as empty flash.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::vector<std::uint8_t> content;
    suite::ReadWholeFile(path.c_str(), content);
    return content;
}

// Base 0 takes decimal, 0x hex and leading-0 octal: "0x10" gives 16 and "010" gives 8, while "" or
// "12ab" leave the fallback.
std::uint32_t Number(const std::string& text, std::uint32_t fallback) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    return (end && *end == '\0' && !text.empty()) ? static_cast<std::uint32_t>(v) : fallback;
}
}  // namespace

SimFlash::SimFlash(std::string folder) : m_folder(std::move(folder)) {
    if (!m_folder.empty()) {
        std::error_code ec;
        // The error code is discarded, so the constructor itself never fails.
        fs::create_directories(m_folder, ec);
    }
}

// Fields start from `id`, and keys in the file override them, with a later line overriding an
// earlier one.
SimIdentity SimFlash::LoadIdentity(SimIdentity id) const {
    if (m_folder.empty()) return id;
    std::string text;
    suite::ReadWholeFile((fs::path(m_folder) / "sensor.ini").c_str(), text);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of CRLF files; keys and values are not otherwise trimmed, so "product = X"
        // sets nothing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // Unknown keys are skipped. user_data_set is true for any value but "0", including an
        // empty one. Pids keep only their low 16 bits, and "info.color=red" sets
        // infoItems["color"].
        if (key == "manufacturer")
            id.manufacturer = value;
        else if (key == "product")
            id.product = value;
        else if (key == "serial")
            id.serial = value;
        else if (key == "hardware_version")
            id.hardwareVersion = value;
        else if (key == "hardware_variant")
            id.hardwareVariant = value;
        else if (key == "hardware_subvariant")
            id.hardwareSubvariant = value;
        else if (key == "permission_mask")
            id.permissionMask = Number(value, id.permissionMask);
        else if (key == "refuse_mask")
            id.refuseMask = Number(value, id.refuseMask);
        else if (key == "application_pid")
            id.applicationProductId = static_cast<std::uint16_t>(Number(value, id.applicationProductId));
        else if (key == "boot_loader_pid")
            id.bootLoaderProductId = static_cast<std::uint16_t>(Number(value, id.bootLoaderProductId));
        else if (key == "service_code")
            id.serviceCode = value;
        else if (key == "user_data_set")
            id.userDataSet = value != "0";
        else if (key.rfind("info.", 0) == 0)
            id.infoItems[key.substr(5)] = value;
    }
    return id;
}

void SimFlash::Load(const SimIdentity& owner) {
    if (m_folder.empty()) return;
    const fs::path dir(m_folder);
    // All four images are read before seeding, so a seeded image replaces what was read as empty.
    firmware = ReadAll(dir / "firmware.bin");
    calibrationData = ReadAll(dir / "calibration.bin");
    userCalibrationData = ReadAll(dir / "user_calibration.bin");
    targetDescriptor = ReadAll(dir / "target_descriptor.bin");
    // A new sensor comes with its data sets, which name it, and a target descriptor.
    std::error_code ec;
    // Seeding happens only when calibration.bin is surely absent, and an error from the check
    // skips it. The user data set is seeded only together with the main one and only if the owner
    // has one. Rename's result is not checked, so seed data lacking the fields is saved unchanged.
    if (!fs::exists(dir / "calibration.bin", ec) && !ec) {
        calibrationData = SimSeedCalibrationData();
        simdataset::Rename(calibrationData, owner.product, owner.serial);
        SaveCalibrationData();
        if (owner.userDataSet && !fs::exists(dir / "user_calibration.bin", ec) && !ec) {
            userCalibrationData = SimSeedUserCalibrationData();
            simdataset::Rename(userCalibrationData, owner.product, owner.serial);
            SaveUserCalibrationData();
        }
    }
    if (!fs::exists(dir / "target_descriptor.bin", ec) && !ec) {
        static const char kDescriptor[] = "ZUL target descriptor 1.0";
        // sizeof keeps the terminating NUL, and the rest up to 100 bytes is filled with 0xA5.
        targetDescriptor.assign(kDescriptor, kDescriptor + sizeof kDescriptor);
        targetDescriptor.resize(100, 0xA5);
        SaveTargetDescriptor();
    }
    const auto version = ReadAll(dir / "firmware_version.txt");
    // An empty or missing file leaves firmwareVersion as it was.
    if (!version.empty()) firmwareVersion.assign(version.begin(), version.end());
}

bool SimFlash::Write(const char* name, const void* data, std::size_t size) const {
    if (m_folder.empty()) return true;
    return bool(suite::WriteFileAtomically((fs::path(m_folder) / name).c_str(), data, size));
}

bool SimFlash::SaveFirmware() const {
    // The version file is written only after the firmware, and not at all if that write fails.
    return Write("firmware.bin", firmware.data(), firmware.size()) &&
           Write("firmware_version.txt", firmwareVersion.data(), firmwareVersion.size());
}

bool SimFlash::SaveCalibrationData() const {
    return Write("calibration.bin", calibrationData.data(), calibrationData.size());
}

bool SimFlash::SaveUserCalibrationData() const {
    return Write("user_calibration.bin", userCalibrationData.data(), userCalibrationData.size());
}

bool SimFlash::SaveTargetDescriptor() const {
    return Write("target_descriptor.bin", targetDescriptor.data(), targetDescriptor.size());
}
