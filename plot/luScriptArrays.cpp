// Methods of the vertex, colour and texture-coordinate arrays.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvscriptfile.h"
#include "luArrayMath.h"
#include "luArrays.h"
#include "luColorBar.h"
#include "luGeo.h"
#include "luScript.h"

namespace {
void appendTuple(luVertex& a, const float* t) { a.add(t[0], t[1], t[2]); }
void appendTuple(luColor& a, const float* t) { a.add(t[0], t[1], t[2], t[3]); }
void appendTuple(luTexCoord& a, const float* t) { a.add(t[0], t[1]); }

// Appends one tuple per `Width` values, from numbers after the receiver or
// from a buffer and count (argv[1], argv[2]); an incomplete tail is ignored.
// A negative count is refused; one too short for a tuple, 0 included, adds
// nothing (a filter that kept no values is not a failure).
template <class Array>
void addTuples(EngineContext ctx, int32_t argc, ScriptValue* argv, Array& array) {
    constexpr int Width = Array::width;
    if (api_is_user(argv[1])) {
        luNeedArgs(ctx, argc, 3);
        int64_t n = api_get_integer(ctx, argv[2]);
        if (n < 0) api_input_error(ctx);
        if (n < Width) return;
        const double* values = luBuffer<double>(ctx, argv[1], n);
        for (int64_t i = 0; i + Width <= n; i += Width) {
            float tuple[Width];
            for (int k = 0; k < Width; ++k) tuple[k] = float(values[i + k]);
            appendTuple(array, tuple);
        }
        return;
    }
    luNeedArgs(ctx, argc, 1 + Width);
    for (int32_t i = 1; i + Width <= argc; i += Width) {
        float tuple[Width];
        for (int k = 0; k < Width; ++k) tuple[k] = luFloat(ctx, argv[i + k]);
        appendTuple(array, tuple);
    }
}

// The array's tuples as text; false when a write did not arrive (errno set).
template <class Array>
bool writeTuples(std::FILE* out, const Array& array, const char* name) {
    if (std::fprintf(out, "<%s>\n", name) < 0) return false;
    for (size_t i = 0; i < array.count(); ++i) {
        const float* t = array.tuple(i);
        for (int k = 0; k < Array::width; ++k)
            if (std::fprintf(out, k == 0 ? " %.2f" : ", %.2f", double(t[k])) < 0) return false;
        if (std::fputc('\n', out) == EOF) return false;
    }
    return std::fprintf(out, "</%s>\n", name) >= 0;
}

// The array as text, to the standard output or appended to a file (the
// standard output itself when the path names it, so that the script's
// printed lines keep their place). A write that does not arrive (a full
// device, a file-size limit) fails the method with the system's reason.
template <class Array>
void printTuples(EngineContext ctx, int32_t argc, ScriptValue* argv, const Array& array, const char* name) {
    std::FILE* out = stdout;
    if (argc > 1) {
        kvfile::Output file(luString(ctx, argv[1]), KV_OPEN_APPEND);
        if (file.refused()) api_runtime_error(ctx, file.message().c_str());
        out = file.release();
        if (!out) api_runtime_error(ctx, ("failed to open file" + kvfile::reasonSuffix(file.message())).c_str());
    }
    bool written = writeTuples(out, array, name);
    int error = written ? 0 : errno;
    if (!kvfile::closeOutput(out) && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        const std::string text = std::string(argc > 1 ? "failed to write file: " : "failed to write standard output: ") +
                                 std::strerror(error ? error : EIO);
        api_runtime_error(ctx, text.c_str());
    }
}

} // namespace

LU_HANDLER(lu_vertex_add) {
    luNeedArgs(ctx, argc, 3);
    addTuples(ctx, argc, argv, *luReceiver<luVertex>(ctx, argv[0], TagVertex));
    return nullptr;
}

LU_HANDLER(lu_color_add) {
    luNeedArgs(ctx, argc, 3);
    addTuples(ctx, argc, argv, *luReceiver<luColor>(ctx, argv[0], TagColor));
    return nullptr;
}

LU_HANDLER(lu_texcoord_add) {
    luNeedArgs(ctx, argc, 3);
    addTuples(ctx, argc, argv, *luReceiver<luTexCoord>(ctx, argv[0], TagTexCoord));
    return nullptr;
}

LU_HANDLER(lu_vertex_clear) {
    luNeedArgs(ctx, argc, 1);
    luReceiver<luVertex>(ctx, argv[0], TagVertex)->clear();
    return nullptr;
}

LU_HANDLER(lu_color_clear) {
    luNeedArgs(ctx, argc, 1);
    luReceiver<luColor>(ctx, argv[0], TagColor)->clear();
    return nullptr;
}

LU_HANDLER(lu_texcoord_clear) {
    luNeedArgs(ctx, argc, 1);
    luReceiver<luTexCoord>(ctx, argv[0], TagTexCoord)->clear();
    return nullptr;
}

LU_HANDLER(lu_vertex_print) {
    luNeedArgs(ctx, argc, 1);
    printTuples(ctx, argc, argv, *luReceiver<luVertex>(ctx, argv[0], TagVertex), "vertex");
    return nullptr;
}

LU_HANDLER(lu_color_print) {
    luNeedArgs(ctx, argc, 1);
    printTuples(ctx, argc, argv, *luReceiver<luColor>(ctx, argv[0], TagColor), "color");
    return nullptr;
}

LU_HANDLER(lu_texcoord_print) {
    luNeedArgs(ctx, argc, 1);
    printTuples(ctx, argc, argv, *luReceiver<luTexCoord>(ctx, argv[0], TagTexCoord), "texcoord");
    return nullptr;
}

LU_HANDLER(lu_vertex_color) {
    luNeedArgs(ctx, argc, 3);
    auto* vertices = luReceiver<luVertex>(ctx, argv[0], TagVertex);
    auto* bar = luReceiver<luColorBar>(ctx, argv[1], TagColorBar);
    auto* colors = luReceiver<luColor>(ctx, argv[2], TagColor);
    colors->clear();
    for (size_t i = 0; i < vertices->count(); ++i) {
        auto rgba = bar->lookup(vertices->tuple(i)[2]);
        colors->add(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return nullptr;
}

LU_HANDLER(lu_vertex_normal) {
    luNeedArgs(ctx, argc, 3);
    auto* vertices = luReceiver<luVertex>(ctx, argv[0], TagVertex);
    int64_t mode = api_get_integer(ctx, argv[1]);
    auto* normals = luReceiver<luVertex>(ctx, argv[2], TagVertex);
    // Computed aside first: the output may be the input array itself.
    std::vector<float> computed;
    if (!luComputeNormals(*vertices, mode, computed)) api_input_error(ctx);
    normals->values.swap(computed);
    return nullptr;
}

LU_HANDLER(lu_vertex_ll2xyz) {
    luNeedArgs(ctx, argc, 1);
    auto* vertices = luReceiver<luVertex>(ctx, argv[0], TagVertex);
    double radius = argc > 1 ? api_get_number(ctx, argv[1]) : 1.0;
    if (!(radius > 0)) api_input_error(ctx);
    for (size_t i = 0; i < vertices->count(); ++i) {
        float* p = vertices->tuple(i);
        double xyz[3];
        luLonLatToXyz(p[0], p[1], radius, xyz);
        for (int k = 0; k < 3; ++k) p[k] = float(xyz[k]);
    }
    return nullptr;
}

LU_HANDLER(lu_vertex_xyz2ll) {
    luNeedArgs(ctx, argc, 1);
    auto* vertices = luReceiver<luVertex>(ctx, argv[0], TagVertex);
    for (size_t i = 0; i < vertices->count(); ++i) {
        float* p = vertices->tuple(i);
        double lon, lat;
        luXyzToLonLat(p[0], p[1], p[2], lon, lat);
        p[0] = float(lon);
        p[1] = float(lat);
        p[2] = 0;
    }
    return nullptr;
}

LU_HANDLER(lu_vertex_map) {
    luNeedArgs(ctx, argc, 2);
    auto* vertices = luReceiver<luVertex>(ctx, argv[0], TagVertex);
    double centralLon = api_get_number(ctx, argv[1]);
    double bounds[4];
    luMapSinusoidal(*vertices, centralLon, bounds);
    return luRealArray(ctx, bounds, 4);
}

LU_HANDLER(lu_vertex_flatten) {
    luNeedArgs(ctx, argc, 1);
    auto* vertices = luReceiver<luVertex>(ctx, argv[0], TagVertex);
    for (size_t i = 0; i < vertices->count(); ++i) vertices->tuple(i)[2] = 0;
    return nullptr;
}
