// Isosurfaces: the tetrahedron table, the 24 tetrahedra of a cell, and a
// sphere's area and volume against the closed forms and scikit-image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "luDrawables.h"
#include "luIsosurface.h"
#include "probe.h"

namespace {
luVec3 at(const luVertex& v, size_t i) { return {v.tuple(i)[0], v.tuple(i)[1], v.tuple(i)[2]}; }
double dot(const luVec3& a, const luVec3& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

struct Measures {
    double area = 0, volume = 0;
};

// Area and enclosed volume (divergence theorem) of the triangles, each wound
// so that (third - first) x (second - first) is its outward normal.
Measures measure(const luVertex& v) {
    Measures m;
    for (size_t t = 0; t + 2 < v.count(); t += 3) {
        luVec3 a = at(v, t), b = at(v, t + 1), c = at(v, t + 2);
        luVec3 n = luTriangleNormal(a, c, b);
        m.area += std::sqrt(dot(n, n)) / 2;
        m.volume += dot(a, luCross(c, b)) / 6;
    }
    return m;
}

struct Grid {
    std::vector<double> axis, values;
    int n;
};

// f = |p - centre| on an n^3 grid over -1 ... 1 (grows outward).
Grid distanceGrid(int n, const luVec3& centre) {
    Grid g{std::vector<double>(size_t(n)), std::vector<double>(size_t(n) * n * n), n};
    for (int i = 0; i < n; ++i) g.axis[size_t(i)] = -1 + 2.0 * i / (n - 1);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                g.values[(size_t(k) * n + size_t(j)) * n + size_t(i)] =
                    std::sqrt(std::pow(g.axis[size_t(i)] - centre[0], 2) + std::pow(g.axis[size_t(j)] - centre[1], 2) +
                              std::pow(g.axis[size_t(k)] - centre[2], 2));
    return g;
}

Measures skimage(const Grid& g, double level) {
    ScratchDir dir;
    FILE* f = std::fopen(dir.file("grid.bin").c_str(), "wb");
    std::fwrite(g.values.data(), sizeof(double), g.values.size(), f);
    std::fclose(f);
    std::ostringstream command;
    command << LU_PYTHON << " " << LU_REFERENCE_DIR << "/isosurface.py " << g.n << " " << 2.0 / (g.n - 1) << " "
            << level << " " << dir.file("grid.bin");
    std::istringstream out(commandOutput(command.str()));
    Measures m;
    std::string word;
    out >> word >> m.area >> word >> m.volume;
    return m;
}
} // namespace

TEST(Isosurface, TetrahedronTable) {
    luVertex out;
    // All above or all below: nothing.
    EXPECT_EQ(luIsosurface(&out, 1, {0, 0, 0, 2}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 0, 1, 2}), 0);
    EXPECT_EQ(luIsosurface(&out, 1, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), 15);
    EXPECT_EQ(out.count(), 0u);
    // 0, 2, 2, 2 at level 1: one triangle through the midpoints of V0's edges.
    EXPECT_EQ(luIsosurface(&out, 1, {0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 0, 1, 2}), 1);
    ASSERT_EQ(out.count(), 3u);
    EXPECT_EQ(at(out, 0), (luVec3{0.5f, 0, 0}));
    EXPECT_EQ(at(out, 1), (luVec3{0, 0.5f, 0}));
    EXPECT_EQ(at(out, 2), (luVec3{0, 0, 0.5f}));
    // Equal values at both ends of an edge put the crossing at its midpoint.
    EXPECT_EQ(luIsoCrossing({0, 0, 0, 3}, {2, 4, 6, 3}, 1), (luVec3{1, 2, 3}));
    // Every code: triangles whose points lie on edges between a corner below
    // and one at or above, a code and its complement wound oppositely.
    const luFieldPoint4 corners[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int code = 1; code < 15; ++code) {
        luFieldPoint4 v[4], w[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = corners[i];
            v[i].v = (code >> i & 1) ? 0.0f : 1.0f;
            w[i] = corners[i];
            w[i].v = 1 - v[i].v;
        }
        luVertex a, b;
        EXPECT_EQ(luIsosurface(&a, 0.5f, v[0], v[1], v[2], v[3]), code);
        EXPECT_EQ(luIsosurface(&b, 0.5f, w[0], w[1], w[2], w[3]), 15 - code);
        int below = __builtin_popcount(unsigned(code));
        ASSERT_EQ(a.count(), below == 2 ? 6u : 3u) << code;
        ASSERT_EQ(b.count(), a.count());
        luVec3 na = luTriangleNormal(at(a, 0), at(a, 2), at(a, 1)), nb = luTriangleNormal(at(b, 0), at(b, 2), at(b, 1));
        EXPECT_LT(dot(na, nb), 0) << code;
    }
}

TEST(Isosurface, OneCellIsTwentyFourTetrahedra) {
    // A field that grows along x: the surface is the plane x = 0.3 of area 1
    // (no corner, face centre or cell centre lies on it).
    double values[8], axis[2] = {0, 1};
    for (int c = 0; c < 8; ++c) values[c] = c & 1;
    luPolygon polygon;
    luBuildIsosurface(&polygon, values, axis, 2, axis, 2, axis, 2, 0.3f);
    EXPECT_EQ(polygon.primitive, GL_TRIANGLES);
    ASSERT_GT(polygon.vertices->count(), 0u);
    ASSERT_EQ(polygon.normals->count(), polygon.vertices->count());
    EXPECT_NEAR(measure(*polygon.vertices).area, 1.0, 1e-5);
    for (size_t i = 0; i < polygon.vertices->count(); ++i) {
        EXPECT_NEAR(at(*polygon.vertices, i)[0], 0.3, 1e-6);
        EXPECT_NEAR(at(*polygon.normals, i)[0], 1.0, 1e-5); // toward higher values
    }
    // The same with the x axis running backwards: still toward higher values.
    double backwards[2] = {1, 0};
    luBuildIsosurface(&polygon, values, backwards, 2, axis, 2, axis, 2, 0.3f);
    ASSERT_GT(polygon.normals->count(), 0u);
    for (size_t i = 0; i < polygon.normals->count(); ++i) EXPECT_NEAR(at(*polygon.normals, i)[0], -1.0, 1e-5);
}

TEST(Isosurface, SphereAreaAndVolumeAgainstClosedFormsAndSkimage) {
    const double r = 0.7;
    Grid g = distanceGrid(64, {0.03f, -0.02f, 0.01f});
    luPolygon polygon;
    luBuildIsosurface(&polygon, g.values.data(), g.axis.data(), g.n, g.axis.data(), g.n, g.axis.data(), g.n, float(r));
    Measures ours = measure(*polygon.vertices), theirs = skimage(g, r);
    const double area = 4 * M_PI * r * r, volume = 4.0 / 3 * M_PI * r * r * r;
    EXPECT_NEAR(ours.area, area, area * 0.005);
    EXPECT_NEAR(ours.volume, volume, volume * 0.005);
    EXPECT_NEAR(theirs.area, area, area * 0.005); // the reference itself is that close
    EXPECT_NEAR(ours.area, theirs.area, area * 0.005);
    EXPECT_NEAR(ours.volume, theirs.volume, volume * 0.005);
    // Normals point outward; those of triangles not vanishingly small have
    // unit length (a sliver cut near a corner is scaled by |n| / (|n| + 1e-9)).
    const luVertex &v = *polygon.vertices, &n = *polygon.normals;
    ASSERT_EQ(n.count(), v.count());
    size_t outward = 0, slivers = 0;
    for (size_t i = 0; i < v.count(); i += 3) {
        luVec3 p = at(v, i), q = at(n, i), radial{p[0] - 0.03f, p[1] + 0.02f, p[2] - 0.01f};
        luVec3 cross = luTriangleNormal(p, at(v, i + 2), at(v, i + 1));
        if (dot(cross, cross) < 1e-10) {
            ++slivers;
            ASSERT_GE(dot(q, radial), -1e-6) << i;
            continue;
        }
        ASSERT_NEAR(dot(q, q), 1.0, 1e-3) << i;
        ASSERT_GT(dot(q, radial), 0) << i;
        ++outward;
    }
    EXPECT_GT(outward, 10000u);
}

// A hole in the data (NaN) next to the surface leaves out the eight cells
// around it and nothing else: what remains is the whole grid's surface less
// those cells' own surfaces, each built alone.
TEST(Isosurface, HoleLeavesItsCellsOut) {
    Grid g = distanceGrid(16, {0.03f, -0.02f, 0.01f});
    const double r = 0.7;
    luPolygon whole;
    luBuildIsosurface(&whole, g.values.data(), g.axis.data(), g.n, g.axis.data(), g.n, g.axis.data(), g.n, float(r));
    // The grid point nearest the surface along +x from the centre.
    int64_t hx = 0;
    for (int64_t i = 0; i < g.n; ++i)
        if (std::fabs(g.values[size_t((g.n / 2) * g.n * g.n + (g.n / 2) * g.n + i)] - r) <
            std::fabs(g.values[size_t((g.n / 2) * g.n * g.n + (g.n / 2) * g.n + hx)] - r))
            hx = i;
    const int64_t hy = g.n / 2, hz = g.n / 2;
    size_t around = 0;
    for (int64_t k = hz - 1; k <= hz; ++k)
        for (int64_t j = hy - 1; j <= hy; ++j)
            for (int64_t i = hx - 1; i <= hx; ++i) {
                double cell[8];
                for (int c = 0; c < 8; ++c)
                    cell[c] = g.values[size_t((k + (c >> 2 & 1)) * g.n * g.n + (j + (c >> 1 & 1)) * g.n + i + (c & 1))];
                luPolygon alone;
                luBuildIsosurface(&alone, cell, &g.axis[size_t(i)], 2, &g.axis[size_t(j)], 2, &g.axis[size_t(k)], 2,
                                  float(r));
                around += alone.vertices->count();
            }
    ASSERT_GT(around, 0u);
    std::vector<double> holed = g.values;
    holed[size_t(hz * g.n * g.n + hy * g.n + hx)] = NAN;
    luPolygon polygon;
    luBuildIsosurface(&polygon, holed.data(), g.axis.data(), g.n, g.axis.data(), g.n, g.axis.data(), g.n, float(r));
    EXPECT_EQ(polygon.vertices->count(), whole.vertices->count() - around);
    for (const luVertex* array : {polygon.vertices.get(), polygon.normals.get()})
        for (float value : array->values) ASSERT_TRUE(std::isfinite(value));
}

TEST(Isosurface, GridWithOneSideOfOneDrawsNothing) {
    double values[4] = {0, 1, 0, 1}, axis[2] = {0, 1};
    luPolygon polygon;
    luBuildIsosurface(&polygon, values, axis, 2, axis, 2, axis, 1, 0.5f);
    ASSERT_TRUE(polygon.vertices);
    EXPECT_EQ(polygon.vertices->count(), 0u);
}

namespace {
// Lets this process map at most `bytes` more than it maps now.
void limitAddressSpace(rlim_t bytes) {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    struct rlimit limit = {now + bytes, now + bytes};
    setrlimit(RLIMIT_AS, &limit);
}
} // namespace

TEST(IsosurfaceDeathTest, EmptySideAllocatesNothing) {
    // A side of no or one point holds no cell, however long the others: the
    // walk returns at once, with empty arrays, and takes no scratch sized
    // from the other sides (20000 x 20000 points once took 800 MB to draw
    // nothing). Each case runs in a child allowed 64 MB more than it holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int64_t n = 20000;
    std::vector<double> axis(size_t(n), 0.0), values(size_t(n), 0.0);
    for (int64_t i = 0; i < n; ++i) axis[size_t(i)] = double(i);
    struct Case { int64_t nx, ny, nz; } cases[] = {
        {n, n, 0}, {n, 0, n}, {0, n, n}, {1, n, 0}, {n, 1, 0}, {n, n, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                limitAddressSpace(rlim_t(64) << 20);
                luPolygon polygon;
                luBuildIsosurface(&polygon, values.data(), axis.data(), c.nx, axis.data(), c.ny, axis.data(), c.nz,
                                  0.5f);
                bool empty = polygon.vertices && polygon.vertices->count() == 0 && polygon.normals &&
                             polygon.normals->values.empty() && polygon.primitive == GL_TRIANGLES;
                std::_Exit(empty ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.nx << " x " << c.ny << " x " << c.nz;
    }
}
