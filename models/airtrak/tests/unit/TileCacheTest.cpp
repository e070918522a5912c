// Columns derived from tiles give the same trajectories, to the last bit,
// as columns read one by one from the files; tiles are read only where
// parcels go, and the cap holds; a block's columns derived on one thread or
// on several give the same output.
#include <gtest/gtest.h>
#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "FixtureWriter.h"
#include "SerialDay.h"
#include "TestData.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
const double kStartDay = serialDay(2007, 1, 2);

double rad(double degrees) { return degrees * kPi / 180.0; }

// A global grid (5 degrees unless given) whose every field changes with
// place, level and time.
// omegaScale 20 lifts air fast enough for the layer thickness, not the
// hour or the cell, to bound a kinematic step.
fixture::FieldSet wavySet(bool hybrid, int step_deg = 5, double omegaScale = 1)
{
    fixture::FieldSet s = hybrid ? fixture::linearWindSet() : fixture::pressureLevelSet();
    s.lat.clear();
    s.lon.clear();
    for (int j = 0; j <= 180 / step_deg; ++j) s.lat.push_back(-90.0 + step_deg * j);
    for (int i = 0; i < 360 / step_deg; ++i) s.lon.push_back(static_cast<double>(step_deg) * i);
    const fixture::Field3 baseT = s.temperature, baseZ = s.height;
    s.u = [](double h, int k, double lat, double lon) {
        return 8 + 2 * k + 6 * std::cos(rad(lat)) * std::sin(rad(lon) + h / 10) + 0.3 * h;
    };
    s.v = [](double h, int k, double lat, double lon) { return 5 * std::sin(rad(2 * lon) - h / 7) * std::cos(rad(lat)) - k; };
    s.omega = [=](double h, int, double lat, double lon) {
        return omegaScale * 0.2 * std::sin(rad(3 * lat)) * std::cos(rad(lon) + h / 5);
    };
    s.temperature = [=](double h, int k, double lat, double lon) {
        return baseT(h, k, lat, lon) + 3 * std::cos(rad(lat)) + std::sin(rad(lon)) + 0.1 * h;
    };
    s.height = [=](double h, int k, double lat, double lon) {
        return baseZ(h, k, lat, lon) + 20 * std::sin(rad(lon + lat)) + h;
    };
    if (!hybrid) {
        // High ground east of 200 degrees, pressure levels under it carry the surface.
        s.surfacePressure = [](double, double, double lon) { return lon > 200 ? 80000.0 : 101000.0; };
        s.surfaceHeight = [](double, double lat, double lon) { return lon > 200 ? 2000.0 + 10 * lat : 0.0; };
        s.t2 = [](double h, double lat, double) { return 285 + 0.1 * lat + 0.05 * h; };
        s.u10 = [](double h, double lat, double lon) { return 3 * std::cos(rad(lon + lat)) + 0.1 * h; };
        s.v10 = [](double, double lat, double) { return 0.02 * lat; };
        s.omega10 = nullptr;  // interpolated at the surface pressure
        s.pblh = nullptr;     // from the potential temperature
    } else {
        s.surfacePressure = [](double h, double lat, double lon) { return 100000 + 800 * std::sin(rad(lat + lon)) - 10 * h; };
        // Wind packed as shorts, one column missing: the node at 10N, 65E,
        // where no parcel goes.
        const size_t plane = s.lat.size() * s.lon.size();
        const size_t missing = static_cast<size_t>(100 / step_deg) * s.lon.size() + static_cast<size_t>(65 / step_deg);
        s.alter = [plane, missing](auto&, std::vector<fixture::Variable>& variables) {
            for (fixture::Variable& v : variables) {
                if (v.name != "VWND") continue;
                v.type = NC_SHORT;
                v.attributes = {{"scale_factor", NC_DOUBLE, {0.002}}, {"add_offset", NC_DOUBLE, {1.0}},
                                {"missing_value", NC_INT, {-32768}}};
                for (size_t i = 0; i < v.values.size(); ++i)
                    v.values[i] = i % plane == missing ? -32768.0 : std::round((v.values[i] - 1.0) / 0.002);
            }
        };
    }
    return s;
}

struct Outcome {
    std::string text;
    std::vector<std::vector<float>> floats;
    std::vector<std::array<double, 6>> states;
    long tilesRead = 0;       // by the two fields
    long tilesReadAhead = 0;  // by the thread reading the next data time
    size_t peakBytes = 0;
    size_t aheadPeakBytes = 0;  // of the thread reading the next data time
    std::vector<std::tuple<long long, int, int>> columnsDerived;  // data hour, row, column, in order
    long stepsKept = 0, stepsAgain = 0;  // parcel stretches stepped on worker threads and kept, and stepped again
};

struct RunSetup {
    std::string set;
    bool isentropic = false;
    int tileRows = 8, tileColumns = 360;  // tileRows 0: every column read on its own from the files
    size_t cap = FieldTiles::kDefaultCap_bytes;
    bool readsAhead = true;
    int direction = 1, releases = 1;
    double start = kStartDay;  // UTC
};

Outcome runWith(const RunSetup& setup)
{
    TrajModel model((testData() + "/" + setup.set).c_str(), 6);
    testing::internal::CaptureStdout();
    model.initialize(setup.start, 0);
    testing::internal::GetCapturedStdout();
    model.isentropic = setup.isentropic;
    model.readsAhead = setup.readsAhead;
    for (MetField* f : {&model.field0(), &model.field1()}) {
        f->readByTiles = setup.tileRows > 0;
        f->tiles.tileRows = setup.tileRows;
        f->tiles.tileColumns = setup.tileColumns;
        f->tiles.capBytes = setup.cap;
    }
    unsigned state = 7;
    auto next = [&] { return (state = state * 1103515245u + 12345u) / 4294967296.0; };
    for (int n = 0; n < 40; ++n) {
        // Above the ground, or above the highest ground (2800 m) by sea level.
        const bool aboveGround = n % 3 == 0;
        const double lon = 360 * next() - 180, lat = 160 * next() - 80, z = next();
        model.addParcel(lon, lat, aboveGround ? 300 + 3000 * z : 3200 + 4000 * z, aboveGround);
    }
    std::vector<MetField::ColumnRead> log;
    for (MetField* f : {&model.field0(), &model.field1()}) f->columnLog = &log;
    Outcome o;
    runToRecords(model, setup.direction, 24, setup.releases, 6, &o.text);
    o.stepsKept = model.stepsKept;
    o.stepsAgain = model.stepsAgain;
    for (const MetField::ColumnRead& c : log) o.columnsDerived.emplace_back(c.dataHour, c.row, c.column);
    for (const auto& p : model.parcels) {
        o.floats.push_back(p->recordValues);
        o.states.push_back({p->longitude, p->latitude, p->height, p->u, p->v, p->pressure});
    }
    for (MetField* f : {&model.field0(), &model.field1()}) {
        o.tilesRead += f->tiles.tilesRead;
        o.peakBytes = std::max(o.peakBytes, f->tiles.peakBytes);
    }
    o.tilesReadAhead = model.ahead->field.tiles.tilesRead;
    o.aheadPeakBytes = model.ahead->field.tiles.peakBytes;
    return o;
}

Outcome runWith(const std::string& set, bool isentropic, int tileRows, int tileColumns, size_t cap)
{
    RunSetup setup;
    setup.set = set;
    setup.isentropic = isentropic;
    setup.tileRows = tileRows;
    setup.tileColumns = tileColumns;
    setup.cap = cap;
    return runWith(setup);
}
}  // namespace

TEST(TileCache, SameTrajectoriesAsColumnReads)
{
    fixture::writeFieldSeries(testData() + "/wavy_pressure", wavySet(false), 2007, 1, 2, 0, 6, 6, false);
    fixture::writeFieldSeries(testData() + "/wavy_hybrid", wavySet(true), 2007, 1, 2, 0, 6, 6, false);
    const size_t unlimited = size_t(1) << 40;
    for (const char* set : {"wavy_pressure", "wavy_hybrid"})
        for (bool isentropic : {false, true}) {
            const std::string what = std::string(set) + (isentropic ? " isentropic" : " kinematic");
            const Outcome columns = runWith(set, isentropic, 0, 0, unlimited);
            EXPECT_EQ(columns.tilesRead, 0) << what;
            ASSERT_EQ(columns.floats.size(), 40u) << what;
            // Whole rows; tiles cut across rows and columns with ragged edges;
            // a cap of three small tiles, which makes the cache drop and read again.
            const std::array<int, 3> shapes[] = {{8, 360, 0}, {3, 7, 0}, {3, 7, 3 * 3 * 7 * 5 * 4}};
            for (const auto& [rows, cols, cap] : shapes) {
                const std::string shape = what + " " + std::to_string(rows) + "x" + std::to_string(cols);
                const Outcome tiles = runWith(set, isentropic, rows, cols, cap > 0 ? static_cast<size_t>(cap) : unlimited);
                EXPECT_GT(tiles.tilesRead, 0) << shape;
                EXPECT_EQ(tiles.text, columns.text) << shape;
                EXPECT_EQ(tiles.floats, columns.floats) << shape;  // every float of every record, exactly
                EXPECT_EQ(tiles.states, columns.states) << shape;
                if (cap > 0) {
                    EXPECT_LE(tiles.peakBytes, static_cast<size_t>(cap)) << shape;
                }
            }
        }
}

// The thread count of OpenMP's parallel regions, restored when it ends.
struct ThreadCount {
    explicit ThreadCount(int n) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(before); }
    int before = omp_get_max_threads();
};

TEST(TileCache, SameOutputOnOneAndSeveralThreads)
{
    // On a 1-degree grid a block of whole rows has 2,880 columns, enough for
    // every thread to be deriving some at once.
    fixture::writeFieldSeries(testData() + "/wavy_pressure_1", wavySet(false, 1), 2007, 1, 2, 0, 6, 6, false);
    fixture::writeFieldSeries(testData() + "/wavy_hybrid_1", wavySet(true, 1), 2007, 1, 2, 0, 6, 6, false);
    fixture::writeFieldSeries(testData() + "/stormy_pressure_1", wavySet(false, 1, 20), 2007, 1, 2, 0, 6, 6, false);
    const size_t unlimited = size_t(1) << 40;
    for (const char* set : {"wavy_pressure_1", "wavy_hybrid_1", "stormy_pressure_1"})
        for (bool isentropic : {false, true})
            for (const auto& [rows, cols] : {std::pair{8, 360}, std::pair{3, 7}}) {
                const std::string what = std::string(set) + (isentropic ? " isentropic " : " kinematic ") +
                                         std::to_string(rows) + "x" + std::to_string(cols);
                Outcome one, several;
                {
                    ThreadCount threads(1);
                    one = runWith(set, isentropic, rows, cols, unlimited);
                }
                {
                    ThreadCount threads(4);
                    ASSERT_EQ(omp_get_max_threads(), 4);
                    several = runWith(set, isentropic, rows, cols, unlimited);
                }
                ASSERT_EQ(one.floats.size(), 40u) << what;
                EXPECT_FALSE(one.columnsDerived.empty()) << what;
                EXPECT_EQ(several.text, one.text) << what;
                EXPECT_EQ(several.floats, one.floats) << what;  // every float of every record, exactly
                EXPECT_EQ(several.states, one.states) << what;
                EXPECT_EQ(several.columnsDerived, one.columnsDerived) << what;  // the same columns, logged in the same order
                EXPECT_EQ(several.tilesRead, one.tilesRead) << what;
                // One thread steps every parcel itself; with four, parcels
                // are stepped side by side, and those that reach a column
                // not derived yet (or whose first step the parcel before
                // would have shortened) again on the run's thread.
                EXPECT_EQ(one.stepsKept + one.stepsAgain, 0) << what;
                EXPECT_GT(several.stepsKept, 0) << what;
                EXPECT_GT(several.stepsAgain, 0) << what;
            }
}

TEST(TileCache, TilesOnlyWhereParcelsGo)
{
    // One parcel on a global 1-degree grid reads a few bands of rows, not the fields.
    fixture::FieldSet set = fixture::linearWindSet();
    set.lat.clear();
    set.lon.clear();
    for (int j = 0; j <= 180; ++j) set.lat.push_back(-90.0 + j);
    for (int i = 0; i < 360; ++i) set.lon.push_back(i);
    fixture::writeFieldSeries(testData() + "/one_degree", set, 2007, 1, 2, 0, 3, 6, false);
    ModelAt m("one_degree", 6, 2007, 1, 2, 0);
    m.model.addParcel(100, 45, 1000, false);
    const auto records = runToRecords(m.model, 1, 6, 1, 1);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_NEAR(records.back().lon, 100 + (linearWindLongitude(0, 5, 6 * 3600.0)) / std::cos(rad(45)), 1e-3);
    // Per data time: u, v, omega, heights and temperature (5 levels) and the surface pressure.
    const long long wholeFields = (5LL * 5 + 1) * 181 * 360 * 4;
    // The parcel, near 45 N, stays in two bands of 8 rows. A field holds the
    // tiles of a block while its columns are derived and the next block's
    // are read, and those read ahead for its data time until it derives
    // them: those two bands' and two more blocks at most.
    const size_t block = static_cast<size_t>((5 * 5 + 1) * 8 * 360 * 4);
    long long bytesRead = 0;
    for (MetField* f : {&m.model.field0(), &m.model.field1(), &m.model.ahead->field}) {
        bytesRead += f->tiles.bytesRead;
        EXPECT_LE(f->tiles.peakBytes, 4 * block);
    }
    EXPECT_GT(bytesRead, 0);
    EXPECT_LT(bytesRead, 3 * wholeFields / 5);  // three data times
}

TEST(TileCache, ColumnThatCannotBeDerivedIsRefusedOnlyWhereParcelsGo)
{
    // A surface pressure below zero at one node: a parcel in the same band
    // of rows but far from it runs as it does with column reads, and a
    // parcel at the node is refused with the column's own message.
    fixture::FieldSet set = wavySet(false);
    const fixture::Field2 base = set.surfacePressure;
    set.surfacePressure = [=](double h, double lat, double lon) { return lat == 40 && lon == 200 ? -1.0 : base(h, lat, lon); };
    fixture::writeFieldSeries(testData() + "/bad_column", set, 2007, 1, 2, 0, 4, 6, false);
    auto run = [](bool byTiles, double lon, double lat, std::string* text, bool withOthers = false) {
        TrajModel model((testData() + "/bad_column").c_str(), 6);
        testing::internal::CaptureStdout();
        model.initialize(kStartDay, 0);
        testing::internal::GetCapturedStdout();
        for (MetField* f : {&model.field0(), &model.field1()}) f->readByTiles = byTiles;
        // Parcels far from it on either side, stepped beside it on several threads.
        if (withOthers) model.addParcel(20, 45, 3000, false);
        model.addParcel(lon, lat, 3000, false);
        if (withOthers) model.addParcel(100, -30, 5000, false);
        return failureOf([&] { runToRecords(model, 1, 12, 1, 1, text); });
    };
    const std::string refused = "Impossible value -1 of PRSS at longitude 200, latitude 40, 2007-01-02 00 UTC, in " +
                                testData() + "/bad_column/200701/2007010200.cdf!\n";
    std::string columns;
    EXPECT_EQ(run(false, 20, 45, &columns), "no failure");
    EXPECT_EQ(run(false, 200, 40, nullptr), refused);
    // The bad column's block derived on one thread and on several.
    for (int n : {1, 4}) {
        ThreadCount threads(n);
        std::string tiles;
        EXPECT_EQ(run(true, 20, 45, &tiles), "no failure") << n;
        EXPECT_FALSE(tiles.empty());
        EXPECT_EQ(tiles, columns) << n;
        EXPECT_EQ(run(true, 200, 40, nullptr), refused) << n;
        EXPECT_EQ(run(true, 200, 40, nullptr, true), refused) << n;
    }
}

TEST(TileCache, ReadingAheadChangesNothingButWhoReads)
{
    // Forward and backward, one release and two, kinematic and isentropic:
    // the next data time read on a thread of its own gives the same output,
    // to the bit, and the same columns, derived in the same order.
    // Eight data times, 00 UTC to 18 UTC the next day: the second release
    // runs from 06 UTC to 06 UTC and loads the data time after.
    fixture::writeFieldSeries(testData() + "/ahead_pressure_1", wavySet(false, 1), 2007, 1, 2, 0, 8, 6, false);
    fixture::writeFieldSeries(testData() + "/ahead_hybrid_1", wavySet(true, 1), 2007, 1, 2, 0, 8, 6, false);
    for (const char* set : {"ahead_pressure_1", "ahead_hybrid_1"})
        for (bool isentropic : {false, true})
            for (const auto& [direction, releases, offHour] :
                 {std::tuple{1, 1, 0.0}, std::tuple{1, 2, 0.0}, std::tuple{-1, 1, 0.0}, std::tuple{1, 1, 0.5},
                  std::tuple{-1, 1, -0.5}}) {
                const std::string what = std::string(set) + (isentropic ? " isentropic" : " kinematic") +
                                         (direction > 0 ? " forward " : " backward ") + std::to_string(releases) +
                                         " +" + std::to_string(offHour) + " h";
                RunSetup setup;
                setup.set = set;
                setup.isentropic = isentropic;
                setup.direction = direction;
                setup.releases = releases;
                // Backward from 18 UTC the next day, the last data time, or
                // forward from 00 UTC; or half an hour inside those.
                setup.start = kStartDay + (direction < 0 ? 42.0 / 24 : 0.0) + offHour / 24;
                setup.readsAhead = false;
                const Outcome alone = runWith(setup);
                setup.readsAhead = true;
                const Outcome ahead = runWith(setup);
                ASSERT_EQ(alone.floats.size(), 40u) << what;
                EXPECT_EQ(alone.tilesReadAhead, 0) << what;
                EXPECT_GT(ahead.tilesReadAhead, 0) << what;
                // What was read ahead was taken, not read again.
                EXPECT_EQ(ahead.tilesRead + ahead.tilesReadAhead, alone.tilesRead) << what;
                EXPECT_EQ(ahead.text, alone.text) << what;
                EXPECT_EQ(ahead.floats, alone.floats) << what;
                EXPECT_EQ(ahead.states, alone.states) << what;
                EXPECT_EQ(ahead.columnsDerived, alone.columnsDerived) << what;
            }
}

TEST(TileCache, FaultOfAFileReadAheadIsTheRunsOwn)
{
    // The 12 UTC file is read ahead while the parcels step from 00 to 06
    // UTC; when it is missing or cut short, the run stops where it stops
    // without reading ahead, with the same message, and the model runs
    // again once the file is whole.
    const std::string dir = testData() + "/ahead_fault";
    fixture::writeFieldSeries(dir, wavySet(false), 2007, 1, 2, 0, 6, 6, false);
    const std::string twelve = dir + "/200701/2007010212.cdf", kept = dir + "/kept.cdf";
    std::filesystem::copy_file(twelve, kept, std::filesystem::copy_options::overwrite_existing);
    const auto whole = std::filesystem::file_size(kept);
    auto failure = [&](bool readsAhead) {
        RunSetup setup;
        setup.set = "ahead_fault";
        setup.readsAhead = readsAhead;
        return failureOf([&] { runWith(setup); });
    };
    const std::vector<std::pair<std::string, std::function<void()>>> faults = {
        {"missing", [&] { std::filesystem::remove(twelve); }},
        {"cut short", [&] { std::filesystem::resize_file(twelve, whole / 2); }},
    };
    RunSetup setup;
    setup.set = "ahead_fault";
    setup.readsAhead = false;
    const Outcome reference = runWith(setup);
    for (const auto& [what, fault] : faults) {
        fault();
        const std::string alone = failure(false);
        EXPECT_NE(alone.find("2007010212.cdf"), std::string::npos) << what << ": " << alone;
        EXPECT_EQ(failure(true), alone) << what;
        std::filesystem::copy_file(kept, twelve, std::filesystem::copy_options::overwrite_existing);
        setup.readsAhead = true;
        const Outcome again = runWith(setup);
        EXPECT_GT(again.tilesReadAhead, 0) << what;
        EXPECT_EQ(again.floats, reference.floats) << what;
        setup.readsAhead = false;
    }
}

TEST(TileCache, BlocksReadAheadKeepTheirTilesWhileDerived)
{
    // Two narrow blocks read ahead, then a wide one the field reads itself:
    // the narrow ones' columns are still being derived on the other thread
    // while the wide one's tiles are read, and room for those must not be
    // made by dropping the narrow ones' tiles. Blocks of 90 rows, 300 and
    // 60 columns wide; the cap holds one narrow block beside the wide one,
    // and half another.
    fixture::writeFieldSeries(testData() + "/ahead_blocks_1", wavySet(false, 1), 2007, 1, 2, 0, 2, 6, false);
    TrajModel model((testData() + "/ahead_blocks_1").c_str(), 6);
    testing::internal::CaptureStdout();
    model.initialize(kStartDay, 0);
    testing::internal::GetCapturedStdout();
    const long long hour = static_cast<long long>(std::llround(kStartDay * 24));
    const size_t column_bytes = (5 * 5 + 5) * 4;  // u, v, omega, T, z on 5 levels; 5 surface variables
    const size_t narrow = column_bytes * 90 * 60, wide = column_bytes * 90 * 300;
    const std::vector<int> blocks = {1, 3, 2};  // narrow, narrow, wide
    MetField reference(&model), ahead(&model);
    for (MetField* f : {&reference, &ahead, &model.field0()}) {
        f->tiles.tileRows = 90;
        f->tiles.tileColumns = 300;
        f->tiles.capBytes = narrow + wide + narrow / 2;
    }
    reference.tiles.capBytes = size_t(1) << 40;
    reference.load(hour);
    reference.deriveBlocksAt(blocks);
    ThreadCount threads(2);
    // Memory let go of is overwritten at once, so that a tile dropped under
    // the threads shows in the columns they derive from it.
    struct Perturbed {
        Perturbed() { mallopt(M_PERTURB, 0x55); }
        ~Perturbed() { mallopt(M_PERTURB, 0); }
    } perturbed;
    for (int round = 0; round < 150; ++round) {
        ahead.openDataHour(hour);
        ASSERT_TRUE(ahead.readBlockAhead(1));
        ASSERT_TRUE(ahead.readBlockAhead(3));
        MetField& field = model.field0();
        field.close();
        const long before = field.tiles.tilesRead;
        field.load(hour, &ahead);
        ASSERT_EQ(field.tiles.tilesRead, before);  // took the tiles read ahead
        field.deriveBlocksAt(blocks);
        EXPECT_LE(field.tiles.peakBytes, field.tiles.capBytes);
        // The three blocks: rows 0 to 179 east of 300 degrees, rows 90 to 179 west of it.
        for (int row = 0; row < 180; ++row)
            for (int column = row < 90 ? 300 : 0; column < 360; ++column)
                for (int level = 0; level < 6; ++level) {
                    ASSERT_EQ(field.U.column(row, column)[level], reference.U.column(row, column)[level])
                        << round << " " << row << " " << column << " " << level;
                    ASSERT_EQ(field.temperatureGrid.column(row, column)[level],
                              reference.temperatureGrid.column(row, column)[level])
                        << round << " " << row << " " << column << " " << level;
                }
    }
}

TEST(TileCache, MemoryHandedToTheReaderStaysUnderTheCap)
{
    // At every new data time the tiles' memory the fields let go of serves
    // the reading thread: it keeps no more than the cap, whether it reads
    // or not, however many data times the run passes.
    fixture::writeFieldSeries(testData() + "/ahead_memory_1", wavySet(false, 1), 2007, 1, 2, 0, 6, 6, false);
    const size_t block = static_cast<size_t>((5 * 5 + 5) * 8 * 360 * 4);
    for (bool readsAhead : {false, true}) {
        RunSetup setup;
        setup.set = "ahead_memory_1";
        setup.cap = 8 * block;
        setup.readsAhead = readsAhead;
        const Outcome o = runWith(setup);
        ASSERT_EQ(o.floats.size(), 40u) << readsAhead;
        EXPECT_LE(o.peakBytes, setup.cap) << readsAhead;
        EXPECT_LE(o.aheadPeakBytes, setup.cap) << readsAhead;
    }
}

TEST(TileCache, FileReadAheadOnAnotherGridIsNotTaken)
{
    // A run stops on a data time whose grid is not the model's, with the
    // data time after it read ahead; the model, given a start on the new
    // grid, runs as a model that has not run before.
    const std::string dir = testData() + "/ahead_regrid";
    std::filesystem::remove_all(dir);
    fixture::writeFieldSeries(dir, wavySet(false), 2007, 1, 2, 0, 4, 6, false);
    fixture::writeFieldSeries(dir, wavySet(false, 1), 2007, 1, 3, 0, 4, 6, false);
    const double nextDay = kStartDay + 1;
    auto runFrom = [&](TrajModel& model, double start, std::string* text) {
        testing::internal::CaptureStdout();
        model.initialize(start, 0);
        testing::internal::GetCapturedStdout();
        return failureOf([&] { runToRecords(model, 1, 12, 1, 1, text); });
    };
    TrajModel fresh(dir.c_str(), 6);
    fresh.addParcel(20, 45, 3000, false);
    std::string expected;
    ASSERT_EQ(runFrom(fresh, nextDay, &expected), "no failure");
    TrajModel model(dir.c_str(), 6);
    model.addParcel(20, 45, 3000, false);
    EXPECT_NE(runFrom(model, kStartDay + 12.0 / 24, nullptr), "no failure");
    std::string text;
    EXPECT_EQ(runFrom(model, nextDay, &text), "no failure");
    EXPECT_EQ(text, expected);
}

TEST(TileCache, ReadingAheadInANestWithAnOuterModelOfAnotherResolution)
{
    // A regional model of 6-hourly data times nested in a global one of
    // 12-hourly data times, the parcels leaving the regional grid: each
    // model reads ahead exactly the data times it loads, and the output is
    // the one without reading ahead.
    struct Case {
        int direction;
        int day, hour, minute;
    };
    for (const Case& c : {Case{1, 2, 3, 0}, Case{1, 2, 0, 30}, Case{-1, 3, 21, 0}, Case{-1, 3, 20, 30}}) {
        const std::string what = std::to_string(c.direction) + " from day " + std::to_string(c.day) + " " +
                                 std::to_string(c.hour) + ":" + std::to_string(c.minute);
        auto run = [&](bool readsAhead, long& tilesRead, long& tilesReadAhead) {
            TrajModel outer((testData() + "/linear_global").c_str(), 12);
            TrajModel inner((testData() + "/linear").c_str(), 6);
            inner.setOuterModel(&outer);
            testing::internal::CaptureStdout();
            inner.initialize(serialDay(2007, 1, c.day) + (c.hour + c.minute / 60.0) / 24, 0);
            testing::internal::GetCapturedStdout();
            for (TrajModel* m : {&inner, &outer}) m->readsAhead = readsAhead;
            for (double lon : {30.0, 36.0, 38.0}) inner.addParcel(lon, 0, 1000, false);
            std::string text;
            runToRecords(inner, c.direction, 24, 1, 1, &text);
            tilesRead = tilesReadAhead = 0;
            for (TrajModel* m : {&inner, &outer}) {
                tilesRead += m->field0().tiles.tilesRead + m->field1().tiles.tilesRead;
                tilesReadAhead += m->ahead->field.tiles.tilesRead;
            }
            return text;
        };
        long aloneRead = 0, aloneAhead = 0, read = 0, readAhead = 0;
        const std::string alone = run(false, aloneRead, aloneAhead);
        const std::string ahead = run(true, read, readAhead);
        EXPECT_FALSE(alone.empty()) << what;
        EXPECT_EQ(ahead, alone) << what;
        EXPECT_EQ(aloneAhead, 0) << what;
        EXPECT_GT(readAhead, 0) << what;
        EXPECT_EQ(read + readAhead, aloneRead) << what;
    }
}
