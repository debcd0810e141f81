// Feeds arbitrary bytes to the simulated sensor's command processor, whole
// and cut in two pieces, then lets its timed replies fall due: SCPI lines,
// queries and "CAL:DATA #" block downloads of any shape.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "simsensor/SimCommandProcessor.h"

namespace {

void Run(const std::uint8_t* data, std::size_t size, std::size_t cut) {
    SimIdentity identity;
    SimFlash flash;
    SimFaults faults;
    SimTranscript transcript;
    transcript.SetEntryLimit(64);
    SimCommandProcessor processor(identity, flash, faults, transcript);
    std::vector<replyblock::Block> out;
    std::uint64_t now = 1;
    processor.Feed(data, cut, now, out);
    processor.Feed(data + cut, size - cut, now += 10, out);
    for (int i = 0; i < 4 && processor.NextDueMs() != 0; ++i) {
        now = std::max(now, processor.NextDueMs());
        processor.Service(now, out);
    }
    processor.Clear();
    processor.ResetSettings();
    processor.Feed(data, size, now + 1, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Run(data + 1, size - 1, data[0] % size);
    return 0;
}
