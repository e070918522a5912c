// The range of each parameter on its own, in the order of the parameter
// table: what SlvxModelValues::parameterProblem checks first.
#ifndef SLVX_PARAMETER_CHECK_H
#define SLVX_PARAMETER_CHECK_H

#include <cstddef>

#include "SlvxModel.h"

struct SlvxParameterRange {
    const char* name;
    double SlvxModelValues::*member;
    double low;
    bool lowOpen;  // the value must lie above low, not merely at it
    double high;
    bool highOpen;
};

const SlvxParameterRange* slvxParameterRanges();
std::size_t slvxParameterRangeCount();

#endif
