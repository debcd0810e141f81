/*
 * Gives the pages of the mapped text that the parse has passed back to the system, and builds the
 * grammar by defining each group of rules in turn.
 */
#include "grammar/SensorDBGrammar.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace vellix::grammar {

void passed_text_release::Enable(Iterator begin, Iterator end) {
    m_begin = m_released = begin;
    m_end = end;
}

void passed_text_release::Release(Iterator upTo) {
    constexpr std::ptrdiff_t kStep = std::ptrdiff_t{1} << 20;
    if (m_begin == nullptr || upTo - m_released < kStep) {
        return;
    }
    const std::ptrdiff_t page = ::sysconf(_SC_PAGESIZE);
    // Rounded down to a whole page counted from the page-aligned begin: with 4096-byte pages and
    // upTo 5,000,000 bytes in, to lands at 4,997,120.
    const Iterator to = m_begin + (upTo - m_begin) / page * page;
    // Only a hint to the system: where it fails, the pages just stay.
    if (::madvise(const_cast<char*>(m_released), static_cast<std::size_t>(to - m_released), MADV_DONTNEED) ==
        0) {
        // Advanced only on success, so a range that failed is tried again, and wider, at the next
        // call.
        m_released = to;
    }
}

// filter is kept by reference and must outlive the grammar; the two resolutions are copied into
// the rounders.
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
