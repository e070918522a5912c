// The global constructor lumora and the renderer's methods.
#include <memory>

#include "luFactory.h"
#include "luRender.h"
#include "luScript.h"
#include "luSharedBytes.h"
#include "luTransform.h"

extern "C" void luDestroyRender(void* object) {
    delete static_cast<luRender*>(object);
}

LU_HANDLER(lu_lumora) {
    luNeedArgs(ctx, argc, 2);
    int32_t width = luInt32(ctx, argv[0]);
    int32_t height = luInt32(ctx, argv[1]);
    int32_t depthBits = argc > 2 ? luInt32(ctx, argv[2]) : 16;
    if (width <= 0 || height <= 0) api_input_error(ctx);
    // A failed set-up deletes the renderer on the way out to the error.
    std::unique_ptr<luRender> renderer(new luRender());
    renderer->createContext(width, height, depthBits);
    return api_create_user(ctx, renderer.release(), 0, luDestroyRender, TagRender);
}

LU_HANDLER(lu_render_add) {
    luNeedArgs(ctx, argc, 2);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    luObject* made = luCreateObjectByType(ctx, luString(ctx, argv[1]), &renderer->font);
    luScene::add(&renderer->scene, made);
    return luWrap(ctx, made);
}

LU_HANDLER(lu_render_color) {
    luNeedArgs(ctx, argc, 4);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    float* color = renderer->scene.state.color;
    color[0] = luFloat(ctx, argv[1]);
    color[1] = luFloat(ctx, argv[2]);
    color[2] = luFloat(ctx, argv[3]);
    color[3] = 1;
    return nullptr;
}

LU_HANDLER(lu_render_bgcolor) {
    luNeedArgs(ctx, argc, 4);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    renderer->background[0] = luFloat(ctx, argv[1]);
    renderer->background[1] = luFloat(ctx, argv[2]);
    renderer->background[2] = luFloat(ctx, argv[3]);
    renderer->background[3] = 1;
    return nullptr;
}

LU_HANDLER(lu_render_font) {
    luNeedArgs(ctx, argc, 2);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    // FreeType reads exactly the file the host's check allowed (the
    // renderer's own default font is no file of the script's).
    kvfile::File file(luString(ctx, argv[1]), KV_OPEN_READ);
    renderer->font.loadFont(file ? file.name().c_str() : "");
    return nullptr;
}

LU_HANDLER(lu_render_perspective) {
    luNeedArgs(ctx, argc, 2);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    if (api_get_integer(ctx, argv[1]) != 0)
        renderer->scene.setPerspective(argc > 2 ? luFloat(ctx, argv[2]) : 1.0f);
    else
        renderer->scene.setOrthographic();
    return nullptr;
}

LU_HANDLER(lu_render_lookat) {
    luNeedArgs(ctx, argc, 7);
    if (argc == 8 || argc == 9) api_input_error(ctx);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    luScene& scene = renderer->scene;
    for (int i = 0; i < 3; ++i) {
        scene.eye[i] = luFloat(ctx, argv[1 + i]);
        scene.centre[i] = luFloat(ctx, argv[4 + i]);
    }
    // Without an up vector it stays (0, 0, 0); the scene's draw then picks
    // one that is not along the line of sight.
    for (int i = 0; i < 3; ++i) scene.up[i] = argc >= 10 ? luFloat(ctx, argv[7 + i]) : 0.0f;
    return nullptr;
}

LU_HANDLER(lu_render_tofile) {
    luNeedArgs(ctx, argc, 2);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    int32_t count = renderer->toFile(luString(ctx, argv[1]));
    if (!renderer->encoded) return nullptr;
    // The value holds a share of the bytes, so the script may keep reading
    // them after the renderer encodes again or dies.
    luSharedBytesRetain(renderer->encoded);
    ScriptValue buffer = api_create_user(nullptr, renderer->encoded, 0, luSharedBytesRelease, 0);
    api_set_length(buffer, renderer->encodedLength);
    ScriptValue result = api_create_array(ctx, 2);
    api_set_array_object(ctx, result, "0", buffer);
    api_set_array_object(ctx, result, "1", api_create_integer(nullptr, count));
    return result;
}

LU_HANDLER(lu_render_togifa) {
    luNeedArgs(ctx, argc, 2);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    int32_t delay = argc > 2 ? luInt32(ctx, argv[2]) : 50;
    // A GIF frame's delay is a 16-bit count of hundredths of a second.
    if (delay < 0 || delay > 65535) api_input_error(ctx);
    renderer->gifAnimation(luString(ctx, argv[1]), delay);
    return nullptr;
}

LU_HANDLER(lu_render_show) {
    luNeedArgs(ctx, argc, 1);
    auto* renderer = luReceiver<luRender>(ctx, argv[0], TagRender);
    luTransform* turned = nullptr;
    if (argc > 1) {
        luObject* object = luAnyObject(ctx, argv[1]);
        if (!object) api_input_error(ctx);
        switch (object->tag) {
        case TagNode: case TagPoint: case TagLine: case TagPolygon:
        case TagText: case TagAxis: case TagPlot: case TagGlobe:
            turned = static_cast<luTransform*>(object);
            break;
        default:
            api_input_error(ctx);
        }
    }
    renderer->show(turned);
    return nullptr;
}
