#include <mutex>

#include "simsensor/SimUsbBus.h"
#include "usbio/LibUsbBackend.h"
#include "usbio/UsbBackend.h"

namespace {
std::mutex g_mutex;
std::shared_ptr<IUsbBackend> g_backend;
}  // namespace

std::shared_ptr<IUsbBackend> CurrentUsbBackend() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_backend) {
        if (auto simulated = CreateSimulatedBusFromEnvironment()) {
            g_backend = simulated;
        } else {
            UsbStatus status = USBIO_ERR_SUCCESS;
            g_backend = CreateLibUsbBackend(LibUsbConfig::FromEnvironment(), status);
        }
    }
    return g_backend;
}

void SetUsbBackend(std::shared_ptr<IUsbBackend> backend) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_backend = std::move(backend);
}
