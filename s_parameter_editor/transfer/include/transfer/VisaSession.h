#pragma once
// A sensor session through the VISA library: a resource manager and an
// instrument session, locked exclusively where the library supports locks.
// An upload reads the block on the worker; a download ends with the
// sensor's error queue.
#include "transfer/SensorSession.h"
#include "visa/VisaTypes.h"

namespace transfer {

class VisaSession : public SensorSession {
public:
    VisaSession(std::int32_t timeoutMs, LogSink log);
    ~VisaSession() override;

    // The VISA library's text for a status on `session` (0: none).
    static std::string StatusText(ViSession session, ViStatus status);

    bool Open(const std::string& descriptor) override;
    bool Report(Status status) override;
    bool ReadCalDates(CalDates& dates) override;
    bool Prepare() override;
    Work UploadWork(std::int32_t timeoutMs, bool alwaysUseFactoryDataSet, std::string* data) const override;
    Work DownloadWork(std::int32_t timeoutMs, bool useFactoryDataSet, const std::string* data) const override;
    bool TakeUpload(Status status, std::string& data) override;
    bool ConfirmDownload(std::optional<std::string>& refusal) override;
    void Close() override;

private:
    bool Lock();
    // Sets the session's time-out to the one given at construction.
    ViStatus SetTimeout();

    std::int32_t m_timeout;
    LogSink m_log;
    ViSession m_resourceManager = 0;
    ViSession m_session = 0;
    bool m_locked = false;
};

}  // namespace transfer
