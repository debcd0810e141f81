#pragma once
// The terminal's options and texts kept in section "Terminal", and the
// byte limit of its output pane.

#include <string>

// The byte limit of the output pane (the advanced options).
struct COutputLimit {
    static constexpr unsigned kDefaultMaxBytes = 200000;
    unsigned maxBytes = kDefaultMaxBytes;
    bool noLimitation = true;

    // -1 when the pane keeps all text, else the maximum bytes.
    int GetLimit() const;
};

struct CTerminalOptions {
    static constexpr const char* kSection = "Terminal";
    static constexpr const char* kDefaultInput = "*idn?\r\n";

    std::string inputText = kDefaultInput;
    bool autoScroll = true;
    bool autoDelete = false;
    bool hexMode = false;
    bool lfAtEot = false;
    bool protocolMode = false;
    bool deleteOnStartup = true;
    bool sendAsHex = false;
    COutputLimit limit;

    // Reads or writes the section's keys in their fixed order.
    void Serialize(bool storing);
};
