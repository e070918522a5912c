// The surface on which a field on a 3-D grid takes one level, as flat
// triangles: every grid cell is cut into 24 tetrahedra (cell centre, face
// centre and two neighbouring corners of that face), each of which adds at
// most two triangles.
#pragma once

#include <cstdint>

#include "luSolids.h"

class luPolygon;
class luVertex;

// A grid point with the field's value there.
struct luFieldPoint4 {
    float x, y, z, v;
};

// Where the field crosses `level` on the edge P-Q; equal values give the
// edge's midpoint.
luVec3 luIsoCrossing(const luFieldPoint4& p, const luFieldPoint4& q, float level);
// Code 0 ... 15 (bit i set when Vi is below the level); appends the
// tetrahedron's triangles, wound so that (third - first) x (second - first)
// points toward higher values when the tetrahedron is negatively oriented,
// as every one the grid walk passes is.
int luIsosurface(luVertex* out, float level, const luFieldPoint4& v0, const luFieldPoint4& v1,
                 const luFieldPoint4& v2, const luFieldPoint4& v3);
// Fills the polygon with the isosurface of `values` (nx * ny * nz, x
// fastest) over the grid coordinates x, y, z, one unit normal per vertex.
void luBuildIsosurface(luPolygon* polygon, const double* values, const double* x, int64_t nx, const double* y,
                       int64_t ny, const double* z, int64_t nz, float level);
