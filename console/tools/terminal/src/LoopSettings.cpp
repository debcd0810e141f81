/*
 * Stores and loads only the loop window's open-on-start flag and delay; the counter and running
 * state are never saved.
 */
#include "terminal/LoopSettings.h"

#include "CIniFile.h"

void CLoopSettings::Serialize(bool storing) {
    if (storing) {
        IniWriteInt(kSection, "OpenOnStart", openOnStart ? 1 : 0);
        IniWriteInt(kSection, "LoopDelay", loopDelay);
        return;
    }
    openOnStart = IniReadInt(kSection, "OpenOnStart", 0) != 0;
    loopDelay = IniReadInt(kSection, "LoopDelay", kDefaultDelay);
}
