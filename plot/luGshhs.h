// Reader of GSHHS binary shoreline files: a sequence of polygon records,
// each a 44-byte header (id, point count, flag whose lowest byte is the
// level, box, areas, container, ancestor) and its points as longitude and
// latitude pairs in micro-degrees.
#pragma once

#include <functional>
#include <vector>

struct luLonLat {
    double lon, lat; // degrees
};

// Calls `shore` with the points of every level-1 polygon (land/sea
// boundary), in file order. The first header decides the byte order of the
// whole file: its tenth byte equal to 8 means little-endian, anything else
// big-endian (the published files). A negative count, or a count whose
// points run past the end of the file, ends the reading with the whole
// points that are there, as does a file cut short anywhere. False only when
// the file can not be opened (a folder counts as such).
bool luReadGshhs(const char* path, const std::function<void(const std::vector<luLonLat>&)>& shore);
