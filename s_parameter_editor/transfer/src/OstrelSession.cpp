/*
 * Wraps one sensor opened through the Ostrel driver behind the SensorSession interface. Open
 * stores the handle that every later call uses. The work closures copy that handle, so the worker
 * thread never touches this object; TakeUpload and ConfirmDownload then finish the transfer on the
 * caller's thread. Failures go through Report, which logs the library's text and returns true, so
 * calls chain as "if (Report(...)) fail".
 */
#include "transfer/OstrelSession.h"

namespace transfer {

OstrelSession::OstrelSession(std::int32_t timeoutMs, LogSink log)
    : m_timeout(timeoutMs), m_log(std::move(log)) {}

OstrelSession::~OstrelSession() { Close(); }

// The first call with no buffer returns the text's length and the second fills a buffer of that
// size; c_str() drops any trailing NUL that the length counted.
std::string OstrelSession::StatusText(ZulStatus status) {
    const std::int32_t length = ZulGetErrorText(status, nullptr, 0);
    if (length <= 0) return "Unknown Ostrel status!";
    std::string text(static_cast<std::size_t>(length), '\0');
    ZulGetErrorText(status, &text[0], length);
    return text.c_str();
}

bool OstrelSession::Report(Status status) {
    if (status == ostrel::kSuccess) return false;
    m_log(StatusText(status).c_str());
    return true;
}

bool OstrelSession::Open(const std::string& descriptor) {
    m_handle = 0;
    // A zero handle counts as failure even with a success status, so m_handle is non-zero only for
    // an open sensor.
    if (Report(ZulOpenSensor(descriptor.c_str(), &m_handle)) || m_handle == 0) {
        m_handle = 0;
        return false;
    }
    return true;
}

bool OstrelSession::ReadCalDates(CalDates& dates) {
    const StatusReport report = [this](ZulStatus s) { return Report(s); };
    // A date that cannot be asked for stays empty; the date check shows it.
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // Buffers are emptied before each query so that the string read next answers that query.
        if (Report(ZulEmptyAllBuffers(m_handle)) ||
            Report(ZulSendCommand(m_handle, kOstrelDateQueries[i], m_timeout)))
            continue;
        dates[i] = ReadStringResult(m_handle, m_timeout, report);
    }
    return true;
}

// The data pointer is unused: the Ostrel upload leaves its block in the driver, and TakeUpload
// fetches it afterwards.
Work OstrelSession::UploadWork(std::int32_t timeoutMs, bool alwaysUseFactoryDataSet, std::string*) const {
    const ZulHandle handle = m_handle;
    return [handle, timeoutMs, alwaysUseFactoryDataSet]() {
        return UploadLegacyWork(handle, timeoutMs, alwaysUseFactoryDataSet);
    };
}

Work OstrelSession::DownloadWork(std::int32_t timeoutMs, bool useFactoryDataSet,
                                 const std::string* data) const {
    const ZulHandle handle = m_handle;
    // Only the pointer is captured, so the string must outlive the worker's run.
    return [handle, timeoutMs, useFactoryDataSet, data]() {
        return DownloadLegacyWork(handle, timeoutMs, useFactoryDataSet, data);
    };
}

bool OstrelSession::TakeUpload(Status status, std::string& data) {
    if (Report(status)) return false;
    data = ReadBinaryResult(m_handle, m_timeout, [this](ZulStatus s) { return Report(s); });
    return true;
}

bool OstrelSession::ConfirmDownload(std::optional<std::string>& refusal) {
    std::int32_t code = 0;
    const ZulStatus errorStatus = ZulGetError(m_handle, &code);
    // Vendor request 1: the sensor stores the data set and resets.
    const ZulStatus vendorStatus = ZulSendVendorOutRequest(m_handle, 1, 1, 0);
    // The error query and the vendor request both run before either is checked, so the reset
    // request goes out even when the error queue could not be read.
    if (Report(errorStatus) || Report(code) || Report(vendorStatus)) {
        refusal = "Download successful, but flash or reset error.";
        return false;
    }
    return true;
}

void OstrelSession::Close() {
    // Zeroing the handle turns a second Close, such as the destructor's after an explicit one,
    // into a no-op.
    if (m_handle) ZulCloseSensor(m_handle);
    m_handle = 0;
}

}  // namespace transfer
