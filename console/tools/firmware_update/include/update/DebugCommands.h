#pragma once
// The USB debug window's menu of single USB operations, without the
// window: scans, descriptor, driver and configuration dumps, device reset,
// the boot loader's status requests and mode switches. Dumps go through the
// link's log (which the window shows); status replies go to the pane.
#include <cstdint>
#include <functional>
#include <string>

#include "CInterface.h"
#include "MessageBox.h"
#include "usbio/UsbIoTypes.h"

class CUsbLayer;

// Menu command ids of the debug window.
namespace DebugCommand {
constexpr int kConfigurationDescriptor = 32781;
constexpr int kDeviceDescriptor = 32782;
constexpr int kFont = 32783;
constexpr int kPipeInfo = 32787;
constexpr int kDriverInfo = 32788;
constexpr int kResetDevice = 32789;
constexpr int kScan = 32790;
constexpr int kStartApplication = 32791;
constexpr int kStartBootLoader = 32792;
constexpr int kDownloadStatus = 32795;
constexpr int kChecksumStatus = 32796;
constexpr int kEraseStatus = 32806;
constexpr int kProgramStatus = 32807;
constexpr int kManifestationStatus = 32808;
constexpr int kProgressStatus = 32809;
constexpr int kHardwareVersion = 32811;
constexpr int kClearWindow = 32813;
constexpr int kBackgroundColor = 32814;
constexpr int kResetAll = 32816;
constexpr int kDeviceClear = 32818;
constexpr int kOpenDevice = 32821;
constexpr int kCloseDevice = 32822;
constexpr int kTryStringDescriptor = 32843;
}  // namespace DebugCommand

class CDebugCommands {
public:
    using Pane = std::function<void(const std::string& text)>;

    // window: the debug window (the link's owner when it has none).
    CDebugCommands(CUsbLayer& link, CMessageWindow* window, Pane pane, CMessageBox* box = nullptr);

    // One command of the "USB functions" menu; false for an id it does not know.
    bool Execute(int commandId);

    void Scan();
    void ShowDriverInfo();
    void ShowDeviceDescriptor();
    bool ShowConfigurationDescriptor();
    void ShowPipeInfo();
    void ShowStatus(const char* title, int request, int index);
    void TryStringDescriptor();
    void ShowHardwareVersion();

    // A block of descriptors, walked by each one's length byte.
    void DumpDescriptors(const std::uint8_t* block, std::size_t length);
    void DumpConfigurationInfo(const USBIO_CONFIGURATION_INFO& info);

private:
    void DumpDescriptor(const std::uint8_t* d, std::size_t length);
    void Log(const std::string& text);

    CUsbLayer& m_link;
    CMessageWindow* m_window;
    Pane m_pane;
    CMessageBox* m_box;
};
