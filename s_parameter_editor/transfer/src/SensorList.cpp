/*
 * Builds the list of attached sensors from two sources and provides the VISA query helpers that
 * the transfer code uses. The constructor opens the Ostrel driver and binds the VISA library. Scan
 * clears the list and adds matching VISA resources first, USB ones by their attributes and LAN
 * ones by an identity query. Ostrel devices come afterwards and are skipped when their type and
 * serial are already listed, so a sensor reachable both ways appears once, as a VISA entry. The
 * static Visa* helpers write a command ending in a line feed, then read one text line or one
 * definite-length block, and turn malformed replies into VI_ERROR_INV_FMT.
 */
#include "transfer/SensorList.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <locale>

#include "transfer/OstrelSession.h"
#include "transfer/VisaBinding.h"
#include "transfer/VisaSession.h"

namespace {

constexpr const char* kUsbExpression = "USB?::0x1BC7?*INSTR";
// LAN resources match any TCP/IP instrument; only their identity reply narrows them down.
constexpr const char* kLanExpression = "TCPIP?*INSTR";
// Largest text reply ReadLine takes in one read; a longer line ends with VI_SUCCESS_MAX_CNT
// instead of VI_SUCCESS.
constexpr std::size_t kReplySize = 4096;

// A default-constructed locale is a copy of the global one, so case folding follows the program's
// current locale.
std::string Upper(std::string text) {
    const std::locale user;
    for (char& c : text) c = std::toupper(c, user);
    return text;
}

// Only the prefix's length is compared, and a text shorter than the prefix never matches: "AB"
// does not start with "ABC".
bool StartsNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

bool EndsNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && Upper(text.substr(text.size() - suffix.size())) == Upper(suffix);
}

std::string TrimSpace(const std::string& text) {
    const std::locale user;
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(text[b], user)) ++b;
    while (e > b && std::isspace(text[e - 1], user)) --e;
    return text.substr(b, e - b);
}

// Strips runs of double quotes and line feeds from both ends, so "\"x\"\n" becomes x; spaces
// beside the quotes stay.
std::string TrimQuotesAndLineFeeds(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == '"' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == '"' || text[e - 1] == '\n')) --e;
    return text.substr(b, e - b);
}

ViStatus WriteText(const VisaFunctions& visa, ViSession session, const std::string& text) {
    ViUInt32 written = 0;
    return visa.viWrite(session, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<ViUInt32>(text.size()), &written);
}

// Reads exactly `count` bytes of a block's head or data: the read must end on
// the count. A reply that ends (END) before is not the block it announced.
ViStatus ReadCounted(const VisaFunctions& visa, ViSession session, char* target, ViUInt32 count,
                     ViUInt32& got) {
    got = 0;
    const ViStatus status = visa.viRead(session, reinterpret_cast<unsigned char*>(target), count, &got);
    // Callers compare against VI_SUCCESS_MAX_CNT, which means the count was filled; errors and
    // other completion codes reach them unchanged.
    return status == VI_SUCCESS ? VI_ERROR_INV_FMT : status;
}

// Reads a text reply (identity, error queue, info item) as one line: the
// library stops at its line feed even where a '#' with digits behind a comma
// would start a definite-length block. Block reads keep the setting off.
ViStatus ReadLine(const VisaFunctions& visa, ViSession session, std::string& reply) {
    ViStatus status = visa.viSetAttribute(session, VI_ATTR_TERMCHAR_EN, 1);
    if (status < VI_SUCCESS) return status;
    reply.assign(kReplySize, '\0');
    ViUInt32 got = 0;
    status = visa.viRead(session, reinterpret_cast<unsigned char*>(&reply[0]), kReplySize, &got);
    reply.resize(got);
    // The setting is switched off even after a failed read, so a later block read is not cut at a
    // line-feed byte inside binary data.
    const ViStatus off = visa.viSetAttribute(session, VI_ATTR_TERMCHAR_EN, 0);
    if (status == VI_SUCCESS_TERM_CHAR) status = VI_SUCCESS;
    // A read that succeeded but could not switch the setting off reports that failure. A reply
    // filling kReplySize bytes without a line feed keeps VI_SUCCESS_MAX_CNT, which every caller
    // treats as a bad reply.
    return status == VI_SUCCESS && off < VI_SUCCESS ? off : status;
}

bool AllDigits(const std::string& text) {
    // An empty string is rejected, so a system error reply with nothing before its comma fails.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// One definite-length block reply ("#<d><length><data>" and its line feed).
ViStatus ReadBlockReply(const VisaFunctions& visa, ViSession session, std::string& block) {
    ViStatus status = VI_SUCCESS;
    char byte = 0;
    ViUInt32 got = 0;
    if ((status = ReadCounted(visa, session, &byte, 1, got)) != VI_SUCCESS_MAX_CNT) return status;
    if (byte != '#') return VI_ERROR_INV_FMT;
    if ((status = ReadCounted(visa, session, &byte, 1, got)) != VI_SUCCESS_MAX_CNT) return status;
    // "#0" (a block of unknown length) is not a definite-length block.
    if (byte < '1' || byte > '9') return VI_ERROR_INV_FMT;
    // Example: "#3" announces three length digits; "#3512" gives a length of 512, then 512 data
    // bytes and a line feed must follow.
    std::string digits(static_cast<std::size_t>(byte - '0'), '\0');
    if ((status = ReadCounted(visa, session, &digits[0], static_cast<ViUInt32>(digits.size()), got)) !=
        VI_SUCCESS_MAX_CNT)
        return status;
    if (!AllDigits(digits)) return VI_ERROR_INV_FMT;
    const unsigned long long length = std::stoull(digits);
    // Over-long lengths are refused before any buffer is allocated; at most nine digits cannot
    // overflow stoull.
    if (length > SensorList::kMaxBlockLength) return VI_ERROR_INV_FMT;
    block.assign(static_cast<std::size_t>(length), '\0');
    if (length > 0) {
        status = ReadCounted(visa, session, &block[0], static_cast<ViUInt32>(length), got);
        // On a short read the block is cut to what arrived before the status is returned.
        block.resize(got);
        if (status != VI_SUCCESS_MAX_CNT) return status;
    }
    // The line feed behind the block ends the reply.
    got = 0;
    // With the termination character off, a final line feed arrives as VI_SUCCESS with one byte.
    // VI_SUCCESS_MAX_CNT means more bytes follow the block, and the next check rejects it.
    status = visa.viRead(session, reinterpret_cast<unsigned char*>(&byte), 1, &got);
    if (status < VI_SUCCESS) return status;
    if (status != VI_SUCCESS || got != 1 || byte != '\n') return VI_ERROR_INV_FMT;
    return VI_SUCCESS;
}

}  // namespace

// A driver that fails to open is only logged and m_driverOpen is cleared, so Scan skips Ostrel and
// CloseDriver closes nothing.
SensorList::SensorList(std::int32_t timeout) : m_timeout(timeout) {
    const ZulStatus status = ZulOpenDriver();
    if (status != ostrel::kSuccess) {
        SensorList::Log(transfer::OstrelSession::StatusText(status).c_str());
        m_driverOpen = false;
    }
    // Binding the VISA library may fail in any way; nothing is shown then.
    try {
        m_visaAvailable = Visa() != nullptr;
    } catch (...) {
        m_visaAvailable = false;
    }
    if (!m_visaAvailable) std::cerr << "VISA not available." << std::endl;
}

SensorList::~SensorList() { CloseDriver(); }

void SensorList::CloseDriver() {
    // Clearing the flag keeps the destructor from closing a driver that an earlier CloseDriver
    // already closed.
    if (m_driverOpen) ZulCloseDriver();
    m_driverOpen = false;
}

void SensorList::Log(const char* text) { std::cerr << text << std::endl; }

const VisaFunctions* SensorList::Visa() { return BoundVisa(); }

bool SensorList::ReportDriverError(ZulStatus status) {
    if (status == ostrel::kSuccess) return false;
    Log(transfer::OstrelSession::StatusText(status).c_str());
    return true;
}

bool SensorList::ReportVisaError(ViStatus status) {
    if (status == VI_SUCCESS) return false;
    // The list holds no instrument session of its own.
    Log(transfer::VisaSession::StatusText(0, status).c_str());
    return true;
}

void SensorList::AddSensor(const std::string& descriptor, const std::string& type, const std::string& serial,
                           int connectionType) {
    m_sensors.push_back({descriptor, type, serial, connectionType});
}

// VISA is scanned first because ScanOstrel skips sensors already listed. If no resource manager
// opens, only Ostrel devices are listed.
void SensorList::Scan(bool includeNetworkResources) {
    m_sensors.clear();
    // Visa() is asked again because the binding follows the environment variable and can be null
    // for the library named now.
    const VisaFunctions* visa = m_visaAvailable ? Visa() : nullptr;
    if (visa) {
        ViSession resourceManager = 0;
        if (visa->viOpenDefaultRM(&resourceManager) >= VI_SUCCESS) {
            ScanVisa(resourceManager, kUsbExpression, false);
            if (includeNetworkResources) ScanVisa(resourceManager, kLanExpression, true);
            visa->viClose(resourceManager);
        }
    }
    if (m_driverOpen) ScanOstrel();
}

// Requires a bound library, since Visa() is dereferenced directly; Scan calls this only after
// checking.
void SensorList::ScanVisa(ViSession resourceManager, const char* expression, bool lan) {
    const VisaFunctions& visa = *Visa();
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[256] = {};
    ViStatus status = visa.viFindRsrc(resourceManager, expression, &list, &count, name);
    for (; status == VI_SUCCESS; status = visa.viFindNext(list, name)) {
        // Forcing the last byte to NUL bounds the name even when the library fills the whole
        // buffer.
        name[sizeof name - 1] = '\0';
        ViSession session = 0;
        if (visa.viOpen(resourceManager, name, VI_NULL, VI_NULL, &session) < VI_SUCCESS) continue;
        if (!lan) {
            char model[256] = {}, serial[256] = {};
            // USB resources are recognised from session attributes without a query. A failed model
            // read gives "error", which fails the prefix test; a failed serial read still lists
            // the sensor with the serial "error".
            if (visa.viGetAttribute(session, VI_ATTR_MODEL_NAME, model) < VI_SUCCESS)
                std::strcpy(model, "error");
            if (visa.viGetAttribute(session, VI_ATTR_USB_SERIAL_NUM, serial) < VI_SUCCESS)
                std::strcpy(serial, "error");
            model[255] = serial[255] = '\0';
            if (StartsNoCase(model, "ZUL")) AddSensor(name, model, serial, 1);
        } else {
            std::string manufacturer, model, serial, firmware;
            // LAN resources must answer *idn? with a manufacturer that starts and ends with fixed
            // names joined by an ampersand, and a model with the USB prefix. Both kinds get
            // connection type 1, the VISA session.
            if (VisaQueryIdentity(session, manufacturer, model, serial, firmware) == VI_SUCCESS &&
                StartsNoCase(manufacturer, "VELTO") && manufacturer.find('&') != std::string::npos &&
                EndsNoCase(manufacturer, "MARRUNE") && StartsNoCase(model, "ZUL"))
                AddSensor(name, model, serial, 1);
        }
        visa.viClose(session);
    }
    if (list) visa.viClose(list);
}

void SensorList::ScanOstrel() {
    // The device list stays locked while it is walked and is committed afterwards, so each index
    // refers to the same list.
    ZulLockDeviceList();
    std::int32_t count = 0;
    ZulGetDeviceListLength(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        char descriptor[640] = {}, type[128] = {}, serial[128] = {};
        std::int32_t flag = 0;
        if (ZulGetDeviceInfo(i, descriptor, type, serial, &flag) != ostrel::kSuccess || flag == 0) continue;
        bool listed = false;
        // Duplicates are decided by type and serial alone; the descriptor is not compared.
        for (const SensorListEntry& e : m_sensors)
            listed = listed || (e.type == type && e.serialNo == serial);
        if (!listed) AddSensor(descriptor, type, serial, 0);
    }
    ZulCommitDeviceList();
}

ViStatus SensorList::VisaWriteBlock(ViSession session, std::string command, const std::string& data) {
    const VisaFunctions* visa = Visa();
    if (!visa) return VI_ERROR_SYSTEM_ERROR;
    const std::string length = std::to_string(data.size());
    // Example: 1234 bytes give the length "1234" with 4 digits, so the command becomes "<command>
    // #41234<data>\n"; empty data gives " #10".
    command += " #" + std::to_string(length.size()) + length;
    command += data;
    command += '\n';
    return WriteText(*visa, session, command);
}

ViStatus SensorList::VisaQueryBlock(ViSession session, std::string command, std::string& block) {
    const VisaFunctions* visa = Visa();
    if (!visa) return VI_ERROR_SYSTEM_ERROR;
    ViStatus status = WriteText(*visa, session, command + "\n");
    if (status < VI_SUCCESS) return status;
    status = ReadBlockReply(*visa, session, block);
    // A refused reply may go on behind what was read, and the library may
    // still take it for block data: a device clear drops it, so the next
    // query on the session reads its own reply. The caller hears of the
    // refusal; a clear that fails shows at the session's next operation.
    if (status == VI_ERROR_INV_FMT) visa->viClear(session);
    return status;
}

ViStatus SensorList::VisaQueryString(ViSession session, std::string command, std::string& reply) {
    const VisaFunctions* visa = Visa();
    if (!visa) return VI_ERROR_SYSTEM_ERROR;
    ViStatus status = WriteText(*visa, session, command + "\n");
    if (status < VI_SUCCESS) return status;
    status = ReadLine(*visa, session, reply);
    if (status != VI_SUCCESS) return status;
    // Surrounding quotes and line feeds are removed only from a reply that ended at its line feed.
    reply = TrimQuotesAndLineFeeds(reply);
    return VI_SUCCESS;
}

ViStatus SensorList::VisaQueryIdentity(ViSession session, std::string& manufacturer, std::string& model,
                                       std::string& serial, std::string& firmware) {
    const VisaFunctions* visa = Visa();
    if (!visa) return VI_ERROR_SYSTEM_ERROR;
    ViStatus status = WriteText(*visa, session, "*idn?\n");
    if (status < VI_SUCCESS) return status;
    std::string reply;
    status = ReadLine(*visa, session, reply);
    if (status != VI_SUCCESS) return status < VI_SUCCESS ? status : VI_ERROR_INV_FMT;
    // Example: " A, B ,C,D\n" yields the fields A, B, C and D. A comma inside any field makes five
    // fields, and the reply is refused.
    reply = TrimSpace(reply);
    std::vector<std::string> fields(1);
    for (char c : reply) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() != 4) return VI_ERROR_INV_FMT;
    manufacturer = TrimSpace(fields[0]);
    model = TrimSpace(fields[1]);
    serial = TrimSpace(fields[2]);
    firmware = TrimSpace(fields[3]);
    return VI_SUCCESS;
}

ViStatus SensorList::VisaQuerySystemError(ViSession session, int& code, std::string& message) {
    const VisaFunctions* visa = Visa();
    if (!visa) return VI_ERROR_SYSTEM_ERROR;
    ViStatus status = WriteText(*visa, session, "syst:err?\n");
    if (status < VI_SUCCESS) return status;
    std::string reply;
    status = ReadLine(*visa, session, reply);
    if (status != VI_SUCCESS) return status < VI_SUCCESS ? status : VI_ERROR_INV_FMT;
    const auto comma = reply.find(',');
    const std::string number = reply.substr(0, comma);
    const std::string digits =
        !number.empty() && (number[0] == '-' || number[0] == '+') ? number.substr(1) : number;
    // The sign is allowed but not counted. With the nine-digit cap, stoi cannot overflow:
    // "+5,\"text\"" gives code 5 and the message text, and a reply without a comma gives an empty
    // message.
    if (!AllDigits(digits) || digits.size() > 9) return VI_ERROR_INV_FMT;
    code = std::stoi(number);
    message = comma == std::string::npos ? std::string() : TrimQuotesAndLineFeeds(reply.substr(comma + 1));
    return VI_SUCCESS;
}
