#include "script_write.h"

#include <cstdint>
#include <cstring>

ScriptValue writeScriptOutput(EngineContext ctx, int argc, ScriptValue* argv, const OutputSink& out)
{
    if (argc < 1)
        api_input_error(ctx);

    bool written = true;
    if (argc == 1) {
        const char* text = api_get_string(ctx, argv[0]);
        if (text)
            written = out(text, std::strlen(text));
    } else {
        const char* bytes = static_cast<const char*>(api_get_ptr(ctx, argv[0]));
        const std::int64_t count = api_get_integer(ctx, argv[1]);
        if (bytes && count > 0) {
            // A count past the buffer's end (or over memory whose length
            // the engine does not know) would read beyond the script's data.
            if (count > api_get_length(argv[0]))
                api_input_error(ctx);
            written = out(bytes, static_cast<std::size_t>(count));
        }
    }
    if (!written)
        api_runtime_error(ctx, "php_write: PHP output failed!");
    return nullptr;
}
