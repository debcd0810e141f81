#pragma once
// One sensor opened for one transfer, on the path that found it (Ostrel or
// VISA). The dialogs speak only to this: open, read the calibration dates,
// make ready, hand the work to a worker thread, take its result, close.
// Every method but the work runs on the GUI thread; the work holds the
// sensor's handle by value and touches nothing else, so it may run while the
// session waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "transfer/TransferWork.h"

namespace transfer {

// A library status of either path (ZulStatus or ViStatus); 0 is success.
using Status = std::int32_t;
// What a worker thread runs; its status comes back to the session.
using Work = std::function<Status()>;
// Where a session reports a library's text for a failed status.
using LogSink = std::function<void(const char* text)>;

class SensorSession {
public:
    virtual ~SensorSession() = default;

    // Opens (and where the path knows locks) the sensor the descriptor
    // names; false after reporting why, with nothing left open.
    virtual bool Open(const std::string& descriptor) = 0;
    // Reports a status of this path's library; true when it was a failure.
    virtual bool Report(Status status) = 0;
    // The sensor's calibration dates; false (after reporting) when they
    // cannot be read and the transfer ends.
    virtual bool ReadCalDates(CalDates& dates) = 0;
    // Readies the open sensor for the transfer; false after reporting.
    virtual bool Prepare() = 0;

    virtual Work UploadWork(std::int32_t timeoutMs, bool alwaysUseFactoryDataSet,
                            std::string* data) const = 0;
    virtual Work DownloadWork(std::int32_t timeoutMs, bool useFactoryDataSet,
                              const std::string* data) const = 0;

    // After the upload work: reports its status and fills `data` with the
    // block read; false on failure.
    virtual bool TakeUpload(Status status, std::string& data) = 0;
    // After a download work that succeeded: asks the sensor whether it took
    // the block; false when not. `refusal` then holds the text to show
    // under "Error" (none when a library status was reported instead).
    virtual bool ConfirmDownload(std::optional<std::string>& refusal) = 0;

    // Closes what Open opened; nothing when nothing is open.
    virtual void Close() = 0;
};

// The session for a sensor list entry's connection type (0 Ostrel, 1 VISA);
// null for another type. `timeoutMs` bounds its commands outside the work.
std::unique_ptr<SensorSession> MakeSensorSession(int connectionType, std::int32_t timeoutMs, LogSink log);

}  // namespace transfer
