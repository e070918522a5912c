// Writes the netCDF data sets of the airtrak tests and example:
//   airtrak_makedata DIRECTORY            every test data set below DIRECTORY
//   airtrak_makedata DIRECTORY demo       only the linear-wind set (for the example)
#include <cstdio>
#include <cstring>
#include <exception>

#include "FixtureWriter.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY [demo]\n", argv[0]);
        return 2;
    }
    try {
        if (argc > 2 && std::strcmp(argv[2], "demo") == 0)
            fixture::writeFieldSeries(std::string(argv[1]) + "/linear", fixture::linearWindSet(), 2007, 1, 1, 18, 11, 6, false);
        else
            fixture::writeTestData(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "airtrak_makedata: %s\n", e.what());
        return 1;
    }
    return 0;
}
