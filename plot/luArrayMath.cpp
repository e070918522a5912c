/*
 * Derives unit normals from a vertex array and projects longitude and latitude onto a flat map.
 * Normals are appended to the caller's list in vertex order without clearing it, while the
 * projection overwrites the vertices and reports their extent. Both calculate in double and store
 * floats.
 */
#include "luArrayMath.h"

#include <algorithm>
#include <cmath>

namespace {
// n / (|n| + 1e-9), appended to the normals.
void appendUnit(std::vector<float>& out, double x, double y, double z) {
    // The added 1e-9 turns a zero vector, such as a degenerate triangle's, into (0, 0, 0) instead
    // of dividing by zero.
    double length = std::sqrt(x * x + y * y + z * z) + 1e-9;
    out.insert(out.end(), {float(x / length), float(y / length), float(z / length)});
}

struct Vec {
    double x, y, z;
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec cross(const Vec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

} // namespace

bool luComputeNormals(const luVertex& v, int64_t mode, std::vector<float>& out) {
    size_t n = v.count();
    auto at = [&v](size_t i) {
        const float* p = v.tuple(i);
        return Vec{p[0], p[1], p[2]};
    };
    switch (mode) {
    case 1:
        for (size_t i = 0; i < n; ++i) appendUnit(out, at(i).x, at(i).y, at(i).z);
        return true;
    case 2:
        // Seven vertices make two triangles and six normals; the leftover vertex gets none.
        for (size_t k = 0; 3 * k + 2 < n; ++k) {
            Vec a = at(3 * k), normal = (at(3 * k + 1) - a).cross(at(3 * k + 2) - a);
            for (int i = 0; i < 3; ++i) appendUnit(out, normal.x, normal.y, normal.z);
        }
        return true;
    case 3:
        if (n < 2) return true;
        for (size_t i = 0; i < n; ++i) {
            // An inner point sums its differences to both neighbours, so the normal points out of
            // the bend: (0, 0), (1, 1), (2, 0) gives (0, 2), then (0, 1).
            Vec d = i == 0 ? at(0) - at(1)
                  : i == n - 1 ? at(n - 1) - at(n - 2)
                  : Vec{2 * at(i).x - at(i - 1).x - at(i + 1).x, 2 * at(i).y - at(i - 1).y - at(i + 1).y,
                        2 * at(i).z - at(i - 1).z - at(i + 1).z};
            appendUnit(out, d.x, d.y, d.z);
        }
        return true;
    case 4:
        for (size_t k = 0; 4 * k + 3 < n; ++k) {
            for (size_t c = 0; c < 4; ++c) {
                // Adding 3 modulo 4 steps back one corner without an unsigned underflow.
                Vec corner = at(4 * k + c), next = at(4 * k + (c + 1) % 4), previous = at(4 * k + (c + 3) % 4);
                Vec normal = (next - corner).cross(previous - corner);
                appendUnit(out, normal.x, normal.y, normal.z);
            }
        }
        return true;
    default:
        return false;
    }
}

void luMapSinusoidal(luVertex& vertices, double centralLon, double bounds[4]) {
    bounds[0] = bounds[2] = 1e30;
    bounds[1] = bounds[3] = -1e30;
    for (size_t i = 0; i < vertices.count(); ++i) {
        float* p = vertices.tuple(i);
        double lon = p[0], lat = p[1];
        // 90 degrees of latitude are one unit.
        p[0] = float(std::cos(lat * 0.017453293) * (lon - centralLon) / 90);
        p[1] = float(lat / 90);
        p[2] = 0;
        // Measured on the stored floats, so the bounds match the vertices exactly.
        bounds[0] = std::min(bounds[0], double(p[0]));
        bounds[1] = std::max(bounds[1], double(p[0]));
        bounds[2] = std::min(bounds[2], double(p[1]));
        bounds[3] = std::max(bounds[3], double(p[1]));
    }
}
