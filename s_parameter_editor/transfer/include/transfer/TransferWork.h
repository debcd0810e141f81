#pragma once
// What the upload and download workers do on their threads, and the reading
// of Ostrel results on the GUI thread, without any window: each function
// returns the library status that its dialog's completion message carries.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ostrel/Ostrel.h"
#include "visa/VisaTypes.h"

namespace transfer {

// Reports one status (true when it was an error); the waits go on after it.
using StatusReport = std::function<bool(ZulStatus)>;

// Upload: asks for the user data set (or the factory one where the sensor has
// none, or when forced); the block then waits in Ostrel.
ZulStatus UploadLegacyWork(ZulHandle handle, std::int32_t timeoutMs, bool alwaysUseFactoryDataSet);
// Upload over VISA: reads the whole block into `data`.
ViStatus UploadVisaWork(ViSession session, std::int32_t timeoutMs, std::string* data,
                        bool alwaysUseFactoryDataSet);
// Download: writes `data` as the user data set where the sensor has one and
// the factory data set is not asked for, else as the factory data set. The
// probe ("cal:user:data #10") decides: 0xD0000001 (the sensor knows the user
// data set) sends it there, 0xD0000089 (unknown command) goes on to the
// factory data set, and any other answer, 0 included, sends nothing and is
// returned as the failure that names it (0 as the sensor's error 0): the
// worker never reports success without sending the block.
ZulStatus DownloadLegacyWork(ZulHandle handle, std::int32_t timeoutMs, bool useFactoryDataSet,
                             const std::string* data);
ViStatus DownloadVisaWork(ViSession session, std::int32_t timeoutMs, bool useFactoryDataSet,
                          const std::string* data);

// The sensor's header list names the user data set commands.
bool HasUserDataSet(const std::string& headerList);

// The binary result waiting in Ostrel; empty when none arrives before the time-out.
std::string ReadBinaryResult(ZulHandle handle, std::int32_t timeoutMs, const StatusReport& report);
// The next string result; empty when none arrives before the time-out.
std::string ReadStringResult(ZulHandle handle, std::int32_t timeoutMs, const StatusReport& report);

// Misc, Abso, Refl, Temp, Lin.
using CalDates = std::array<std::string, 5>;
// The queries of the sensor's calibration dates on each path.
extern const char* const kOstrelDateQueries[5];
extern const char* const kVisaDateQueries[5];
// The question shown when dates differ; empty when all are equal.
std::string CalDateWarning(const CalDates& dataSet, const CalDates& sensor);

}  // namespace transfer
