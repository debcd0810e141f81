#include "grammar/SensorDBGrammar.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace vellix::grammar {

void passed_text_release::Enable(Iterator begin, Iterator end) {
    begin_ = released_ = begin;
    end_ = end;
}

void passed_text_release::Release(Iterator upTo) {
    constexpr std::ptrdiff_t kStep = std::ptrdiff_t{1} << 20;
    if (begin_ == nullptr || upTo - released_ < kStep) {
        return;
    }
    const std::ptrdiff_t page = ::sysconf(_SC_PAGESIZE);
    const Iterator to = begin_ + (upTo - begin_) / page * page;
    // Only a hint to the system: where it fails, the pages just stay.
    if (::madvise(const_cast<char*>(released_), static_cast<std::size_t>(to - released_), MADV_DONTNEED) ==
        0) {
        released_ = to;
    }
}

sensordb_grammar::sensordb_grammar(const MessageCallback& messageCallback, const is_match_impl& filter,
                                   const double& calfreqsResolution, const double& linlevelsResolution)
    : sensordb_grammar::base_type(input, "sensordb_grammar"),
      errorHandler{messageCallback},
      filter(filter),
      calfreqsRounder{calfreqsResolution},
      linlevelsRounder{linlevelsResolution} {
    DefineValueRules();
    DefineNumberGroupRules();
    DefineRangeListRules();
    DefineIdentityRules();
    DefineLimitAndFirmwareRules();
    DefineHardwareRule();
    DefineCalibrationRule();
    DefinePerftestRule();
    DefineDdtvalRule();
    DefineSensorRule();
    DefineDocumentRules();
}

}  // namespace vellix::grammar
