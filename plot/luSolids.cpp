/*
 * Turns a few sizes into the vertex and normal arrays of a polygon, or into the line segments of
 * an arrow. Builders whose vertex count grows with a radius first work out their points, let
 * checkVertices refuse an excessive total, and only then make a Filling, which puts fresh arrays
 * into the polygon and appends to them. The box has a fixed count and the sphere a clamped level,
 * so those two go straight to the Filling. luSphereLevel supplies the level that luBuildSphere
 * expects.
 */
#include "luSolids.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "luDrawables.h"

namespace {
const double twoPi = 6.28318530717959;

// Fresh vertex and normal arrays for a polygon, and the primitive.
struct Filling {
    luVertex* points;
    luVertex* normals;
    // The polygon receives both arrays at once, while they are still empty, so any check that may
    // refuse the solid has to run before a Filling is made.
    Filling(luPolygon* polygon, int32_t primitive) : points(new luVertex()), normals(new luVertex()) {
        polygon->setVertices(points);
        polygon->normals = normals;
        polygon->primitive = primitive;
    }
    void add(double x, double y, double z, const luVec3& n) {
        // Vertices and normals are appended in pairs, which keeps entry i of one array belonging
        // to entry i of the other.
        points->add(float(x), float(y), float(z));
        normals->add(n[0], n[1], n[2]);
    }
};
} // namespace

luVec3 luCross(const luVec3& a, const luVec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

luVec3 luTriangleNormal(const luVec3& p, const luVec3& q, const luVec3& r) {
    return luCross({q[0] - p[0], q[1] - p[1], q[2] - p[2]}, {r[0] - p[0], r[1] - p[1], r[2] - p[2]});
}

luVec3 luMidpoint(const luVec3& a, const luVec3& b) {
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

float luNormalize(luVec3& a) {
    float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // The small term turns a zero vector into zeros instead of NaN; beside a length near 1 it is
    // lost in float rounding.
    for (float& c : a) c = c / (length + 1e-9f);
    return length;
}

namespace {
// Whole part of r x 2 pi / 5, at least `least`, computed in reals: a radius
// whose count does not fit is given a count past every bound, not one
// wrapped to a few points.
int64_t pointsRound(double r, int64_t least) {
    double whole = std::floor(r * twoPi / 5);
    // Written as a negation so that NaN and infinity take this branch too, before the cast to an
    // integer, which would be undefined for them.
    if (!(whole < 0x1p62)) return int64_t(1) << 62;
    return std::max(least, int64_t(whole));
}

// count x factor, saturated past every bound.
uint64_t times(uint64_t count, uint64_t factor) {
    uint64_t product;
    // A torus with two huge radii would otherwise wrap to a small product and pass checkVertices.
    return __builtin_mul_overflow(count, factor, &product) ? UINT64_MAX : product;
}

// A solid is built only when its vertex count, computed before anything is
// made, is within the bound; otherwise the polygon keeps what it had.
void checkVertices(const char* solid, uint64_t count) {
    if (count <= luMaxSolidVertices) return;
    std::string text = std::string("Too many vertices for a ") + solid + ": " + std::to_string(count) +
                       " (at most " + std::to_string(luMaxSolidVertices) + ")";
    luRaiseError(text.c_str());
}
} // namespace

luCircle luCircleSegments(double r) {
    int64_t count = pointsRound(r, 5);
    // The closing point is part of the count, so there is one step fewer than points: radius 10
    // gives floor(12.57) = 12 points and 11 steps of about 0.571. The minimum of 5 also keeps the
    // divisor above zero.
    return {count, twoPi / double(count - 1)};
}

// Each face's corners run counter-clockwise seen from outside, as on every
// other solid, so culling and two-sided lighting treat the box alike.
void luBuildBox(luPolygon* polygon, double h) {
    Filling f(polygon, GL_QUADS);
    // h is half the edge, so h = 2 spans -2 to 2 on each axis.
    const double a = -h, b = h;
    struct Face {
        double corners[4][3];
        luVec3 normal;
    };
    const Face faces[6] = {
        {{{a, a, a}, {a, b, a}, {b, b, a}, {b, a, a}}, {0, 0, -1}},
        {{{a, a, b}, {b, a, b}, {b, b, b}, {a, b, b}}, {0, 0, 1}},
        {{{a, a, a}, {b, a, a}, {b, a, b}, {a, a, b}}, {0, -1, 0}},
        {{{a, b, a}, {a, b, b}, {b, b, b}, {b, b, a}}, {0, 1, 0}},
        {{{a, a, a}, {a, a, b}, {a, b, b}, {a, b, a}}, {-1, 0, 0}},
        {{{b, a, a}, {b, b, a}, {b, b, b}, {b, a, b}}, {1, 0, 0}},
    };
    for (const Face& face : faces)
        for (const auto& c : face.corners) f.add(c[0], c[1], c[2], face.normal);
}

void luBuildCone(luPolygon* polygon, double height, double radius) {
    luCircle circle = luCircleSegments(radius);
    checkVertices("cone", times(uint64_t(circle.count), 2));
    Filling f(polygon, GL_QUAD_STRIP);
    for (int64_t i = 0; i < circle.count; ++i) {
        double theta = i * circle.step, c = std::cos(theta), s = std::sin(theta);
        // The rim tangent crossed with the slope towards the apex.
        luVec3 normal = luCross({float(-radius * s), float(radius * c), 0},
                                {float(-radius * c), float(-radius * s), float(height)});
        // The cross product is (r h cos, r h sin, r * r), pointing outwards and up. For height 4
        // and radius 3 at angle 0 it is (12, 0, 9), which becomes (0.8, 0, 0.6).
        luNormalize(normal);
        // The apex is repeated for each angle to carry that angle's normal. Apex before rim gives
        // the strip its counter-clockwise winding; swapping the two would turn the faces inside
        // out.
        f.add(0, 0, height, normal);
        f.add(radius * c, radius * s, 0, normal);
    }
}

void luBuildCylinder(luPolygon* polygon, double height, double radius) {
    // The minimum here is 16, not the 5 of luCircleSegments: radius 10 would give 12 points and is
    // raised to 16. Only the side is built, without end discs.
    int64_t n = pointsRound(radius, 16);
    checkVertices("cylinder", times(uint64_t(n), 2));
    Filling f(polygon, GL_QUAD_STRIP);
    double step = twoPi / double(n - 1);
    for (int64_t i = 0; i < n; ++i) {
        double c = std::cos(i * step), s = std::sin(i * step);
        luVec3 normal{float(c), float(s), 0};
        f.add(radius * c, radius * s, height, normal);
        f.add(radius * c, radius * s, 0, normal);
    }
}

void luBuildDisk(luPolygon* polygon, double radius) {
    luCircle circle = luCircleSegments(radius);
    // The extra vertex is the centre of the fan; the rim's last point repeats its first and closes
    // the disk.
    checkVertices("disk", uint64_t(circle.count) + 1);
    Filling f(polygon, GL_TRIANGLE_FAN);
    const luVec3 up{0, 0, 1};
    f.add(0, 0, 0, up);
    for (int64_t i = 0; i < circle.count; ++i)
        f.add(radius * std::cos(i * circle.step), radius * std::sin(i * circle.step), 0, up);
}

namespace {
typedef std::array<luVec3, 3> Triangle;

// Each triangle becomes four: its corner triangle at A stays in its place,
// the other three follow the current level's triangles in order.
void subdivide(std::vector<Triangle>& triangles) {
    // The size is fixed before anything is appended, so triangles added in this pass are not split
    // again until the next one.
    size_t n = triangles.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy, because slot i is overwritten and push_back may move the storage while the
        // corners are still needed.
        Triangle t = triangles[i];
        luVec3 ab = luMidpoint(t[0], t[1]), bc = luMidpoint(t[1], t[2]), ca = luMidpoint(t[2], t[0]);
        triangles[i] = {t[0], ab, ca};
        triangles.push_back({ab, t[1], bc});
        triangles.push_back({ca, bc, t[2]});
        triangles.push_back({ab, bc, ca});
    }
}
} // namespace

void luBuildSphere(luPolygon* polygon, double radius, int64_t level) {
    // Level 8 gives 4 x 4^8 = 262144 triangles, or 786432 vertices, which is below
    // luMaxSolidVertices, so no count check is needed.
    level = std::min<int64_t>(std::max<int64_t>(level, 0), 8);
    Filling f(polygon, GL_TRIANGLES);
    polygon->cullFace = GL_BACK;
    // A tetrahedron on four alternate corners of a cube, wound outwards; subdivide keeps that
    // winding.
    std::vector<Triangle> triangles = {
        Triangle{luVec3{1, 1, 1}, luVec3{-1, -1, 1}, luVec3{1, -1, -1}},
        Triangle{luVec3{-1, -1, 1}, luVec3{1, 1, 1}, luVec3{-1, 1, -1}},
        Triangle{luVec3{-1, -1, 1}, luVec3{-1, 1, -1}, luVec3{1, -1, -1}},
        Triangle{luVec3{1, 1, 1}, luVec3{1, -1, -1}, luVec3{-1, 1, -1}},
    };
    triangles.reserve(size_t(4) << (2 * level));
    for (int64_t i = 0; i < level; ++i) subdivide(triangles);
    f.points->values.reserve(triangles.size() * 9);
    f.normals->values.reserve(triangles.size() * 9);
    for (Triangle& t : triangles)
        for (luVec3& corner : t) {
            // Corners are pushed out to the sphere only after all splitting. Once of unit length,
            // a corner is both the normal and, times the radius, the position.
            luNormalize(corner);
            f.add(corner[0] * radius, corner[1] * radius, corner[2] * radius, corner);
        }
}

void luBuildTorus(luPolygon* polygon, double ringRadius, double tubeRadius) {
    luCircle ring = luCircleSegments(ringRadius), tube = luCircleSegments(tubeRadius);
    // Four vertices per quad, with no sharing: ring radius 10 and tube radius 5 give 11 x 5 quads,
    // so 220 vertices.
    checkVertices("torus", times(times(uint64_t(ring.count - 1), uint64_t(tube.count - 1)), 4));
    Filling f(polygon, GL_QUADS);
    auto corner = [&](double theta, double phi) {
        double w = tubeRadius * std::cos(phi) + ringRadius;
        // The tangent along the ring crossed with the tangent round the tube.
        luVec3 alongRing{float(-std::sin(theta) * w), float(std::cos(theta) * w), 0};
        luVec3 roundTube{float(-tubeRadius * std::sin(phi) * std::cos(theta)),
                         float(-tubeRadius * std::sin(phi) * std::sin(theta)), float(tubeRadius * std::cos(phi))};
        // The order of the factors matters: at theta = phi = 0 it gives +x, away from the tube's
        // centre, and swapping them would point the normals inwards.
        luVec3 normal = luCross(alongRing, roundTube);
        luNormalize(normal);
        f.add(std::cos(theta) * w, std::sin(theta) * w, tubeRadius * std::sin(phi), normal);
    };
    for (int64_t i = 1; i < ring.count; ++i)
        for (int64_t j = 1; j < tube.count; ++j) {
            double theta0 = (i - 1) * ring.step, theta1 = i * ring.step;
            double phi0 = (j - 1) * tube.step, phi1 = j * tube.step;
            corner(theta0, phi0);
            corner(theta1, phi0);
            corner(theta1, phi1);
            corner(theta0, phi1);
        }
}

void luBuildArrow(luLine* line, double u, double v, double size) {
    line->primitive = GL_LINES;
    line->setStyle(0, 1, size > 5 ? float(size / 5) : 1.0f);
    auto* points = new luVertex();
    line->setVertices(points);
    points->add(0, 0, 0);
    points->add(float(u), float(v), 0);
    // The small term avoids 0 / 0 for a zero vector, whose direction then becomes (0, 0) and whose
    // arrow collapses to the origin.
    double d = std::sqrt(u * u + v * v) + 1e-12, du = u / d, dv = v / d, g = size / 3;
    // The head reaches back by size along the shaft and out by a third of it to each side. For
    // (30, 40) and size 15 the base is (21, 28) and the barbs start at (17, 31) and (25, 25), each
    // joined to the tip.
    double baseX = u - size * du, baseY = v - size * dv;
    points->add(float(baseX - dv * g), float(baseY + du * g), 0);
    points->add(float(u), float(v), 0);
    points->add(float(baseX + dv * g), float(baseY - du * g), 0);
    points->add(float(u), float(v), 0);
}

int64_t luSphereLevel(double radius, const int64_t* given) {
    // Each level quadruples the triangles, hence the logarithm to base 4. Radius 10 gives
    // log4(6.28) + 2 = 3.33, cut to level 3; radius 1 gives 0, which the clamp raises to 1.
    int64_t level = given ? *given : int64_t(std::log(radius * 12.5664 * radius / 200) / std::log(4.0) + 2);
    return std::min<int64_t>(std::max<int64_t>(level, 1), 8);
}
