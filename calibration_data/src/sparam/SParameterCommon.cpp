/*
 * Holds only the out-of-line virtual destructor of the exchange base.
 */
#include "sparam/SParameterCommon.h"

SParameterCommon::~SParameterCommon() = default;
