#include "luIsosurface.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>

#include "luDrawables.h"

namespace {
void addTriangle(luVertex* out, const luVec3& a, const luVec3& b, const luVec3& c) {
    out->add(a[0], a[1], a[2]);
    out->add(b[0], b[1], b[2]);
    out->add(c[0], c[1], c[2]);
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
    const int64_t slab = nx * ny;
    for (int64_t k = 0; k + 1 < nz; ++k)
        for (int64_t j = 0; j + 1 < ny; ++j)
            for (int64_t i = 0; i + 1 < nx; ++i) {
                std::array<luFieldPoint4, 8> c;
                float low = 0, high = 0;
                for (int corner = 0; corner < 8; ++corner) {
                    int64_t ci = i + (corner & 1), cj = j + (corner >> 1 & 1), ck = k + (corner >> 2 & 1);
                    float v = float(values[ck * slab + cj * nx + ci]);
                    c[size_t(corner)] = {float(x[ci]), float(y[cj]), float(z[ck]), v};
                    low = corner ? std::min(low, v) : v;
                    high = corner ? std::max(high, v) : v;
                }
                // Means lie within their values: a cell wholly on one side
                // of the level holds no tetrahedron that crosses it.
                if (!(level > low) || !(high >= level)) continue;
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
    normals->values.reserve(points->values.size());
    for (size_t t = 0; t + 2 < points->count(); t += 3) {
        luVec3 a{points->tuple(t)[0], points->tuple(t)[1], points->tuple(t)[2]};
        luVec3 b{points->tuple(t + 1)[0], points->tuple(t + 1)[1], points->tuple(t + 1)[2]};
        luVec3 c{points->tuple(t + 2)[0], points->tuple(t + 2)[1], points->tuple(t + 2)[2]};
        luVec3 n = luTriangleNormal(a, c, b);
        luNormalize(n);
        for (int k = 0; k < 3; ++k) normals->add(n[0], n[1], n[2]);
    }
}
