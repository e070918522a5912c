// Contour lines of a scalar field at one level, from triangles or from the
// cells of a rectangular grid, written as independent segments (two points
// each) into a vertex array; the chains those segments form; and labels set
// along the longer chains of a plot, turned to follow the line.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "luSolids.h"

class luLine;
class luPlot;
class luText;
class luVertex;

// A field point: position in the plane and the field's value there.
struct luFieldPoint {
    float x, y, v;
};

// Where the field crosses `level` on the edge P-Q, at the height of the
// level: (x, y, level). Equal values give P's position.
luVec3 luContourCrossing(const luFieldPoint& p, const luFieldPoint& q, float level);
// Code 0 ... 7 (bit i set when corner i is at or above the level); appends
// at most one segment.
int luContourTriangle(luVertex* out, float level, const luFieldPoint& a, const luFieldPoint& b,
                      const luFieldPoint& c);
// Code 0 ... 15 over the corners going round the cell; appends up to two
// segments. Saddles always cut off corners 1 and 3.
int luContourCell(luVertex* out, float level, const luFieldPoint& p0, const luFieldPoint& p1,
                  const luFieldPoint& p2, const luFieldPoint& p3);
// The cells of a grid of nx x ny values (rows of nx, row r at y[r]) walked
// row by row, each passed to luContourCell with its corners going round it.
void luContourGrid(luVertex* out, float level, const double* values, const double* x, int64_t nx, const double* y,
                   int64_t ny);
// The next chain of still-free segments (flag 1 = free): the first free
// segment, grown at both ends by the later free segments that touch them
// until none does; false when none is left.
bool luContourChain(const luVertex& segments, std::vector<char>& flags, std::deque<luVec3>& chain);
// Labels along the chains of `line` that are at least 1.5 n points long, one
// every n + 1 points, each the same `text` turned along the line (never
// upside down). w x h is the viewport the plot draws into.
void luContourLabels(luPlot* plot, luLine* line, luText* text, int32_t n, double w, double h, double z);
