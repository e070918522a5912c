// Conversions between longitude/latitude (degrees) and globe coordinates.
#pragma once

void luLonLatToXyz(double lonDeg, double latDeg, double radius, double xyz[3]);
void luXyzToLonLat(double x, double y, double z, double& lonDeg, double& latDeg);
