/*
 * Keeps the terminal options in the ini section kSection. Serialize writes or reads each option
 * under a fixed key, in one order, with a default used on reading. COutputLimit turns the stored
 * byte limit into the int limit the output pane takes.
 */
#include "terminal/TerminalOptions.h"

#include <climits>

#include "CIniFile.h"

// -1 means no limit; a stored count above INT_MAX is clamped to INT_MAX.
int COutputLimit::GetLimit() const {
    if (noLimitation) return -1;
    return maxBytes > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(maxBytes);
}

namespace {

// A flag is stored as 1 or 0; on reading, any nonzero number is true.
void Flag(bool storing, const char* key, bool& value, bool defaultValue) {
    if (storing)
        IniWriteInt(CTerminalOptions::kSection, key, value ? 1 : 0);
    else
        value = IniReadInt(CTerminalOptions::kSection, key, defaultValue ? 1 : 0) != 0;
}

}  // namespace

void CTerminalOptions::Serialize(bool storing) {
    if (storing)
        IniWriteString(kSection, "EditIn", inputText);
    else
        inputText = IniReadString(kSection, "EditIn", kDefaultInput);
    Flag(storing, "AutoScroll", autoScroll, true);
    Flag(storing, "AutoDelete", autoDelete, false);
    Flag(storing, "HexMode", hexMode, false);
    Flag(storing, "LfAtEot", lfAtEot, false);
    Flag(storing, "ProtocolMode", protocolMode, false);
    Flag(storing, "DeleteOnStartup", deleteOnStartup, true);
    Flag(storing, "SendAsHex", sendAsHex, false);
    Flag(storing, "NoLimitation", limit.noLimitation, true);
    if (storing) {
        IniWriteInt(kSection, "MaxOutputBytes", static_cast<int>(limit.maxBytes));
    } else {
        const int bytes =
            IniReadInt(kSection, "MaxOutputBytes", static_cast<int>(COutputLimit::kDefaultMaxBytes));
        // A negative number in the file would wrap to a huge limit.
        limit.maxBytes = bytes < 0 ? COutputLimit::kDefaultMaxBytes : static_cast<unsigned>(bytes);
    }
}
