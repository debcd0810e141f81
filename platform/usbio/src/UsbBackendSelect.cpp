/*
 * Keeps one process-wide USB backend behind a mutex and creates it on first demand. It tries a
 * simulated bus from the environment first, then the installed starter, then libusb. A failed
 * start leaves the backend null and stores a reason for UsbBackendFailure, and because the backend
 * stays null the next CurrentUsbBackend call tries again.
 */
#include <mutex>

#include "simsensor/SimUsbBus.h"
#include "usbio/LibUsbBackend.h"
#include "usbio/UsbBackend.h"

namespace {
std::mutex g_mutex;
std::shared_ptr<IUsbBackend> g_backend;
std::string g_failure;
UsbStackStarter g_starter;

std::shared_ptr<IUsbBackend> StartLibUsb(UsbStatus& status) {
    return CreateLibUsbBackend(LibUsbConfig::FromEnvironment(), status);
}
}  // namespace

std::shared_ptr<IUsbBackend> CurrentUsbBackend() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_backend) {
        if (auto simulated = CreateSimulatedBusFromEnvironment()) {
            g_backend = simulated;
        } else {
            UsbStatus status = USBIO_ERR_SUCCESS;
            // A starter set after a backend exists is not consulted until SetUsbBackend(nullptr)
            // empties it.
            g_backend = g_starter ? g_starter(status) : StartLibUsb(status);
            g_failure = g_backend ? std::string() : "libusb could not be started: " + UsbStatusText(status);
        }
    }
    return g_backend;
}

void SetUsbBackend(std::shared_ptr<IUsbBackend> backend) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_backend = std::move(backend);
    g_failure.clear();
}

std::string UsbBackendFailure() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_failure;
}

void SetUsbStackStarter(UsbStackStarter starter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_starter = std::move(starter);
}
