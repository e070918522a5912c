// Argument readers of the text-drawing objects' handlers.
#pragma once

#include "luScript.h"

// A size or count that must not be negative (stored unsigned, -1 would
// become 2^64 - 1); a negative value is an input error.
inline uint64_t luUnsigned(EngineContext ctx, ScriptValue value) {
    int64_t v = api_get_integer(ctx, value);
    if (v < 0) api_input_error(ctx);
    return uint64_t(v);
}

// {"0": a, "1": b} of integers.
inline ScriptValue luIntegerPair(EngineContext ctx, int64_t a, int64_t b) {
    ScriptValue array = api_create_array(ctx, 2);
    api_set_array_object(ctx, array, "0", api_create_integer(nullptr, a));
    api_set_array_object(ctx, array, "1", api_create_integer(nullptr, b));
    return array;
}
