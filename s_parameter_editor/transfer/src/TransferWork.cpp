/*
 * Runs the transfer steps shared by both session kinds: uploads and downloads on the worker
 * thread, for the Ostrel driver and for VISA, plus helpers on the caller's thread that read Ostrel
 * results and compare calibration dates. Each transfer first picks the user or the factory data
 * set. Ostrel decides by probing a command and reading the error queue; VISA decides by searching
 * the sensor's header list. An Ostrel upload only sends its query, and the block waits in the
 * driver until ReadBinaryResult fetches it through FindResult.
 */
#include "transfer/TransferWork.h"

#include <chrono>
#include <regex>
#include <thread>

#include "transfer/SensorList.h"
#include "transfer/VisaBinding.h"

namespace transfer {

namespace {
constexpr ZulStatus kKnowsUserDataSet = ostrel::kSensorFormatError;   // 0xD0000001 after the probe
constexpr ZulStatus kUnknownCommand = ostrel::kSensorUnknownCommand;  // 0xD0000089

ViStatus SetTimeout(ViSession session, std::int32_t timeoutMs) {
    const VisaFunctions* visa = BoundVisa();
    if (!visa) return VI_ERROR_SYSTEM_ERROR;
    return visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, static_cast<ViAttrState>(timeoutMs));
}

using Clock = std::chrono::steady_clock;

// The failure for a probe answer that is neither of the two expected codes.
// The answer 0 (no error at all) becomes the sensor's error 0, so that the
// report names the code rather than reading as a success.
ZulStatus UnexpectedProbeAnswer(std::int32_t code) { return code == 0 ? ostrel::kSensorErrorBase : code; }
}  // namespace

// Entries follow CalDates' order. The VISA forms clear the status with *cls before each query and
// use single quotes; the Ostrel forms use double quotes.
const char* const kOstrelDateQueries[5] = {"syst:info? \"cal. misc.\"", "syst:info? \"cal. abs.\"",
                                           "syst:info? \"cal. refl.\"", "syst:info? \"cal. temp.\"",
                                           "syst:info? \"cal. lin.\""};
const char* const kVisaDateQueries[5] = {"*cls;syst:info? 'cal. misc.'", "*cls;syst:info? 'cal. abs.'",
                                         "*cls;syst:info? 'cal. refl.'", "*cls;syst:info? 'cal. temp.'",
                                         "*cls;syst:info? 'cal. lin.'"};

bool HasUserDataSet(const std::string& headerList) {
    // Case-sensitive search for ":CALibration", then any run of printable non-space characters,
    // then ":USER:DATA". Both ":CALibration:USER:DATA" and ":CALibration[:X]:USER:DATA" match.
    static const std::regex pattern(":CALibration[[:graph:]]*:USER:DATA");
    return std::regex_search(headerList, pattern);
}

ZulStatus UploadLegacyWork(ZulHandle handle, std::int32_t timeoutMs, bool alwaysUseFactoryDataSet) {
    if (!alwaysUseFactoryDataSet) {
        ZulStatus status = ZulEmptyAllBuffers(handle);
        if (status == ostrel::kSuccess) status = ZulSendCommand(handle, "cal:user:data?", timeoutMs);
        std::int32_t code = 0;
        if (status == ostrel::kSuccess) status = ZulGetError(handle, &code);
        if (status != ostrel::kSuccess) return status;
        // Any error code other than unknown-command leaves the user query standing and returns
        // success; its result then waits in Ostrel for TakeUpload.
        if (code != kUnknownCommand) return ostrel::kSuccess;
    }
    const ZulStatus status = ZulEmptyAllBuffers(handle);
    if (status != ostrel::kSuccess) return status;
    return ZulSendCommand(handle, "cal:data?", timeoutMs);
}

ViStatus UploadVisaWork(ViSession session, std::int32_t timeoutMs, std::string* data,
                        bool alwaysUseFactoryDataSet) {
    if (!alwaysUseFactoryDataSet) {
        std::string headers;
        // timeoutMs is applied only before the user data set query. The header query and the
        // factory query run with the time-out the session already has.
        ViStatus status = SensorList::VisaQueryBlock(session, "*cls;syst:help:head?", headers);
        if (status != VI_SUCCESS) return status;
        if (HasUserDataSet(headers)) {
            if ((status = SetTimeout(session, timeoutMs)) < VI_SUCCESS) return status;
            return SensorList::VisaQueryBlock(session, "*cls;cal:user:data?", *data);
        }
    }
    return SensorList::VisaQueryBlock(session, "*cls;cal:data?", *data);
}

ZulStatus DownloadLegacyWork(ZulHandle handle, std::int32_t timeoutMs, bool useFactoryDataSet,
                             const std::string* data) {
    const auto length = static_cast<std::int32_t>(data->size());
    if (!useFactoryDataSet) {
        ZulStatus status = ZulSendCommand(handle, "cal:user:data #10", timeoutMs);
        std::int32_t code = 0;
        if (status == ostrel::kSuccess) status = ZulGetError(handle, &code);
        if (status != ostrel::kSuccess) return status;
        if (code == kKnowsUserDataSet) {
            // Emptying the queue removes the probe's answer, so ConfirmDownload's later error
            // check sees only what the block write left.
            if ((status = ZulEmptyErrorQueue(handle)) != ostrel::kSuccess) return status;
            return ZulSendBinaryBlock(handle, "cal:user:data", data->data(), length, timeoutMs);
        }
        // Any other answer, 0 included, writes nothing and is the failure.
        if (code != kUnknownCommand) return UnexpectedProbeAnswer(code);
    }
    // The queue is emptied whether or not a probe ran, since it may still hold the unknown-command
    // answer.
    const ZulStatus status = ZulEmptyErrorQueue(handle);
    if (status != ostrel::kSuccess) return status;
    return ZulSendBinaryBlock(handle, "cal:data", data->data(), length, timeoutMs);
}

ViStatus DownloadVisaWork(ViSession session, std::int32_t timeoutMs, bool useFactoryDataSet,
                          const std::string* data) {
    ViStatus status = VI_SUCCESS;
    if (!useFactoryDataSet) {
        std::string headers;
        if ((status = SensorList::VisaQueryBlock(session, "*cls;syst:help:head?", headers)) != VI_SUCCESS)
            return status;
        if (HasUserDataSet(headers)) {
            if ((status = SetTimeout(session, timeoutMs)) < VI_SUCCESS) return status;
            return SensorList::VisaWriteBlock(session, "*cls;cal:user:data", *data);
        }
    }
    // The factory block write also runs with timeoutMs.
    if ((status = SetTimeout(session, timeoutMs)) < VI_SUCCESS) return status;
    return SensorList::VisaWriteBlock(session, "*cls;cal:data", *data);
}

namespace {

// Waits at most timeoutMs for the sensor's first result, then passes over
// results of other kinds; true when one of `kind` is next. A sensor that
// never answers gives false.
bool FindResult(ZulHandle handle, std::int32_t kind, std::int32_t timeoutMs, const StatusReport& report) {
    // The wait polls with yield rather than sleeping, so it keeps a core busy until data arrives
    // or the deadline passes. Statuses go to report but never end the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::int32_t available = 0;
    report(ZulDataAvailable(handle, &available));
    while (!available) {
        if (Clock::now() > deadline) return false;
        std::this_thread::yield();
        report(ZulDataAvailable(handle, &available));
    }
    for (;;) {
        std::int32_t got = -1, first = 0, second = 0;
        report(ZulGetData(handle, &got, &first, &second));
        // Results of other kinds are discarded one at a time; a string result queued ahead of the
        // binary block is dropped. Once nothing is left, false comes back without waiting again.
        if (got == kind) return true;
        report(ZulDiscardResult(handle));
        available = 0;
        report(ZulDataAvailable(handle, &available));
        if (!available) return false;
    }
}

}  // namespace

std::string ReadBinaryResult(ZulHandle handle, std::int32_t timeoutMs, const StatusReport& report) {
    if (!FindResult(handle, ostrel::kBinaryResult, timeoutMs, report)) return {};
    std::int32_t length = 0;
    // A failing length query or a negative length gives an empty block.
    if (report(ZulGetBinaryResultLength(handle, &length)) || length < 0) return {};
    std::string block(static_cast<std::size_t>(length), '\0');
    std::int32_t count = 0;
    report(ZulGetBinaryResult(handle, length ? &block[0] : nullptr, length, &count));
    return block;
}

std::string ReadStringResult(ZulHandle handle, std::int32_t timeoutMs, const StatusReport& report) {
    if (!FindResult(handle, ostrel::kStringResult, timeoutMs, report)) return {};
    const std::int32_t length = ZulGetStringResult(handle, nullptr, 0);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    report(ZulGetStringResult(handle, &text[0], length));
    // c_str() drops the trailing NUL that the length counted.
    return text.c_str();
}

std::string CalDateWarning(const CalDates& dataSet, const CalDates& sensor) {
    static const char* const kLabels[5] = {"Miscellaneous", "Absolute", "Reflection", "Temperature",
                                           "Linearity"};
    // Equal arrays give an empty string, meaning no question is asked. If only the temperature
    // dates differ, the text holds the question and one Temperature entry showing both dates.
    if (dataSet == sensor) return {};
    std::string text = "Different calibration dates detected! Proceed?\n\n";
    for (std::size_t i = 0; i < 5; ++i) {
        if (dataSet[i] == sensor[i]) continue;
        text += std::string(kLabels[i]) + ":\n\tDate in cal. data set: " + dataSet[i] +
                "\n\tDate in sensor: " + sensor[i] + "\n";
    }
    return text;
}

}  // namespace transfer
