// Methods of lights, materials and textures.
#include "luColorBar.h"
#include "luFactory.h"
#include "luLight.h"
#include "luScene.h"
#include "luScript.h"

LU_HANDLER(lu_light_position) {
    luNeedArgs(ctx, argc, 4);
    auto* light = luReceiver<luLight>(ctx, argv[0], TagLight);
    for (int i = 0; i < 3; ++i) light->position[i] = luFloat(ctx, argv[1 + i]);
    return nullptr;
}

LU_HANDLER(lu_light_ambient) {
    luNeedArgs(ctx, argc, 4);
    luReadColor(ctx, argc, argv, 1, luReceiver<luLight>(ctx, argv[0], TagLight)->ambient);
    return nullptr;
}

LU_HANDLER(lu_light_add) {
    luNeedArgs(ctx, argc, 2);
    auto* light = luReceiver<luLight>(ctx, argv[0], TagLight);
    const char* name = luString(ctx, argv[1]);
    // The font holder is worked out from the type name and the light before the object exists,
    // because creation takes it as an argument.
    luObject* made = luCreateObjectByType(ctx, name, luFontHolderFor(name, light));
    luLight::add(light, made);
    return luWrap(ctx, made);
}

LU_HANDLER(lu_light_clear) {
    luNeedArgs(ctx, argc, 1);
    auto* light = luReceiver<luLight>(ctx, argv[0], TagLight);
    // The objects are detached from the light while the list still holds them; clearing first
    // would leave detach nothing to go through.
    luNode::detach(&light->objects, light);
    luNode::clear(&light->objects);
    return nullptr;
}

namespace {
// material.ambient/diffuse/emission/specular(r, g, b [, a]) set one colour.
ScriptValue setMaterialColor(EngineContext ctx, int32_t argc, ScriptValue* argv, float (luMaterial::*colour)[4]) {
  luNeedArgs(ctx, argc, 4);
  // The member pointer selects which four-float array of the receiver is written, so the four
  // handlers below differ only in the member they pass.
  luReadColor(ctx, argc, argv, 1, luReceiver<luMaterial>(ctx, argv[0], TagMaterial)->*colour);
  return nullptr;
}
}  // namespace

LU_HANDLER(lu_material_ambient) { return setMaterialColor(ctx, argc, argv, &luMaterial::ambient); }
LU_HANDLER(lu_material_diffuse) { return setMaterialColor(ctx, argc, argv, &luMaterial::diffuse); }
LU_HANDLER(lu_material_emission) { return setMaterialColor(ctx, argc, argv, &luMaterial::emission); }
LU_HANDLER(lu_material_specular) { return setMaterialColor(ctx, argc, argv, &luMaterial::specular); }

LU_HANDLER(lu_material_shininess) {
    luNeedArgs(ctx, argc, 2);
    luReceiver<luMaterial>(ctx, argv[0], TagMaterial)->shininess = luFloat(ctx, argv[1]);
    return nullptr;
}

LU_HANDLER(lu_texture_image) {
    luNeedArgs(ctx, argc, 2);
    auto* texture = luReceiver<luTexture>(ctx, argv[0], TagTexture);
    const char* path = luString(ctx, argv[1]);
    // The key is taken whole or not at all: when argc is 3 or 4 the extra arguments are ignored
    // and all three parts stay -1.
    int key[3] = {-1, -1, -1};
    if (argc >= 5)
        for (int i = 0; i < 3; ++i) key[i] = int(api_get_integer(ctx, argv[2 + i]));
    if (!texture->loadImage(path, key[0], key[1], key[2]))
        api_runtime_error(ctx, "Failed to load image for texture");
    double extents[2] = {texture->sExtent, texture->tExtent};
    return luRealArray(ctx, extents, 2);
}

LU_HANDLER(lu_texture_data) {
    luNeedArgs(ctx, argc, 5);
    auto* texture = luReceiver<luTexture>(ctx, argv[0], TagTexture);
    int64_t rows = api_get_integer(ctx, argv[2]), columns = api_get_integer(ctx, argv[3]);
    // Checking before multiplying keeps rows * columns at 1024 x 1024 = 1048576 at most, so the
    // product cannot overflow and the casts to int32_t below lose nothing.
    if (rows < 1 || rows > 1024 || columns < 1 || columns > 1024) api_input_error(ctx);
    // The dimensions are read ahead of the buffer because they set how many doubles it must
    // supply: 2 rows of 3 columns ask for 6.
    const double* values = luBuffer<double>(ctx, argv[1], rows * columns);
    auto* bar = luReceiver<luColorBar>(ctx, argv[4], TagColorBar);
    texture->setData(values, int32_t(rows), int32_t(columns), *bar);
    double extents[2] = {texture->sExtent, texture->tExtent};
    return luRealArray(ctx, extents, 2);
}
