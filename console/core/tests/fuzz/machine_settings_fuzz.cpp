// Reads arbitrary bytes as the machine-wide settings file, from text and
// from a file, and asks for every key the console reads.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "MachineSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/machine-settings-fuzz-" + std::to_string(::getpid()) + ".conf";
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CMachineSettings fromText = CMachineSettings::FromText(text);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const CMachineSettings fromFile = CMachineSettings::LoadFrom(path);
    for (const CMachineSettings* settings : {&fromText, &fromFile}) {
        for (const char* key : {"Config", "SCREENLAYOUT", "firmwarefolder", "ServiceCode", ""})
            if (settings->Has(key) && settings->Get(key).find('\n') != std::string::npos) std::abort();
        settings->GetConfig();
        settings->GetScreenLayout();
        settings->GetFirmwareFolder();
        if (settings->GetServiceCode().find('\n') != std::string::npos) std::abort();
    }
    // The file holds the same text, so it gives the same values.
    for (const char* key : {"Config", "ScreenLayout", "FirmwareFolder", "ServiceCode"})
        if (fromText.Get(key) != fromFile.Get(key)) std::abort();
    return 0;
}
