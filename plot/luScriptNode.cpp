// Methods of group nodes.
#include "luFactory.h"
#include "luScene.h"
#include "luScript.h"

LU_HANDLER(lu_node_add) {
    luNeedArgs(ctx, argc, 2);
    auto* node = luReceiver<luNode>(ctx, argv[0], TagNode);
    const char* name = luString(ctx, argv[1]);
    // One name selects both the type to create and, together with the node, the font holder handed
    // to it.
    luObject* made = luCreateObjectByType(ctx, name, luFontHolderFor(name, node));
    luNode::add(node, made);
    return luWrap(ctx, made);
}

LU_HANDLER(lu_node_color) {
    luNeedArgs(ctx, argc, 4);
    auto* node = luReceiver<luNode>(ctx, argv[0], TagNode);
    node->color[0] = luFloat(ctx, argv[1]);
    node->color[1] = luFloat(ctx, argv[2]);
    node->color[2] = luFloat(ctx, argv[3]);
    // Alpha is optional and falls back to 1 instead of keeping the node's earlier value, so
    // color(1, 0, 0) after a half-transparent colour makes the node opaque again.
    node->color[3] = argc > 4 ? luFloat(ctx, argv[4]) : 1.0f;
    return nullptr;
}

LU_HANDLER(lu_node_clear) {
    luNeedArgs(ctx, argc, 1);
    luNode::clear(luReceiver<luNode>(ctx, argv[0], TagNode));
    return nullptr;
}

LU_HANDLER(lu_node_remove) {
    luNeedArgs(ctx, argc, 2);
    auto* node = luReceiver<luNode>(ctx, argv[0], TagNode);
    luNode::remove(node, static_cast<luObject*>(api_get_ptr(ctx, argv[1])));
    return nullptr;
}
