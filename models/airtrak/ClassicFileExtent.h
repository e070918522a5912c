// The size a classic-format netCDF file must have by its own header: the
// netCDF library opens a file cut short without complaint and reads its
// missing tail as zeros, so the model compares this with the file's size.
#pragma once

#include <string>

// Bytes from the start of the file to the end of its last variable's data,
// as the header declares them; -1 when the file is not in a classic format
// (CDF-1, CDF-2 or CDF-5) or its record count is not known (streaming).
long long classicDeclaredExtent(const std::string& path);
