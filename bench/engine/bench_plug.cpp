// A plug-in with one tiny primitive, bench_add(a, b) = a + b on integers, so
// the benchmark measures what a native call costs the engine and nothing else.
#include "kvlib.h"

namespace {

ScriptValue bench_add(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2 || !api_is_number(argv[0]) || !api_is_number(argv[1]))
        api_input_error(ctx);
    return api_create_integer(ctx, api_get_integer(ctx, argv[0]) + api_get_integer(ctx, argv[1]));
}

struct Registration {
    Registration() { api_add_primitive("bench_add", 0, bench_add); }
} registration;

}  // namespace
