#include "NetcdfLock.h"

#include <hdf5.h>

std::unique_lock<std::mutex> lockNetcdf()
{
    static std::mutex library;
    std::unique_lock<std::mutex> lock(library);
    // Opening a netCDF-4 file, the library probes for attributes that most
    // files lack, and HDF5 prints each miss, its whole error stack, on
    // standard error. The netCDF library silences that stack only on the
    // thread it first ran on, and HDF5 keeps the setting per thread: every
    // thread that calls netCDF (the reading-ahead one, a web server's) is
    // silenced here, once. Failures are reported in the model's own words.
    thread_local const bool quiet = H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) >= 0;
    (void)quiet;
    return lock;
}
