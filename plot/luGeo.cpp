/*
 * Converts degrees on a sphere to Cartesian coordinates and back, for the globe's builders and its
 * view turns.
 */
#include "luGeo.h"

#include <cmath>

namespace {
constexpr double radiansPerDegree = 0.017453292519943;
constexpr double degreesPerRadian = 57.2957795130823;
} // namespace

void luLonLatToXyz(double lonDeg, double latDeg, double radius, double xyz[3]) {
    double lon = lonDeg * radiansPerDegree, lat = latDeg * radiansPerDegree;
    xyz[0] = radius * std::cos(lon) * std::cos(lat);
    xyz[1] = radius * std::sin(lon) * std::cos(lat);
    xyz[2] = radius * std::sin(lat);
}

void luXyzToLonLat(double x, double y, double z, double& lonDeg, double& latDeg) {
    double d = x * x + y * y;
    // The 1e-9 keeps the divisions finite on the z axis, where the longitude comes out as 90. As
    // acos loses the sign, z and y restore it below.
    double f = std::sqrt(d) + 1e-9;
    // acos of a ratio that rounding may push a hair past 1.
    auto safeAcos = [](double v) { return std::acos(v > 1 ? 1 : (v < -1 ? -1 : v)); };
    latDeg = safeAcos(f / (std::sqrt(z * z + d) + 1e-9)) * degreesPerRadian;
    if (z < 0) latDeg = -latDeg;
    lonDeg = safeAcos(x / f) * degreesPerRadian;
    if (y < 0) lonDeg = -lonDeg;
}
