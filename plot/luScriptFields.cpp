// Methods that fill drawables from data: contour lines of a line, the
// isosurface of a polygon, a line's coastlines, and the plot's contour
// labels.
#include <algorithm>
#include <cstdint>

#include "luContour.h"
#include "luDrawables.h"
#include "luIsosurface.h"
#include "luPlot.h"
#include "luScene.h"
#include "luScript.h"
#include "luText.h"

namespace {
// a * b, or an input error when a count is negative or the product does not
// fit: a buffer's size is never computed modulo 2^64.
int64_t product(EngineContext ctx, int64_t a, int64_t b) {
    int64_t result;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &result)) api_input_error(ctx);
    return result;
}

// contour(line, x, y, values, triangles, count, level): node indices are
// checked against the node count that the shortest coordinate buffer holds.
void contourTriangles(EngineContext ctx, ScriptValue* argv, luVertex* out) {
    const int64_t triangles = api_get_integer(ctx, argv[5]);
    const float level = luFloat(ctx, argv[6]);
    const int32_t* corners = luBuffer<int32_t>(ctx, argv[4], product(ctx, triangles, 3));
    int64_t nodes = INT64_MAX;
    for (int i = 1; i <= 3; ++i) {
        if (!api_is_user(argv[i])) api_input_error(ctx);
        nodes = std::min<int64_t>(nodes, api_get_length(argv[i]) / int64_t(sizeof(double)));
    }
    const double* x = luBuffer<double>(ctx, argv[1], nodes);
    const double* y = luBuffer<double>(ctx, argv[2], nodes);
    const double* v = luBuffer<double>(ctx, argv[3], nodes);
    for (int64_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (corners[3 * t + k] < 0 || corners[3 * t + k] >= nodes) api_input_error(ctx);
    auto node = [&](int32_t i) { return luFieldPoint{float(x[i]), float(y[i]), float(v[i])}; };
    for (int64_t t = 0; t < triangles; ++t)
        luContourTriangle(out, level, node(corners[3 * t]), node(corners[3 * t + 1]), node(corners[3 * t + 2]));
}

// contour(line, values, x, nx, y, ny, level): rows of nx values, row r at y[r].
void contourGrid(EngineContext ctx, ScriptValue* argv, luVertex* out) {
    const int64_t nx = api_get_integer(ctx, argv[3]), ny = api_get_integer(ctx, argv[5]);
    const float level = luFloat(ctx, argv[6]);
    const double* values = luBuffer<double>(ctx, argv[1], product(ctx, nx, ny));
    const double* x = luBuffer<double>(ctx, argv[2], nx);
    const double* y = luBuffer<double>(ctx, argv[4], ny);
    luContourGrid(out, level, values, x, nx, y, ny);
}
} // namespace

LU_HANDLER(lu_line_contour) {
    luNeedArgs(ctx, argc, 7);
    auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
    auto* segments = new luVertex();
    line->setVertices(segments);
    line->primitive = GL_LINES;
    line->smooth = true;
    if (api_is_user(argv[3])) contourTriangles(ctx, argv, segments);
    else contourGrid(ctx, argv, segments);
    return luWrap(ctx, segments);
}

LU_HANDLER(lu_polygon_isosurface) {
    luNeedArgs(ctx, argc, 9);
    auto* polygon = luReceiver<luPolygon>(ctx, argv[0], TagPolygon);
    const int64_t nx = api_get_integer(ctx, argv[3]), ny = api_get_integer(ctx, argv[5]),
                  nz = api_get_integer(ctx, argv[7]);
    const double* values = luBuffer<double>(ctx, argv[1], product(ctx, product(ctx, nx, ny), nz));
    const double* x = luBuffer<double>(ctx, argv[2], nx);
    const double* y = luBuffer<double>(ctx, argv[4], ny);
    const double* z = luBuffer<double>(ctx, argv[6], nz);
    luBuildIsosurface(polygon, values, x, nx, y, ny, z, nz, luFloat(ctx, argv[8]));
    return nullptr;
}

LU_HANDLER(lu_line_gshhs) {
    luNeedArgs(ctx, argc, 6);
    auto* line = luReceiver<luLine>(ctx, argv[0], TagLine);
    const char* path = luString(ctx, argv[1]);
    double box[4];
    for (int i = 0; i < 4; ++i) box[i] = api_get_number(ctx, argv[2 + i]);
    if (!luLine::readGshhs(line, path, box[0], box[1], box[2], box[3])) api_input_error(ctx);
    return nullptr;
}

LU_HANDLER(lu_plot_clabel) {
    luNeedArgs(ctx, argc, 4);
    auto* plot = luReceiver<luPlot>(ctx, argv[0], TagPlot);
    auto* line = luReceiver<luLine>(ctx, argv[1], TagLine);
    auto* text = luReceiver<luText>(ctx, argv[2], TagText);
    int32_t n = luInt32(ctx, argv[3]);
    double w, h;
    luSceneSizeOf(ctx, plot, w, h);
    luContourLabels(plot, line, text, n, w, h, 0);
    return nullptr;
}
