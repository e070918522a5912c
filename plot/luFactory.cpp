/*
 * Turns a failed lookup by type name into a script runtime error.
 */
#include "luFactory.h"

luObject* luCreateObjectByType(EngineContext ctx, const char* name, luFreetype* font) {
    luObject* made = luMakeObjectByName(name, font);
    if (!made) api_runtime_error2(ctx, "unknown type name: ", name);
    return made;
}
