// Feeds untrusted text to the console's parsers: the settings file, the
// command line, reply blocks, script directives and hex text. The first byte
// chooses the parser.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CCommandSwitches.h"
#include "CIniFile.h"
#include "CUserString.h"
#include "CZulFormat.h"

// Results are thrown away and 0 is always returned; a run only reports something when a parser
// crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte.
    if (size == 0) return 0;
    // The text is everything after the selector byte, embedded NULs included.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        CIniSections sections;
        sections.Parse(text);
        // The output is formatted, parsed again and formatted again, so Format output is fed back
        // through the parser too.
        const std::string once = sections.Format();
        CIniSections again;
        again.Parse(once);
        again.Format();
        break;
    }
    case 1: {
        std::vector<std::string> arguments;
        std::string current;
        // NUL bytes split the text into arguments. The final push keeps the last piece even when
        // it is empty, so n NULs give n+1 arguments.
        for (char c : text) {
            if (c == '\0') {
                arguments.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        arguments.push_back(current);
        CCommandSwitches switches;
        switches.Parse(text);
        // The same object parses the joined line after the raw text, so this second Parse runs on
        // state left by the first.
        switches.Parse(CCommandSwitches::JoinArguments(arguments));
        switches.IsCalibrationCodeValid("8062");
        break;
    }
    case 2: {
        CZulBlockDecode decoder;
        // Only whole blocks are decoded; a trailing piece shorter than IO_BLOCK::kSize is dropped.
        for (std::size_t i = 0; i + IO_BLOCK::kSize <= text.size(); i += IO_BLOCK::kSize)
            decoder.DecodeBlock(IO_BLOCK::FromBytes(text.data() + i));
        std::string lines;
        decoder.GetText(lines);
        break;
    }
    case 3: {
        CUserString line;
        line.SetText(text.c_str());
        if (line.ParseKeyword("@DEL", " ,=\t", ';'))
            for (int i = 0; i < line.GetTokenCount(); ++i) line.GetTokenDouble(i);
        break;
    }
    // Reached when data[0] % 5 is 4.
    default: {
        CNrString hex;
        int count = 0;
        hex.HexToBytes(count, text.c_str());
        hex.HexToInt(text.c_str());
        hex.CutAtControlChar();
        break;
    }
    }
    return 0;
}
