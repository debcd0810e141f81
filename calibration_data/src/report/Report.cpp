// The data set's report entry points: each builds the plain-text formatter
// on the set and lets it write. An exhausted heap is reported as 101.

#include <ostream>
#include <sstream>

#include "model/QuorraErrors.h"
#include "quorra/Quorra.h"
#include "report/CalibDataPlainTextFormatter.h"

void CQuorra::Write(std::ostream& out) const {
    quorra_error::ReportingHeapExhaustion([&] {
        CalibDataPlainTextFormatter formatter(*this);
        formatter.Write(out);
    });
}

std::string CQuorra::Visualize() const {
    return quorra_error::ReportingHeapExhaustion([&] {
        std::ostringstream report;
        Write(report);
        return report.str();
    });
}

std::ostream& operator<<(std::ostream& out, const CQuorra& set) {
    set.Write(out);
    return out;
}
