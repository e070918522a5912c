// Shared helpers of the script handlers: the handler wrapper that turns a
// raised text (or running out of memory) into a runtime error, and argument
// readers that refuse what does not fit.
#pragma once

#include <kvlib.h>

#include <cstdint>
#include <new>
#include <string>

#include "kvscriptfile.h"
#include "luObject.h"

// Runs a handler body; a raised luError or std::bad_alloc becomes
// api_runtime_error with its text. The engine's own unwinding passes through.
// Every file a handler opens for the script goes through the host's check
// of the files scripts name; a refused one fails the method with the host's
// message, whatever the handler made of the failed open.
template <class Body>
ScriptValue luGuard(EngineContext ctx, Body&& body) {
    std::string failure;
    kvfile::Scope files(ctx);
    try {
        ScriptValue result = body();
        files.raiseIfRefused();
        return result;
    } catch (const luError& raised) {
        failure = files.refused() ? files.refusal() : raised.text;
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    api_runtime_error(ctx, failure.c_str());
}

// Declares a script handler `name` with C linkage whose body runs guarded.
#define LU_HANDLER(name)                                                                  \
    static ScriptValue name##_body(EngineContext ctx, int32_t argc, ScriptValue* argv);  \
    extern "C" ScriptValue name(EngineContext ctx, int32_t argc, ScriptValue* argv) {     \
        return luGuard(ctx, [&] { return name##_body(ctx, argc, argv); });                 \
    }                                                                                     \
    static ScriptValue name##_body([[maybe_unused]] EngineContext ctx,                    \
                                   [[maybe_unused]] int32_t argc,                         \
                                   [[maybe_unused]] ScriptValue* argv)

inline void luNeedArgs(EngineContext ctx, int32_t argc, int32_t minimum) {
    if (argc < minimum) api_input_error(ctx);
}

template <class T>
T* luReceiver(EngineContext ctx, ScriptValue value, luTag tag) {
    return static_cast<T*>(api_get_user(ctx, value, tag));
}

inline float luFloat(EngineContext ctx, ScriptValue value) { return float(api_get_number(ctx, value)); }

// An integer that must fit 32 bits, else an input error.
inline int32_t luInt32(EngineContext ctx, ScriptValue value) {
    int64_t v = api_get_integer(ctx, value);
    if (v < INT32_MIN || v > INT32_MAX) api_input_error(ctx);
    return int32_t(v);
}

// A text argument; a value that gives no text is an input error.
inline const char* luString(EngineContext ctx, ScriptValue value) {
    const char* text = api_get_string(ctx, value);
    if (!text) api_input_error(ctx);
    return text;
}

// A script data buffer of at least `count` values of `Element`; a missing
// buffer, a negative count or a count past the buffer's known length is an
// input error, so nothing is ever read beyond what the script owns.
template <class Element>
const Element* luBuffer(EngineContext ctx, ScriptValue value, int64_t count) {
    if (count < 0 || !api_is_user(value)) api_input_error(ctx);
    if (count == 0) return nullptr;
    int64_t bytes = api_get_length(value);
    if (bytes <= 0 || count > bytes / int64_t(sizeof(Element))) api_input_error(ctx);
    return static_cast<const Element*>(api_get_ptr(ctx, value));
}

// The places of add(container, name [, buffer, count | a, b, c]), from
// argv[2] on: read before the object is made, so bad arguments leave no
// object behind. `placed` false: no place given; else `count` triples.
struct luPlaces {
    bool placed = false;
    int64_t count = 0;
    const double* buffer = nullptr;
    double single[3] = {0, 0, 0};
    const double* triple(int64_t i) const { return (buffer ? buffer : single) + 3 * i; }
};

inline luPlaces luReadPlaces(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    luPlaces places;
    if (argc >= 4 && api_is_user(argv[2])) {
        int64_t values = api_get_integer(ctx, argv[3]);
        places.placed = true;
        if (values >= 3) {
            places.buffer = luBuffer<double>(ctx, argv[2], values);
            places.count = values / 3;
        }
    } else if (argc >= 5) {
        for (int i = 0; i < 3; ++i) places.single[i] = api_get_number(ctx, argv[2 + i]);
        places.placed = true;
        places.count = 1;
    } else if (argc == 4) {
        api_input_error(ctx);
    }
    return places;
}

// (r, g, b [, a = 1]) from argv[first] on.
void luReadColor(EngineContext ctx, int32_t argc, ScriptValue* argv, int32_t first, float out[4]);

// A user value whose type lies among the module's object tags; its object.
luObject* luAnyObject(EngineContext ctx, ScriptValue value);

// The width and height (pixels) of the scene that holds `object`; an object
// in no scene of a known size is a runtime error.
void luSceneSizeOf(EngineContext ctx, luObject* object, double& width, double& height);

// {"0": v0, "1": v1, ...} of reals.
ScriptValue luRealArray(EngineContext ctx, const double* values, int count);

// Destroy callback of wrapped scene objects: drops the script's hold.
extern "C" void luReleaseScriptHold(void* object);

// Wraps a scene object for the script. The value holds one count of the
// object, so an array or drawable that its container replaced or dropped, or
// that outlived its renderer, is still there for the script to use.
inline ScriptValue luWrap(EngineContext ctx, luObject* object) {
    ++object->refCount;
    return api_create_user(ctx, object, 0, luReleaseScriptHold, object->tag);
}
