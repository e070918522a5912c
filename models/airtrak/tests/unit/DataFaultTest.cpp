// Data as scientists have it: files cut short, levels stored from the top
// down, longitudes in the -180..180 convention. Each either reads right or
// fails with a message that names the cause.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "ClassicFileExtent.h"
#include "FixtureWriter.h"
#include "SerialDay.h"
#include "TestData.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// One unit of the last printed digit: the two grids weigh their nodes with
// distances that differ in the last bits, which may tip a printed rounding.
constexpr double kLastDigit4 = 1.01e-4, kLastDigit1 = 0.101;
const double kStartDay = serialDay(2007, 1, 2);

using Alteration = std::function<void(std::vector<fixture::Dimension>&, std::vector<fixture::Variable>&)>;

// Lists every level variable and every level of each 3-D variable from the top down.
const Alteration kTopDown = [](auto&, std::vector<fixture::Variable>& variables) {
    for (fixture::Variable& v : variables) {
        if (v.dimensions.empty() || v.dimensions[0] != "lev") continue;
        std::vector<double>& x = v.values;
        if (v.dimensions.size() == 1) {
            std::reverse(x.begin(), x.end());
            continue;
        }
        const size_t perLevel = x.size() / 5;  // the sets below have five levels
        std::vector<double> turned;
        for (size_t k = 5; k-- > 0;) turned.insert(turned.end(), x.begin() + k * perLevel, x.begin() + (k + 1) * perLevel);
        x = turned;
    }
};

std::string runText(const std::string& set, bool isentropic, const std::vector<std::array<double, 4>>& parcels,
                    int hours)
{
    TrajModel model((testData() + "/" + set).c_str(), 6);
    testing::internal::CaptureStdout();
    model.initialize(kStartDay, 0);
    testing::internal::GetCapturedStdout();
    model.isentropic = isentropic;
    for (const auto& p : parcels) model.addParcel(p[0], p[1], p[2], p[3] != 0);
    std::string text;
    runToRecords(model, 1, hours, 1, 1, &text);
    return text;
}

// A wind that changes with longitude, so that a wrong cell shows.
fixture::FieldSet longitudeWaveSet(double lonFirst, int lonCount, double latFirst, int latCount)
{
    fixture::FieldSet s = fixture::linearWindSet();
    s.lon.clear();
    s.lat.clear();
    for (int i = 0; i < lonCount; ++i) s.lon.push_back(lonFirst + 2.5 * i);
    for (int j = 0; j < latCount; ++j) s.lat.push_back(latFirst + 2.5 * j);
    s.u = [](double h, int k, double lat, double lon) {
        return 5.0 + h + k + 3.0 * std::cos(lon * kPi / 180) + 0.1 * lat;
    };
    s.v = [](double, int, double, double lon) { return 2.0 * std::sin(2 * lon * kPi / 180); };
    return s;
}

void expectSameRecords(const std::vector<Record>& a, const std::vector<Record>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].lon, b[k].lon, kLastDigit4) << what << " " << k;
        EXPECT_NEAR(a[k].lat, b[k].lat, kLastDigit4) << what << " " << k;
        EXPECT_NEAR(a[k].u, b[k].u, kLastDigit1) << what << " " << k;
        EXPECT_NEAR(a[k].v, b[k].v, kLastDigit1) << what << " " << k;
        EXPECT_NEAR(a[k].height, b[k].height, kLastDigit1) << what << " " << k;
    }
}
}  // namespace

TEST(DataFaults, DeclaredExtentIsTheSizeTheLibraryWrites)
{
    // Every classic format, with and without record variables (one record
    // variable is stored unpadded, several are padded to four bytes each).
    struct Case {
        int mode;
        int recordVariables;
        size_t records;
    } cases[] = {{NC_CLASSIC_MODEL, 0, 0}, {NC_64BIT_OFFSET, 0, 0}, {NC_64BIT_DATA, 0, 0},
                 {NC_CLASSIC_MODEL, 1, 3}, {NC_CLASSIC_MODEL, 2, 3}, {NC_64BIT_OFFSET, 2, 2},
                 {NC_64BIT_DATA, 1, 4},    {NC_CLASSIC_MODEL, 1, 0}};
    for (const Case& c : cases) {
        const std::string path = temporaryFile("extent");
        int id, lat, time, fixed, record[2];
        ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER | c.mode, &id), NC_NOERR);
        nc_def_dim(id, "lat", 7, &lat);
        nc_def_dim(id, "time", NC_UNLIMITED, &time);
        nc_def_var(id, "fixed", NC_FLOAT, 1, &lat, &fixed);
        nc_put_att_text(id, NC_GLOBAL, "title", 5, "abcde");
        const int shape[2] = {time, lat};
        for (int r = 0; r < c.recordVariables; ++r)
            nc_def_var(id, r == 0 ? "packed" : "wide", r == 0 ? NC_SHORT : NC_DOUBLE, 2, shape, &record[r]);
        ASSERT_EQ(nc_enddef(id), NC_NOERR);
        const std::vector<double> values(7, 1.5);
        nc_put_var_double(id, fixed, values.data());
        for (size_t n = 0; n < c.records; ++n)
            for (int r = 0; r < c.recordVariables; ++r) {
                const size_t start[2] = {n, 0}, count[2] = {1, 7};
                nc_put_vara_double(id, record[r], start, count, values.data());
            }
        ASSERT_EQ(nc_close(id), NC_NOERR);
        EXPECT_EQ(classicDeclaredExtent(path), static_cast<long long>(std::filesystem::file_size(path)))
            << c.mode << " " << c.recordVariables << " " << c.records;
    }
    const std::string hdf = temporaryFile("netcdf4");
    int id;
    ASSERT_EQ(nc_create(hdf.c_str(), NC_CLOBBER | NC_NETCDF4, &id), NC_NOERR);
    nc_close(id);
    EXPECT_EQ(classicDeclaredExtent(hdf), -1);  // not a classic file: nothing to compare
}

TEST(DataFaults, FileCutShortFailsNamingTheFile)
{
    // A boundary-layer height of 1000 m everywhere; the 06 UTC file, cut
    // short, read its missing tail as zeros (1000, 833.3 ... 0.0) without this check.
    fixture::FieldSet set = fixture::linearWindSet();
    set.pblh = [](double, double, double) { return 1000.0; };
    const std::string dir = testData() + "/cut_short";
    fixture::writeFieldSeries(dir, set, 2007, 1, 2, 0, 3, 6, false);  // a run loads the data time after its end
    const std::string six = dir + "/200701/2007010206.cdf";
    const auto whole = std::filesystem::file_size(six);
    {
        ModelAt m("cut_short", 6, 2007, 1, 2, 0);
        m.model.addParcel(10, 0, 1000, false);
        const auto records = runToRecords(m.model, 1, 6, 1, 1);
        ASSERT_EQ(records.size(), 7u);
        for (const Record& r : records) EXPECT_EQ(r.pblh, 1000.0);
    }
    for (auto cut : {40ul, 1000ul, whole / 2}) {
        std::filesystem::resize_file(six, whole - cut);
        ModelAt m("cut_short", 6, 2007, 1, 2, 0);
        m.model.addParcel(10, 0, 1000, false);
        EXPECT_EQ(failureOf([&] { runToRecords(m.model, 1, 6, 1, 1); }),
                  "Data file " + six + " is cut short: " + std::to_string(whole - cut) + " of the " +
                      std::to_string(whole) + " bytes its header declares!\n")
            << cut;
        EXPECT_FALSE(m.model.field1().isOpen());
    }
    // The start-day file is checked as it is opened for the grid.
    const std::string zero = dir + "/200701/2007010200.cdf";
    std::filesystem::resize_file(zero, std::filesystem::file_size(zero) - 4);
    TrajModel model(dir.c_str(), 6);
    EXPECT_NE(failureOf([&] { model.initialize(kStartDay, 0); }).find("Data file " + zero + " is cut short: "),
              std::string::npos);
    // Bytes beyond the declared extent do no harm.
    std::filesystem::resize_file(six, whole + 100);
    EXPECT_EQ(classicDeclaredExtent(six), static_cast<long long>(whole));
}

TEST(DataFaults, LevelsStoredTopDownReadAsBottomUp)
{
    // The same data with every level variable turned over gives the same
    // trajectories to the last digit, hybrid and pressure levels, kinematic
    // and isentropic, over high ground and with the boundary-layer rule.
    struct Case {
        const char* set;
        fixture::FieldSet data;
        std::vector<std::array<double, 4>> parcels;
    } cases[] = {
        {"linear", fixture::linearWindSet(), {{2, 0, 1000, 0}, {12, 4, 3000, 0}, {20, -6, 50, 1}}},
        {"pressure", fixture::pressureLevelSet(), {{2, 0, 1000, 0}, {34, 0, 0, 1}, {28, 4, 2500, 0}}},
    };
    for (Case& c : cases) {
        const std::string name = std::string(c.set) + "_top_down";
        const std::string bottomUp = std::string(c.set) + "_bottom_up";
        fixture::writeFieldSeries(testData() + "/" + bottomUp, c.data, 2007, 1, 2, 0, 4, 6, false);
        c.data.alter = kTopDown;
        fixture::writeFieldSeries(testData() + "/" + name, c.data, 2007, 1, 2, 0, 4, 6, false);
        for (bool isentropic : {false, true}) {
            const std::string expected = runText(bottomUp, isentropic, c.parcels, 12);
            EXPECT_EQ(failureOf([&] { EXPECT_EQ(runText(name, isentropic, c.parcels, 12), expected) << name; }),
                      "no failure")
                << name << " " << isentropic;
        }
    }
    TrajModel model((testData() + "/linear_top_down").c_str(), 6);
    model.initialize(kStartDay, 0);
    EXPECT_TRUE(model.levelsTopDown);
    EXPECT_DOUBLE_EQ(model.B[0], 1.0);  // kept from the ground up
}

TEST(DataFaults, LevelsInNeitherOrderAreRefused)
{
    fixture::FieldSet set = fixture::pressureLevelSet();
    set.pressure = {1000, 700, 850, 500, 300};
    fixture::writeFieldSeries(testData() + "/levels_unordered", set, 2007, 1, 2, 0, 1, 6, false);
    TrajModel model((testData() + "/levels_unordered").c_str(), 6);
    EXPECT_EQ(failureOf([&] { model.initialize(kStartDay, 0); }),
              "Levels must be listed from the ground up or from the top down in Pre!\n");
}

TEST(DataFaults, LongitudesFromMinus180ReadLikeThe0To360Grid)
{
    // The same wave on a global grid from -180 to 177.5 and from 0 to 357.5,
    // and on a regional grid from -30 to 30: the same trajectories, through
    // the wrap cell, across 0 and across 180.
    const std::string root = testData();
    fixture::writeFieldSeries(root + "/wave_0_360", longitudeWaveSet(0, 144, -90, 73), 2007, 1, 2, 0, 4, 6, false);
    fixture::writeFieldSeries(root + "/wave_180", longitudeWaveSet(-180, 144, -90, 73), 2007, 1, 2, 0, 4, 6, false);
    fixture::writeFieldSeries(root + "/wave_regional", longitudeWaveSet(-30, 25, -20, 17), 2007, 1, 2, 0, 4, 6, false);
    const std::vector<std::array<double, 4>> global = {
        {-10, 0, 1000, 0}, {178.9, 10, 2000, 0}, {-179.5, -20, 1000, 0}, {359.5, 5, 1000, 0}, {100, 40, 3000, 0}};
    const std::vector<std::array<double, 4>> regional = {{-10, 0, 1000, 0}, {-1, 5, 2000, 0}, {-29.5, -10, 1000, 0}};
    for (bool isentropic : {false, true}) {
        const auto reference = [&](const std::vector<std::array<double, 4>>& parcels, int hours) {
            ModelAt m("wave_0_360", 6, 2007, 1, 2, 0);
            m.model.isentropic = isentropic;
            for (const auto& p : parcels) m.model.addParcel(p[0], p[1], p[2], false);
            return runToRecords(m.model, 1, hours, 1, 1);
        };
        for (const auto& [set, parcels] : {std::pair{"wave_180", global}, std::pair{"wave_regional", regional}}) {
            ModelAt m(set, 6, 2007, 1, 2, 0);
            m.model.isentropic = isentropic;
            for (const auto& p : parcels) m.model.addParcel(p[0], p[1], p[2], false);
            std::vector<Record> records;
            ASSERT_EQ(failureOf([&] { records = runToRecords(m.model, 1, 12, 1, 1); }), "no failure") << set;
            expectSameRecords(records, reference(parcels, 12), set);
        }
    }
    // A parcel that leaves the regional grid eastward still stops the run.
    ModelAt m("wave_regional", 6, 2007, 1, 2, 0);
    m.model.addParcel(29.5, 0, 1000, false);
    EXPECT_EQ(failureOf([&] { runToRecords(m.model, 1, 12, 1, 1); }), "x, y, or z is out of range!\n");
}
