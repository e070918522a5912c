#include "Sphere.h"

#include <algorithm>
#include <cmath>

using namespace sphere;

void moveOnSphere(double& lon, double& lat, double dx, double dy, bool global)
{
    const double rho = kEarthRadius_m * std::cos(lat * kRadiansPerDegree);  // distance from the axis, m
    if (lat > kPolarCapLatitude_deg || lat < -kPolarCapLatitude_deg) {
        const double lambda = lon * kRadiansPerDegree;
        const double s = std::sin(lambda), c = std::cos(lambda);
        double X, Y;  // position projected on the equatorial plane, m
        if (lat > kPolarCapLatitude_deg) {
            X = rho * s + dx * c - dy * s;
            Y = rho * c - dx * s - dy * c;
        } else {
            X = rho * s + dx * c + dy * s;
            Y = rho * c - dx * s + dy * c;
        }
        lon = std::atan2(X, Y) * kDegreesPerRadian;
        // A step never leaves the cap far enough to exceed the radius; the
        // clamp only keeps acos within its domain.
        const double ratio = std::min(1.0, std::sqrt(X * X + Y * Y) / kEarthRadius_m);
        const double polarLat = std::acos(ratio) * kDegreesPerRadian;
        lat = lat > 0 ? polarLat : -polarLat;
    } else {
        lon += dx * kDegreesPerRadian / rho;
        lat += dy * kDegreesPerRadian / kEarthRadius_m;
    }
    if (global) {
        if (lon < 0)
            lon = std::fmod(lon, 360.0) + 360.0;
        else if (lon >= 360.0)
            lon = std::fmod(lon, 360.0);
    }
    if (lat > 90.0 || lat < -90.0) {
        lat = lat > 90.0 ? 180.0 - lat : -180.0 - lat;
        lon = lon < 180.0 ? lon + 180.0 : lon - 180.0;
    }
}
