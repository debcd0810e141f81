/*
 * Interprets the text commands a simulated sensor receives on its bulk pipe and turns them into
 * reply blocks. Feed gathers bytes into lines, or, after a calibration data header followed by
 * '#', into a length-prefixed binary block. Line splits each line at unquoted semicolons and looks
 * every header up in kCommands. Execute checks the row's needs and then calls its handler through
 * a member pointer. A handler returns an error code, which Respond sends as an 'R' block after any
 * value it replied, or nullopt when Service answers later. Settings, the service lock, due times
 * and the error queue persist between calls.
 */
#include "simsensor/SimCommandProcessor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simsensor/SimDataSet.h"

namespace {
// Sensor error codes used by the simulation.
constexpr std::uint8_t kNoError = 0;
constexpr std::uint8_t kCalFormatError = 1;
constexpr std::uint8_t kNotInServiceMode = 3;
constexpr std::uint8_t kOverMax = 129;
constexpr std::uint8_t kUnderMin = 130;
constexpr std::uint8_t kSyntaxError = 132;
constexpr std::uint8_t kParameterError = 134;
constexpr std::uint8_t kNotIdle = 136;
constexpr std::uint8_t kUnknownCommand = 137;
constexpr std::uint8_t kCalDataNotPresent = 140;

// Folds case byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips only blanks and tabs, and an all-blank string becomes empty. Feed has already ended lines
// at '\r' and '\n'.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Keeps empty pieces: "a::b" gives "a", "" and "b", and an empty string gives one empty piece.
// HeaderMatches therefore compares node counts exactly.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    for (;;) {
        const auto next = s.find(sep, pos);
        parts.push_back(s.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos) return parts;
        pos = next + 1;
    }
}

// One node of a header matches its short form (the capitals) or its long form.
bool NodeMatches(const std::string& input, const std::string& node) {
    // The short form keeps only capitals, digits and '*', in lower case: "AVERage" gives "aver"
    // and "*RST" gives "*rst". Lengths in between, such as "avera", match neither form.
    std::string shortForm;
    for (char c : node)
        if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
            c == '*')
            shortForm += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string in = Lower(input);
    return in == shortForm || in == Lower(node);
}

bool HeaderMatches(const std::string& header, const char* longForm) {
    std::string h = header;
    // The leading ':' is dropped from the input only. Node counts must agree, so "sens:aver:coun"
    // matches SENSe:AVERage:COUNt but not SENSe:AVERage:COUNt:AUTO, and a node such as IMMediate
    // cannot be left out.
    if (!h.empty() && h[0] == ':') h.erase(0, 1);
    const auto inNodes = Split(h, ':');
    const auto defNodes = Split(longForm, ':');
    if (inNodes.size() != defNodes.size()) return false;
    for (std::size_t i = 0; i < inNodes.size(); ++i)
        if (!NodeMatches(inNodes[i], defNodes[i])) return false;
    return true;
}

// What a row asks for before its handler runs; what fails answers at once.
enum Needs : unsigned {
    kAnyForm = 0,
    kUserDataSetOnly = 1 << 0,  // else unknown: the firmware has no user data set
    kQueryOnly = 1 << 1,        // else a syntax error: there is nothing to set
    kServiceModeOnly = 1 << 2,  // else refused until "service:unlock" opens the lock
};
}  // namespace

// What a command is: a value with limits, a choice of words, or an action;
// and who handles it.
struct SimCommandProcessor::Command {
    // Float, Int and Choice rows hold a setting seeded from initial. Float and Int values are
    // checked against low and high, and a Choice stores the matched word's position. Action and
    // Query rows store nothing.
    enum Kind { Float, Int, Choice, Action, Query };
    const char* longForm;
    std::uint8_t group;
    std::uint8_t parameter;
    Kind kind;
    double initial;
    double low;
    double high;
    const char* choices;  // "WORD1|WORD2|..." in SCPI case; value = position
    Handler handler;
    unsigned needs;  // Needs, or-ed
};

// Bundles one parsed command for its handler. It refers to strings and the reply vector that
// belong to Line's loop, so it lives only for that one Execute call.
struct SimCommandProcessor::Call {
    const Command& def;
    bool query;
    const std::string& args;
    const std::string& header;  // as sent, without its "?"
    std::uint64_t nowMs;
    std::vector<replyblock::Block>& out;
};

// Group and parameter are those under which the console's decoder names the
// command. A command it has no name for takes a number past the end of its
// group, so that its reply never carries another command's name.
#define SIM_COMMANDS                                                                                         \
    X("CALibration:DATA", 1, 1, Action, 0, 0, 0, nullptr, CalibrationData, kQueryOnly)                       \
    X("CALibration:ZERO:AUTO", 1, 2, Choice, 0, 0, 0, "OFF|ONCE|ON", Zero, kAnyForm)                         \
    X("CALibration:DATA:LENGth", 1, 3, Query, 0, 0, 0, nullptr, CalibrationDataLength, kQueryOnly)           \
    X("CALibration:USER:DATA", 1, 5, Action, 0, 0, 0, nullptr, UserCalibrationData,                          \
      kUserDataSetOnly | kQueryOnly)                                                                         \
    X("SENSe:AVERage:COUNt", 3, 1, Int, 16, 1, 65536, nullptr, Value, kAnyForm)                              \
    X("SENSe:AVERage:COUNt:AUTO", 3, 2, Choice, 2, 0, 0, "OFF|ONCE|ON", Value, kAnyForm)                     \
    X("SENSe:AVERage:STATe", 3, 4, Choice, 1, 0, 0, "OFF|ON", Value, kAnyForm)                               \
    X("SENSe:AVERage:TCONtrol", 3, 5, Choice, 0, 0, 0, "MOVing|REPeat", Value, kAnyForm)                     \
    X("SENSe:CORRection:OFFSet", 3, 6, Float, 0, -200, 200, nullptr, Value, kAnyForm)                        \
    X("SENSe:CORRection:OFFSet:STATe", 3, 7, Choice, 0, 0, 0, "OFF|ON", Value, kAnyForm)                     \
    X("SENSe:FREQuency", 3, 9, Float, 1e9, 1e3, 110e9, nullptr, Value, kAnyForm)                             \
    X("SENSe:FUNCtion", 3, 10, Choice, 0, 0, 0, "\"POW:AVG\"|\"POW:TSL:AVG\"|\"POW:BURS:AVG\"|\"XTIM:POW\"", \
      Value, kAnyForm)                                                                                       \
    X("SENSe:RANGe:AUTO", 3, 13, Choice, 1, 0, 0, "OFF|ON", Value, kAnyForm)                                 \
    X("SENSe:AVERage:COUNt:AUTO:RESolution", 3, 19, Int, 3, 1, 4, nullptr, Value, kAnyForm)                  \
    X("SENSe:AVERage:COUNt:AUTO:TYPE", 3, 22, Choice, 0, 0, 0, "RESolution|NSRatio", Value, kAnyForm)        \
    X("SENSe:POWer:AVG:APERture", 4, 1, Float, 0.02, 1e-5, 1, nullptr, Value, kAnyForm)                      \
    X("SENSe:POWer:AVG:BUFFer:STATe", 4, 3, Choice, 0, 0, 0, "OFF|ON", Value, kAnyForm)                      \
    X("SYSTem:INFo", 8, 1, Query, 0, 0, 0, nullptr, SystemInfo, kQueryOnly)                                  \
    X("SYSTem:ERRor", 8, 10, Query, 0, 0, 0, nullptr, SystemError, kQueryOnly)                               \
    X("SYSTem:HELP:HEADers", 8, 11, Query, 0, 0, 0, nullptr, HelpHeaders, kQueryOnly)                        \
    X("SYSTem:MINPower", 8, 5, Query, 0, 0, 0, nullptr, MinPower, kQueryOnly)                                \
    X("ABORt", 9, 1, Action, 0, 0, 0, nullptr, Abort, kAnyForm)                                              \
    X("INITiate:IMMediate", 9, 3, Action, 0, 0, 0, nullptr, Initiate, kAnyForm)                              \
    X("TRIGger:SLOPe", 9, 13, Choice, 0, 0, 0, "POSitive|NEGative", Value, kAnyForm)                         \
    X("TRIGger:SOURce", 9, 14, Choice, 0, 0, 0, "IMMediate|INTernal|EXTernal|HOLD|BUS", Value, kAnyForm)     \
    X("SERVice:UNLock", 10, 4, Action, 0, 0, 0, nullptr, ServiceUnlock, kAnyForm)                            \
    X("SERVice:TDEScriptor", 10, 30, Query, 0, 0, 0, nullptr, TargetDescriptor,                              \
      kQueryOnly | kServiceModeOnly)                                                                         \
    X("SERVice:TDEScriptor:LENGth", 10, 31, Query, 0, 0, 0, nullptr, TargetDescriptorLength,                 \
      kQueryOnly | kServiceModeOnly)                                                                         \
    X("*RST", 11, 1, Action, 0, 0, 0, nullptr, Reset, kAnyForm)                                              \
    X("*TRG", 11, 2, Action, 0, 0, 0, nullptr, Initiate, kAnyForm)                                           \
    X("*IDN", 11, 3, Query, 0, 0, 0, nullptr, Identify, kQueryOnly)                                          \
    X("*TST", 11, 4, Query, 0, 0, 0, nullptr, SelfTest, kAnyForm)                                            \
    X("*CLS", 11, 5, Action, 0, 0, 0, nullptr, ClearStatus, kAnyForm)

// Each X row of SIM_COMMANDS becomes one entry, with the handler name turned into a member
// pointer. FindCommand and HeaderList both walk the rows in this order.
const SimCommandProcessor::Command SimCommandProcessor::kCommands[] = {
#define X(lf, g, p, k, i, lo, hi, ch, h, n) {lf, g, p, Command::k, i, lo, hi, ch, &SimCommandProcessor::h, n},
    SIM_COMMANDS
#undef X
};

// Linear scan that takes the first matching row. nullptr means no row matches, which Line answers
// as an unknown command.
const SimCommandProcessor::Command* SimCommandProcessor::FindCommand(const std::string& header) {
    for (const auto& c : kCommands)
        if (HeaderMatches(header, c.longForm)) return &c;
    return nullptr;
}

SimCommandProcessor::SimCommandProcessor(const SimIdentity& identity, SimFlash& flash,
                                         const SimFaults& faults, SimTranscript& transcript)
    : m_identity(identity), m_flash(flash), m_faults(faults), m_transcript(transcript) {
    ResetSettings();
}

// Reseeds every Float, Int and Choice setting, for example SENSe:AVERage:COUNt back to 16 and
// SENSe:FREQuency to 1e9. It also closes the service lock and cancels a pending measurement or
// zeroing, while the error queue stays.
void SimCommandProcessor::ResetSettings() {
    m_settings.clear();
    for (const auto& c : kCommands)
        if (c.kind == Command::Float || c.kind == Command::Int || c.kind == Command::Choice)
            m_settings[{c.group, c.parameter}] = c.initial;
    m_serviceUnlocked = false;
    m_measurementDue = 0;
    m_zeroDue = 0;
}

// Drops partial input (the current line, an overflow in progress and a half-received block) and
// cancels timed replies. Settings, the service lock and the error queue survive.
void SimCommandProcessor::Clear() {
    m_line.clear();
    m_lineOverflow = false;
    m_blockState = 0;
    m_block.clear();
    m_measurementDue = 0;
    m_zeroDue = 0;
}

// A pair with no row reads as 0.0, and find adds nothing to the map.
double SimCommandProcessor::Setting(std::uint8_t group, std::uint8_t parameter) const {
    const auto it = m_settings.find({group, parameter});
    return it == m_settings.end() ? 0.0 : it->second;
}

// 0 means nothing is due. Otherwise the earlier of the two due times counts, ignoring one that is
// 0: measurement 1500 and zero 0 give 1500.
std::uint64_t SimCommandProcessor::NextDueMs() const {
    if (m_measurementDue && m_zeroDue) return std::min(m_measurementDue, m_zeroDue);
    return m_measurementDue ? m_measurementDue : m_zeroDue;
}

void SimCommandProcessor::Service(std::uint64_t nowMs, std::vector<replyblock::Block>& out) {
    // Each timed reply is cleared before it is sent, so a later call never repeats it.
    if (m_measurementDue && nowMs >= m_measurementDue) {
        m_measurementDue = 0;
        // With the offset correction on (3,7 nonzero), the offset in dB becomes a linear gain: 3
        // dB gives 10^0.3, about 2.0, so 1 mW reads about 2 mW.
        const double gain = Setting(3, 7) != 0 ? std::pow(10.0, Setting(3, 6) / 10.0) : 1.0;
        replyblock::Block block;
        // When the reading source withholds this measurement, no block at all is sent for it.
        if (m_reading.Next(gain, block)) out.push_back(block);
    }
    if (m_zeroDue && nowMs >= m_zeroDue) {
        m_zeroDue = 0;
        // Zeroing ends with the 'R' block of CALibration:ZERO:AUTO, carrying any error injected
        // for "cal:zero:auto".
        out.push_back(replyblock::Response(1, 2, InjectedError("cal:zero:auto")));
    }
}

// Looks up the header as sent, lower-cased. A fault keyed "cal:data" hits "CAL:DATA" but not
// "calibration:data".
std::uint8_t SimCommandProcessor::InjectedError(const std::string& header) const {
    const auto it = m_faults.commandErrors.find(Lower(header));
    return it == m_faults.commandErrors.end() ? kNoError : it->second;
}

void SimCommandProcessor::Feed(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs,
                               std::vector<replyblock::Block>& out) {
    // Marks where this call's replies start, so QueueErrors records only the errors made here.
    const std::size_t first = out.size();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (m_blockState != 0) {
            // Inside a block every byte, newlines included, belongs to the block. A progress
            // report follows only when this chunk ends with data stored and the block still open:
            // 300 of 1200 bytes gives 25.
            BlockByte(byte, out);
            // Each piece of a block download that leaves it unfinished is reported
            // with the percentage received so far.
            if (m_blockState == 3 && i + 1 == size && !m_block.empty())
                out.push_back(replyblock::StateReport(
                    0, static_cast<std::uint8_t>(m_block.size() * 100 / m_blockLength)));
            continue;
        }
        // Both '\r' and '\n' end a line, so "\r\n" ends one line and then an empty one, which is
        // skipped.
        if (byte == '\n' || byte == '\r') {
            const std::string line = m_line;
            m_line.clear();
            // An overlong line is answered with a single syntax error, and none of its commands
            // run.
            if (m_lineOverflow)
                Overflow(line, out);
            else if (!Trim(line).empty())
                Line(line, nowMs, out);
        } else if (m_lineOverflow || m_line.size() == kMaxCommandLine) {
            m_lineOverflow = true;  // the rest of the line finds no room
        } else if (byte == '#' && StartsBlock(m_line.substr(m_line.rfind(';') + 1))) {
            // Commands before the block's header on the same line run first.
            const auto semicolon = m_line.rfind(';');
            const std::string header = m_line.substr(semicolon == std::string::npos ? 0 : semicolon + 1);
            if (semicolon != std::string::npos) Line(m_line.substr(0, semicolon), nowMs, out);
            m_transcript.Add({SimTranscriptEntry::CommandLine, 0, 0, 0, 0, 0,
                              std::vector<std::uint8_t>(header.begin(), header.end())});
            // StartsBlock accepted only the two calibration data headers, so this lookup finds one
            // of those rows.
            m_blockCommand = FindCommand(Trim(header));
            m_line.clear();
            // State 1 waits for the digit count after '#', and every later byte goes to BlockByte.
            m_blockState = 1;
        } else {
            m_line += static_cast<char>(byte);
        }
    }
    // Error codes of the 'R' replies made during this call join the queue that "syst:err?" reads.
    QueueErrors(out, first);
}

void SimCommandProcessor::Overflow(const std::string& kept, std::vector<replyblock::Block>& out) {
    // Clears the flag so the next line parses normally. The reply uses group 0 and parameter 0
    // because the header itself may be cut off.
    m_lineOverflow = false;
    m_transcript.Add({SimTranscriptEntry::CommandLine, 0, 0, 0, 0, 0,
                      std::vector<std::uint8_t>(kept.begin(), kept.end())});
    out.push_back(replyblock::Response(0, 0, kSyntaxError));
}

// Only 'R' blocks with a nonzero error are queued, up to 32. Once the queue is full, newer errors
// are dropped and the oldest are kept.
void SimCommandProcessor::QueueErrors(const std::vector<replyblock::Block>& out, std::size_t from) {
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i][replyblock::kKindAt] == 'R' && out[i][replyblock::kErrorAt] != kNoError &&
            m_errors.size() < 32)
            m_errors.push_back(out[i][replyblock::kErrorAt]);
}

std::optional<std::string> SimCommandProcessor::InfoItem(const std::string& key) const {
    // Keys arrive already lower-cased from SystemInfo. An identity item with a date's name wins
    // over the date taken from the data set.
    const auto item = m_identity.infoItems.find(key);
    if (item != m_identity.infoItems.end()) return item->second;
    // The calibration dates are those of the factory data set the sensor holds.
    static const std::pair<const char*, const char*> kDateItems[] = {{"cal. misc.", "misc"},
                                                                     {"cal. abs.", "abs"},
                                                                     {"cal. refl.", "refl"},
                                                                     {"cal. temp.", "temp"},
                                                                     {"cal. lin.", "lin"}};
    for (const auto& [name, procedure] : kDateItems)
        if (key == name) return simdataset::CalDate(m_flash.calibrationData, procedure);
    return std::nullopt;
}

// Builds the "syst:help:head?" text with one header per line, each with a leading ':' except the
// '*' commands. Settable rows also list their query form, so SENSe:FREQuency yields
// ":SENSe:FREQuency" and ":SENSe:FREQuency?". Rows that need a user data set are left out when the
// firmware has none.
std::string SimCommandProcessor::HeaderList() const {
    std::string list;
    for (const auto& c : kCommands) {
        if (!m_identity.userDataSet && (c.needs & kUserDataSetOnly)) continue;
        list += std::string(c.longForm[0] == '*' ? "" : ":") + c.longForm;
        // Query rows appear only with their '?'.
        list += c.kind == Command::Action ? "\n" : c.kind == Command::Query ? "?\n" : "\n";
        if (c.kind != Command::Action && c.kind != Command::Query)
            list += std::string(":") + c.longForm + "?\n";
    }
    // The calibration data queries are appended after the table rows.
    if (m_identity.userDataSet) list += ":CALibration:USER:DATA?\n";
    list += ":CALibration:DATA?\n";
    return list;
}

bool SimCommandProcessor::StartsBlock(const std::string& lineBeforeHash) const {
    // The header alone, then at least one blank before the "#".
    const std::string text = Trim(lineBeforeHash);
    // Example: "cal:data " passes. "cal:data" with no blank, or "cal:data 5 " with two words, does
    // not, and then the '#' stays ordinary line text.
    if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
    const char last = lineBeforeHash.back();
    if (last != ' ' && last != '\t') return false;
    return HeaderMatches(text, "CALibration:DATA") || HeaderMatches(text, "CALibration:USER:DATA");
}

// Parses a definite-length block: '#', one digit giving the number of length digits, the length,
// then the data. "#3120" announces 120 bytes. States: 1 digit count, 2 length digits, 3 data.
void SimCommandProcessor::BlockByte(std::uint8_t byte, std::vector<replyblock::Block>& out) {
    switch (m_blockState) {
    case 1:
        if (byte < '1' || byte > '9') {  // "#0" (no length) is not taken
            m_blockState = 0;
            out.push_back(
                replyblock::Response(m_blockCommand->group, m_blockCommand->parameter, kSyntaxError));
            return;
        }
        m_lengthDigits = byte - '0';
        m_blockLength = 0;
        m_blockState = 2;
        return;
    case 2:
        if (byte < '0' || byte > '9') {
            m_blockState = 0;
            out.push_back(
                replyblock::Response(m_blockCommand->group, m_blockCommand->parameter, kSyntaxError));
            return;
        }
        m_blockLength = m_blockLength * 10 + (byte - '0');
        // After the last length digit the data phase starts, and a zero length finishes at once
        // with an empty block.
        if (--m_lengthDigits == 0) {
            m_block.clear();
            m_blockState = 3;
            if (m_blockLength == 0) FinishBlock(out);
        }
        return;
    default:
        m_block.push_back(byte);
        if (m_block.size() == m_blockLength) FinishBlock(out);
        return;
    }
}

void SimCommandProcessor::FinishBlock(std::vector<replyblock::Block>& out) {
    // Leaves block mode first, so bytes after the block are read as command text again.
    m_blockState = 0;
    // A buffer of versions 2.x and 3.x starts with its magic and carries its
    // total length at 16; version 4.0 is a zip archive. Anything else is refused
    // and the stored data stays as it was.
    static const char kMagic[] = "V&M_CALIB_DATA";
    bool valid = false;
    if (m_block.size() >= 4 && m_block[0] == 'P' && m_block[1] == 'K' && m_block[2] == 3 && m_block[3] == 4) {
        valid = true;
    } else if (m_block.size() >= 20 && std::memcmp(m_block.data(), kMagic, 14) == 0) {
        // Bytes 16 to 19 hold the total length little-endian. 00 10 00 00 gives 4096, accepted
        // when the block has at least 4096 bytes.
        const std::uint32_t total =
            static_cast<std::uint32_t>(m_block[16] | (m_block[17] << 8) | (m_block[18] << 16) |
                                       (static_cast<std::uint32_t>(m_block[19]) << 24));
        valid = total <= m_block.size();
    }
    // The row found from the block's header decides between the user data set and the factory data
    // set.
    const bool user = m_blockCommand->handler == &SimCommandProcessor::UserCalibrationData;
    // An injected error comes first, as the sensor's own refusal would.
    std::uint8_t error = InjectedError(user ? "cal:user:data" : "cal:data");
    if (error == kNoError && !valid) error = kCalFormatError;
    // A user data block on firmware without a user data set is answered as an unknown command,
    // whatever was found before.
    if (user && !m_identity.userDataSet) error = kUnknownCommand;
    if (error == kNoError) {
        std::vector<std::uint8_t>& target = user ? m_flash.userCalibrationData : m_flash.calibrationData;
        // The old data comes back when the flash file cannot be written, so memory and folder keep
        // the same data set.
        std::vector<std::uint8_t> previous = target;
        target = m_block;
        if (!(user ? m_flash.SaveUserCalibrationData() : m_flash.SaveCalibrationData())) {
            target = previous;
            error = 139;  // flash programming error
        }
    }
    // A 100 percent state report comes before the result, after the partial reports Feed sent
    // during the download.
    out.push_back(replyblock::StateReport(0, 100));
    out.push_back(replyblock::Response(m_blockCommand->group, m_blockCommand->parameter, error));
    m_block.clear();
}

void SimCommandProcessor::BinaryReply(const std::vector<std::uint8_t>& data,
                                      std::vector<replyblock::Block>& out) const {
    std::vector<replyblock::Block> blocks = replyblock::BinaryBlocks(data);
    // The binaryBlocksBeforeResult fault cuts the reply short: with 2 and data needing 5 blocks,
    // only the first two go out. A negative value sends them all.
    if (m_faults.binaryBlocksBeforeResult >= 0 &&
        static_cast<std::size_t>(m_faults.binaryBlocksBeforeResult) < blocks.size())
        blocks.resize(static_cast<std::size_t>(m_faults.binaryBlocksBeforeResult));
    out.insert(out.end(), blocks.begin(), blocks.end());
}

void SimCommandProcessor::Line(const std::string& rawLine, std::uint64_t nowMs,
                               std::vector<replyblock::Block>& out) {
    // The whole line goes to the transcript before it is split.
    m_transcript.Add({SimTranscriptEntry::CommandLine, 0, 0, 0, 0, 0,
                      std::vector<std::uint8_t>(rawLine.begin(), rawLine.end())});
    // Several commands may share a line, separated by ';' outside quotes.
    std::vector<std::string> commands(1);
    bool quoted = false;
    for (char c : rawLine) {
        // Every '"' toggles the quoted state, so in "syst:info? "a;b";*idn?" only the last ';'
        // separates commands.
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted)
            commands.emplace_back();
        else
            commands.back() += c;
    }
    for (const std::string& cmd : commands) {
        const std::string text = Trim(cmd);
        if (text.empty()) continue;
        // The header ends at the first blank or tab. The rest, trimmed, is the argument text and
        // may hold further blanks.
        const auto blank = text.find_first_of(" \t");
        std::string header = text.substr(0, blank);
        const std::string args = blank == std::string::npos ? "" : Trim(text.substr(blank));
        // A trailing '?' marks a query and is removed before the lookup, so "*IDN?" matches the
        // "*IDN" row.
        const bool query = !header.empty() && header.back() == '?';
        if (query) header.pop_back();
        const Command* def = FindCommand(header);
        if (!def) {
            // An unknown header answers in group 0, parameter 0, and the line goes on with its
            // next command.
            out.push_back(replyblock::Response(0, 0, kUnknownCommand));
            continue;
        }
        Execute({*def, query, args, header, nowMs, out});
    }
}

void SimCommandProcessor::Execute(const Call& call) {
    const unsigned needs = call.def.needs;
    // The needs are checked in this order. A set form of SERVice:TDEScriptor therefore gets a
    // syntax error rather than the service-mode refusal.
    if ((needs & kUserDataSetOnly) && !m_identity.userDataSet) return Respond(call, kUnknownCommand);
    if ((needs & kQueryOnly) && !call.query) return Respond(call, kSyntaxError);
    if ((needs & kServiceModeOnly) && !m_serviceUnlocked) return Respond(call, kNotInServiceMode);
    // A handler's error code goes through Respond, and nullopt sends nothing now.
    if (const Outcome error = (this->*call.def.handler)(call)) Respond(call, *error);
}

void SimCommandProcessor::Respond(const Call& call, std::uint8_t error) {
    // An injected error replaces only a success, so the sensor's own refusal is reported
    // unchanged.
    if (error == kNoError) error = InjectedError(call.header);
    call.out.push_back(replyblock::Response(call.def.group, call.def.parameter, error));
}

// Handles every Float, Int and Choice row. A query answers with an 'L', 'N' or 'M' block by kind,
// and Execute's Respond then adds the 'R' block.
SimCommandProcessor::Outcome SimCommandProcessor::Value(const Call& call) {
    const Command& def = call.def;
    const std::uint8_t g = def.group, p = def.parameter;
    // ResetSettings seeded every row that reaches this handler, so this finds an existing entry.
    double& value = m_settings[{g, p}];
    if (call.query) {
        if (def.kind == Command::Float)
            call.out.push_back(replyblock::FloatValue(g, p, static_cast<float>(value)));
        else if (def.kind == Command::Int)
            call.out.push_back(replyblock::IntValue(g, p, static_cast<std::int32_t>(value)));
        else
            call.out.push_back(replyblock::MaskValue(g, p, static_cast<std::uint32_t>(value)));
        return kNoError;
    }
    const std::string& args = call.args;
    if (args.empty()) return kSyntaxError;
    if (def.kind == Command::Choice) {
        const auto words = Split(def.choices, '|');
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Example: "rep" or "REPEAT" for TCONtrol stores 1. A quoted choice matches when sent
            // with its quotes, so "\"POW:AVG\"" stores 0.
            if (NodeMatches(args, words[i]) || Lower(args) == Lower(words[i])) {
                value = static_cast<double>(i);
                return kNoError;
            }
        }
        return kParameterError;
    }
    char* end = nullptr;
    const double v = std::strtod(args.c_str(), &end);
    // The argument must be a single number, with only trailing blanks allowed, so "5 V" is a
    // syntax error.
    if (end == args.c_str() || Trim(end).size() != 0) return kSyntaxError;
    // Limits are checked before rounding down. For COUNt (1 to 65536), "0.5" is under the minimum
    // and "7.9" stores 7.
    if (v > def.high) return kOverMax;
    if (v < def.low) return kUnderMin;
    value = def.kind == Command::Int ? std::floor(v) : v;
    return kNoError;
}

// Zeroing: "cal:zero:auto once" answers when it is done (see Service).
SimCommandProcessor::Outcome SimCommandProcessor::Zero(const Call& call) {
    if (call.query) return kSyntaxError;
    if (Lower(call.args) != "once") return kParameterError;
    // Returning nullopt stops Execute from answering now. Service sends the 'R' block once zeroMs
    // has passed.
    m_zeroDue = call.nowMs + m_timing.zeroMs;
    return std::nullopt;
}

// "cal:data?" (the download arrives as a "#" block, see Feed).
SimCommandProcessor::Outcome SimCommandProcessor::CalibrationData(const Call& call) {
    // An empty factory data set answers with error 140 rather than an empty binary reply.
    if (m_flash.calibrationData.empty()) return kCalDataNotPresent;
    BinaryReply(m_flash.calibrationData, call.out);
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::CalibrationDataLength(const Call& call) {
    // The length is reported even when it is 0.
    call.out.push_back(replyblock::IntValue(call.def.group, call.def.parameter,
                                            static_cast<std::int32_t>(m_flash.calibrationData.size())));
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::UserCalibrationData(const Call& call) {
    if (m_flash.userCalibrationData.empty()) return kCalDataNotPresent;
    BinaryReply(m_flash.userCalibrationData, call.out);
    return kNoError;
}

// "syst:info?" answers every item; "syst:info? <key>" one item, named in quotes.
SimCommandProcessor::Outcome SimCommandProcessor::SystemInfo(const Call& call) {
    const std::uint8_t g = call.def.group, p = call.def.parameter;
    if (!call.args.empty()) {
        std::string key = call.args;
        // A quoted key may use either quote character, as a matching pair. The key is then
        // lower-cased, so "Cal. Abs." finds "cal. abs.".
        if (key.size() >= 2 && (key[0] == '"' || key[0] == '\'') && key.back() == key[0])
            key = key.substr(1, key.size() - 2);
        const std::optional<std::string> item = InfoItem(Lower(key));
        if (!item) return kParameterError;
        for (const auto& b : replyblock::TextPieces(g, p, *item)) call.out.push_back(b);
        return kNoError;
    }
    // Without a key the whole description goes out as ten-character text pieces. snprintf cuts it
    // at 511 characters.
    char text[512];
    std::snprintf(text, sizeof text,
                  "Manufacturer:%s\nType:%s\nStock Number:%s\nSerial:%s\nHWVersion:%s\nSWBuild:%s\n"
                  "MinPower:%g\nMaxPower:%g\n",
                  m_identity.manufacturer.c_str(), m_identity.product.c_str(), "1424.6721.02",
                  m_identity.serial.c_str(), m_identity.hardwareVersion.c_str(),
                  m_flash.firmwareVersion.c_str(), m_identity.minPowerW, m_identity.maxPowerW);
    for (const auto& b : replyblock::TextPieces(g, p, text)) call.out.push_back(b);
    return kNoError;
}

// "syst:err?": the oldest error, or 0.
SimCommandProcessor::Outcome SimCommandProcessor::SystemError(const Call& call) {
    std::string text = "0,\"No error\"";
    if (!m_errors.empty()) {
        // Errors come out oldest first as negative numbers: a queued 137 reads as -137,"Sensor
        // error 137".
        text = std::to_string(-static_cast<int>(m_errors.front())) + ",\"Sensor error " +
               std::to_string(m_errors.front()) + "\"";
        m_errors.pop_front();
    }
    for (const auto& b : replyblock::TextPieces(call.def.group, call.def.parameter, text))
        call.out.push_back(b);
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::HelpHeaders(const Call& call) {
    const std::string list = HeaderList();
    // The header list goes out as binary blocks, so the binaryBlocksBeforeResult fault cuts it as
    // well.
    BinaryReply(std::vector<std::uint8_t>(list.begin(), list.end()), call.out);
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::MinPower(const Call& call) {
    call.out.push_back(
        replyblock::FloatValue(call.def.group, call.def.parameter, static_cast<float>(m_identity.minPowerW)));
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::Abort(const Call&) {
    // Cancels only a pending measurement, whose reply is then never sent. A pending zeroing still
    // completes.
    m_measurementDue = 0;
    return kNoError;
}

// "init:imm" and "*trg": the reading follows after the averaging time.
SimCommandProcessor::Outcome SimCommandProcessor::Initiate(const Call& call) {
    // Only one measurement runs at a time. A trigger while one is due gets error 136.
    if (m_measurementDue) return kNotIdle;
    // The measurement time is aperture times count (count at least 1): 0.02 s times 16 is 320 ms.
    // It is capped at maxMeasurementMs and kept at 1 ms or more, because a due time of 0 would
    // read as nothing pending.
    const double ms = Setting(4, 1) * std::max(1.0, Setting(3, 1)) * 1000.0;
    m_measurementDue =
        call.nowMs + std::max<std::uint64_t>(1, std::min<std::uint64_t>(static_cast<std::uint64_t>(ms),
                                                                        m_timing.maxMeasurementMs));
    return kNoError;
}

// The service code opens the service lock; anything else closes it ("0000" without complaint).
SimCommandProcessor::Outcome SimCommandProcessor::ServiceUnlock(const Call& call) {
    // The argument must equal the code exactly, with no quotes removed and no case folding.
    if (call.args == m_identity.serviceCode) {
        m_serviceUnlocked = true;
        return kNoError;
    }
    m_serviceUnlocked = false;
    return call.args == "0000" ? kNoError : kParameterError;
}

SimCommandProcessor::Outcome SimCommandProcessor::TargetDescriptor(const Call& call) {
    // Reached only with the service lock open, through the row's needs. An empty descriptor gives
    // error 140.
    if (m_flash.targetDescriptor.empty()) return kCalDataNotPresent;
    BinaryReply(m_flash.targetDescriptor, call.out);
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::TargetDescriptorLength(const Call& call) {
    call.out.push_back(replyblock::IntValue(call.def.group, call.def.parameter,
                                            static_cast<std::int32_t>(m_flash.targetDescriptor.size())));
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::Reset(const Call&) {
    // Only the settings, lock and due times change; the error queue and partial input stay.
    ResetSettings();
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::Identify(const Call& call) {
    // The last field is the firmware version held in flash, so it changes after a committed
    // download.
    const std::string idn = m_identity.manufacturer + "," + m_identity.product + "," + m_identity.serial +
                            "," + m_flash.firmwareVersion;
    for (const auto& b : replyblock::TextPieces(call.def.group, call.def.parameter, idn))
        call.out.push_back(b);
    return kNoError;
}

// "*tst": the self-test always passes, with or without the "?".
SimCommandProcessor::Outcome SimCommandProcessor::SelfTest(const Call& call) {
    // Replies 0 for a passed test. The row does not need a query, so "*TST" without '?' answers
    // the same way.
    call.out.push_back(replyblock::IntValue(call.def.group, call.def.parameter, 0));
    return kNoError;
}

SimCommandProcessor::Outcome SimCommandProcessor::ClearStatus(const Call&) {
    // Empties the error queue, so the next "syst:err?" reads 0,"No error".
    m_errors.clear();
    return kNoError;
}
