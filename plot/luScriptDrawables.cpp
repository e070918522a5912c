// Methods of points, lines and polygons.
#include <cstring>

#include "luDrawables.h"
#include "luLight.h"
#include "luScript.h"

namespace {
// Runs `action` on the receiver as whichever of the three drawables it is.
template <class Action>
void withDrawable(EngineContext ctx, ScriptValue receiver, Action&& action) {
    // A value that is not a user object gets 0 instead of having its type read. The action is
    // compiled for luPoint, luLine and luPolygon alike, so a generic lambda passed in may use only
    // members that all three have.
    switch (api_is_user(receiver) ? api_get_type(receiver) : 0) {
    case TagPoint: action(*luReceiver<luPoint>(ctx, receiver, TagPoint)); break;
    case TagLine: action(*luReceiver<luLine>(ctx, receiver, TagLine)); break;
    case TagPolygon: action(*luReceiver<luPolygon>(ctx, receiver, TagPolygon)); break;
    default: api_input_error(ctx);
    }
}

// The accessor shape: alone, return the held object (made empty when
// missing); with a value of the right tag, hold that one instead.
template <class T>
ScriptValue accessor(EngineContext ctx, int32_t argc, ScriptValue* argv, luRCP<T>& held, luTag tag) {
    if (argc > 1) {
        // The argument is checked against the tag before the assignment, so an error raised there
        // leaves the held object in place.
        held = luReceiver<T>(ctx, argv[1], tag);
        return nullptr;
    }
    // The new object is stored before it is wrapped. A second call without a value therefore
    // returns the same object, and what the script adds to it reaches the drawable.
    if (!held) held = new T();
    return luWrap(ctx, held.get());
}

// One row of a table that maps a script word to the OpenGL constant kept in a drawable's
// primitive.
struct Word {
    const char* word;
    int32_t value;
};

// Finds a word by exact, case-sensitive comparison, so "Lines" does not match "lines". N is
// deduced from the table, so a new row needs no count changed elsewhere. The function has no
// return after the input error and relies on that call not coming back.
template <size_t N>
int32_t wordValue(EngineContext ctx, ScriptValue value, const Word (&table)[N]) {
    const char* text = api_get_string(ctx, value);
    // strcmp must not be given a null pointer, so a value without text skips the search and ends
    // in the input error.
    if (text)
        for (const Word& entry : table)
            if (!std::strcmp(entry.word, text)) return entry.value;
    api_input_error(ctx);
}
} // namespace

LU_HANDLER(lu_drawable_smooth) {
    luNeedArgs(ctx, argc, 2);
    bool on = api_get_integer(ctx, argv[1]) != 0;
    withDrawable(ctx, argv[0], [&](auto& d) { d.smooth = on; });
    return nullptr;
}

LU_HANDLER(lu_drawable_color) {
    luNeedArgs(ctx, argc, 1);
    // One argument asks for the colour array, two replace it, and four or more give a single
    // colour. Three would be a receiver with two values, which fits none of these.
    if (argc == 3) api_input_error(ctx);
    ScriptValue result = nullptr;
    withDrawable(ctx, argv[0], [&](auto& d) {
        // Unlike the axis and colour bar methods this passes the real argc, so the reader can tell
        // whether a value follows b. Setting d.color leaves the array in d.colors alone, and the
        // reverse holds too.
        if (argc >= 4) luReadColor(ctx, argc, argv, 1, d.color);
        else result = accessor(ctx, argc, argv, d.colors, TagColor);
    });
    return result;
}

LU_HANDLER(lu_drawable_vertex) {
    luNeedArgs(ctx, argc, 1);
    ScriptValue result = nullptr;
    withDrawable(ctx, argv[0], [&](auto& d) { result = accessor(ctx, argc, argv, d.vertices, TagVertex); });
    return result;
}

LU_HANDLER(lu_drawable_normal) {
    luNeedArgs(ctx, argc, 1);
    ScriptValue result = nullptr;
    // Normals are kept in a luVertex, hence TagVertex. An array filled by lu_vertex_normal can be
    // passed here directly.
    withDrawable(ctx, argv[0], [&](auto& d) { result = accessor(ctx, argc, argv, d.normals, TagVertex); });
    return result;
}

LU_HANDLER(lu_point_size) {
    luNeedArgs(ctx, argc, 2);
    luReceiver<luPoint>(ctx, argv[0], TagPoint)->size = luFloat(ctx, argv[1]);
    return nullptr;
}

LU_HANDLER(lu_line_solid) {
    luNeedArgs(ctx, argc, 2);
    auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
    line->setStyle(0, 1, luFloat(ctx, argv[1]));
    return nullptr;
}

namespace {
// line.dot/dash/dotdash(width [, factor]): a stipple whose factor defaults to
// a multiple of the width.
ScriptValue setStipple(EngineContext ctx, int32_t argc, ScriptValue* argv, uint16_t pattern, double widths) {
  luNeedArgs(ctx, argc, 2);
  auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
  float width = luFloat(ctx, argv[1]);
  // A given factor is used as it is, not multiplied by the width. For dash, width 2 alone gives
  // 2.5 * 2 = 5, while width 2 with factor 3 gives 3.
  line->setStyle(pattern, argc > 2 ? api_get_number(ctx, argv[2]) : widths * width, width);
  return nullptr;
}
}  // namespace

LU_HANDLER(lu_line_dot) { return setStipple(ctx, argc, argv, 0x1111, 1.0); }
LU_HANDLER(lu_line_dash) { return setStipple(ctx, argc, argv, 0xAAAA, 2.5); }
LU_HANDLER(lu_line_dotdash) { return setStipple(ctx, argc, argv, 0x2727, 1.0); }

LU_HANDLER(lu_line_type) {
    luNeedArgs(ctx, argc, 2);
    auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
    static const Word types[] = {{"lines", GL_LINES}, {"loop", GL_LINE_LOOP}, {"strip", GL_LINE_STRIP}};
    // An unknown word raises its error inside wordValue, before the assignment, so the line keeps
    // its former primitive.
    line->primitive = wordValue(ctx, argv[1], types);
    return nullptr;
}

LU_HANDLER(lu_polygon_texcoord) {
    luNeedArgs(ctx, argc, 1);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    return accessor(ctx, argc, argv, polygon->texCoords, TagTexCoord);
}

LU_HANDLER(lu_polygon_material) {
    luNeedArgs(ctx, argc, 1);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    return accessor(ctx, argc, argv, polygon->material, TagMaterial);
}

// Follows the accessor shape but does not use accessor, which would assign to the held reference
// directly. Both the given texture and the one made on demand have to go through setTexture.
LU_HANDLER(lu_polygon_texture) {
    luNeedArgs(ctx, argc, 1);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    if (argc > 1) {
        polygon->setTexture(luReceiver<luTexture>(ctx, argv[1], TagTexture));
        return nullptr;
    }
    if (!polygon->texture) polygon->setTexture(new luTexture());
    return luWrap(ctx, polygon->texture.get());
}

LU_HANDLER(lu_polygon_pattern) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    polygon->setPattern(luString(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_polygon_fill) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    int64_t n = api_get_integer(ctx, argv[1]);
    // Three ranges share one integer: 1 or more fills, 0 draws points, and a negative number such
    // as -1 draws outlines.
    polygon->fillMode = n >= 1 ? GL_FILL : (n == 0 ? GL_POINT : GL_LINE);
    return nullptr;
}

LU_HANDLER(lu_polygon_type) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    static const Word types[] = {{"triangles", GL_TRIANGLES}, {"trianglestrip", GL_TRIANGLE_STRIP},
                                 {"trianglefan", GL_TRIANGLE_FAN}, {"quads", GL_QUADS},
                                 {"quadstrip", GL_QUAD_STRIP}, {"polygon", GL_POLYGON}};
    polygon->primitive = wordValue(ctx, argv[1], types);
    return nullptr;
}

LU_HANDLER(lu_polygon_linewidth) {
    luNeedArgs(ctx, argc, 2);
    luReceiver<luPolygon>(ctx, argv[0], TagPolygon)->lineWidth = luFloat(ctx, argv[1]);
    return nullptr;
}

LU_HANDLER(lu_polygon_cull) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    int64_t n = api_get_integer(ctx, argv[1]);
    // Here 0 does not mean that no face is chosen: it stores GL_FRONT_AND_BACK, which names both.
    // 1 or more picks the front and a negative number the back.
    polygon->cullFace = n >= 1 ? GL_FRONT : (n == 0 ? GL_FRONT_AND_BACK : GL_BACK);
    return nullptr;
}

LU_HANDLER(lu_polygon_clockwise) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    // The winding decides which side OpenGL counts as the front, so changing it also swaps the
    // side that a GL_FRONT or GL_BACK value in cullFace refers to.
    polygon->frontFace = api_get_integer(ctx, argv[1]) != 0 ? GL_CW : GL_CCW;
    return nullptr;
}
