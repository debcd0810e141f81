/*
 * Opens a VISA instrument session through the bound function table and takes an exclusive lock on
 * it. It also hands out upload and download work closures that capture the session handle by
 * value. Open gets the default resource manager, then the instrument session, then calls Lock. Any
 * failure on that path is logged through Report, and Close releases whatever was already acquired.
 * Close and the destructor close the handle that the closures captured, so the closures must run
 * while the session is still open.
 */
#include "transfer/VisaSession.h"

#include <cstring>

#include "transfer/SensorList.h"
#include "transfer/VisaBinding.h"

namespace transfer {

namespace {

constexpr ViUInt32 kLockTimeoutMs = 5000;

// Libraries without locks still transfer.
bool LockTolerated(ViStatus status) {
    // These statuses let Lock report success but leave m_locked false, so Close does not call
    // viUnlock.
    return status == VI_ERROR_NSUP_OPER || status == VI_WARN_EXT_FUNC_NIMPL;
}

}  // namespace

VisaSession::VisaSession(std::int32_t timeoutMs, LogSink log) : m_timeout(timeoutMs), m_log(std::move(log)) {}

VisaSession::~VisaSession() { Close(); }

// Falls back to fixed text when no binding exists or viStatusDesc fails; the last byte is forced
// to a terminator in either case.
std::string VisaSession::StatusText(ViSession session, ViStatus status) {
    char text[256] = {};
    const VisaFunctions* visa = BoundVisa();
    if (!visa || visa->viStatusDesc(session, status, text) < VI_SUCCESS)
        std::strcpy(text, "Unknown VISA status!");
    text[sizeof text - 1] = '\0';
    return text;
}

// Any status other than VI_SUCCESS, warnings included, is logged and counted as a failure.
bool VisaSession::Report(Status status) {
    if (status == VI_SUCCESS) return false;
    m_log(StatusText(m_session, status).c_str());
    return true;
}

bool VisaSession::Open(const std::string& descriptor) {
    const VisaFunctions* visa = BoundVisa();
    if (!visa) return false;
    // The handle is zeroed so that Close does not pass an unopened value to viClose.
    if (Report(visa->viOpenDefaultRM(&m_resourceManager))) {
        m_resourceManager = 0;
        return false;
    }
    // m_session is zeroed before Close, so Close closes only the resource manager.
    if (Report(visa->viOpen(m_resourceManager, descriptor.c_str(), VI_NULL, VI_NULL, &m_session))) {
        m_session = 0;
        Close();
        return false;
    }
    return Lock();
}

// On a hard lock failure Close runs, so a false result from Open leaves no handle open.
bool VisaSession::Lock() {
    const ViStatus status =
        BoundVisa()->viLock(m_session, VI_EXCLUSIVE_LOCK, kLockTimeoutMs, nullptr, nullptr);
    if (status == VI_SUCCESS) {
        m_locked = true;
        return true;
    }
    if (LockTolerated(status)) return true;
    Report(status);
    Close();
    return false;
}

ViStatus VisaSession::SetTimeout() {
    return BoundVisa()->viSetAttribute(m_session, VI_ATTR_TMO_VALUE, static_cast<ViAttrState>(m_timeout));
}

// Fills the slots in order and stops at the first failing query; earlier slots keep what they
// received.
bool VisaSession::ReadCalDates(CalDates& dates) {
    for (std::size_t i = 0; i < dates.size(); ++i)
        if (Report(SensorList::VisaQueryString(m_session, kVisaDateQueries[i], dates[i]))) return false;
    return true;
}

bool VisaSession::Prepare() { return !Report(SetTimeout()); }

// The closure stores the data pointer, so the string it points to must outlive the run of the
// closure.
Work VisaSession::UploadWork(std::int32_t timeoutMs, bool alwaysUseFactoryDataSet, std::string* data) const {
    const ViSession session = m_session;
    return [session, timeoutMs, data, alwaysUseFactoryDataSet]() {
        return UploadVisaWork(session, timeoutMs, data, alwaysUseFactoryDataSet);
    };
}

Work VisaSession::DownloadWork(std::int32_t timeoutMs, bool useFactoryDataSet,
                               const std::string* data) const {
    const ViSession session = m_session;
    return [session, timeoutMs, useFactoryDataSet, data]() {
        return DownloadVisaWork(session, timeoutMs, useFactoryDataSet, data);
    };
}

// On failure data is cleared, so a partial upload never reaches the caller.
bool VisaSession::TakeUpload(Status status, std::string& data) {
    if (!Report(status)) return true;
    data.clear();
    return false;
}

// A VISA failure leaves refusal untouched; only a nonzero device error code sets it to the
// device's message.
bool VisaSession::ConfirmDownload(std::optional<std::string>& refusal) {
    int code = 0;
    std::string message;
    if (Report(SetTimeout()) || Report(SensorList::VisaQuerySystemError(m_session, code, message)))
        return false;
    if (code == 0) return true;
    refusal = message;
    return false;
}

// Can be called repeatedly, since each handle is zeroed after it is closed. The unlock comes
// before the session is closed.
void VisaSession::Close() {
    const VisaFunctions* visa = BoundVisa();
    if (!visa) return;
    if (m_locked) visa->viUnlock(m_session);
    m_locked = false;
    if (m_session) visa->viClose(m_session);
    if (m_resourceManager) visa->viClose(m_resourceManager);
    m_session = 0;
    m_resourceManager = 0;
}

}  // namespace transfer
