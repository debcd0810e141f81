#include "grammar/SensorDBGrammar.h"

namespace vellix::grammar {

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
