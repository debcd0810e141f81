/*
 * Chooses the session class from a sensor list entry's connection type: 0 gives an Ostrel session,
 * 1 a VISA session, any other value null.
 */
#include "transfer/SensorSession.h"

#include "transfer/OstrelSession.h"
#include "transfer/VisaSession.h"

namespace transfer {

std::unique_ptr<SensorSession> MakeSensorSession(int connectionType, std::int32_t timeoutMs, LogSink log) {
    if (connectionType == 0) return std::make_unique<OstrelSession>(timeoutMs, std::move(log));
    if (connectionType == 1) return std::make_unique<VisaSession>(timeoutMs, std::move(log));
    return nullptr;
}

}  // namespace transfer
