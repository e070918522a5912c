#include "luIsosurface.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "luDrawables.h"

namespace {
void addTriangle(luVertex* out, const luVec3& a, const luVec3& b, const luVec3& c) {
    std::vector<float>& values = out->values;
    const size_t at = values.size();
    values.resize(at + 9);
    float* to = &values[at];
    std::copy(a.begin(), a.end(), to);
    std::copy(b.begin(), b.end(), to + 3);
    std::copy(c.begin(), c.end(), to + 6);
}

// Corner k of a cell is at (x + (k & 1), y + (k >> 1 & 1), z + (k >> 2 & 1)).
// Each face lists its corners going round it clockwise seen from outside,
// which makes every tetrahedron (centre, face centre, corner, next corner)
// negatively oriented on a grid whose coordinates grow; `flipped` goes
// round the other way, for a cell whose coordinates shrink along an odd
// number of axes.
struct FaceOrder {
    int corners[6][4];
};
constexpr FaceOrder growing = {{
    {0, 2, 6, 4}, // x = 0
    {1, 5, 7, 3}, // x = 1
    {0, 4, 5, 1}, // y = 0
    {2, 3, 7, 6}, // y = 1
    {0, 1, 3, 2}, // z = 0
    {4, 6, 7, 5}, // z = 1
}};
constexpr FaceOrder flipped = {{
    {0, 4, 6, 2},
    {1, 3, 7, 5},
    {0, 1, 5, 4},
    {2, 6, 7, 3},
    {0, 2, 3, 1},
    {4, 5, 7, 6},
}};

// One unit normal per triangle from point `first` on, (third - first) x
// (second - first), written for each of its three points.
void addNormals(const luVertex& points, size_t first, luVertex& normals) {
    normals.values.resize(points.values.size());
    for (size_t t = first; t + 2 < points.count(); t += 3) {
        const float *p0 = points.tuple(t), *p1 = points.tuple(t + 1), *p2 = points.tuple(t + 2);
        luVec3 n = luTriangleNormal({p0[0], p0[1], p0[2]}, {p2[0], p2[1], p2[2]}, {p1[0], p1[1], p1[2]});
        luNormalize(n);
        for (size_t k = 0; k < 3; ++k) std::copy(n.begin(), n.end(), normals.tuple(t + k));
    }
}

luFieldPoint4 mean(std::initializer_list<const luFieldPoint4*> points) {
    luFieldPoint4 m{0, 0, 0, 0};
    for (const luFieldPoint4* p : points) {
        m.x += p->x;
        m.y += p->y;
        m.z += p->z;
        m.v += p->v;
    }
    float count = float(points.size());
    return {m.x / count, m.y / count, m.z / count, m.v / count};
}
} // namespace

luVec3 luIsoCrossing(const luFieldPoint4& p, const luFieldPoint4& q, float level) {
    if (p.v == q.v) return {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
    float t = (level - p.v) / (q.v - p.v);
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
}

int luIsosurface(luVertex* out, float level, const luFieldPoint4& v0, const luFieldPoint4& v1,
                 const luFieldPoint4& v2, const luFieldPoint4& v3) {
    int code = (level > v0.v ? 1 : 0) + (level > v1.v ? 2 : 0) + (level > v2.v ? 4 : 0) + (level > v3.v ? 8 : 0);
    if (!out || code == 0 || code == 15) return code;
    auto x = [level](const luFieldPoint4& p, const luFieldPoint4& q) { return luIsoCrossing(p, q, level); };
    // One corner apart from the other three: one triangle.
    auto one = [&](const luVec3& a, const luVec3& b, const luVec3& c, bool reversed) {
        if (reversed) addTriangle(out, c, b, a);
        else addTriangle(out, a, b, c);
    };
    // Two and two: a quadrilateral as two triangles.
    auto two = [&](const luVec3& a, const luVec3& b, const luVec3& c, const luVec3& d, bool reversed) {
        if (reversed) {
            addTriangle(out, c, b, a);
            addTriangle(out, a, d, c);
        } else {
            addTriangle(out, a, b, c);
            addTriangle(out, c, d, a);
        }
    };
    switch (code) {
    case 1: case 14: one(x(v0, v1), x(v0, v2), x(v0, v3), code == 14); break;
    case 2: case 13: one(x(v1, v0), x(v1, v3), x(v1, v2), code == 13); break;
    case 4: case 11: one(x(v2, v0), x(v2, v1), x(v2, v3), code == 11); break;
    case 7: case 8: one(x(v3, v0), x(v3, v1), x(v3, v2), code == 8); break;
    case 3: case 12: two(x(v0, v2), x(v0, v3), x(v1, v3), x(v1, v2), code == 12); break;
    case 5: case 10: two(x(v0, v3), x(v0, v1), x(v2, v1), x(v2, v3), code == 10); break;
    default: two(x(v1, v0), x(v1, v3), x(v2, v3), x(v2, v0), code == 9); break; // 6, 9
    }
    return code;
}

void luBuildIsosurface(luPolygon* polygon, const double* values, const double* x, int64_t nx, const double* y,
                       int64_t ny, const double* z, int64_t nz, float level) {
    auto* points = new luVertex();
    auto* normals = new luVertex();
    polygon->setVertices(points);
    polygon->normals = normals;
    polygon->primitive = GL_TRIANGLES;
    // A side of fewer than two points holds no cell: nothing to draw, and
    // no scratch to size from the other sides.
    if (nx < 2 || ny < 2 || nz < 2) return;
    const int64_t slab = nx * ny;
    // Which grid points lie below the level, for the two slabs a row of
    // cells spans: each point is compared once, and a cell whose eight
    // corners agree (means lie within their values, so no tetrahedron of it
    // crosses the level) costs eight byte reads. Two slabs of one byte a point are at
    // most an eighth of the values' own bytes (nz >= 2 slabs of doubles).
    std::vector<unsigned char> below(size_t(2 * slab));
    auto markSlab = [&](int64_t k, unsigned char* marks) {
        for (int64_t p = 0; p < slab; ++p) marks[p] = level > float(values[k * slab + p]) ? 1 : 0;
    };
    markSlab(0, below.data() + slab);
    for (int64_t k = 0; k + 1 < nz; ++k) {
        unsigned char* lower = below.data() + (k % 2 ? 0 : slab);
        unsigned char* upper = below.data() + (k % 2 ? slab : 0);
        markSlab(k + 1, upper);
        for (int64_t j = 0; j + 1 < ny; ++j)
            for (int64_t i = 0; i + 1 < nx; ++i) {
                const int64_t p = j * nx + i;
                int count = lower[p] + lower[p + 1] + lower[p + nx] + lower[p + nx + 1] + upper[p] + upper[p + 1] +
                            upper[p + nx] + upper[p + nx + 1];
                if (count == 0 || count == 8) continue;
                std::array<luFieldPoint4, 8> c;
                for (int corner = 0; corner < 8; ++corner) {
                    int64_t ci = i + (corner & 1), cj = j + (corner >> 1 & 1), ck = k + (corner >> 2 & 1);
                    c[size_t(corner)] = {float(x[ci]), float(y[cj]), float(z[ck]), float(values[ck * slab + cj * nx + ci])};
                }
                // A corner that is not a number (a hole in the data) or
                // infinite would spread through the cell's centre into every
                // tetrahedron: the cell is left out.
                if (!std::all_of(c.begin(), c.end(), [](const luFieldPoint4& p) {
                        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.v);
                    }))
                    continue;
                const luFieldPoint4 centre = mean({&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]});
                bool growingCell = (c[1].x - c[0].x) * (c[2].y - c[0].y) * (c[4].z - c[0].z) > 0;
                const FaceOrder& order = growingCell ? growing : flipped;
                for (const auto& face : order.corners) {
                    const luFieldPoint4 faceCentre = mean({&c[size_t(face[0])], &c[size_t(face[1])],
                                                           &c[size_t(face[2])], &c[size_t(face[3])]});
                    for (int e = 0; e < 4; ++e)
                        luIsosurface(points, level, centre, faceCentre, c[size_t(face[e])], c[size_t(face[(e + 1) % 4])]);
                }
            }
    }
    addNormals(*points, 0, *normals);
}
