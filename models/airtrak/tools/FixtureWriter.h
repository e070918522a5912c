// Writes small netCDF meteorological data sets: one classic-format file per
// data time, in the month-folder or year-folder layout the model reads.
#pragma once

#include <netcdf.h>

#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct Dimension {
    std::string name;
    size_t length;
};

struct Attribute {
    std::string name;
    nc_type type;
    std::vector<double> values;
};

struct Variable {
    std::string name;
    std::vector<std::string> dimensions;
    nc_type type;
    std::vector<double> values;  // as stored: packed values for NC_SHORT
    std::vector<Attribute> attributes;
};

// Writes one file (format: nc_create's format flag, classic by default);
// throws std::runtime_error on failure.
void writeNetcdf(const std::string& path, const std::vector<Dimension>& dimensions, const std::vector<Variable>& variables,
                 int format = 0);

using Field3 = std::function<double(double hour, int level, double lat, double lon)>;
using Field2 = std::function<double(double hour, double lat, double lon)>;

// A data set described by functions of the time (hours since the first
// file), the level and the position.
struct FieldSet {
    std::vector<double> lat, lon;   // degrees
    std::vector<double> pressure;   // hPa, bottom up; empty for hybrid levels
    std::vector<double> A, B;       // hybrid coefficients (Pa, 1), bottom up
    Field3 u, v, temperature, height, omega;
    Field2 surfacePressure;                 // Pa
    Field2 u10, v10, t2;                    // pressure-level data
    Field2 surfaceHeight, omega10, pblh;    // optional: written only when set
    // Last changes to the variables of a file (for files with faults).
    std::function<void(std::vector<Dimension>&, std::vector<Variable>&)> alter;
    int format = 0;  // nc_create's format flag: 0 classic, NC_NETCDF4 ...

    int levelCount() const { return pressure.empty() ? static_cast<int>(B.size()) : static_cast<int>(pressure.size()); }
};

void writeFieldFile(const std::string& path, const FieldSet& set, double hour);

// Files every stepHours from the UTC time (year, month, day, hour), count of
// them, below directory (month folders, or year folders holding month folders).
void writeFieldSeries(const std::string& directory, const FieldSet& set, int year, int month, int day, int hour,
                      int count, int stepHours, bool yearFolders);

// The data sets of the tests, the example and the benchmark.
FieldSet linearWindSet();       // hybrid, u = 5 + hour m/s everywhere
FieldSet pressureLevelSet();    // pressure levels, the same wind, high ground
FieldSet rotationSet();         // global 10-degree grid, solid-body rotation over the poles
FieldSet sinkingSet();          // hybrid, w = -0.01 m/s everywhere, no wind

// Writes every named data set of the tests below root.
void writeTestData(const std::string& root);

}  // namespace fixture
