// The foreign-function runners: parse, lend the caller's memory, run, report.
#include "kvoffice.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kvlib.h"

namespace {

constexpr std::size_t kMessageBytes = KV_MESSAGE_SIZE;  // the caller's buffer, terminator included

// Bytes spanned by `count` doubles; nothing for a count of zero or less.
int64_t doubleBytes(int64_t count) {
    return count > 0 ? count * static_cast<int64_t>(sizeof(double)) : 0;
}

// The caller's memory as an untyped script value whose views are bounded.
// A null address spans nothing, whatever count came with it.
ScriptValue lend(EngineContext ctx, void* address, int64_t bytes) {
    ScriptValue value = api_create_user(ctx, address, 0, nullptr, 0);
    api_set_length(value, address != nullptr ? bytes : 0);
    return value;
}

void bindVector(EngineContext ctx, const char* pointerName, const char* countName, double* vector, int count) {
    api_set_object(ctx, pointerName, lend(ctx, vector, doubleBytes(count)));
    api_set_object(ctx, countName, api_create_integer(ctx, count));
}

// _MSG_ lends the message buffer; _ARG_ copies the text the caller put in it.
void bindMessage(EngineContext ctx, char* message) {
    api_set_object(ctx, "_MSG_", lend(ctx, message, kMessageBytes));
    const std::string argument(message, strnlen(message, kMessageBytes - 1));
    api_set_object(ctx, "_ARG_", api_create_string(ctx, argument.c_str()));
}

// Parses `script`, lets `bindData` bind the caller's numbers, binds the
// message, runs, and frees the module: 1 on success, else 0 and the message.
template <typename BindData>
int runScript(const char* script, char* message, BindData bindData) {
    if (message == nullptr) return 0;
    // A null file name reads as an empty one, so the engine's message says why.
    ScriptModule module = api_parse_file(script != nullptr ? script : "", message);
    if (module == nullptr) return 0;
    EngineContext ctx = api_get_context(module);
    bindData(ctx);
    bindMessage(ctx, message);
    const int succeeded = api_exec_module(module, message) > 0 ? 1 : 0;
    api_delete_module(module);
    return succeeded;
}

}  // namespace

extern "C" int kv_vec1(double* vector, int n, const char* script, char* message) {
    return runScript(script, message, [&](EngineContext ctx) { bindVector(ctx, "_PTR_", "_N_", vector, n); });
}

extern "C" int kv_vec2(double* vector1, int n1, double* vector2, int n2, const char* script, char* message) {
    return runScript(script, message, [&](EngineContext ctx) {
        bindVector(ctx, "_PTR1_", "_N1_", vector1, n1);
        bindVector(ctx, "_PTR2_", "_N2_", vector2, n2);
    });
}

extern "C" int kv_mat(double* matrix, int rows, int columns, const char* script, char* message) {
    // rows x columns x 8 bytes in checked arithmetic: INT_MAX x INT_MAX x 8
    // does not fit 64 bits, and a wrapped count would lend the wrong span.
    int64_t bytes = 0;
    if (rows > 0 && columns > 0 &&
        __builtin_mul_overflow(static_cast<int64_t>(rows) * columns, static_cast<int64_t>(sizeof(double)), &bytes)) {
        if (message != nullptr)
            std::snprintf(message, kMessageBytes, "kv_mat: a matrix of %d x %d doubles is too large", rows, columns);
        return 0;
    }
    return runScript(script, message, [&](EngineContext ctx) {
        api_set_object(ctx, "_PTR_", lend(ctx, matrix, bytes));
        api_set_object(ctx, "_NR_", api_create_integer(ctx, rows));
        api_set_object(ctx, "_NC_", api_create_integer(ctx, columns));
    });
}

extern "C" int kv_test(const double* values, char* out) {
    if (values == nullptr || out == nullptr) return 0;  // the check failed: nothing to read or write
    std::snprintf(out, kMessageBytes, "%g, %g, %g, %g", values[0], values[1], values[2], values[3]);
    return 9;
}
