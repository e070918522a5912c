// The script function php_write: a script's way to write to its PHP page.
// php_write(text) writes the text; php_write(buffer, count) writes count
// bytes of a buffer, refused when count runs past the buffer's known length.
#ifndef PHP_KV_SCRIPT_WRITE_H
#define PHP_KV_SCRIPT_WRITE_H

#include "output_sink.h"

#include <kvlib.h>

// The engine-facing body of php_write, writing to out. Reports a missing
// argument or a count beyond the buffer with api_input_error, and a failed
// output with api_runtime_error. Returns null.
ScriptValue writeScriptOutput(EngineContext ctx, int argc, ScriptValue* argv, const OutputSink& out);

#endif
