// 1,000 parcels over 48 hours on a global 1-degree, 37-level pressure-level
// grid, beside the floor: nc_get_var_float reading every variable the model
// needs, whole, from each of the same files. Then one parcel alone.
//   airtrak_bench [DATA_DIRECTORY]   (default /tmp/airtrak-bench; ~500 MB written once)
// OMP_NUM_THREADS sets the threads that derive the tile blocks' columns and
// step the parcels, one processor left to the thread that reads ahead.
#include <netcdf.h>
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FixtureWriter.h"
#include "SerialDay.h"
#include "TrajModel.h"
#include "WaitPolicy.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kParcels = 1000;
constexpr int kHours = 48;
constexpr int kResolution_h = 6;
// 48 / 6 + 2 = 10 files, at hours 0, 6 ... 54: the ninth holds the end of the run at hour 48, the
// tenth the data time after it.
constexpr int kFiles = kHours / kResolution_h + 2;  // the run also loads the data time after its end
constexpr int kRounds = 5;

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
    // Static, so that heightOf can use it without capturing it and the functions stored in the set
    // still find it after this function has returned. It is filled on the first call only.
    static std::vector<double> p = s.pressure;
    // An atmosphere of one scale height, 7,400 m: 1000 hPa lies at about 97 m, 500 hPa at about
    // 5,227 m and 1 hPa at about 51,200 m.
    auto heightOf = [](int k) { return -7400.0 * std::log(p[static_cast<size_t>(k)] / 1013.25); };  // m
    auto rad = [](double deg) { return deg * kPi / 180.0; };
    s.height = [=](double, int k, double, double) { return heightOf(k); };
    // Falls by 6.5 K per km from 288 K until the floor of 216.65 K takes over near 10,980 m, so
    // the high levels are isothermal: 500 hPa gets about 254 K.
    s.temperature = [=](double, int k, double, double) { return std::max(288.0 - 0.0065 * heightOf(k), 216.65); };
    // The stored functions capture heightOf and rad by value, since both locals are gone when the
    // writer calls them. The height factor stops growing at 15,000 m, which bounds the wind at 5 +
    // 37.5 + 3 = 45.5. The hour h shifts the wave in longitude, so successive files differ.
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

// The path of one data time, counted in hours on the serial-day scale: the quotient by 24 gives
// the date, the remainder the hour. 54 hours after 2 January 2007, 00 h, this gives
// /200701/2007010406.cdf below dir. It has to agree with the names the fixture writer chooses,
// because main looks for its files under this path and readFloor opens them by it.
std::string fileOf(const std::string& dir, long long dataHour)
{
    int y, m, d;
    serialDayToDate(dataHour / 24, y, m, d);
    char name[64];
    std::snprintf(name, sizeof(name), "/%d%02d/%d%02d%02d%02d.cdf", y, m, y, m, d, static_cast<int>(dataHour % 24));
    return dir + name;
}

// The floor: every variable the model reads, whole, from every file of the run.
double readFloor(const std::string& dir, long long firstHour)
{
    static const char* names[] = {"UWND", "VWND", "TEMP", "HGTS", "WWND", "U10M", "V10M", "T02M", "PRSS", "SHGT", "W10M", "PBLH"};
    // One buffer serves every variable, so it is allocated anew only when a larger variable comes
    // along and the floor stays close to pure reading.
    std::vector<float> buffer;
    const auto began = std::chrono::steady_clock::now();
    for (int n = 0; n < kFiles; ++n) {
        int id;
        if (nc_open(fileOf(dir, firstHour + n * kResolution_h).c_str(), NC_NOWRITE, &id) != NC_NOERR) return -1;
        for (const char* name : names) {
            // dimIds has room for three dimensions, so a variable added to the names must not have
            // more.
            int var, dims, dimIds[3];
            // Starts at 1, so the product of the lengths is right for any number of dimensions: 37
            // levels x 181 x 360 points make 2,410,920 floats, about 9.2 MB.
            size_t total = 1, length;
            nc_inq_varid(id, name, &var);
            nc_inq_varndims(id, var, &dims);
            nc_inq_vardimid(id, var, dimIds);
            for (int d = 0; d < dims; ++d) {
                nc_inq_dimlen(id, dimIds[d], &length);
                total *= length;
            }
            buffer.resize(total);
            if (nc_get_var_float(id, var, buffer.data()) != NC_NOERR) return -1;
        }
        nc_close(id);
    }
    return seconds(began, std::chrono::steady_clock::now());
}

// A high-water mark of the whole process that never falls, so a later reading includes everything
// before it. Linux gives ru_maxrss in kilobytes, hence the division by 1024.
double peakResident_MB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// User and system time summed over all threads since the process began. Only the difference of two
// readings describes a run, and with several threads that can exceed the wall time.
double processSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// runModel fills this by position, so a field added, removed or moved here must be changed in its
// initializer too.
struct RunFigures {
    double run_s, cpu_s, read_s, block_s;
    long tiles;
    long long tileBytes;
    // The sum of three separate peaks, which need not fall at the same moment: an upper bound on
    // what was held at once.
    size_t peakTileBytes;
    long columns;
    long stepsKept, stepsAgain;  // parcel stretches stepped on worker threads and kept, stepped again
};

// Builds a fresh model for each call, so no tiles or counters carry over from an earlier run, and
// gathers the figures from the model's fields before it is destroyed.
RunFigures runModel(const std::string& dir, int parcels)
{
    TrajModel model(dir.c_str(), kResolution_h);
    // The fixed seed gives every run of one build the same parcels, so the rounds repeat the same
    // work, and the lone parcel is the first of the 1,000.
    unsigned state = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. The low 8 bits, the
    // least random ones, are dropped; the remaining 24 divided by 2^24 give a value from 0 up to
    // but not including 1.
    auto next = [&] { state = state * 1103515245u + 12345u; return (state >> 8) / 16777216.0; };
    for (int n = 0; n < parcels; ++n) model.addParcel(360.0 * next(), -70.0 + 140.0 * next(), 500.0 + 7500.0 * next(), false);
    model.initialize(serialDay(2007, 1, 2), 0);
    // Records go to a regular file beside the data (devices are not opened
    // as output files), overwritten by every run.
    model.openOutput((dir + "/bench-records.txt").c_str());
    // The clocks start after initialize and openOutput, so setting up the model is not part of the
    // run's figures.
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = processSeconds();
    model.run(1, kHours, 1, 1);
    RunFigures r{seconds(began, std::chrono::steady_clock::now()), processSeconds() - cpuBefore, 0, 0, 0, 0, 0, 0,
                 model.stepsKept, model.stepsAgain};
    // The two fields and the one reading the next data time ahead.
    for (MetField* f : {&model.field0(), &model.field1(), &model.ahead->field}) {
        // The field read ahead is filled on another thread while parcels are stepped, so these
        // seconds can overlap the run and are not simply a share of its wall time.
        r.read_s += f->readSeconds;
        r.block_s += f->blockSeconds;
        r.tiles += f->tiles.tilesRead;
        r.tileBytes += f->tiles.bytesRead;
        r.peakTileBytes += f->tiles.peakBytes;
        r.columns += f->columnsLoaded;
    }
    return r;
}

void print(const char* title, const RunFigures& r, int parcels, double floor)
{
    std::printf("%s: %d parcels x %d h\n", title, parcels, kHours);
    // 1,000 parcels over 48 h are 48,000 parcel-hours, so a run of 2 s would show 24,000 per
    // second.
    std::printf("  run              %8.3f s   %10.0f parcel-hours/s\n", r.run_s, parcels * kHours / r.run_s);
    std::printf("  CPU of the run   %8.3f s   (every thread's, user and system)\n", r.cpu_s);
    std::printf("  netCDF reads     %8.3f s   (%ld tiles, %.1f MB unpacked)\n", r.read_s, r.tiles, r.tileBytes / 1048576.0);
    std::printf("  tile blocks      %8.3f s   (reads included: the blocks' columns derived from their tiles)\n", r.block_s);
    std::printf("  columns derived  %8ld\n", r.columns);
    std::printf("  parcel hours     %8ld kept from worker threads, %ld stepped again on the run's thread\n", r.stepsKept,
                r.stepsAgain);
    std::printf("  tiles held, peak %8.1f MB (each field's and the reader's peak, spare blocks included, added up)\n", r.peakTileBytes / 1048576.0);
    std::printf("  reads / floor    %8.2f\n", r.read_s / floor);
    std::printf("  run / floor      %8.2f\n", r.run_s / floor);
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp/airtrak-bench";
    const long long firstHour = static_cast<long long>(serialDay(2007, 1, 2)) * 24;
    // Only the last file, hour 54, is looked for, and its presence stands for the whole series.
    // After a change to benchmarkSet the directory must be emptied, or the old fields are read
    // again.
    if (!std::filesystem::exists(fileOf(dir, firstHour + (kFiles - 1) * kResolution_h))) {
        std::printf("writing %d files of the benchmark grid below %s ...\n", kFiles, dir.c_str());
        fixture::writeFieldSeries(dir, benchmarkSet(), 2007, 1, 2, 0, kFiles, kResolution_h, false);
    }
    try {
        const double before = peakResident_MB();
        readFloor(dir, firstHour);  // the files into the page cache, as a run finds them after the first
        std::printf("initialize lines of the runs:\n");
        // One parcel first: the process's peak resident memory only grows.
        const double oneFloor = readFloor(dir, firstHour);
        const RunFigures one = runModel(dir, 1);
        const double afterOne = peakResident_MB();
        // The machine's speed drifts from second to second (it is shared):
        // each run is weighed against the floor read just before it, in
        // rounds, and the round of the median ratio is shown.
        std::vector<std::pair<double, RunFigures>> rounds;
        for (int round = 0; round < kRounds; ++round) {
            const double floor = readFloor(dir, firstHour);
            const RunFigures many = runModel(dir, kParcels);
            rounds.emplace_back(floor, many);
        }
        const double afterMany = peakResident_MB();
        std::vector<double> ratios;
        for (const auto& [floor, many] : rounds) ratios.push_back(many.run_s / floor);
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        // With 5 rounds this is sorted[2], a ratio that really occurred and not a mean of two,
        // which the search below depends on.
        const double median = sorted[sorted.size() / 2];
        // Exact comparison works because the median is a copy of one of the ratios. Ratios of 1.3,
        // 1.1, 1.5, 1.0 and 1.2 have the median 1.2, at index 4, so rounds[4] is shown with its
        // own floor.
        const auto& [floor, many] = rounds[static_cast<size_t>(std::find(ratios.begin(), ratios.end(), median) - ratios.begin())];
        std::printf("threads: %d (OMP_NUM_THREADS, or one per processor) on %d processors; %d derive tile blocks and step parcels "
                    "beside the one reading the next data time ahead\n",
                    omp_get_max_threads(), omp_get_num_procs(), TrajModel::workerThreads(true));
        std::printf("OpenMP's threads wait: %s\n", airtrakWaitPolicy());
        std::printf("1,000 parcels: run / floor of %d rounds, each floor read just before its run:", kRounds);
        for (double r : ratios) std::printf(" %.2f", r);
        std::printf("\nrun seconds (wall, CPU) of the rounds:");
        for (const auto& round : rounds) std::printf(" %.3f/%.3f", round.second.run_s, round.second.cpu_s);
        std::printf("\nthe median round:\n");
        std::printf("floor: nc_get_var_float of the 12 needed variables, whole, from %d files: %.3f s\n", kFiles, floor);
        print("tiles", many, kParcels, floor);
        std::printf("floor read before the one-parcel run: %.3f s\n", oneFloor);
        print("one parcel", one, 1, oneFloor);
        std::printf("peak resident: %.1f MB before the runs, %.1f MB after one parcel, %.1f MB after 1,000\n", before,
                    afterOne, afterMany);
    } catch (const char* text) {
        std::fprintf(stderr, "airtrak_bench: %s", text);
        return 1;
    }
    return 0;
}
