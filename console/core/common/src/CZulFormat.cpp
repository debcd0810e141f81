/*
 * Turns reply blocks into readable text. Fixed tables map state codes, error codes and (group,
 * parameter) command numbers to names, and the Get*Name methods look them up. AddText formats one
 * piece at a time into m_pieces, and GetText joins and drains them. CZulBlockDecode::Decode walks
 * an array of blocks and, for each one, writes one line that starts with its kind letter and ends
 * with CR LF. So the order of use is Decode, or AddText calls, followed by GetText.
 */
#include "CZulFormat.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <string>

namespace {

// Pairs a numeric code with its display name; the tables below are searched in order and need not
// be contiguous.
struct NamedCode {
    unsigned code;
    const char* name;
};

// State codes; 4 is absent, so GetStateName(4) gives "UNKNOWN STAT".
constexpr NamedCode kStateNames[] = {
    {0, "IDLE"},         {1, "WAIT FOR ARM"},  {2, "WAIT FOR TRG"},  {3, "MEASURING"},
    {5, "DEV.ARRIVAL"},  {6, "DEV.REMOVED"},   {7, "DEV.REMFAIL"},   {8, "DEV.REMPDNG"},
    {9, "DEV.REMCPLTE"}, {10, "DEV.TYPESPFC"}, {11, "DEV.CUSTEVNT"}, {12, "DEV.USERDEFD"},
    {13, "DEV.CHANGED"}, {14, "DEV.UNKNOWN"},
};

// Error codes come in two ranges, 0 to 13 and 128 and up; any code not listed yields the caller's
// fallback text.
constexpr NamedCode kErrorNames[] = {
    {0, "NO ERROR"},
    {1, "CAL FORMT ERR"},
    {2, "OVERRANGE ERROR"},
    {3, "NOT IN SERVICEMODE ERROR"},
    {4, "CALZERO ERROR"},
    {5, "TRIGGER QUEUE FULL ERROR"},
    {6, "EVENT QUEUE FULL ERROR"},
    {7, "SAMPLE ERROR"},
    {8, "OVERLOAD ERROR"},
    {9, "HARDWARE ERROR"},
    {10, "CHECKSUM ERROR"},
    {11, "ILLEGAL SERIAL ERROR"},
    {12, "FILTERTRUNCATED ERROR"},
    {13, "BURST TOO SHORT ERROR"},
    {128, "GENERIC ERROR"},
    {129, "OVERMAX ERROR"},
    {130, "UNDERMIN ERR"},
    {131, "VOLTAGE ERROR"},
    {132, "SYNTAX ERROR"},
    {133, "MEMORY ERROR"},
    {134, "PARAMETER ERR"},
    {135, "TIMING ERROR"},
    {136, "NOTIDLE ERROR"},
    {137, "UNKNOWN COMMAND ERROR"},
    {138, "OUTPUT BUFFER FULL ERROR"},
    {139, "FLASHPROG ERROR"},
    {140, "CALDATA NOT PRESENT ERROR"},
    {160, "BLOCK ERROR"},
};

// Linear search that returns the first entry whose code matches, or unknown when none does.
template <std::size_t N>
const char* FindName(const NamedCode (&table)[N], unsigned code, const char* unknown) {
    for (const NamedCode& entry : table)
        if (entry.code == code) return entry.name;
    return unknown;
}

// In each group table, entry 0 is the group's title and entry k is the name of parameter k, so
// GetParamName(1, 2) is "CALibration:ZERO:AUTO".
const char* const kGroup0[] = {"Unknown Command"};
const char* const kGroup1[] = {"Group 1 CALibration", "CALibration:DATA", "CALibration:ZERO:AUTO",
                               "CALibration:DATA:LENGth", "CALibration:ZERO:FAST:AUTO"};
// Empty strings hold places for parameter numbers with no name, so that the later entries keep
// their numbers; GetParamName returns them as "", not null.
const char* const kGroup2[] = {"Group 2 INPut",
                               "SENSe:BWIDth:VIDeo",
                               "SENSe:BWIDth:VIDeo:LIST",
                               "SENSe:RGAMma:MAGNitude",
                               "SENSe:RGAMma:PHASe",
                               "",
                               "SENSe:RGAMma:EUNCertainty",
                               "SENSe:CORRection:SPDevice:LIST?"};
// Entry 9 here is "SENSe:FREQuency", so a block with group 3 and parameter 9 shows as "Cmd:( 3/ 9)
// SENSe:FREQuency;".
const char* const kGroup3[] = {"Group 3 SENSe",
                               "SENSe:AVERage:COUNt",
                               "SENSe:AVERage:COUNt:AUTO",
                               "SENSe:CORRection:DCYCle",
                               "SENSe:AVERage:STATe",
                               "SENSe:AVERage:TCONtrol",
                               "SENSe:CORRection:OFFSet",
                               "SENSe:CORRection:OFFSet:STATe",
                               "SENSe:CORRection:DCYCle:STATe",
                               "SENSe:FREQuency",
                               "SENSe:FUNCtion",
                               "SENSe:EUNCertainty:STATe",
                               "SENSe:RANGe",
                               "SENSe:RANGe:AUTO",
                               "SENSe:RANGe:CLEVel",
                               "SENSe:TIMing:EXCLude:STARt",
                               "SENSe:TIMing:EXCLude:STOP",
                               "SENSe:SAMPling",
                               "SENSe:AVERage:COUNt:AUTO:MTIMe",
                               "SENSe:AVERage:COUNt:AUTO:RESolution",
                               "SENSe:AVERage:COUNt:AUTO:SLOT",
                               "SENSe:AVERage:COUNt:AUTO:NSRatio",
                               "SENSe:AVERage:COUNt:AUTO:TYPE",
                               "SENSe:CORRection:SPDevice:STATe",
                               "SENSe:SGAMma:MAGNitude",
                               "SENSe:SGAMma:PHASe",
                               "SENSe:SGAMma:CORRection:STATe",
                               "SENSe:SGAMma:EUNCertainty",
                               "SENSe:EUNCertainty:SGAMma:STATe",
                               "SENSe:AVERage:RESet",
                               "SENSe:AUXiliary",
                               "SENSe:CORRection:SPDevice:SELect"};
const char* const kGroup4[] = {"Group 4 SENSe:POWer:AVG",         "SENSe:POWer:AVG:APERture",
                               "SENSe:POWer:AVG:BUFFer:SIZE",     "SENSe:POWer:AVG:BUFFer:STATe",
                               "SENSe:POWer:AVG:SMOothing:STATe", "SENSe:POWer:AVG:CHOPper:STATE"};
const char* const kGroup5[] = {"Group 5 SENSe:POWer:TSLot:AVG",      "SENSe:POWer:TSLot:AVG:COUNt",
                               "SENSe:POWer:TSLot:AVG:WIDTh",        "SENSe:POWer:TSLot[:AVG]:CHOPper:STATE",
                               "SENSe:POWer:TSLot[:AVG]:MID:OFFSet", "SENSe:POWer:TSLot[:AVG]:MID:TIME"};
const char* const kGroup6[] = {"Group 6 SENSe:POWer:BURSt:AVG", "SENSe:POWer:BURSt:DTOLerance",
                               "SENSe:POWer:BURSt:CHOPper:STATE"};
const char* const kGroup7[] = {"Group 7 SENSe:TRACe",
                               "SENSe:TRACe:AVERage:STATe",
                               "SENSe:TRACe:OFFSet:TIME",
                               "SENSe:TRACe:POINts",
                               "SENSe:TRACe:REALtime",
                               "SENSe:TRACe:TIME",
                               "SENSe:TRACe:AVERage:COUNt",
                               "SENSe:TRACe:AVERage:COUNt:AUTO",
                               "SENSe:TRACe:AVERage:COUNt:AUTO:MTIMe",
                               "SENSe:TRACe:AVERage:COUNt:AUTO:RESolution",
                               "SENSe:TRACe:AVERage:COUNt:AUTO:POINt",
                               "SENSe:TRACe:AVERage:COUNt:AUTO:NSRatio",
                               "SENSe:TRACe:AVERage:COUNt:AUTO:TYPE",
                               "SENSe:TRACe:AVERage:TCONtrol",
                               "SENSe:TRACe:MPWidth",
                               "SENSe:TRACe:POINts:FPGA",
                               "SENSe:TRACe:TIME:FPGA"};
const char* const kGroup8[] = {
    "Group 8 SYSTem",         "SYSTem:INFo",     "SYSTem:INITialize", "SYSTem:TRANsaction:BEGin",
    "SYSTem:TRANsaction:END", "SYSTem:MINPower", "SYSTem:TLEVels",    "SYSTem:INFO:DEBug",
    "SYSTem:RUTime",          "SYSTem:SUTime"};
// The two "Undefined" entries keep TRIGger:ATRigger:STATe at parameter 6.
const char* const kGroup9[] = {"Group 9",
                               "ABORt",
                               "INITiate:CONTinuous",
                               "INITiate:IMMediate",
                               "Undefined",
                               "Undefined",
                               "TRIGger:ATRigger:STATe",
                               "TRIGger:COUNt",
                               "TRIGger:DELay",
                               "TRIGger:DELay:AUTO",
                               "TRIGger:HOLDoff",
                               "TRIGger:IMMediate",
                               "TRIGger:LEVel",
                               "TRIGger:SLOPe",
                               "TRIGger:SOURce",
                               "TRIGger:HYSTeresis",
                               "TRIGger:DTIMe",
                               "TRIGger:MASTer:STATe",
                               "TRIGger:ALEVel:STATe",
                               "TRIGger:SYNChronisation:STATe"};
const char* const kGroup10[] = {"Group10",
                                "SERVice:DITHer",
                                "SERVice:SAMPle",
                                "SERVice:SIMCount",
                                "SERVice:UNLock",
                                "SERVice:CALibration:ZERo:NEG0",
                                "SERVice:CALibration:ZERo:POS0",
                                "SERVice:CALibration:ZERo:NEG1",
                                "SERVice:CALibration:ZERo:POS1",
                                "SERVice:CALibration:ZERo:NEG2",
                                "SERVice:CALibration:ZERo:POS2",
                                "SERVice:CALibration:DITHer",
                                "SERVice:CALibration:DITHer:DATa",
                                "SERVice:CALibration:TEMP",
                                "SERVice:CALibration:TEMP:DATa",
                                "SERVice:PARameter:RTEMp",
                                "SERVice:PARameter:RNULL0",
                                "SERVice:PARameter:RNULL1",
                                "SERVice:PARameter:RNULL2",
                                "SERVice:PARameter:RBAHN",
                                "SERVice:PARameter:NREF",
                                "SERVice:PARameter:ATHERM",
                                "SERVice:PARameter:BTHERM",
                                "SERVice:MVCorrection",
                                "SERVice:CALibration:TEST",
                                "SERVice:RCOunt",
                                "SERVice:RESult",
                                "SERVice:PARameter:CTHERM",
                                "SERVice:PARameter:DTHERM",
                                "SERVice:PARameter:CJUNC",
                                "SERVice:TDEScriptor",
                                "SERVice:TDEScriptor:LENGth"};
// These parameters are the four common commands, at numbers 1 to 4.
const char* const kGroup11[] = {"Group11", "*rst", "*trg", "*idn?", "*tst"};
const char* const kGroup12[] = {"Group12", "TEST:SENSor"};
const char* const kGroup13[] = {"Group13",
                                "SERVice:IOEXpander:CLEar",
                                "SERVice:IOEXpander:CONfig",
                                "SERVice:IOEXpander:GET",
                                "SERVice:IOEXpander:SET",
                                "SERVice:IOEXpander:SLEep",
                                "SERVice:AVOLtage",
                                "SERVice:ADDRess",
                                "SERVice:DPOT0:SET",
                                "SERVice:DPOT0:SAVE",
                                "SERVice:DPOT1:SET",
                                "SERVice:DPOT1:SAVE",
                                "",
                                "",
                                "SERVice:CORRection:DFIR",
                                "SERVice:CORRection:DITHER",
                                "SERVice:CORRection:DITHER:GAIN",
                                "SERVice:CORRection:DITHER:CONST",
                                "SERVice:CORRection:OOBDither",
                                "SERVice:CORRection:PNDither",
                                "SERVice:CORRection:DRND",
                                "SERVice:CORRection:DRND:LOFFset",
                                "SERVice:CORRection:DRND:HOFFset",
                                "SERVice:CORRection:RAW",
                                "",
                                "",
                                "SERVice:CORRection:CHOP",
                                "",
                                "SERVice:CALibration:ADCTEMP",
                                "",
                                "SERVice:CALibration:CTEMP?"};
const char* const kGroup14[] = {"Group14",
                                "SENSe:STATistics:OFFSet:TIME",
                                "SENSe:STATistics:TIME",
                                "SENSe:STATistics:EXCLude:MID:OFFSet",
                                "SENSe:STATistics:EXCLude:MID:TIME",
                                "SENSe:STATistics:SCALE:X:RLEVel",
                                "SENSe:STATistics:SCALE:X:RANGe",
                                "SENSe:STATistics:SCALE:X:POINtsSENSe:STATistics:SCALE:X:MPWidth?"};
// Group 100 sits outside kGroups, so GetParamName bounds it by hand with parameter < 2.
const char* const kGroup100[] = {"Group100", "SENSe:POWer:TGATe:CHOPper:STATE"};
// Groups 101 to 116 share these texts; "[" stands for the gate number.
const char* const kGateGroups[] = {"Groups 101 to 116",
                                   "SENSe:POWer:TGATe[:OFFSet:TIME",
                                   "SENSe:POWer:TGATe[:TIME",
                                   "SENSe:POWer:TGATe[:FREQuency",
                                   "SENSe:POWer:TGATe[:EXCLude:MID:OFFSet",
                                   "SENSe:POWer:TGATe[:EXCLude:MID:LENGth"};

// A group table's start and its entry count, so kGroups can hold tables of different lengths.
struct ParamGroup {
    const char* const* entries;
    std::size_t size;
};

// Takes the entry count from the array type, so each group's size always matches its table.
template <std::size_t N>
constexpr ParamGroup Group(const char* const (&entries)[N]) {
    return {entries, N};
}

// Indexed directly by group number, so the position of each table here is its group number, 0 to
// 14.
constexpr ParamGroup kGroups[] = {
    Group(kGroup0),  Group(kGroup1),  Group(kGroup2),  Group(kGroup3),  Group(kGroup4),
    Group(kGroup5),  Group(kGroup6),  Group(kGroup7),  Group(kGroup8),  Group(kGroup9),
    Group(kGroup10), Group(kGroup11), Group(kGroup12), Group(kGroup13), Group(kGroup14),
};

constexpr unsigned kFirstGateGroup = 101;
constexpr unsigned kLastGateGroup = 116;
// Six entries: the shared title plus five parameter names.
constexpr std::size_t kGateEntries = sizeof kGateGroups / sizeof kGateGroups[0];

// The names of groups 101 to 116 with the gate number filled in, made once
// and never changed, so every caller on every thread may keep the pointer.
using GateNames = std::array<std::array<std::string, kGateEntries>, kLastGateGroup - kFirstGateGroup + 1>;

// Row gate-1 holds group 100+gate; group 103, parameter 2 gives "SENSe:POWer:TGATe3:TIME".
const GateNames& GetGateNames() {
    static const GateNames names = [] {
        GateNames table;
        for (unsigned gate = 1; gate <= table.size(); ++gate) {
            for (std::size_t i = 0; i < kGateEntries; ++i) {
                std::string name;
                // Every '[' is replaced by the decimal gate number; the title has no '[' and is
                // the same in every row.
                for (const char* p = kGateGroups[i]; *p; ++p) {
                    if (*p == '[')
                        name += std::to_string(gate);
                    else
                        name += *p;
                }
                table[gate - 1][i] = name;
            }
        }
        return table;
    }();
    return names;
}

// GetParamName returns null for numbers it does not know, and null must not reach a %s conversion,
// so "(null)" is printed instead.
const char* OrNull(const char* name) { return name ? name : "(null)"; }

}  // namespace

CZulFormat::~CZulFormat() = default;

const char* CZulFormat::GetStateName(unsigned code) { return FindName(kStateNames, code, "UNKNOWN STAT"); }

const char* CZulFormat::GetErrorName(unsigned code) { return FindName(kErrorNames, code, "UNKNOWN ERROR"); }

// group is at most 255; groups 15 to 99, 117 and above, and any parameter past the end of its
// table, give null.
const char* CZulFormat::GetParamName(std::uint8_t group, std::uint8_t parameter) {
    constexpr std::size_t groupCount = sizeof kGroups / sizeof kGroups[0];
    if (group < groupCount)
        return parameter < kGroups[group].size ? kGroups[group].entries[parameter] : nullptr;
    if (group == 100) return parameter < 2 ? kGroup100[parameter] : nullptr;
    // The pointer comes from the static gate table, so it stays valid for the whole run.
    if (group >= kFirstGateGroup && group <= kLastGateGroup && parameter < kGateEntries)
        return GetGateNames()[group - kFirstGateGroup][parameter].c_str();
    return nullptr;
}

// Returns false and puts the error name in text when the block carries a non-zero error code;
// returns true with the success text otherwise.
bool CZulFormat::GetResultText(const IO_BLOCK& block, std::string& text) {
    if (block.Error() != 0) {
        text = FormatC("The following error occurred:\r\n%s", GetErrorName(block.Error()));
        return false;
    }
    text = "Operation successful !";
    return true;
}

// Adds n blocks to m_blockQueue, records n as m_blockCount and always reports success.
bool CZulFormat::SetBlocks(const IO_BLOCK* blocks, int n) {
    m_blockQueue.Add(blocks, n);
    m_blockCount = n;
    return true;
}

void CZulFormat::AddText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Each piece is cut to at most kMaxPieceLength characters before it is stored.
    std::string piece = VFormatC(format, args);
    va_end(args);
    // A piece ends at its first NUL, as a C string does.
    piece.resize(std::min({piece.find('\0'), piece.size(), static_cast<std::size_t>(kMaxPieceLength)}));
    m_pieces.push_back(std::move(piece));
}

// Joins every stored piece in the order added and then empties the store, so a second call with no
// AddText between returns 0 and an empty text.
int CZulFormat::GetText(std::string& text) {
    text.clear();
    for (const std::string& piece : m_pieces) text += piece;
    m_pieces.clear();
    return static_cast<int>(text.size());
}

// Blocks are decoded in array order and their text only accumulates; it is fetched with GetText.
// Always returns true.
bool CZulBlockDecode::Decode(const IO_BLOCK* blocks, unsigned n) {
    for (unsigned i = 0; i < n; ++i) DecodeBlock(blocks[i]);
    return true;
}

// Prints the group and parameter in two-character fields and then their name, e.g. "Cmd:( 3/ 9)
// SENSe:FREQuency;".
void CZulBlockDecode::AddCommandPiece(const IO_BLOCK& block) {
    AddText("Cmd:(%2d/%2d) %s;", block.Group(), block.Param(),
            OrNull(GetParamName(block.Group(), block.Param())));
}

// Writes one line per block: the kind letter and ';', then fields chosen by that letter, then CR
// LF. A kind not handled below still gives a line such as "Q;" with no fields.
void CZulBlockDecode::DecodeBlock(const IO_BLOCK& block) {
    const replyblock::Fields f = block.Decode();
    AddText("%c;", f.kind);
    // For the state kinds, the group field carries the state code.
    const auto stateText = [&] { AddText("State:%03d %s;", f.group, GetStateName(f.group)); };
    const auto errorText = [&] { AddText("Errcde:%03d %s;", f.error, GetErrorName(f.error)); };
    // A word equal to kUndefined prints fixed text in place of a number; both forms start with
    // ';', so the field count stays the same.
    const auto floatOrUndef = [&](std::size_t i, const char* undefText) {
        if (f.words[i] == replyblock::kUndefined)
            AddText("%s", undefText);
        else
            AddText(";%+.7e", static_cast<double>(f.Float(i)));
    };
    const auto threeFloats = [&] {
        AddText("%+.7e;%+.7e;%+.7e", static_cast<double>(f.Float(0)), static_cast<double>(f.Float(1)),
                static_cast<double>(f.Float(2)));
    };

    switch (f.kind) {
    case 'A':
    case 'P':
    case 'a':
        AddText("Index: %u; ", static_cast<unsigned>(f.index));
        // Kind 'a' prints the first value with seven decimals, 'A' and 'P' with eight; the second
        // and third values always use seven.
        AddText(f.kind == 'a' ? "R0,1,2: %+.7e" : "R0,1,2: %+.8e", static_cast<double>(f.Float(0)));
        // The padding makes the text 14 characters after ';', the width of a %+.7e value such as
        // +1.2345678e+00.
        floatOrUndef(1, ";undef         ");
        floatOrUndef(2, ";undef");
        break;
    case 'B':
        // The codec reads at most the nine bytes of the data field.
        AddText("Idx: %d;", static_cast<int>(f.index));
        // Cnt is the number of bytes the codec actually returned, not a count taken from the
        // block.
        AddText("Cnt: %d;", static_cast<int>(f.data.size()));
        for (const std::uint8_t byte : f.data) AddText("0x%02x; ", static_cast<unsigned>(byte));
        break;
    case 'E':
        stateText();
        errorText();
        threeFloats();
        break;
    case 'e':
        stateText();
        // The error byte is scaled from 0..255 to 0..100 with no decimals, so 51 prints "20;" and
        // 255 prints "100;".
        AddText("%02.0f;", f.error / 2.55);
        threeFloats();
        break;
    // The three raw words are printed as hex, with no leading zeros.
    case 'F':
        AddText("Grp:(%2d) ", f.group);
        AddText("B1,2,3: 0x%lx", static_cast<unsigned long>(f.words[0]));
        AddText(";0x%lx", static_cast<unsigned long>(f.words[1]));
        AddText(";0x%lx", static_cast<unsigned long>(f.words[2]));
        break;
    // 'L', 'M' and 'N' carry one value, shown as a float, a hex word or a signed integer, followed
    // by the command it belongs to.
    case 'L':
        AddText("Val: %g;", static_cast<double>(f.Float(0)));
        AddCommandPiece(block);
        break;
    case 'M':
        AddText("Val: 0x%lx;", static_cast<unsigned long>(f.words[0]));
        AddCommandPiece(block);
        break;
    case 'N':
        AddText("Val: %ld;", static_cast<long>(f.Int(0)));
        AddCommandPiece(block);
        break;
    case 'R':
        errorText();
        AddCommandPiece(block);
        break;
    case 'T': {
        std::string chars = f.text;
        // CR and LF become spaces, so the text cannot break the one-line-per-block layout.
        std::replace_if(
            chars.begin(), chars.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        // The index is read as a signed 16-bit value, so 65535 prints as "Idx:-01;".
        AddText("Idx:%03d;", static_cast<int>(static_cast<std::int16_t>(f.index)));
        // The text is left-aligned and padded to at least ten characters between the angle
        // brackets.
        AddText("<%-10s>;", chars.c_str());
        AddCommandPiece(block);
        break;
    }
    // 'U', 'V' and 'W' give the default, upper and lower values of a parameter, as floats, hex
    // words or integers; 'V' labels its second and third words En0 and En1.
    case 'U':
        AddText("Def: %g;", static_cast<double>(f.Float(0)));
        AddText("Hi : %g;", static_cast<double>(f.Float(1)));
        AddText("Low: %g;", static_cast<double>(f.Float(2)));
        AddCommandPiece(block);
        break;
    case 'V':
        AddText("Def: 0x%lx;", static_cast<unsigned long>(f.words[0]));
        AddText("En0: 0x%lx;", static_cast<unsigned long>(f.words[1]));
        AddText("En1: 0x%lx;", static_cast<unsigned long>(f.words[2]));
        AddCommandPiece(block);
        break;
    case 'W':
        AddText("Def: %ld;", static_cast<long>(f.Int(0)));
        AddText("Hi : %ld;", static_cast<long>(f.Int(1)));
        AddText("Low: %ld;", static_cast<long>(f.Int(2)));
        AddCommandPiece(block);
        break;
    // 'X' carries only an error code, 'Z' a state and an error, and 'z' a state alone.
    case 'X':
        errorText();
        break;
    case 'Z':
        stateText();
        errorText();
        break;
    case 'z':
        stateText();
        break;
    default:
        break;
    }
    // The line end is added for every kind, including those the switch does not handle.
    AddText("\r\n");
}
