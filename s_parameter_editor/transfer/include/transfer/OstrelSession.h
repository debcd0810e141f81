#pragma once
// A sensor session through Ostrel: the block of an upload waits in Ostrel
// until the GUI thread reads it; a download ends with the sensor's error
// queue and a vendor request that stores and resets.
#include "ostrel/Ostrel.h"
#include "transfer/SensorSession.h"

namespace transfer {

class OstrelSession : public SensorSession {
public:
    OstrelSession(std::int32_t timeoutMs, LogSink log);
    ~OstrelSession() override;

    // Ostrel's text for a status.
    static std::string StatusText(ZulStatus status);

    bool Open(const std::string& descriptor) override;
    bool Report(Status status) override;
    bool ReadCalDates(CalDates& dates) override;
    bool Prepare() override { return true; }
    Work UploadWork(std::int32_t timeoutMs, bool alwaysUseFactoryDataSet, std::string* data) const override;
    Work DownloadWork(std::int32_t timeoutMs, bool useFactoryDataSet, const std::string* data) const override;
    bool TakeUpload(Status status, std::string& data) override;
    bool ConfirmDownload(std::optional<std::string>& refusal) override;
    void Close() override;

private:
    std::int32_t m_timeout;
    LogSink m_log;
    ZulHandle m_handle = 0;
};

}  // namespace transfer
