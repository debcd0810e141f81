/*
 * Runs the reader's constructor and turns the outcome into an S2PReading. ReadS2PText writes the
 * content to data.s2p in a temporary folder, then ReadS2PFile collects the callback messages, the
 * syntax errors, or the thrown code and text.
 */
#include "S2PReading.h"

#include "support/TempDir.h"

S2PReading ReadS2PFile(char kind, const std::string& path) {
    S2PReading result;
    result.path = path;
    try {
        result.file = std::make_unique<CS2PDataFile>(
            kind, path.c_str(), [&result](const std::string& text) { result.messages.push_back(text); },
            [&result](const S2PSyntaxError& error) { result.syntaxErrors.push_back(error); });
    } catch (const MorvaneDLLError& error) {
        result.code = error.code;
        result.errorHasText = error.text != nullptr;
        if (error.text != nullptr) {
            result.errorText = error.text;
        }
    }
    return result;
}

S2PReading ReadS2PText(char kind, const std::string& content) {
    TempDir folder;
    return ReadS2PFile(kind, folder.WriteFile("data.s2p", content));
}
