/*
 * Checks how the model and its fields read NetCDF data, from the grid that initialize takes from
 * the start-day file to the single columns a run asks for. load selects the data time, and
 * ensureColumn then fills the column, with its whole tile block, in the field's arrays; reading
 * those arrays before ensureColumn would give no valid data. The fixture sets have known values,
 * so the expected numbers are worked out here by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FixtureWriter.h"
#include "SerialDay.h"
#include "TestData.h"

namespace {
const double kStartDay = serialDay(2007, 1, 2);
// Hour 938016, the first data time of the sets; adding 6 selects the 06 UTC file.
const long long kStartHour = static_cast<long long>(kStartDay) * 24;


// Potential temperature relative to 100000 Pa, rounded to float. At that pressure it equals T; 282
// K at 91000 Pa gives about 289.7 K.
double thetaOf(double T, double p) { return static_cast<float>(T * std::pow(100000.0 / p, 0.286)); }
}  // namespace

TEST(Reader, InitializeReadsHybridGrid)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    EXPECT_TRUE(m.model.initialized);
    // Kind 1 stands for hybrid levels with coefficients A and B, kind 0 for pressure levels, as in
    // the next test.
    EXPECT_EQ(m.model.levelKind, 1);
    EXPECT_EQ(m.model.B.total, 5);
    EXPECT_EQ(m.model.latCount, 11);
    EXPECT_EQ(m.model.lonCount, 21);
    EXPECT_DOUBLE_EQ(m.model.latFirst, -10);
    EXPECT_DOUBLE_EQ(m.model.latStep, 2);
    EXPECT_DOUBLE_EQ(m.model.lonLast, 40);
    EXPECT_FALSE(m.model.global);
    EXPECT_EQ(m.model.directory.back(), '/');
    // The start-day file was read through a field of its own.
    EXPECT_FALSE(m.model.field0().isOpen());
    EXPECT_FALSE(m.model.field1().isOpen());
}

TEST(Reader, InitializeReadsPressureLevelsAndGlobalGrid)
{
    ModelAt p("pressure", 6, 2007, 1, 2, 0);
    EXPECT_EQ(p.model.levelKind, 0);
    ASSERT_EQ(p.model.pressure.total, 5);
    // The level list is in hPa but is held in Pa, and the logarithms are taken of the Pa values.
    EXPECT_DOUBLE_EQ(p.model.pressure[0], 100000.0);
    EXPECT_DOUBLE_EQ(p.model.logPressure[4], std::log(30000.0));
    ModelAt g("rotation", 24, 2007, 1, 2, 0);
    EXPECT_TRUE(g.model.global);
}

TEST(Reader, InitializePrintsItsLine)
{
    TrajModel model((testData() + "/linear").c_str(), 6);
    testing::internal::CaptureStdout();
    // 10:30 local time at UTC+9 is 01:30 UTC: 39084.4375 - 9/24 = 39084.0625. The printed line
    // gives the UTC date and time, then the local and the UTC serial day.
    model.initialize(serialDay(2007, 1, 2) + 10.5 / 24.0, 9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "initialize: 2007 1 2 1 30 39084.437500 39084.062500\n");
    EXPECT_NEAR(model.start, 39084.0625, 1e-12);
}

TEST(Reader, ErrorTextPerBadFile)
{
    // atInitialize tells at which stage the fault must show. Faults of the grid and the levels
    // stop initialize, while those of a data variable show when a run first reads it.
    struct Case {
        const char* set;
        bool atInitialize;
        std::string message;
    } cases[] = {
        {"bad_attribute_length", false, "Attribute length!=1 for add_offset!\n"},
        {"bad_lat_uneven", true, "Grid is not uniform in Lat!\n"},
        {"bad_lat_float", true, "Unexpected grid type!\n"},
        {"bad_lon_westward", true, "Longitude grid must be eastward!\n"},
        {"bad_lat_long", true, "Bad grid dimension length!\n"},
        {"bad_no_temp", false, "Failed to get variable ID for TEMP!\n"},
        {"bad_int_temp", false, "Unexpected variable type!\n"},
        {"bad_temp_levels", false, "ptr np != layer number for TEMP!\n"},
        {"bad_4d_wind", false, "Unexpected dimensions of UWND!\n"},
        {"bad_1d_surface", false, "ndims != 2 or 3 PRSS!\n"},
        {"bad_wind_grid", false, "Variable does not fit the grid: UWND!\n"},
        {"bad_hybrid_counts", true, "Hybrid coefficients differ in count: A and B!\n"},
        {"bad_no_levels", true, "Failed to get variable ID for A!\n"},
        {"no_such_set", true, "Failed to open " + testData() + "/no_such_set/2007/200701/2007010200.cdf for reading!\n"},
    };
    for (const Case& c : cases) {
        TrajModel model((testData() + "/" + c.set).c_str(), 6);
        // A parcel can be added before the grid is known; it gives the run a column to read.
        model.addParcel(10, 0, 1000, false);
        const std::string init = failureOf([&] { model.initialize(kStartDay, 0); });
        if (c.atInitialize) {
            EXPECT_EQ(init, c.message) << c.set;
            EXPECT_FALSE(model.initialized) << c.set;
            continue;
        }
        // A fault reported too early would also be wrong, so initialize has to succeed for these
        // sets.
        ASSERT_EQ(init, "no failure") << c.set;
        EXPECT_EQ(failureOf([&] { runToRecords(model, 1, 1, 1, 1); }), c.message) << c.set;
    }
}

TEST(Reader, AttributeTypesTheConventionsAllowAreAccepted)
{
    // A float scale_factor of 1 and a short missing_value no value equals:
    // the linear set's trajectory.
    ModelAt reference("linear", 6, 2007, 1, 2, 0);
    reference.model.addParcel(10, 0, 1000, false);
    const auto expected = runToRecords(reference.model, 1, 6, 1, 1);
    for (const char* set : {"bad_scale_float", "bad_missing_short"}) {
        ModelAt m(set, 6, 2007, 1, 2, 0);
        m.model.addParcel(10, 0, 1000, false);
        std::vector<Record> records;
        ASSERT_EQ(failureOf([&] { records = runToRecords(m.model, 1, 6, 1, 1); }), "no failure") << set;
        ASSERT_EQ(records.size(), expected.size()) << set;
        // Exact equality is meant: a scale of 1 and a missing value that matches nothing must not
        // change a single bit of the result.
        for (size_t k = 0; k < records.size(); ++k) EXPECT_EQ(records[k].lon, expected[k].lon) << set << " " << k;
    }
}

TEST(Reader, PackedMissingValueIsRefused)
{
    ModelAt m("packed", 6, 2007, 1, 2, 0);
    MetField& f = m.model.field0();
    // The gap is in the 06 UTC file, at row 5 and column 3: latitude -10 + 5 * 2 = 0 and longitude
    // 3 * 2 = 6, as the message must say.
    f.load(kStartHour + 6);
    // Neither as 0 nor as any other number, whatever the scale and offset.
    EXPECT_EQ(failureOf([&] { f.ensureColumn(5, 3); }),
              "No data in UWND at longitude 6, latitude 0 (level 1 of 5 from the ground), 2007-01-02 06 UTC, in " +
                  testData() + "/packed/200701/2007010206.cdf!\n");
    // The neighbouring column still reads, so a gap stops just the column that has it and not the
    // ones around it.
    f.ensureColumn(5, 4);
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(f.U.at(k, 5, 4), 11.0f) << k;  // 600 * 0.01 + 5
}

TEST(Reader, BoundaryLayerFromThetaWhenPblhIsAbsent)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    MetField& f = m.model.field0();
    f.load(kStartHour);
    f.ensureColumn(3, 4);
    // The column: theta at 100000, 91000 and 75000 Pa; the level where theta
    // passes theta0 + 2 K lies between levels 1 (800 m) and 2 (2400 m).
    const double th0 = thetaOf(288, 100000), th1 = thetaOf(282, 91000), th2 = thetaOf(272, 75000);
    // The ground has 288 K at 100000 Pa, so the target is 290 K. Theta is about 289.7 K at 800 m
    // and 295.3 K at 2400 m, which puts the boundary layer at about 883 m.
    const double target = th0 + 2;
    // If the target left this layer, the formula below would extrapolate and prove nothing.
    ASSERT_LT(th1, target);
    ASSERT_GT(th2, target);
    const double expected = 800 + (target - th1) / (th2 - th1) * 1600;
    EXPECT_NEAR(f.boundaryLayer.at(0, 3, 4), expected, 1e-3);
    // This keeps the expected height above the 250 m that the interpolated-surface test checks as
    // the least value, so the interpolation itself is what gets tested.
    EXPECT_GT(expected, 250);
}

TEST(Reader, PressureLevelsUnderHighGroundCarryTheSurface)
{
    ModelAt m("pressure", 6, 2007, 1, 2, 0);
    MetField& f = m.model.field0();
    f.load(kStartHour + 6);
    f.ensureColumn(5, 15);  // lon 30: ground at 2000 m, 80000 Pa
    // Index 0 is the surface and 1 to 5 are the levels from 1000 hPa up. The levels at 1000 and
    // 850 hPa lie under the 80000 Pa ground, so they repeat the surface values and the column
    // never goes below the ground.
    const float surface[] = {2000, 2000, 2000, 3000, 5600, 9200};
    const float pressure[] = {80000, 80000, 80000, 70000, 50000, 30000};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(f.height.at(k, 5, 15), surface[k]) << k;
        EXPECT_FLOAT_EQ(f.pressureGrid.at(k, 5, 15), pressure[k]) << k;
    }
    EXPECT_FLOAT_EQ(f.temperatureGrid.at(1, 5, 15), 275.0f);
    EXPECT_FLOAT_EQ(f.U.at(2, 5, 15), 11.0f);
    EXPECT_FLOAT_EQ(f.boundaryLayer.at(0, 5, 15), 800.0f);  // PBLH given
    f.ensureColumn(5, 0);  // lowland: ground at 0 m, every level above it
    EXPECT_FLOAT_EQ(f.height.at(0, 5, 0), 0.0f);
    EXPECT_FLOAT_EQ(f.height.at(1, 5, 0), 110.0f);
    EXPECT_FLOAT_EQ(f.pressureGrid.at(0, 5, 0), 101300.0f);
    EXPECT_FLOAT_EQ(f.pressureGrid.at(1, 5, 0), 100000.0f);
}

TEST(Reader, SurfaceHeightInterpolatedAtSurfacePressure)
{
    ModelAt m("pressure_interpolated", 6, 2007, 1, 2, 0);
    MetField& f = m.model.field0();
    f.load(kStartHour);
    f.ensureColumn(2, 2);
    // ln p between 1000 hPa (110 m) and 850 hPa (1500 m) at 950 hPa.
    const double expected = 110 + std::log(100000.0 / 95000.0) / std::log(100000.0 / 85000.0) * 1390;
    EXPECT_NEAR(f.height.at(0, 2, 2), expected, 1e-3);
    EXPECT_NEAR(f.height.at(1, 2, 2), expected, 1e-3);  // 110 m lies under the ground
    EXPECT_FLOAT_EQ(f.height.at(2, 2, 2), 1500.0f);
    // There is no vertical motion at the ground.
    EXPECT_FLOAT_EQ(f.W.at(0, 2, 2), 0.0f);
    EXPECT_GE(f.boundaryLayer.at(0, 2, 2), 250.0f);
}

TEST(Reader, SameDataTimeIsNotReadAgain)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    MetField& f = m.model.field0();
    f.load(kStartHour);
    const int id = f.fileId;
    f.ensureColumn(1, 1);
    // The column comes with every other column of its tile block.
    const TileShape s = f.tiles.shapeOf(1, 1);
    // The multiplication is done in long, the type of the counter it is compared with.
    const long block = static_cast<long>(s.rows) * s.columns;
    // With a block of one column, the checks below could not tell a block read from a single one.
    EXPECT_GT(block, 1);
    EXPECT_EQ(f.columnsLoaded, block);
    f.load(kStartHour);
    f.ensureColumn(1, 1);
    // The opposite corner of the same block must already be there, so the counter stays where it
    // is.
    f.ensureColumn(s.firstRow + s.rows - 1, s.firstColumn + s.columns - 1);
    EXPECT_EQ(f.columnsLoaded, block);
    EXPECT_EQ(f.fileId, id);
    f.load(kStartHour + 6);
    EXPECT_EQ(f.hour, 6);
    f.ensureColumn(1, 1);
    // The counter runs on across data times: a new time makes the loaded blocks stale, and the
    // same block is read once more.
    EXPECT_EQ(f.columnsLoaded, 2 * block);
    EXPECT_FLOAT_EQ(f.U.at(0, 1, 1), 11.0f);
}

TEST(Reader, ArraysFollowAGridThatChangesBetweenRuns)
{
    // Day 1 on a small regional grid, day 2 on a global grid.
    const std::string dir = testData() + "/regrid";
    fixture::writeFieldSeries(dir, fixture::linearWindSet(), 2007, 1, 2, 0, 3, 6, false);
    fixture::FieldSet global = fixture::linearWindSet();
    global.lat.clear();
    global.lon.clear();
    // 91 rows from -90 to 90 and 180 columns from 0 to 358 replace the 11 by 21 nodes of the first
    // day, so arrays kept at their old size would be too small.
    for (int j = 0; j < 91; ++j) global.lat.push_back(-90 + 2 * j);
    for (int i = 0; i < 180; ++i) global.lon.push_back(2 * i);
    fixture::writeFieldSeries(dir, global, 2007, 1, 3, 0, 3, 6, false);

    TrajModel model(dir.c_str(), 6);
    model.addParcel(20, 0, 1000, false);
    model.initialize(kStartDay, 0);
    // One parcel over 6 hours with hourly output gives 7 records, the start included.
    ASSERT_EQ(runToRecords(model, 1, 6, 1, 1).size(), 7u);
    model.initialize(kStartDay + 1, 0);
    EXPECT_EQ(model.lonCount, 180);
    const auto records = runToRecords(model, 1, 6, 1, 1);
    ASSERT_EQ(records.size(), 7u);
    // The parcel starts from longitude 20 again and not from where the first run left it.
    EXPECT_NEAR(records.back().lon, linearWindLongitude(20, 29, 6 * 3600.0), 1e-4);  // 29 m/s a day later
    // A change of mode between runs re-makes the arrays too.
    model.isentropic = true;
    EXPECT_EQ(runToRecords(model, 1, 6, 1, 1).size(), 7u);
}
