// Builders that fill a polygon with a standard solid (with unit outward
// normals, faces wound counter-clockwise seen from outside), turn a line
// into a 2-D arrow, and the small vector helpers they share. Sizes are in
// the units of the object's coordinate system.
#pragma once

#include <array>
#include <cstdint>

class luLine;
class luPolygon;

typedef std::array<float, 3> luVec3;

luVec3 luCross(const luVec3& a, const luVec3& b);
// (q - p) x (r - p), not normalised.
luVec3 luTriangleNormal(const luVec3& p, const luVec3& q, const luVec3& r);
luVec3 luMidpoint(const luVec3& a, const luVec3& b);
// a divided by (|a| + 1e-9) in place; returns |a|.
float luNormalize(luVec3& a);

// Points round a circle of radius r: one per 5 units of circumference, at
// least 5; the last repeats the first.
struct luCircle {
    int64_t count;
    double step; // radians
};
luCircle luCircleSegments(double r);

// The most vertices one solid is built with (about 100 MB of vertices and
// normals); a cone, cylinder, disk or torus that would need more is refused
// with "Too many vertices for a <solid>: <count> (at most <bound>)" before
// anything is allocated.
constexpr uint64_t luMaxSolidVertices = uint64_t(1) << 22;

void luBuildBox(luPolygon* polygon, double h);
void luBuildCone(luPolygon* polygon, double height, double radius);
void luBuildCylinder(luPolygon* polygon, double height, double radius);
void luBuildDisk(luPolygon* polygon, double radius);
void luBuildSphere(luPolygon* polygon, double radius, int64_t level);
void luBuildTorus(luPolygon* polygon, double ringRadius, double tubeRadius);
void luBuildArrow(luLine* line, double u, double v, double size);

// The sphere level the script uses when none is given: about one triangle
// per 12.5 square units of surface, clamped to 1 ... 8 like a given one.
int64_t luSphereLevel(double radius, const int64_t* given);
