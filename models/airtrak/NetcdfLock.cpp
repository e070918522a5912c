#include "NetcdfLock.h"

std::unique_lock<std::mutex> lockNetcdf()
{
    static std::mutex library;
    return std::unique_lock<std::mutex>(library);
}
