#pragma once
// The simulated source of readings that lets the display run without a
// sensor: two values alternating, or one value with a jitter around it, in
// watts or dBm. Its window (ui/) edits these settings.
#include <string>

#include "CArchive.h"
#include "lumetra/DisplayView.h"

class CSimulateMeas : public CDisplaySimulation {
public:
    static constexpr const char* kSection = "Simulation";

    // Section "Simulation" of the settings store; loading parses the texts.
    void Serialize(CArchive& ar);
    // Turns the three texts into numbers (a text that is no number reads 0).
    void ParseTexts();

    // CDisplaySimulation.
    bool IsActive() const override { return m_activate; }
    unsigned GetInterval() const override;
    // The next reading in watts; the toggle flips with every value.
    float NextValue() override;
    double NextWatts();

    void SetActivate(bool on) { m_activate = on; }
    bool GetJitter() const { return m_jitter; }
    void SetJitter(bool on) { m_jitter = on; }
    bool GetOpenOnStartup() const { return m_openOnStartup; }
    void SetOpenOnStartup(bool on) { m_openOnStartup = on; }
    bool GetInDbm() const { return m_inDbm; }
    void SetInDbm(bool on) { m_inDbm = on; }
    int GetIntervalSetting() const { return m_interval; }
    void SetInterval(int milliseconds) { m_interval = milliseconds; }

    // The entries as typed; ParseTexts makes them the current numbers.
    std::string value1Text = "2.0";
    std::string value2Text = "3.0";
    std::string jitterText = "0.1";

private:
    bool m_activate = false;
    bool m_jitter = false;
    bool m_openOnStartup = false;
    bool m_inDbm = false;
    int m_interval = 200;
    double m_value1 = 2.0, m_value2 = 3.0, m_jitterValue = 0.1;
    bool m_toggle = true;
};
