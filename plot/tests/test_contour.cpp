// Contours: the cell and triangle tables, chains and labels, and whole
// fields against contourpy and matplotlib's triangle contours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "luContour.h"
#include "luDrawables.h"
#include "luPlot.h"
#include "luText.h"
#include "probe.h"

namespace {
typedef std::array<double, 2> P2;

std::vector<P2> points(const luVertex& v) {
    std::vector<P2> out;
    for (size_t i = 0; i < v.count(); ++i) out.push_back({v.tuple(i)[0], v.tuple(i)[1]});
    return out;
}

double nearest(const P2& p, const std::vector<P2>& set) {
    double best = INFINITY;
    for (const P2& q : set) best = std::fmin(best, std::hypot(p[0] - q[0], p[1] - q[1]));
    return best;
}

// Every point of each set lies within `tolerance` of a point of the other.
void expectSameVertices(const std::vector<P2>& ours, const std::vector<P2>& theirs, double tolerance,
                        const std::string& what) {
    ASSERT_FALSE(theirs.empty()) << what;
    ASSERT_FALSE(ours.empty()) << what;
    double worst = 0;
    for (const P2& p : ours) worst = std::fmax(worst, nearest(p, theirs));
    for (const P2& p : theirs) worst = std::fmax(worst, nearest(p, ours));
    EXPECT_LT(worst, tolerance) << what;
}

void writeDoubles(const std::string& path, const std::vector<double>& values) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(values.data(), sizeof(double), values.size(), f);
    std::fclose(f);
}

// The reference's output: triangles and, per level, the contour vertices.
struct Reference {
    std::vector<std::array<int32_t, 3>> triangles;
    std::map<double, std::vector<P2>> vertices;
};

Reference runReference(const std::string& arguments) {
    std::string out = commandOutput(std::string(LU_PYTHON) + " " LU_REFERENCE_DIR "/contours.py " + arguments);
    Reference r;
    std::istringstream in(out);
    std::string kind;
    while (in >> kind) {
        if (kind == "T") {
            std::array<int32_t, 3> t;
            in >> t[0] >> t[1] >> t[2];
            r.triangles.push_back(t);
        } else {
            double level, x, y;
            in >> level >> x >> y;
            r.vertices[level].push_back({x, y});
        }
    }
    return r;
}

// A single smooth hill on a slope: no saddles, so every cell has one
// reading and both methods must agree.
double hill(double x, double y) { return std::exp(-((x - 0.2) * (x - 0.2) + 2 * (y + 0.1) * (y + 0.1))) + 0.3 * x; }

const double levels[] = {0.2, 0.5, 0.8, 1.0};

// The reference's contours at `levels` of the field x, y, z, handed over as
// one file of doubles in `dir`: `kind` and `counts` (how it splits the file)
// lead its arguments.
Reference referenceOn(const ScratchDir& dir, const std::string& kind, std::initializer_list<int> counts,
                      const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z) {
    std::vector<double> file = x;
    file.insert(file.end(), y.begin(), y.end());
    file.insert(file.end(), z.begin(), z.end());
    const std::string path = dir.file(kind + ".bin");
    writeDoubles(path, file);
    std::ostringstream args;
    args << kind;
    for (int count : counts) args << " " << count;
    args << " " << path;
    for (double level : levels) args << " " << level;
    return runReference(args.str());
}

void gridContour(luVertex* out, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z, float level) {
    luContourGrid(out, level, z.data(), x.data(), int64_t(x.size()), y.data(), int64_t(y.size()));
}
} // namespace

TEST(Contour, TriangleTable) {
    luVertex out;
    // 0, 1, 2 at level 1: B and C at or above, code 6; the segment starts at
    // crossing(A, B), which is B itself.
    EXPECT_EQ(luContourTriangle(&out, 1, {0, 0, 0}, {1, 0, 1}, {0, 1, 2}), 6);
    ASSERT_EQ(out.count(), 2u);
    EXPECT_EQ(points(out)[0], (P2{1, 0}));
    EXPECT_EQ(points(out)[1], (P2{0, 0.5}));
    EXPECT_FLOAT_EQ(out.tuple(0)[2], 1); // at the height of its level
    EXPECT_EQ(luContourTriangle(&out, 1, {0, 0, 2}, {1, 0, 3}, {0, 1, 1}), 7);
    EXPECT_EQ(luContourTriangle(&out, 5, {0, 0, 2}, {1, 0, 3}, {0, 1, 1}), 0);
    EXPECT_EQ(luContourTriangle(nullptr, 1, {0, 0, 0}, {1, 0, 1}, {0, 1, 2}), 6);
    EXPECT_EQ(out.count(), 2u);
}

TEST(Contour, CellTableAndSaddles) {
    // Corner values round the unit cell; each code's segment ends lie on the
    // edges between corners on opposite sides.
    for (int code = 0; code < 16; ++code) {
        luVertex out;
        float v[4];
        for (int i = 0; i < 4; ++i) v[i] = (code >> i & 1) ? 1.0f : 0.0f;
        int got = luContourCell(&out, 0.5f, {0, 0, v[0]}, {1, 0, v[1]}, {1, 1, v[2]}, {0, 1, v[3]});
        EXPECT_EQ(got, code);
        size_t segments = (code == 0 || code == 15) ? 0 : (code == 5 || code == 10) ? 2 : 1;
        ASSERT_EQ(out.count(), 2 * segments) << code;
        for (const P2& p : points(out)) // every crossing sits mid-edge
            EXPECT_TRUE((p[0] == 0.5 && (p[1] == 0 || p[1] == 1)) || (p[1] == 0.5 && (p[0] == 0 || p[0] == 1))) << code;
    }
    // Both saddles cut off corners 1 and 3.
    for (int code : {5, 10}) {
        luVertex out;
        float v[4];
        for (int i = 0; i < 4; ++i) v[i] = (code >> i & 1) ? 1.0f : 0.0f;
        luContourCell(&out, 0.5f, {0, 0, v[0]}, {1, 0, v[1]}, {1, 1, v[2]}, {0, 1, v[3]});
        auto p = points(out);
        EXPECT_EQ(p[0], (P2{0.5, 0}));
        EXPECT_EQ(p[1], (P2{1, 0.5}));
        EXPECT_EQ(p[2], (P2{0.5, 1}));
        EXPECT_EQ(p[3], (P2{0, 0.5}));
    }
    luVertex out;
    EXPECT_EQ(luContourCell(&out, 1, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}), 1); // equal to the level is above
}

// A circle's contour on a grid: one closed chain whose length is 2 pi r.
TEST(Contour, CircleIsOneClosedChainOfLengthTwoPiR) {
    const int n = 161;
    std::vector<double> x(n), z(size_t(n) * n);
    for (int i = 0; i < n; ++i) x[size_t(i)] = -1.3 + 2.6 * i / (n - 1);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) z[size_t(r) * n + size_t(c)] = std::hypot(x[size_t(c)], x[size_t(r)]);
    for (double radius : {0.5, 0.77, 1.2}) {
        luVertex segments;
        gridContour(&segments, x, x, z, float(radius));
        std::vector<char> flags(segments.count(), 1);
        std::deque<luVec3> chain;
        size_t longest = 0;
        double length = 0;
        while (luContourChain(segments, flags, chain)) {
            if (chain.size() < longest) continue;
            longest = chain.size();
            length = 0;
            for (size_t i = 1; i < chain.size(); ++i)
                length += std::hypot(chain[i][0] - chain[i - 1][0], chain[i][1] - chain[i - 1][1]);
            EXPECT_EQ(chain.front(), chain.back()) << radius; // closed
        }
        EXPECT_EQ(longest, segments.count() / 2 + 1) << radius; // every segment in it
        EXPECT_NEAR(length, 2 * M_PI * radius, 2 * M_PI * radius * 1e-3) << radius;
    }
}

TEST(Contour, GridMatchesContourpy) {
    ScratchDir dir;
    const int nx = 57, ny = 43;
    std::vector<double> x(nx), y(ny), z(size_t(nx) * ny);
    for (int i = 0; i < nx; ++i) x[size_t(i)] = -2 + 4.0 * i / (nx - 1);
    for (int j = 0; j < ny; ++j) y[size_t(j)] = -1.5 + 3.0 * j * j / ((ny - 1) * (ny - 1)); // uneven rows
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) z[size_t(j) * nx + size_t(i)] = hill(x[size_t(i)], y[size_t(j)]);
    Reference reference = referenceOn(dir, "grid", {nx, ny}, x, y, z);
    for (double level : levels) {
        luVertex ours;
        gridContour(&ours, x, y, z, float(level));
        expectSameVertices(points(ours), reference.vertices[level], 1e-5, "level " + std::to_string(level));
    }
}

// Holes in the data (NaN) leave their cells out: no vertex that is not a
// number, and the rest as contourpy draws it with the same cells left out.
TEST(Contour, GridWithHolesLeavesTheirCellsOutAsContourpy) {
    ScratchDir dir;
    const int nx = 41, ny = 37;
    std::vector<double> x(nx), y(ny), z(size_t(nx) * ny);
    for (int i = 0; i < nx; ++i) x[size_t(i)] = -2 + 4.0 * i / (nx - 1);
    for (int j = 0; j < ny; ++j) y[size_t(j)] = -1.5 + 3.0 * j / (ny - 1);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) z[size_t(j) * nx + size_t(i)] = hill(x[size_t(i)], y[size_t(j)]);
    // A block of holes across the hill's rings, and single ones on them.
    for (int j = 15; j < 20; ++j)
        for (int i = 18; i < 24; ++i) z[size_t(j) * nx + size_t(i)] = NAN;
    for (int k = 0; k < 30; ++k) z[size_t(k * 97 % (nx * ny))] = NAN;
    Reference reference = referenceOn(dir, "holes", {nx, ny}, x, y, z);
    for (double level : levels) {
        luVertex ours;
        gridContour(&ours, x, y, z, float(level));
        for (size_t i = 0; i < ours.count(); ++i)
            for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isfinite(ours.tuple(i)[c])) << "level " << level << " point " << i;
        expectSameVertices(points(ours), reference.vertices[level], 1e-5, "level " + std::to_string(level));
    }
    // A triangle with a corner that is not a number adds nothing.
    luVertex out;
    luContourTriangle(&out, 1, {0, 0, 0}, {1, 0, NAN}, {0, 1, 2});
    luContourTriangle(&out, 1, {0, 0, 0}, {NAN, 0, 1.5f}, {0, 1, 2});
    EXPECT_EQ(out.count(), 0u);
}

TEST(Contour, TrianglesMatchMatplotlibOnADelaunayTriangulation) {
    ScratchDir dir;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-2, 2);
    const int n = 400;
    std::vector<double> x(n), y(n), z(n);
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = uniform(random);
        y[size_t(i)] = uniform(random) * 0.75;
        z[size_t(i)] = hill(x[size_t(i)], y[size_t(i)]);
    }
    Reference reference = referenceOn(dir, "triangles", {n}, x, y, z);
    ASSERT_GT(reference.triangles.size(), size_t(n));
    for (double level : levels) {
        luVertex ours;
        for (auto& t : reference.triangles) {
            auto node = [&](int32_t i) { return luFieldPoint{float(x[size_t(i)]), float(y[size_t(i)]), float(z[size_t(i)])}; };
            luContourTriangle(&ours, float(level), node(t[0]), node(t[1]), node(t[2]));
        }
        expectSameVertices(points(ours), reference.vertices[level], 1e-5, "level " + std::to_string(level));
    }
}

namespace {
// A line of independent segments along the polyline through `path`.
luLine* polylineLine(const std::vector<P2>& path) {
    auto* line = new luLine();
    line->setVertices(new luVertex());
    for (size_t i = 1; i < path.size(); ++i) {
        line->vertices->add(float(path[i - 1][0]), float(path[i - 1][1]), 0);
        line->vertices->add(float(path[i][0]), float(path[i][1]), 0);
    }
    return line;
}
} // namespace

TEST(Contour, LabelsEveryNPlusOnePointsNeverUpsideDown) {
    struct Case {
        int count;       // points of the chain
        double dx;       // step along x (negative: a descending line)
        int32_t n;
        std::vector<int> after; // label between point k and k + 1
    } cases[] = {
        {40, 0.02, 10, {10, 21, 32}},
        {40, -0.02, 10, {10, 21, 32}},
        {14, 0.02, 10, {}}, // shorter than 1.5 n
        {3, 0.02, 1, {1}},
        {2, 0.02, 1, {}},   // n = 1 stops at the chain's end
    };
    for (const Case& c : cases) {
        luPlot plot;
        std::vector<P2> path;
        for (int i = 0; i < c.count; ++i) path.push_back({c.dx * i, 0.01 * i});
        luRCP<luLine> line(polylineLine(path));
        luRCP<luText> text(new luText());
        luContourLabels(&plot, line.get(), text.get(), c.n, 400, 400, 0);
        ASSERT_EQ(plot.markerPositions.size(), c.after.size()) << c.count << " " << c.dx;
        for (size_t k = 0; k < c.after.size(); ++k) {
            int at = c.after[k];
            EXPECT_NEAR(plot.markerPositions[k][0], c.dx * (at + 0.5), 1e-6);
            auto* wrapper = static_cast<luNode*>(plot.markers.children[k].get());
            auto* label = static_cast<luNode*>(wrapper->children[0].get());
            EXPECT_EQ(label->children[0].get(), text.get()); // the one text everywhere
            double expected = std::atan(0.01 / c.dx) * 180 / M_PI; // within -90 ... 90
            EXPECT_NEAR(label->angleZ, expected, 0.5) << c.dx;
        }
    }
}

// Neighbouring crossings that differ in their last bits are one point; a
// point a whole step away is not.
TEST(Contour, ChainsJoinAcrossLastBitDifferences) {
    luVertex segments;
    segments.add(0, 0, 0);
    segments.add(1, 1, 0);
    segments.add(std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), 0);
    segments.add(2, 0, 0);
    segments.add(2.001f, 0, 0);
    segments.add(3, 1, 0);
    std::vector<char> flags(segments.count(), 1);
    std::deque<luVec3> chain;
    ASSERT_TRUE(luContourChain(segments, flags, chain));
    EXPECT_EQ(chain.size(), 3u);
    ASSERT_TRUE(luContourChain(segments, flags, chain));
    EXPECT_EQ(chain.size(), 2u);
    EXPECT_FALSE(luContourChain(segments, flags, chain));
}
