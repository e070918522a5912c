// The coastline reader on small generated files in both byte orders: boxes,
// the longitude shift, levels, and files whose counts lie or that end early.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "luDrawables.h"
#include "luGlobe.h"
#include "luGshhs.h"
#include "probe.h"

namespace {
struct Shore {
    int32_t level;
    std::vector<std::pair<double, double>> points; // lon, lat in degrees
    int32_t claimedCount = -1;                    // the header's n; -1: the true count
};

void putWord(std::vector<unsigned char>& out, int32_t value, bool bigEndian) {
    uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

// Records of GSHHS version 8; `cutBytes` drops that many bytes off the end.
std::string writeFile(const ScratchDir& dir, const char* name, const std::vector<Shore>& shores, bool bigEndian,
                      size_t cutBytes = 0) {
    std::vector<unsigned char> bytes;
    int32_t id = 0;
    for (const Shore& s : shores) {
        int32_t n = s.claimedCount != -1 ? s.claimedCount : int32_t(s.points.size());
        int32_t header[11] = {id++, n, s.level | 8 << 8, 0, 0, 0, 0, 0, 0, -1, -1};
        for (int32_t w : header) putWord(bytes, w, bigEndian);
        for (auto& p : s.points) {
            putWord(bytes, int32_t(p.first * 1e6), bigEndian);
            putWord(bytes, int32_t(p.second * 1e6), bigEndian);
        }
    }
    bytes.resize(bytes.size() - cutBytes);
    std::string path = dir.file(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

std::vector<std::array<float, 2>> segmentPoints(const luLine& line) {
    std::vector<std::array<float, 2>> out;
    for (size_t i = 0; i < line.vertices->count(); ++i) out.push_back({line.vertices->tuple(i)[0], line.vertices->tuple(i)[1]});
    return out;
}

// A shore across 0 degrees (stored 350 ... 10 east), one at level 2, and a
// short one in the east.
std::vector<Shore> sample() {
    return {
        {1, {{350, 10}, {355, 11}, {0.5, 12}, {5, 13}, {10, 14}}},
        {2, {{20, 20}, {21, 21}}},
        {1, {{100, -5}, {101.5, -6.25}}},
    };
}
} // namespace

TEST(Gshhs, BothByteOrdersReadAlike) {
    ScratchDir dir;
    for (bool bigEndian : {true, false}) {
        std::string path = writeFile(dir, bigEndian ? "be.b" : "le.b", sample(), bigEndian);
        std::vector<std::vector<luLonLat>> shores;
        ASSERT_TRUE(luReadGshhs(path.c_str(), [&](const std::vector<luLonLat>& s) { shores.push_back(s); }));
        ASSERT_EQ(shores.size(), 2u) << "only level 1, big-endian " << bigEndian;
        ASSERT_EQ(shores[0].size(), 5u);
        EXPECT_NEAR(shores[0][2].lon, 0.5, 1e-9);
        EXPECT_NEAR(shores[1][1].lon, 101.5, 1e-9);
        EXPECT_NEAR(shores[1][1].lat, -6.25, 1e-9);
    }
}

TEST(Gshhs, BoxAcrossZeroShiftsLongitudesAndClips) {
    ScratchDir dir;
    std::string path = writeFile(dir, "s.b", sample(), true);
    luLine line;
    // West of 0: 350 becomes -10, and the shore runs on without a jump.
    ASSERT_TRUE(luLine::readGshhs(&line, path.c_str(), -180, 180, -90, 90));
    EXPECT_EQ(line.primitive, GL_LINES);
    auto points = segmentPoints(line);
    ASSERT_EQ(points.size(), 2u * 4 + 2);
    EXPECT_FLOAT_EQ(points[0][0], -10);
    EXPECT_FLOAT_EQ(points[1][0], -5);
    // 0 ... 360: the crossing of 0 is a 354.5-degree jump, dropped.
    ASSERT_TRUE(luLine::readGshhs(&line, path.c_str(), 0, 360, -90, 90));
    EXPECT_EQ(segmentPoints(line).size(), 2u * 3 + 2);
    // A box that cuts the shore at every side keeps only the segments inside.
    ASSERT_TRUE(luLine::readGshhs(&line, path.c_str(), -6, 6, 10.5, 13.5));
    points = segmentPoints(line);
    ASSERT_EQ(points.size(), 2u * 2); // (-5, 11)-(0.5, 12) and (0.5, 12)-(5, 13)
    EXPECT_FLOAT_EQ(points[0][0], -5);
    EXPECT_FLOAT_EQ(points[3][0], 5);
}

TEST(Gshhs, BadBoxesAndMissingFilesFailWithoutSegments) {
    ScratchDir dir;
    std::string path = writeFile(dir, "s.b", sample(), true);
    struct Box { double w, e, s, n; } bad[] = {
        {10, 10, -90, 90}, {-181, 0, -90, 90}, {0, 361, -90, 90}, {-180, 181, -90, 90}, {0, 10, 5, 5},
        {0, 10, -91, 0}, {0, 10, 0, 91},
    };
    for (const Box& b : bad) {
        luLine line;
        EXPECT_FALSE(luLine::readGshhs(&line, path.c_str(), b.w, b.e, b.s, b.n)) << b.w << " " << b.e;
        ASSERT_TRUE(line.vertices);
        EXPECT_TRUE(line.vertices->empty());
    }
    luLine line;
    EXPECT_FALSE(luLine::readGshhs(&line, dir.file("missing.b").c_str(), 0, 360, -90, 90));
    // A folder opens for reading here and yields nothing; it is no file
    // of shores either.
    EXPECT_FALSE(luLine::readGshhs(&line, dir.path.c_str(), 0, 360, -90, 90));
    EXPECT_FALSE(luReadGshhs(dir.path.c_str(), [](const std::vector<luLonLat>&) {}));
}

// A FIFO or a device in place of the coastline file fails at once like a
// missing file: nothing waits for a writer or reads for ever.
TEST(Gshhs, FifosAndDevicesFailWithoutBlocking) {
    ScratchDir dir;
    std::string fifo = dir.file("shore.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        luLine line;
        EXPECT_FALSE(luLine::readGshhs(&line, path.c_str(), 0, 360, -90, 90)) << path;
        EXPECT_TRUE(line.vertices->empty());
        EXPECT_FALSE(luReadGshhs(path.c_str(), [](const std::vector<luLonLat>&) {})) << path;
    }
}

// Counts that lie and files that end early stop the reading with what was
// whole, never reading past the end nor seeking backwards for ever.
TEST(Gshhs, LyingCountsAndShortFilesEndTheReading) {
    ScratchDir dir;
    struct Case {
        const char* name;
        int32_t claimed;
        size_t cut;
        size_t shores, lastPoints;
    } cases[] = {
        {"negative", -5, 0, 1, 5},       // the first shore, then a negative count stops
        {"huge", 0x7FFFFFFF, 0, 2, 2},   // the points that are there, then the end
        {"cut in points", -1, 5, 2, 1},  // a half point is dropped
        {"cut in header", -1, 40, 1, 5}, // a short header ends the reading
    };
    for (const Case& c : cases)
        for (bool bigEndian : {true, false}) {
            std::vector<Shore> shores = sample();
            shores[2].claimedCount = c.claimed;
            if (c.cut == 40) shores[2].points.clear(), shores[2].claimedCount = 0;
            std::string path = writeFile(dir, "lying.b", shores, bigEndian, c.cut);
            std::vector<size_t> sizes;
            ASSERT_TRUE(luReadGshhs(path.c_str(), [&](const std::vector<luLonLat>& s) { sizes.push_back(s.size()); }))
                << c.name;
            ASSERT_EQ(sizes.size(), c.shores) << c.name << " big-endian " << bigEndian;
            EXPECT_EQ(sizes.back(), c.lastPoints) << c.name;
        }
}

TEST(Gshhs, GlobeDrawsEveryShoreOfEveryCallOnTheSphere) {
    ScratchDir dir;
    std::string path = writeFile(dir, "s.b", sample(), false);
    luGlobe globe;
    globe.surface(100, 3);
    globe.gshhs(path.c_str(), 2, true);
    globe.gshhs(path.c_str(), 2, true);
    ASSERT_EQ(globe.coastlines->children.size(), 4u);
    auto* strip = static_cast<luLine*>(globe.coastlines->children[0].get());
    EXPECT_EQ(strip->primitive, GL_LINE_STRIP);
    EXPECT_FLOAT_EQ(strip->width, 2);
    ASSERT_EQ(strip->vertices->count(), 5u);
    const float* p = strip->vertices->tuple(0);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 100.1, 1e-3);
    globe.gshhs(dir.file("missing.b").c_str(), 1, false);
    EXPECT_EQ(globe.coastlines->children.size(), 4u);
}
