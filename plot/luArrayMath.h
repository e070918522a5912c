// Geometry computed over vertex arrays: normals and the flat map projection.
#pragma once

#include <cstdint>
#include <vector>

#include "luArrays.h"

// Normals of the vertices by mode (1 radial, 2 triangles, 3 polyline,
// 4 quads), each of unit length, into out; false for an unknown mode.
bool luComputeNormals(const luVertex& vertices, int64_t mode, std::vector<float>& out);
// Sinusoidal projection in place about the central longitude; bounds gets
// x min, x max, y min, y max (1e30 / -1e30 with no vertices).
void luMapSinusoidal(luVertex& vertices, double centralLon, double bounds[4]);
