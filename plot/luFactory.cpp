#include "luFactory.h"

#include <cstring>

#include "luScene.h"

luFreetype* luFontHolderFor(const char* name, luObject* container) {
    static const char* const drawText[] = {"axis", "colorbar", "plot", "text"};
    for (const char* type : drawText)
        if (!std::strcmp(name, type)) return luFindRendererFont(container);
    return nullptr;
}

luObject* luCreateObjectByType(EngineContext ctx, const char* name, luFreetype* font) {
    luObject* made = luMakeObjectByName(name, font);
    if (!made) api_runtime_error2(ctx, "unknown type name: ", name);
    return made;
}
