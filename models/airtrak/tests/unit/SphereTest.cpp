#include <gtest/gtest.h>

#include <cmath>

#include "Sphere.h"

namespace {
constexpr double R = 6379137.0;
constexpr double deg = 57.29577951308232;
}

TEST(MoveOnSphere, Table)
{
    struct Case {
        const char* what;
        double lon, lat, dx, dy;
        bool global;
        double wantLon, wantLat, tolerance;
    } cases[] = {
        {"east along the equator", 10, 0, 100000, 0, false, 10 + 100000 * deg / R, 0, 1e-12},
        {"north at 45", 10, 45, 0, 100000, false, 10, 45 + 100000 * deg / R, 1e-12},
        {"east at 60 doubles the angle", 10, 60, 100000, 0, false, 10 + 100000 * deg / (R * 0.5), 60, 1e-9},
        {"global wraps 361", 359, 0, 2 * R / deg, 0, true, 1, 0, 1e-9},
        {"global wraps -1", 1, 0, -2 * R / deg, 0, true, 359, 0, 1e-9},
        {"regional keeps 361", 359, 0, 2 * R / deg, 0, false, 361, 0, 1e-9},
        // 87 + 500 km reaches 91.4908, folded back over the pole.
        {"over the north pole outside the cap", 20, 87, 0, 500000, true, 200, 180 - (87 + 500000 * deg / R), 1e-9},
        {"over the south pole outside the cap", 200, -87, 0, -500000, true, 20, -180 - (-87 - 500000 * deg / R), 1e-9},
    };
    for (const Case& c : cases) {
        double lon = c.lon, lat = c.lat;
        moveOnSphere(lon, lat, c.dx, c.dy, c.global);
        EXPECT_NEAR(lon, c.wantLon, c.tolerance) << c.what;
        EXPECT_NEAR(lat, c.wantLat, c.tolerance) << c.what;
    }
}

TEST(MoveOnSphere, PolarCapCrossesThePole)
{
    // Latitude 89 with 200 km north: on the plane of the equator the point
    // moves from 111.3 km before the pole to 88.7 km beyond it.
    for (double sign : {1.0, -1.0}) {
        double lon = 30, lat = 89 * sign;
        moveOnSphere(lon, lat, 0, 200000 * sign, true);
        const double rho = R * std::cos(89 / deg);
        EXPECT_NEAR(lon, 210, 1e-9);
        EXPECT_NEAR(std::fabs(lat), std::acos((200000 - rho) / R) * deg, 1e-9);
        EXPECT_LT(std::fabs(lat), 90);
    }
}

TEST(MoveOnSphere, PolarCapEastwardStepKeepsDistanceFromPole)
{
    // An eastward step in the cap is a tangent step: distance from the axis
    // grows to sqrt(rho^2 + dx^2), the longitude turns by atan(dx / rho).
    double lon = 0, lat = 88;
    const double rho = R * std::cos(88 / deg);
    moveOnSphere(lon, lat, 10000, 0, true);
    EXPECT_NEAR(lon, std::atan2(10000, rho) * deg, 1e-9);
    EXPECT_NEAR(lat, std::acos(std::sqrt(rho * rho + 1e8) / R) * deg, 1e-9);
}
