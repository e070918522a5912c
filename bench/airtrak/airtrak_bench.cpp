// 1,000 parcels over 48 hours on a global 1-degree, 37-level pressure-level
// grid, beside the floor: a plain loop of nc_get_vara_float reading the same
// columns of the same files.
//   airtrak_bench [DATA_DIRECTORY]   (default /tmp/airtrak-bench; ~500 MB written once)
#include <netcdf.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FixtureWriter.h"
#include "SerialDay.h"
#include "TrajModel.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kParcels = 1000;
constexpr int kHours = 48;
constexpr int kResolution_h = 6;
constexpr int kFiles = kHours / kResolution_h + 2;  // the run also loads the data time after its end

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

fixture::FieldSet benchmarkSet()
{
    fixture::FieldSet s;
    for (int j = 0; j <= 180; ++j) s.lat.push_back(-90.0 + j);
    for (int i = 0; i < 360; ++i) s.lon.push_back(i);
    s.pressure = {1000, 975, 950, 925, 900, 875, 850, 825, 800, 775, 750, 700, 650, 600, 550, 500, 450, 400, 350,
                  300,  250, 225, 200, 175, 150, 125, 100, 70,  50,  30,  20,  10,  7,   5,   3,   2,   1};
    static std::vector<double> p = s.pressure;
    auto heightOf = [](int k) { return -7400.0 * std::log(p[static_cast<size_t>(k)] / 1013.25); };  // m
    auto rad = [](double deg) { return deg * kPi / 180.0; };
    s.height = [=](double, int k, double, double) { return heightOf(k); };
    s.temperature = [=](double, int k, double, double) { return std::max(288.0 - 0.0065 * heightOf(k), 216.65); };
    s.u = [=](double h, int k, double lat, double lon) {
        return 5.0 + 25.0 * std::cos(rad(lat)) * std::min(heightOf(k) / 10000.0, 1.5) + 3.0 * std::sin(rad(lon) + h / 24.0);
    };
    s.v = [=](double h, int, double lat, double lon) { return 4.0 * std::sin(rad(2 * lon) + h / 12.0) * std::cos(rad(lat)); };
    s.omega = [=](double, int, double lat, double lon) { return 0.1 * std::sin(rad(3 * lat)) * std::cos(rad(lon)); };
    s.surfacePressure = [](double, double, double) { return 101325.0; };
    s.u10 = [=](double h, double, double lon) { return 3.0 + std::sin(rad(lon) + h / 24.0); };
    s.v10 = [](double, double, double) { return 0.0; };
    s.t2 = [](double, double, double) { return 288.0; };
    s.surfaceHeight = [](double, double, double) { return 0.0; };
    s.omega10 = [](double, double, double) { return 0.0; };
    s.pblh = [](double, double, double) { return 1000.0; };
    return s;
}

std::string fileOf(const std::string& dir, long long dataHour)
{
    int y, m, d;
    serialDayToDate(dataHour / 24, y, m, d);
    char name[64];
    std::snprintf(name, sizeof(name), "/%d%02d/%d%02d%02d%02d.cdf", y, m, y, m, d, static_cast<int>(dataHour % 24));
    return dir + name;
}

// The floor: every logged column read with one nc_get_vara_float per variable.
double readFloor(const std::string& dir, const std::vector<MetField::ColumnRead>& log, int levels)
{
    static const char* columns3[] = {"UWND", "VWND", "TEMP", "HGTS", "WWND"};
    static const char* points2[] = {"U10M", "V10M", "T02M", "PRSS", "SHGT", "W10M", "PBLH"};
    std::map<long long, std::vector<const MetField::ColumnRead*>> byTime;
    for (const auto& r : log) byTime[r.dataHour].push_back(&r);
    std::vector<float> buffer(static_cast<size_t>(levels));
    const auto began = std::chrono::steady_clock::now();
    for (const auto& [hour, reads] : byTime) {
        int id;
        if (nc_open(fileOf(dir, hour).c_str(), NC_NOWRITE, &id) != NC_NOERR) return -1;
        int ids3[5], ids2[7];
        for (int v = 0; v < 5; ++v) nc_inq_varid(id, columns3[v], &ids3[v]);
        for (int v = 0; v < 7; ++v) nc_inq_varid(id, points2[v], &ids2[v]);
        for (const auto* r : reads) {
            const size_t start3[3] = {0, static_cast<size_t>(r->row), static_cast<size_t>(r->column)};
            const size_t count3[3] = {static_cast<size_t>(levels), 1, 1};
            for (int v = 0; v < 5; ++v) nc_get_vara_float(id, ids3[v], start3, count3, buffer.data());
            const size_t start2[2] = {static_cast<size_t>(r->row), static_cast<size_t>(r->column)};
            const size_t count2[2] = {1, 1};
            for (int v = 0; v < 7; ++v) nc_get_vara_float(id, ids2[v], start2, count2, buffer.data());
        }
        nc_close(id);
    }
    return seconds(began, std::chrono::steady_clock::now());
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp/airtrak-bench";
    if (!std::filesystem::exists(fileOf(dir, (serialDay(2007, 1, 2) + 2) * 24 + 6))) {
        std::printf("writing %d files of the benchmark grid below %s ...\n", kFiles, dir.c_str());
        fixture::writeFieldSeries(dir, benchmarkSet(), 2007, 1, 2, 0, kFiles, kResolution_h, false);
    }
    TrajModel model(dir.c_str(), kResolution_h);
    std::vector<MetField::ColumnRead> log;
    unsigned state = 12345;
    auto next = [&] { state = state * 1103515245u + 12345u; return (state >> 8) / 16777216.0; };
    for (int n = 0; n < kParcels; ++n) model.addParcel(360.0 * next(), -70.0 + 140.0 * next(), 500.0 + 7500.0 * next(), false);
    try {
        model.initialize(serialDay(2007, 1, 2), 0);
        model.openOutput("/dev/null");
        model.field0().columnLog = &log;
        model.field1().columnLog = &log;
        const auto began = std::chrono::steady_clock::now();
        model.run(1, kHours, 1, 1);
        const double run = seconds(began, std::chrono::steady_clock::now());
        const double read = model.field0().readSeconds + model.field1().readSeconds;
        const long columns = model.field0().columnsLoaded + model.field1().columnsLoaded;
        const double floor = readFloor(dir, log, static_cast<int>(model.pressure.total));
        std::printf("parcels %d, hours %d, columns read %ld\n", kParcels, kHours, columns);
        std::printf("run            %8.3f s   %10.0f parcel-hours/s\n", run, kParcels * kHours / run);
        std::printf("netCDF reads   %8.3f s   (%.0f %% of the run)\n", read, 100.0 * read / run);
        std::printf("model's own    %8.3f s   (arithmetic and bookkeeping)\n", run - read);
        std::printf("floor          %8.3f s   (plain nc_get_vara_float loop, same columns)\n", floor);
        std::printf("reads / floor  %8.2f\n", read / floor);
    } catch (const char* text) {
        std::fprintf(stderr, "airtrak_bench: %s", text);
        return 1;
    }
    return 0;
}
