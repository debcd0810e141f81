#pragma once
// What the measurement display's dialogue shows. Calls come from the GUI
// thread and from the link's reader thread; a window implementation queues
// every call to its GUI thread in the order received and never waits.
#include <cstdint>
#include <string>

class CDisplayView {
public:
    virtual ~CDisplayView() = default;

    // The value field's texts: "Initialize", "Zeroing", "No sensor".
    virtual void ShowValueText(const std::string& text) = 0;
    // The latest reading (W), shown by the refresh timer.
    virtual void ShowReading(float watts) = 0;
    // The sensor's product and serial; empty text clears the sensor fields.
    virtual void ShowSensorName(const std::string& text) = 0;
    // The small message field, cleared by every measurement or state block.
    virtual void ClearMessageField() = 0;
    // The three edits: frequency in MHz, averaging count, offset in dB.
    virtual void SetFrequencyText(const std::string& text) = 0;
    virtual void SetCountText(const std::string& text) = 0;
    virtual void SetOffsetText(const std::string& text) = 0;
    virtual void EnableApply(bool enable) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // Manual averaging: count edit enabled and the Manual button latched.
    virtual void ShowManualAveraging(bool manual) = 0;
    // Offset correction: offset edit enabled and the On button latched.
    virtual void ShowOffsetCorrection(bool on) = 0;
    // The checked item of the Resolution menu (1..4).
    virtual void CheckResolution(int resolution) = 0;
    virtual void EnableSelectSensor(bool enable) = 0;
    // The error queue window and the sensor status window.
    virtual void AddErrorQueueEntry(std::uint8_t error) = 0;
    virtual void AppendStatusText(const std::string& text) = 0;
    virtual void OpenErrorQueue() = 0;
    virtual void OpenSensorStatus() = 0;
    // A message box titled "Error" with the stop icon.
    virtual void ShowError(const std::string& text) = 0;
};

// The simulated source of readings that stands in for a sensor.
class CDisplaySimulation {
public:
    virtual ~CDisplaySimulation() = default;
    virtual bool IsActive() const = 0;
    virtual unsigned GetInterval() const = 0;
    virtual float NextValue() = 0;
};
