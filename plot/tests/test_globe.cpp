// The globe: grid, sphere levels, draped textures, the sun, great circles,
// placement and turning, the last probed in the rendered picture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "luColorBar.h"
#include "luGeo.h"
#include "luGlobe.h"
#include "luRender.h"
#include "luScene.h"
#include "luSolids.h"
#include "probe.h"

namespace {
luVec3 at(const luVertex& v, size_t i) { return {v.tuple(i)[0], v.tuple(i)[1], v.tuple(i)[2]}; }
double dot(const luVec3& a, const luVec3& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }
double norm(const luVec3& a) { return std::sqrt(dot(a, a)); }
luVec3 unit(double lon, double lat) {
    double p[3];
    luLonLatToXyz(lon, lat, 1, p);
    return {float(p[0]), float(p[1]), float(p[2])};
}
} // namespace

TEST(Globe, GridCirclesAndMeridians) {
    luGlobe globe;
    EXPECT_TRUE(globe.grid(30, 1)->children.empty()); // no radius yet
    globe.surface(100, 2);
    luNode* grid = globe.grid(30, 2);
    ASSERT_EQ(grid->children.size(), 5u + 12u); // 0, 30, 60, -30, -60 and 12 meridians
    const double circleLats[5] = {0, 30, 60, -30, -60};
    for (size_t i = 0; i < 5; ++i) {
        auto* loop = static_cast<luLine*>(grid->children[i].get());
        EXPECT_EQ(loop->primitive, GL_LINE_LOOP);
        ASSERT_EQ(loop->vertices->count(), 360u);
        luVec3 p = at(*loop->vertices, 17);
        EXPECT_NEAR(norm(p), 100.1, 1e-3);
        EXPECT_NEAR(std::asin(p[2] / norm(p)) * 180 / M_PI, circleLats[i], 1e-4);
    }
    for (size_t i = 5; i < grid->children.size(); ++i) {
        auto* meridian = static_cast<luLine*>(grid->children[i].get());
        EXPECT_EQ(meridian->primitive, GL_LINE_STRIP);
        ASSERT_EQ(meridian->vertices->count(), 121u); // -60 ... 60 by whole degrees
        EXPECT_NEAR(meridian->vertices->tuple(0)[2], 100.1 * std::sin(-60 * M_PI / 180), 1e-3);
        EXPECT_FLOAT_EQ(meridian->width, 2);
    }
    grid = globe.grid(90, 1); // replaces: the equator and four one-point meridians
    ASSERT_EQ(grid->children.size(), 1u + 4u);
    EXPECT_EQ(static_cast<luLine*>(grid->children[4].get())->vertices->count(), 1u);
    EXPECT_EQ(globe.grid(0, 1)->children.size(), 5u); // left as it was
}

TEST(Globe, SurfaceLevelsAndTextureQuads) {
    luGlobe globe;
    struct Case { double radius; size_t triangles; } cases[] = {{200, 4u << 14}, {5000, 4u << 16}, {10, 4u << 6}};
    for (const Case& c : cases) {
        luPolygon* sphere = globe.surface(c.radius, 0);
        EXPECT_EQ(sphere->vertices->count(), 3 * c.triangles) << c.radius;
        EXPECT_FLOAT_EQ(sphere->color[2], 0.8f);
    }
    EXPECT_EQ(globe.surface(200, 3)->vertices->count(), 3u * (4u << 6));

    luColorBar bar;
    bar.add({1, 0, 0, 1}, 0);
    bar.add({0, 0, 1, 1}, 1);
    const double values[15] = {0, 0.5, 1, 0, 1, 0, 0.5, 1, 0, 1, 0, 0.5, 1, 0, 1};
    struct Quads { double radius; size_t quads; } sizes[] = {{150, 72 * 36}, {50, 36 * 18}};
    for (const Quads& q : sizes) {
        luPolygon* sphere = globe.textureFromData(q.radius, values, 3, 5, true, bar);
        EXPECT_EQ(sphere->primitive, GL_QUADS);
        ASSERT_EQ(sphere->vertices->count(), 4 * q.quads);
        ASSERT_TRUE(sphere->texture);
        EXPECT_FLOAT_EQ(sphere->color[0], 1);
        // 3 x 5 values fill 3/4 x 5/8 of their 4 x 8 texture.
        float sMax = 0, tMax = 0;
        for (size_t i = 0; i < sphere->texCoords->count(); ++i) {
            sMax = std::max(sMax, sphere->texCoords->tuple(i)[0]);
            tMax = std::max(tMax, sphere->texCoords->tuple(i)[1]);
        }
        EXPECT_NEAR(sMax, 0.99999 * 5 / 8, 1e-5);
        EXPECT_NEAR(tMax, 0.99999 * 3 / 4, 1e-5);
    }
    // from -180: the first quad starts at longitude -180 and s = 0.
    luPolygon* sphere = globe.textureFromData(50, values, 3, 5, true, bar);
    luVec3 first = at(*sphere->vertices, 0);
    EXPECT_NEAR(first[2], -50, 1e-4); // the south pole
    luVec3 second = at(*sphere->vertices, 4 * 18 * 1 + 3); // a corner at lat -80, lon -170
    double lon, lat;
    luXyzToLonLat(second[0], second[1], second[2], lon, lat);
    EXPECT_NEAR(lat, -80, 1e-3);
}

// The declination against the almanac's low-precision solar position
// (mean longitude and anomaly, equation of centre, obliquity 23.439), for
// the year 2001: the series, fitted over many years, stays within about a
// day's change of the declination (0.4 degrees at most).
TEST(Globe, SunDeclinationAndHourAngle) {
    for (int day = 1; day <= 365; day += 13) {
        double n = 366 + (day - 1);                 // days since 2000-01-01 12:00 UT
        double meanLongitude = 280.460 + 0.9856474 * n, anomaly = (357.528 + 0.9856003 * n) * M_PI / 180;
        double ecliptic = (meanLongitude + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * M_PI / 180;
        double almanac = std::asin(std::sin(23.439 * M_PI / 180) * std::sin(ecliptic)) * 180 / M_PI;
        EXPECT_NEAR(luSunDeclination(day, 12), almanac, 0.5) << day;
    }
    EXPECT_NEAR(luSunDeclination(172, 12), 23.44, 0.1);  // June solstice
    EXPECT_NEAR(luSunDeclination(355, 12), -23.44, 0.1); // December solstice
    luGlobe globe;
    globe.surface(100, 2);
    EXPECT_FALSE(globe.light->enabled);
    globe.sun(172, 12, 0, 0); // noon at Greenwich: over longitude 0
    EXPECT_TRUE(globe.light->enabled);
    const float* p = globe.light->position;
    EXPECT_NEAR(std::atan2(p[1], p[0]) * 180 / M_PI, 0, 1e-4);
    EXPECT_NEAR(std::asin(p[2]) * 180 / M_PI, luSunDeclination(172, 12), 1e-4);
    globe.sun(172, 18, 30, 0); // 6.5 hours later the sun stands 97.5 degrees west
    EXPECT_NEAR(std::atan2(p[1], p[0]) * 180 / M_PI, -97.5, 1e-4);
    EXPECT_FLOAT_EQ(globe.light->position[3], 0); // still a direction
}

TEST(Globe, GreatCirclesEvenlySpacedOnTheSphereInTheEndsPlane) {
    luGlobe globe;
    globe.surface(100, 2);
    struct Case { double lon1, lat1, lon2, lat2; } cases[] = {
        {0, 0, 90, 0}, {-70, 40, 120, -30}, {10, 20, 188, -19}, {5, 5, 5.5, 5.5}, {350, 80, 10, 80},
    };
    for (const Case& c : cases) {
        luLine* line = globe.line(c.lon1, c.lat1, c.lon2, c.lat2);
        ASSERT_TRUE(line);
        const luVertex& v = *line->vertices;
        ASSERT_GE(v.count(), 2u);
        luVec3 a = unit(c.lon1, c.lat1), b = unit(c.lon2, c.lat2), plane = luCross(a, b);
        luNormalize(plane);
        double arc = std::acos(std::fmax(-1, std::fmin(1, dot(a, b))));
        EXPECT_EQ(v.count(), std::max<size_t>(2, size_t(arc * 90 / M_PI + 1)));
        for (size_t i = 0; i < v.count(); ++i) {
            luVec3 p = at(v, i);
            EXPECT_NEAR(norm(p), 101, 1e-3) << i;
            EXPECT_NEAR(dot(p, plane) / 101, 0, 1e-5) << i;
            EXPECT_NEAR(dot(at(*line->normals, i), p) / 101, 1, 1e-5);
            if (i == 0) continue;
            luVec3 q = at(v, i - 1);
            double step = std::acos(std::fmin(1, dot(p, q) / (norm(p) * norm(q))));
            EXPECT_NEAR(step, arc / double(v.count() - 1), 2e-4) << i;
        }
        EXPECT_NEAR(dot(at(v, 0), a) / 101, 1, 1e-6);
        EXPECT_NEAR(dot(at(v, v.count() - 1), b) / 101, 1, 1e-6);
    }
    EXPECT_EQ(globe.line(0, 0, 361, 0), nullptr);
    EXPECT_EQ(globe.line(0, -91, 10, 0), nullptr);
    EXPECT_EQ(globe.objects->children.size(), 5u);
    globe.clear();
    EXPECT_TRUE(globe.objects->children.empty());
}

TEST(Globe, FocusAndLookAt) {
    luGlobe globe;
    globe.surface(100, 2);
    globe.focus(30, 40);
    EXPECT_FLOAT_EQ(globe.angleZ, -120);
    EXPECT_FLOAT_EQ(globe.angleX, -50);
    globe.lookAt(0, 0, 0, 0, 0, 50);
    EXPECT_FLOAT_EQ(globe.translation[0], -150);
    EXPECT_NEAR(globe.translation[1], 0, 1e-4);
    EXPECT_NEAR(globe.angleZ, -(180 + 90), 1e-3); // looking back down towards the centre
    float before = globe.translation[0];
    globe.lookAt(0, 0, 0, 0, 0, -200); // an eye inside the Earth's centre: nothing
    EXPECT_FLOAT_EQ(globe.translation[0], before);
}

namespace {
// A red box of half size 6 placed at (lon, lat) on a blue globe of radius
// 80 turned by focus(focusLon, focusLat), drawn 200 x 200.
gdImagePtr drawMarker(luRender& renderer, double lon, double lat, double focusLon, double focusLat) {
    renderer.createContext(200, 200, 16);
    auto* globe = new luGlobe();
    luScene::add(&renderer.scene, globe);
    globe->surface(80, 4);
    auto* marker = new luPolygon();
    luBuildBox(marker, 6);
    marker->color[0] = 1, marker->color[1] = 0, marker->color[2] = 0, marker->color[3] = 1;
    globe->addObjectAt(marker, lon, lat, 0);
    globe->focus(focusLon, focusLat);
    renderer.grabImage(true);
    return renderer.image;
}
} // namespace

TEST(Globe, MarkerAtTheFocusSitsAtThePictureCentre) {
    luRender renderer;
    gdImagePtr image = drawMarker(renderer, 0, 0, 0, 0);
    Rgb centre = pixelAt(image, 100, 100);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.b, 80);
    Rgb beside = pixelAt(image, 100 + 40, 100); // the globe's blue beside it
    EXPECT_LT(beside.r, 60);
    EXPECT_GT(beside.b, 150);
    EXPECT_EQ(pixelAt(image, 3, 3), (Rgb{255, 255, 255}));

    luRender other; // focused 60 degrees away: the marker leaves the centre
    image = drawMarker(other, 0, 0, 60, 0);
    EXPECT_LT(pixelAt(image, 100, 100).r, 60);
}

// A draw that an error cuts short inside a sunlit globe leaves its light
// switched off, as a light object's own draw does: the next picture is
// drawn unlit.
TEST(Globe, LightOffAfterADrawCutShort) {
    luRender renderer;
    renderer.createContext(32, 32, 16);
    auto* globe = new luGlobe();
    luScene::add(&renderer.scene, globe);
    globe->surface(5, 1);
    globe->sun(172, 12, 0, 0);
    auto* at = new luNode();
    globe->addObject(at);
    for (int i = 0; i < luMaxDrawDepth; ++i) {
        auto* next = new luNode();
        luNode::add(at, next);
        at = next;
    }
    EXPECT_THROW(renderer.grabImage(true), luError);

    luNode::clear(renderer.scene.root.get());
    renderer.scene.state.color[2] = 1;
    luScene::add(&renderer.scene, new SquareProbe(10));
    renderer.grabImage(true);
    EXPECT_EQ(pixelAt(renderer.image, 16, 16), (Rgb{0, 0, 255}));
}
