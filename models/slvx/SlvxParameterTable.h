// The forest model's 73 named parameters: storage order, defaults and the
// descriptions that `get` returns.
#ifndef SLVX_PARAMETER_TABLE_H
#define SLVX_PARAMETER_TABLE_H

#include <cstddef>

#include "SlvxModel.h"

struct SlvxParameter {
    const char* name;
    double SlvxModel::*member;
    double defaultValue;
    const char* description;
};

class SlvxParameterTable {
public:
    static const SlvxParameter* entries();
    static std::size_t size();
    // The entry of that exact name (case-sensitive), or null.
    static const SlvxParameter* find(const char* name);
};

#endif
