// Polygon methods that fill the polygon with a solid, and the line's arrow.
#include "luDrawables.h"
#include "luScript.h"
#include "luSolids.h"

namespace {
// A size that must be above zero, else an input error.
double positive(EngineContext ctx, ScriptValue value) {
    double v = api_get_number(ctx, value);
    if (!(v > 0)) api_input_error(ctx);
    return v;
}

// The solids of two sizes above zero: the cone and the cylinder (height,
// radius), the torus (ring radius, tube radius).
ScriptValue buildTwoSizeSolid(EngineContext ctx, int32_t argc, ScriptValue* argv,
                              void (*build)(luPolygon*, double, double)) {
    luNeedArgs(ctx, argc, 3);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    double first = positive(ctx, argv[1]), second = positive(ctx, argv[2]);
    build(polygon, first, second);
    return nullptr;
}
} // namespace

LU_HANDLER(lu_polygon_box) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    luBuildBox(polygon, api_get_number(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_polygon_sphere) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    double radius = api_get_number(ctx, argv[1]);
    if (!(radius >= 1)) api_input_error(ctx);
    int64_t given = argc > 2 ? api_get_integer(ctx, argv[2]) : 0;
    luBuildSphere(polygon, radius, luSphereLevel(radius, argc > 2 ? &given : nullptr));
    return nullptr;
}

LU_HANDLER(lu_polygon_cone) { return buildTwoSizeSolid(ctx, argc, argv, luBuildCone); }

LU_HANDLER(lu_polygon_disk) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    luBuildDisk(polygon, positive(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_polygon_cylinder) { return buildTwoSizeSolid(ctx, argc, argv, luBuildCylinder); }

LU_HANDLER(lu_polygon_torus) { return buildTwoSizeSolid(ctx, argc, argv, luBuildTorus); }

LU_HANDLER(lu_line_vector) {
    luNeedArgs(ctx, argc, 4);
    auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
    double u = api_get_number(ctx, argv[1]), v = api_get_number(ctx, argv[2]);
    luBuildArrow(line, u, v, positive(ctx, argv[3]));
    return nullptr;
}
