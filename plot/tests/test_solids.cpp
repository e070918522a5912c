// Solids, arrows and the vector helpers: counts, radii, unit outward
// normals and winding per shape; a lit sphere probed pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <memory>

#include "luDrawables.h"
#include "luLight.h"
#include "luRender.h"
#include "luSolids.h"
#include "probe.h"

namespace {
// Copies the i-th point or normal out by value; i counts tuples, not single floats.
luVec3 at(const luVertex& v, size_t i) { return {v.tuple(i)[0], v.tuple(i)[1], v.tuple(i)[2]}; }
// The products are summed in double although the components are floats, so that near-zero results,
// as in the cone's slope test, keep their digits.
double dot(const luVec3& a, const luVec3& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }
double length(const luVec3& a) { return std::sqrt(dot(a, a)); }
luVec3 minus(const luVec3& a, const luVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Every normal has unit length and points away from `inside(vertex)`, the
// nearest point of the solid's core (its centre, axis or ring).
void expectUnitOutward(const luPolygon& p, const std::function<luVec3(const luVec3&)>& inside, const char* name) {
    // A failed ASSERT returns from this helper only and the calling test goes on. The count check
    // has to come before the loop, which reads normals by vertex index.
    ASSERT_TRUE(p.normals) << name;
    ASSERT_EQ(p.normals->count(), p.vertices->count()) << name;
    for (size_t i = 0; i < p.vertices->count(); ++i) {
        luVec3 n = at(*p.normals, i), v = at(*p.vertices, i);
        EXPECT_NEAR(length(n), 1.0, 1e-5) << name << " normal " << i;
        // Only the sign matters here, so any core point on the inner side of the surface will do.
        // For the box's corner (1.5, 1.5, 1.5) with normal (0, 0, 1) and the origin as core, the
        // product is 1.5.
        EXPECT_GT(dot(n, minus(v, inside(v))), 0) << name << " normal " << i;
    }
}
} // namespace

TEST(Solids, CircleSegments) {
    // The count is the whole part of r x 2 pi / 5, but at least 5: radius 10 gives 12.57, so 12;
    // radius 2 gives 2.51, which is raised to 5; radius 100 gives 125.66, so 125.
    struct Case { double r; int count; } cases[] = {{10, 12}, {2, 5}, {0.1, 5}, {100, 125}};
    for (const Case& c : cases) {
        luCircle circle = luCircleSegments(c.r);
        EXPECT_EQ(circle.count, c.count) << c.r;
        EXPECT_NEAR(circle.step * (circle.count - 1), 2 * M_PI, 1e-9); // the last point repeats the first
    }
}

// Vertex counts are computed first, in 64 bits, and a solid past the bound
// is refused with its count, leaving the polygon as it was.
TEST(Solids, CountsPastTheBoundAreRefusedBeforeBuilding) {
    // Whole part of r x 2 pi / 5, in reals.
    auto round = [](double r, double least) { return std::max(least, std::floor(r * 6.28318530717959 / 5)); };
    // Each count is beyond what a signed 32-bit integer holds, so 32-bit arithmetic would wrap and
    // could slip under the bound. The torus has 4 x 25131 x 25131 = 2526268644 vertices, the cone
    // and cylinder 2513274122, the disk 3769911185.
    struct Case { const char* name; void (*build)(luPolygon*); double count; } cases[] = {
        {"torus", [](luPolygon* p) { luBuildTorus(p, 20000, 20000); }, 4 * (round(20000, 5) - 1) * (round(20000, 5) - 1)},
        {"disk", [](luPolygon* p) { luBuildDisk(p, 3e9); }, round(3e9, 5) + 1},
        {"cone", [](luPolygon* p) { luBuildCone(p, 1, 1e9); }, 2 * round(1e9, 5)},
        {"cylinder", [](luPolygon* p) { luBuildCylinder(p, 1, 1e9); }, 2 * round(1e9, 16)},
    };
    for (const Case& c : cases) {
        luPolygon polygon;
        // The box gives the polygon known contents, so that a builder which clears or resizes
        // before it checks the count shows up below.
        luBuildBox(&polygon, 1);
        std::string message;
        try {
            c.build(&polygon);
        } catch (const luError& e) {
            message = e.text;
        }
        char count[32];
        std::snprintf(count, sizeof count, "%.0f", c.count);
        EXPECT_EQ(message, std::string("Too many vertices for a ") + c.name + ": " + count + " (at most 4194304)");
        EXPECT_EQ(polygon.vertices->count(), 24u) << c.name; // the box is kept
    }
    // A radius whose count no integer holds is refused, not wrapped.
    luPolygon polygon;
    // The expected number is 2^62 + 1: a rim count held at 2^62, plus the disk's centre.
    try {
        luBuildDisk(&polygon, 1e300);
        // The check sits in the catch block, so without this line a build that throws nothing
        // would pass.
        ADD_FAILURE() << "a disk of radius 1e300 was built";
    } catch (const luError& e) {
        EXPECT_EQ(std::string(e.text), "Too many vertices for a disk: 4611686018427387905 (at most 4194304)");
    }
    // Just within the bound: a disk of 4194303 rim points is built.
    luPolygon disk;
    // This inverts r x 2 pi / 5. The added 1e-3 raises the count by about 0.001, enough to keep
    // rounding from dropping it to 4194302 and too little to reach the next whole number. With the
    // centre, the disk has exactly the 4194304 vertices allowed.
    double radius = 4194303 * 5 / 6.28318530717959 + 1e-3;
    luBuildDisk(&disk, radius);
    EXPECT_EQ(disk.vertices->count(), 4194304u);
    EXPECT_EQ(luCircleSegments(3e9).count, int64_t(3769911184));
}

TEST(Solids, BoxFacesWoundCounterClockwiseOutward) {
    luPolygon box;
    luBuildBox(&box, 1.5);
    EXPECT_EQ(box.primitive, GL_QUADS);
    ASSERT_EQ(box.vertices->count(), 24u);
    expectUnitOutward(box, [](const luVec3&) { return luVec3{0, 0, 0}; }, "box");
    for (size_t face = 0; face < 6; ++face) {
        // Each face owns four consecutive vertices; three of them are enough to fix its winding.
        luVec3 a = at(*box.vertices, 4 * face), b = at(*box.vertices, 4 * face + 1), c = at(*box.vertices, 4 * face + 2);
        luVec3 wound = luTriangleNormal(a, b, c), n = at(*box.normals, 4 * face);
        EXPECT_GT(dot(wound, n), 0) << "face " << face; // counter-clockwise seen from outside
        // All four corners lie in the plane 1.5 from the centre, so the size passed to the builder
        // is half the box's edge.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(dot(at(*box.vertices, 4 * face + k), n), 1.5, 1e-6) << "face " << face;
    }
}

TEST(Solids, DiskConeCylinder) {
    luPolygon disk10, disk2, cylinder, cone;
    luBuildDisk(&disk10, 10);
    luBuildDisk(&disk2, 2);
    EXPECT_EQ(disk10.vertices->count(), 13u); // centre + 12 rim points
    EXPECT_EQ(disk2.vertices->count(), 6u);
    EXPECT_EQ(disk10.primitive, GL_TRIANGLE_FAN);
    // Starts at 1 because vertex 0 is the centre, at distance 0 from itself.
    for (size_t i = 1; i < disk10.vertices->count(); ++i) {
        EXPECT_NEAR(length(at(*disk10.vertices, i)), 10, 1e-5);
        EXPECT_EQ(at(*disk10.normals, i), (luVec3{0, 0, 1}));
    }
    // The rim runs counter-clockwise seen from +z, like the normal.
    EXPECT_GT(luTriangleNormal(at(*disk10.vertices, 0), at(*disk10.vertices, 1), at(*disk10.vertices, 2))[2], 0);

    luBuildCylinder(&cylinder, 30, 2);
    EXPECT_EQ(cylinder.vertices->count(), 32u); // at least 16 points round
    EXPECT_EQ(cylinder.primitive, GL_QUAD_STRIP);
    // The core point is on the axis at the vertex's own height, so only the radial part of the
    // normal is tested.
    expectUnitOutward(cylinder, [](const luVec3& v) { return luVec3{0, 0, v[2]}; }, "cylinder");
    for (size_t i = 0; i < 32; ++i) {
        luVec3 v = at(*cylinder.vertices, i);
        EXPECT_NEAR(std::hypot(v[0], v[1]), 2, 1e-5);
        EXPECT_EQ(v[2], i % 2 == 0 ? 30.0f : 0.0f);
    }

    luBuildCone(&cone, 40, 20);
    luCircle circle = luCircleSegments(20);
    ASSERT_EQ(cone.vertices->count(), size_t(2 * circle.count));
    expectUnitOutward(cone, [](const luVec3&) { return luVec3{0, 0, 10}; }, "cone"); // its centroid
    // The strip runs in pairs, apex then rim point. The apex is stored again for each rim point,
    // which leaves room for a normal per pair.
    for (int i = 0; i < circle.count; ++i) {
        EXPECT_EQ(at(*cone.vertices, 2 * i), (luVec3{0, 0, 40}));
        luVec3 rim = at(*cone.vertices, 2 * i + 1), n = at(*cone.normals, 2 * i + 1);
        EXPECT_NEAR(std::hypot(rim[0], rim[1]), 20, 1e-4);
        // Perpendicular to the slope from the rim point to the apex.
        EXPECT_NEAR(dot(n, minus(luVec3{0, 0, 40}, rim)), 0, 1e-3);
    }
}

TEST(Solids, SphereLevelsCountsAndWinding) {
    // The level is kept within 1 to 8, whether given or derived from the radius. Radius 1 works
    // out at about 0.004 and becomes 1; the given 12 becomes 8 and the given -4 becomes 1.
    struct Level { double radius; bool given; int64_t level; int64_t expected; } levels[] = {
        {10, false, 0, 3}, {100, false, 0, 6}, {100, true, 12, 8}, {1, false, 0, 1},
        {50, false, 0, 5}, // ln(50 x 12.5664 x 50 / 200) / ln 4 + 2 = 5.65
        {10, true, -4, 1},
    };
    for (const Level& c : levels)
        EXPECT_EQ(luSphereLevel(c.radius, c.given ? &c.level : nullptr), c.expected) << c.radius;

    luPolygon sphere;
    luBuildSphere(&sphere, 50, 5);
    ASSERT_EQ(sphere.vertices->count(), size_t(3 * 4 * 1024)); // 4 x 4^5 triangles, unshared
    EXPECT_EQ(sphere.primitive, GL_TRIANGLES);
    EXPECT_EQ(sphere.cullFace, GL_BACK);
    expectUnitOutward(sphere, [](const luVec3&) { return luVec3{0, 0, 0}; }, "sphere");
    for (size_t t = 0; t < sphere.vertices->count() / 3; ++t) {
        luVec3 a = at(*sphere.vertices, 3 * t), b = at(*sphere.vertices, 3 * t + 1), c = at(*sphere.vertices, 3 * t + 2);
        EXPECT_NEAR(length(a), 50, 1e-3);
        // Back faces are culled, so a triangle wound the wrong way would leave a hole. With the
        // centre at the origin, the vertex itself serves as the outward direction.
        EXPECT_GT(dot(luTriangleNormal(a, b, c), a), 0) << "triangle " << t;
    }
    // The builder takes level 0 as it is, unlike luSphereLevel. Building into the same polygon
    // replaces the old vertices: 12 remain, not 12288 + 12.
    luBuildSphere(&sphere, 5, 0);
    EXPECT_EQ(sphere.vertices->count(), 12u); // the tetrahedron itself
}

TEST(Solids, TorusOnItsRing) {
    luPolygon torus;
    const double ring = 40, tube = 10;
    luBuildTorus(&torus, ring, tube);
    luCircle n = luCircleSegments(ring), m = luCircleSegments(tube);
    // The last point of a circle repeats the first, so there is one quad fewer than points each
    // way: 50 and 12 points give 4 x 49 x 11 = 2156 vertices.
    ASSERT_EQ(torus.vertices->count(), size_t(4 * (n.count - 1) * (m.count - 1)));
    auto ringPoint = [ring](const luVec3& v) {
        // r is at least ring - tube = 30 here, so the divisions below never meet zero.
        double r = std::hypot(v[0], v[1]);
        return luVec3{float(v[0] * ring / r), float(v[1] * ring / r), 0};
    };
    expectUnitOutward(torus, ringPoint, "torus");
    for (size_t i = 0; i < torus.vertices->count(); ++i) {
        luVec3 v = at(*torus.vertices, i);
        EXPECT_NEAR(length(minus(v, ringPoint(v))), tube, 1e-3);
    }
    luVec3 a = at(*torus.vertices, 0), b = at(*torus.vertices, 1), c = at(*torus.vertices, 2);
    EXPECT_GT(dot(luTriangleNormal(a, b, c), at(*torus.normals, 0)), 0);
}

TEST(Solids, ArrowBarbsMeetAtTheTip) {
    struct Case { double u, v, size; float baseX; float width; } cases[] = {
        {10, 0, 6, 4, 1.2f}, {-10, 0, 6, -4, 1.2f}, {10, 0, 3, 7, 1},
    };
    for (const Case& c : cases) {
        luLine line;
        // A dash pattern is set beforehand to show that building an arrow clears it.
        line.stipplePattern = 0xAAAA;
        luBuildArrow(&line, c.u, c.v, c.size);
        EXPECT_EQ(line.primitive, GL_LINES);
        EXPECT_EQ(line.stipplePattern, 0);
        EXPECT_FLOAT_EQ(line.width, c.width);
        ASSERT_EQ(line.vertices->count(), 6u);
        EXPECT_EQ(at(*line.vertices, 0), (luVec3{0, 0, 0}));
        EXPECT_EQ(at(*line.vertices, 1), (luVec3{float(c.u), float(c.v), 0}));
        float g = float(c.size / 3);
        // Vertices 0 and 1 are the shaft; each barb is a further pair that starts `size` behind
        // the tip, size / 3 to one side, and ends at the tip. For size 6 that is x = 4 and y = 2
        // or -2; which side comes first is left open.
        for (int barb = 0; barb < 2; ++barb) {
            luVec3 from = at(*line.vertices, 2 + 2 * barb);
            EXPECT_NEAR(from[0], c.baseX, 1e-5);
            EXPECT_NEAR(std::fabs(from[1]), g, 1e-5);
            EXPECT_EQ(at(*line.vertices, 3 + 2 * barb), (luVec3{float(c.u), float(c.v), 0}));
        }
    }
}

TEST(Solids, VectorHelpers) {
    EXPECT_EQ(luCross({1, 0, 0}, {0, 1, 0}), (luVec3{0, 0, 1}));
    EXPECT_EQ(luTriangleNormal({1, 1, 0}, {2, 1, 0}, {1, 2, 0}), (luVec3{0, 0, 1}));
    EXPECT_EQ(luMidpoint({0, 2, 4}, {2, 4, 6}), (luVec3{1, 3, 5}));
    luVec3 v{3, 0, 4};
    // Returns the length before scaling and changes v in place, here to (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(luNormalize(v), 5);
    EXPECT_NEAR(v[0], 0.6, 1e-6);
    luVec3 zero{0, 0, 0};
    EXPECT_EQ(luNormalize(zero), 0); // no division by zero
    EXPECT_EQ(zero, (luVec3{0, 0, 0}));
}

TEST(Solids, LitSphereIsBrighterTowardTheLight) {
    auto renderer = std::make_unique<luRender>();
    renderer->createContext(200, 200, 16);
    auto* light = new luLight();
    luScene::add(&renderer->scene, light);
    light->position[0] = 1; // from +x (the image's right)
    light->position[1] = 0;
    light->position[2] = 0.3f;
    auto* sphere = new luPolygon();
    for (float& c : sphere->color) c = 1;
    luBuildSphere(sphere, 80, 5);
    luLight::add(light, sphere);
    renderer->grabImage(true);
    // The columns are 60 units right and left of the centre of a sphere of radius 80. The normals
    // there are about (0.75, 0, 0.66) and (-0.75, 0, 0.66); against (1, 0, 0.3) they give +0.95
    // and -0.55, so the left one faces away from the light.
    Rgb lit = pixelAt(renderer->image, 160, 100), dark = pixelAt(renderer->image, 40, 100);
    EXPECT_GT(lit.r, dark.r + 100);
    EXPECT_NE(dark, (Rgb{255, 255, 255})); // the sphere is there, in shadow
    EXPECT_EQ(pixelAt(renderer->image, 2, 2), (Rgb{255, 255, 255}));
}
