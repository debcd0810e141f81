/*
 * Keeps the settings of a simulated sensor in the settings store and turns them into readings.
 * Loading reads the two value texts and the jitter text and parses them at once, so NextWatts
 * works from numbers that match the loaded texts. GetInterval feeds the timer that asks for each
 * reading.
 */
#include "lumetra/CSimulateMeas.h"

#include <cmath>

#include "CIniFile.h"
#include "CLocaleNumber.h"

namespace {
// The timer needs a positive period; a stored 0 or negative one keeps the default.
constexpr int kDefaultInterval = 200;
}  // namespace

void CSimulateMeas::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        IniWriteInt(kSection, "Activate", m_activate ? 1 : 0);
        IniWriteInt(kSection, "Jitter", m_jitter ? 1 : 0);
        IniWriteInt(kSection, "OpenOnStartup", m_openOnStartup ? 1 : 0);
        IniWriteString(kSection, "csJitter", jitterText);
        IniWriteString(kSection, "csMeasVal1", value1Text);
        IniWriteString(kSection, "csMeasVal2", value2Text);
        IniWriteInt(kSection, "Interval", m_interval);
        IniWriteInt(kSection, "InDbm", m_inDbm ? 1 : 0);
        return;
    }
    m_activate = IniReadInt(kSection, "Activate", 0) != 0;
    m_jitter = IniReadInt(kSection, "Jitter", 0) != 0;
    m_openOnStartup = IniReadInt(kSection, "OpenOnStartup", 0) != 0;
    jitterText = IniReadString(kSection, "csJitter", "0.1");
    value1Text = IniReadString(kSection, "csMeasVal1", "2.0");
    value2Text = IniReadString(kSection, "csMeasVal2", "3.0");
    m_interval = IniReadInt(kSection, "Interval", kDefaultInterval);
    m_inDbm = IniReadInt(kSection, "InDbm", 0) != 0;
    // Texts are kept as typed and stored that way; only the parsed numbers drive the readings.
    ParseTexts();
}

void CSimulateMeas::ParseTexts() {
    CLocaleNumber reader;
    m_value1 = reader.TextToDouble(value1Text.c_str());
    m_value2 = reader.TextToDouble(value2Text.c_str());
    m_jitterValue = reader.TextToDouble(jitterText.c_str());
}

unsigned CSimulateMeas::GetInterval() const {
    return static_cast<unsigned>(m_interval > 0 ? m_interval : kDefaultInterval);
}

// Each call flips m_toggle, so readings alternate: with jitter between value1 plus and minus the
// jitter (2.0 and 0.1 give 2.1 and 1.9), otherwise between value1 and value2.
double CSimulateMeas::NextWatts() {
    double v;
    if (m_jitter)
        v = m_toggle ? m_value1 + m_jitterValue : m_value1 - m_jitterValue;
    else
        v = m_toggle ? m_value1 : m_value2;
    m_toggle = !m_toggle;
    // Values taken as dBm become watts: 3.0 dBm gives 10^0.3 mW, about 0.002 W.
    if (m_inDbm) v = std::pow(10.0, v * 0.1) * 0.001;
    return v;
}

float CSimulateMeas::NextValue() { return static_cast<float>(NextWatts()); }
