#pragma once
// Reads a Touchstone text through a temporary file and keeps what the reader
// reported: the object, or the error code with its text, and the callbacks'
// messages.

#include <memory>
#include <string>
#include <vector>

#include "touchstone/S2PDataFile.h"

struct S2PReading {
    std::unique_ptr<CS2PDataFile> file;  // set when the reader accepted the file
    std::int32_t code = 0;               // error code when it did not
    bool errorHasText = false;
    std::string errorText;
    std::string path;
    std::vector<std::string> messages;         // texts handed to the callback
    std::vector<S2PSyntaxError> syntaxErrors;  // lines and reasons handed to the syntax callback
};

S2PReading ReadS2PFile(char kind, const std::string& path);
S2PReading ReadS2PText(char kind, const std::string& content);
