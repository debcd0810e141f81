#pragma once
// A simulated sensor behind an emulated usbdevfs: the device sits in a
// private sysfs and /dev/bus/usb (umockdev test bed), its device file's
// ioctls are answered from the sensor (control transfers, bulk URBs, URB
// discard), and its arrivals and removals go out as uevents, so that the
// libusb backend finds and drives it as a real sensor. The test program must
// run under umockdev-wrapper.
#include <memory>
#include <string>

#include "simsensor/SimSensor.h"

class UsbDevfsBridge {
public:
    // True when the process runs under umockdev's preload.
    static bool Available();
    // The test beds live in the temporary folder, which GLib reads once: call
    // this before a fixture points TMPDIR at a folder of its own for a while.
    static void KeepTemporaryFolder();

    // Puts the attached sensor on bus 1 and takes over its device events.
    explicit UsbDevfsBridge(std::shared_ptr<SimSensor> sensor);
    ~UsbDevfsBridge();
    UsbDevfsBridge(const UsbDevfsBridge&) = delete;
    UsbDevfsBridge& operator=(const UsbDevfsBridge&) = delete;

    // The usbfs node of the sensor's current enumeration ("" while detached).
    std::string DeviceNode() const;
    // Number of enumerations so far (1 after construction; each arrival adds one).
    int Enumerations() const;
    // Arrivals and removals the sensor has reported since construction.
    int Changes() const;
    // Sets the permission bits of the current device node.
    void SetNodeMode(unsigned mode);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
