// The data set's S-parameter exchange entry points. A failure of the tree,
// the XML reader or writer or the stream is reported as 107, an exhausted
// heap as 101.

#include <exception>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "model/QuorraErrors.h"
#include "quorra/Quorra.h"
#include "sparam/SParameterExporter.h"
#include "sparam/SParameterImporter.h"

using namespace quorra_error;

namespace {

template <typename Operation>
void ReportingExchangeFailures(Operation&& operation) {
    try {
        operation();
    } catch (const MorvaneDLLError&) {
        throw;
    } catch (const std::bad_alloc&) {
        Throw(outOfMemory);
    } catch (const std::length_error&) {
        Throw(outOfMemory);
    } catch (const std::exception&) {
        Throw(xmlExchange);
    }
}

}  // namespace

void CQuorra::ExportSPara(std::ostream& out) const {
    ReportingExchangeFailures([&] {
        SParameterExporter exporter(*this);
        exporter.Export(out);
    });
}

void CQuorra::ImportSPara(std::istream& in) {
    ReportingExchangeFailures([&] {
        SParameterImporter importer(*this);
        importer.Import(in);
    });
}
