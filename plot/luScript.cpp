/*
 * Implements the script helpers that need no template: they turn script values into objects and
 * colours, build arrays for scripts and drop the hold a wrapped object's value keeps.
 */
#include "luScript.h"

#include "luScene.h"

extern "C" void luReleaseScriptHold(void* object) {
    if (!object) return;
    auto* held = static_cast<luObject*>(object);
    // Gives back the count luWrap added; the object goes only when no other holder is left.
    if (--held->refCount == 0) luDeleteObject(held);
}

luObject* luAnyObject(EngineContext ctx, ScriptValue value) {
    if (!api_is_user(value)) return nullptr;
    TypeTag type = api_get_type(value);
    if (type < TagRender || type > TagGlobe) return nullptr;
    return static_cast<luObject*>(api_get_ptr(ctx, value));
}

ScriptValue luRealArray(EngineContext ctx, const double* values, int count) {
    ScriptValue array = api_create_array(ctx, count);
    for (int i = 0; i < count; ++i)
        api_set_array_object(ctx, array, std::to_string(i).c_str(), api_create_real(nullptr, values[i]));
    return array;
}

void luSceneSizeOf(EngineContext ctx, luObject* object, double& width, double& height) {
    uint64_t w = 0, h = 0;
    if (!luFindSceneSize(object, w, h)) api_runtime_error(ctx, "plot object has not been set to a sene properly");
    width = double(w);
    height = double(h);
}

void luReadColor(EngineContext ctx, int32_t argc, ScriptValue* argv, int32_t first, float out[4]) {
    for (int i = 0; i < 3; ++i) out[i] = luFloat(ctx, argv[first + i]);
    // The caller must have made sure of three arguments from first on; with first 1, alpha is read
    // only when argc is at least 5.
    out[3] = argc > first + 3 ? luFloat(ctx, argv[first + 3]) : 1.0f;
}
