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

LU_HANDLER(lu_polygon_cone) {
    luNeedArgs(ctx, argc, 3);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    double height = positive(ctx, argv[1]), radius = positive(ctx, argv[2]);
    luBuildCone(polygon, height, radius);
    return nullptr;
}

LU_HANDLER(lu_polygon_disk) {
    luNeedArgs(ctx, argc, 2);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    luBuildDisk(polygon, positive(ctx, argv[1]));
    return nullptr;
}

LU_HANDLER(lu_polygon_cylinder) {
    luNeedArgs(ctx, argc, 3);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    double height = positive(ctx, argv[1]), radius = positive(ctx, argv[2]);
    luBuildCylinder(polygon, height, radius);
    return nullptr;
}

LU_HANDLER(lu_polygon_torus) {
    luNeedArgs(ctx, argc, 3);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    double ring = positive(ctx, argv[1]), tube = positive(ctx, argv[2]);
    luBuildTorus(polygon, ring, tube);
    return nullptr;
}

LU_HANDLER(lu_line_vector) {
    luNeedArgs(ctx, argc, 4);
    auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
    double u = api_get_number(ctx, argv[1]), v = api_get_number(ctx, argv[2]);
    luBuildArrow(line, u, v, positive(ctx, argv[3]));
    return nullptr;
}
