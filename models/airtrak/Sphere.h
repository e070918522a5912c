// Geometry of parcel displacements on the earth's sphere.
#pragma once

namespace sphere {
constexpr double kEarthRadius_m = 6379137.0;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.01745329251994;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kPolarCapLatitude_deg = 87.5;
}  // namespace sphere

// Moves a point by dx_m metres east and dy_m metres north. Within the polar
// caps the move is made in the plane of the equator, so a path may cross the
// pole; a global grid keeps the longitude in [0, 360).
void moveOnSphere(double& longitude_deg, double& latitude_deg, double dx_m, double dy_m, bool global);
