// The netCDF library keeps state of its own across all open files and is not
// to be called from two threads at once. A model reads the next data time on
// a thread of its own, and the web-server host runs scripts on many threads:
// every call into the library holds this lock, which also keeps the HDF5
// library under netCDF-4 files from printing its own diagnostics.
#pragma once

#include <mutex>

std::unique_lock<std::mutex> lockNetcdf();
