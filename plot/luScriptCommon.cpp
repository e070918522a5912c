// Methods shared by every transformable object: enable, disable, rotations,
// scale and translation.
#include "luScript.h"
#include "luTransform.h"

namespace {
// Script methods that switch objects on or off and rotate, scale or move them, shared by several
// object types. The receiver can have one of many tags, so receiverFor fetches it as a plain
// luObject and asks a predicate whether its tag is accepted. A refusal is a runtime error that
// names the method. transformFor accepts only the tags listed here, and its static_cast relies on
// that: a tag may be added to this list only if its class derives from luTransform.
bool isTransformable(luTag tag) {
    switch (tag) {
    case TagNode: case TagPoint: case TagLine: case TagPolygon: case TagText:
    case TagAxis: case TagColorBar: case TagPlot: case TagGlobe:
        return true;
    default:
        return false;
    }
}

// A light can be enabled and disabled, but rotations, scale and translation refuse it because they
// go through isTransformable alone.
bool isSwitchable(luTag tag) { return isTransformable(tag) || tag == TagLight; }

luObject* receiverFor(EngineContext ctx, ScriptValue value, bool (*accepts)(luTag), const char* method) {
    luObject* object = luAnyObject(ctx, value);
    // The null test has to come first, since the tag is read through the pointer.
    if (!object || !accepts(object->tag)) {
        std::string text = std::string("unexpected object type in calling ") + method;
        api_runtime_error(ctx, text.c_str());
    }
    return object;
}

luTransform* transformFor(EngineContext ctx, ScriptValue value, const char* method) {
    return static_cast<luTransform*>(receiverFor(ctx, value, isTransformable, method));
}
} // namespace

LU_HANDLER(lu_common_enable) {
    luNeedArgs(ctx, argc, 1);
    receiverFor(ctx, argv[0], isSwitchable, "enable")->enabled = true;
    return nullptr;
}

LU_HANDLER(lu_common_disable) {
    luNeedArgs(ctx, argc, 1);
    receiverFor(ctx, argv[0], isSwitchable, "disable")->enabled = false;
    return nullptr;
}

LU_HANDLER(lu_common_rotatex) {
    luNeedArgs(ctx, argc, 2);
    transformFor(ctx, argv[0], "rotatex")->setRotateX(luFloat(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_common_rotatey) {
    luNeedArgs(ctx, argc, 2);
    transformFor(ctx, argv[0], "rotatey")->setRotateY(luFloat(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_common_rotatez) {
    luNeedArgs(ctx, argc, 2);
    transformFor(ctx, argv[0], "rotatez")->setRotateZ(luFloat(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_common_scale) {
    luNeedArgs(ctx, argc, 4);
    transformFor(ctx, argv[0], "scale")
        ->setScale(luFloat(ctx, argv[1]), luFloat(ctx, argv[2]), luFloat(ctx, argv[3]));
    return nullptr;
}

LU_HANDLER(lu_common_translate) {
    luNeedArgs(ctx, argc, 4);
    transformFor(ctx, argv[0], "translate")
        ->setTranslate(luFloat(ctx, argv[1]), luFloat(ctx, argv[2]), luFloat(ctx, argv[3]));
    return nullptr;
}
