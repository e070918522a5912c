// What a script value over a window or a sizer points to.
//
// The toolkit frees windows and sizers while scripts still hold values over
// them, and the allocator gives a new window the freed address: a value that
// held the address alone would come back to life over the new window. So a
// value holds a record instead. kvw makes one record per object the first
// time it hands the object out; every value over the object shares it (two
// values over one window compare equal). Once the object is gone the record
// says so for ever, whatever object later lives at the same address, and the
// record itself lives until the last value over it is reclaimed.
//
// Plug-ins loaded into kvw (the test and bench plug-ins) read the object of a
// value through `recordObject` and make values with `kvw_window_value`.
#pragma once

#include <cstdint>

#include "kvlib.h"

class wxWindow;

struct ScriptObjectRecord {
    static constexpr uint64_t signature = 0x4B56572D5245434FULL;  // "KVW-RECO"
    uint64_t mark = signature;
    void* object = nullptr;  // the window or sizer; null once it is gone
    int64_t values = 0;      // script values over this record
    bool registered = true;  // the registry still maps the object to it
};

// The object behind `held`, the pointer of a user value, when it is a
// record; null for any other pointer, or an object that is gone.
inline void* heldObject(void* held)
{
    auto* record = static_cast<ScriptObjectRecord*>(held);
    return record && record->mark == ScriptObjectRecord::signature ? record->object : nullptr;
}

// The object of a value that kvw made, or null (a value of anything else, or
// an object that is gone).
inline void* recordObject(EngineContext ctx, ScriptValue value)
{
    if (!api_is_user(value) || api_get_type(value) == 0)
        return nullptr;
    return heldObject(api_get_ptr(ctx, value));
}

// A value over a live window, made as kvw makes its own (kvw exports it for
// plug-ins; the window enters kvw's registry).
extern "C" ScriptValue kvw_window_value(EngineContext ctx, wxWindow* window, TypeTag tag);
