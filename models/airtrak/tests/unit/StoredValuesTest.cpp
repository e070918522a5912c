// Meteorology as real tools write it: fill values, missing values and valid
// ranges, packed shorts, scale and offset on floats and doubles, CF
// attribute types, a leading time dimension, netCDF-4 files, files on
// another grid and values no atmosphere has. A global 10-degree grid with
// u = 10 m/s everywhere and a hole at 20-30E, 40-50N; one parcel from
// (10E, 45N, 1000 m) for 12 hours, whose cell has two nodes in the hole.
#include <gtest/gtest.h>

#include <netcdf.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FixtureWriter.h"
#include "SerialDay.h"
#include "StoredValues.h"
#include "TestData.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius_m = 6379137.0;  // the model's radius
const double kStartDay = serialDay(2007, 1, 2);
constexpr int kRows = 19, kColumns = 36, kLevels = 5;

using Variables = std::vector<fixture::Variable>;
using Dimensions = std::vector<fixture::Dimension>;
using Alteration = std::function<void(Dimensions&, Variables&)>;

fixture::FieldSet tenDegreeSet()
{
    fixture::FieldSet s = fixture::linearWindSet();
    s.lat.clear();
    s.lon.clear();
    for (int j = 0; j < kRows; ++j) s.lat.push_back(-90.0 + 10 * j);
    for (int i = 0; i < kColumns; ++i) s.lon.push_back(10.0 * i);
    s.u = [](double, int, double, double) { return 10.0; };
    s.pblh = [](double, double, double) { return 800.0; };
    return s;
}

fixture::Variable& lookUp(Variables& variables, const std::string& name)
{
    for (fixture::Variable& v : variables)
        if (v.name == name) return v;
    throw std::runtime_error("no variable " + name);
}

// Stores value at the grid points of the hole, on every level.
void hole(Variables& variables, const std::string& name, double value)
{
    fixture::Variable& v = lookUp(variables, name);
    for (size_t n = 0; n < v.values.size(); ++n) {
        const size_t at = n % (kRows * kColumns);
        const double lat = -90.0 + 10.0 * static_cast<double>(at / kColumns), lon = 10.0 * static_cast<double>(at % kColumns);
        if (lon >= 20 && lon <= 30 && lat >= 40 && lat <= 50) v.values[n] = value;
    }
}

// Stores value at the hole in variable name, whose attributes then say what it means.
Alteration marked(const std::string& name, double value, const std::vector<fixture::Attribute>& attributes)
{
    return [=](Dimensions&, Variables& v) {
        hole(v, name, value);
        lookUp(v, name).attributes = attributes;
    };
}

// Stores u as doubles, then alters the set as alter does.
Alteration doubleWind(const Alteration& alter)
{
    return [=](Dimensions& d, Variables& v) {
        lookUp(v, "UWND").type = NC_DOUBLE;
        alter(d, v);
    };
}

// Stores u as packed shorts of 0.01 m/s.
void packWind(Variables& variables, std::vector<fixture::Attribute> attributes)
{
    fixture::Variable& u = lookUp(variables, "UWND");
    u.type = NC_SHORT;
    for (double& x : u.values) x = std::round(x / 0.01);
    u.attributes = std::move(attributes);
}

struct Outcome {
    std::string failure;
    std::string text;
};

Outcome run(const std::string& set, bool byTiles, bool isentropic)
{
    TrajModel model((testData() + "/" + set).c_str(), 6);
    testing::internal::CaptureStdout();
    const std::string init = failureOf([&] { model.initialize(kStartDay, 0); });
    testing::internal::GetCapturedStdout();
    if (init != "no failure") return {init, ""};
    model.isentropic = isentropic;
    for (MetField* f : {&model.field0(), &model.field1()}) f->readByTiles = byTiles;
    model.addParcel(10, 45, 1000, false);
    Outcome o;
    o.failure = failureOf([&] { runToRecords(model, 1, 12, 1, 1, &o.text); });
    return o;
}

std::string write(const std::string& name, const Alteration& alter, int format = 0)
{
    fixture::FieldSet set = tenDegreeSet();
    set.alter = alter;
    set.format = format;
    // Data times 00 to 18 UTC: a 12-hour run also loads the one after its end.
    fixture::writeFieldSeries(testData() + "/" + name, set, 2007, 1, 2, 0, 4, 6, false);
    return testData() + "/" + name + "/200701/2007010200.cdf";
}

// The message of a value refused at the hole's node (20E, 40N) of the first data time.
std::string refusal(const std::string& what, const std::string& file, bool levels)
{
    return what + " at longitude 20, latitude 40" + (levels ? " (level 1 of 5 from the ground)" : "") +
           ", 2007-01-02 00 UTC, in " + file + "!\n";
}
}  // namespace

TEST(StoredValues, CleanFieldCarriesTheParcelTenMetresASecondEast)
{
    write("ten_clean", nullptr);
    for (bool isentropic : {false, true}) {
        TrajModel model((testData() + "/ten_clean").c_str(), 6);
        testing::internal::CaptureStdout();
        model.initialize(kStartDay, 0);
        testing::internal::GetCapturedStdout();
        model.isentropic = isentropic;
        model.addParcel(10, 45, 1000, false);
        std::vector<Record> records;
        ASSERT_EQ(failureOf([&] { records = runToRecords(model, 1, 12, 1, 1); }), "no failure");
        ASSERT_EQ(records.size(), 13u);
        // 432 km along the 45th parallel, a small circle of radius R cos 45.
        const double expected = 10 + 10.0 * 43200 / (kEarthRadius_m * std::cos(45 * kPi / 180)) * 180 / kPi;
        EXPECT_NEAR(records.back().lon, expected, 0.02) << isentropic;
        EXPECT_NEAR(expected, 15.5, 0.02);
    }
}

TEST(StoredValues, EachWayOfWritingAFieldReadsRightOrIsRefused)
{
    struct Case {
        const char* name;
        Alteration alter;
        bool isentropic;
        // The failure; empty: the run gives the clean field's text, to the
        // bit unless near is set (a float scale factor).
        std::function<std::string(const std::string& file)> failure;
        bool near = false;
    };
    auto noData = [](const char* name, bool levels) {
        return [=](const std::string& file) { return refusal(std::string("No data in ") + name, file, levels); };
    };
    auto impossible = [](const char* what, bool levels) {
        return [=](const std::string& file) { return refusal(what, file, levels); };
    };
    const std::vector<Case> cases = {
        // Float values marked as no data, in each way the conventions allow.
        {"float_fill", marked("UWND", -9999, {{"_FillValue", NC_FLOAT, {-9999}}}), false, noData("UWND", true)},
        {"float_fill_temp", marked("TEMP", -9999, {{"_FillValue", NC_FLOAT, {-9999}}}), true, noData("TEMP", true)},
        {"float_missing_float", marked("UWND", 1e20, {{"missing_value", NC_FLOAT, {1e20}}}),
         false, noData("UWND", true)},
        {"float_missing_listed", marked("UWND", -888, {{"missing_value", NC_DOUBLE, {-999, -888}}}),
         false, noData("UWND", true)},
        {"float_missing_sixteen", [](auto&, Variables& v) {
             std::vector<double> listed(16, -999);
             listed.back() = -888;
             hole(v, "UWND", -888);
             lookUp(v, "UWND").attributes = {{"missing_value", NC_DOUBLE, listed}};
         }, false, noData("UWND", true)},
        {"float_missing_beyond_float", marked("UWND", -9999, {{"missing_value", NC_DOUBLE, {1e300, -9999}}}),
         false, noData("UWND", true)},
        {"float_default_fill", [](auto&, Variables& v) { hole(v, "UWND", NC_FILL_FLOAT); }, false, noData("UWND", true)},
        {"float_valid_range", marked("UWND", 500, {{"valid_range", NC_FLOAT, {-200, 200}}}),
         false, noData("UWND", true)},
        {"float_valid_max", marked("UWND", 500, {{"valid_max", NC_DOUBLE, {200}}}), false, noData("UWND", true)},
        {"float_valid_min", marked("PRSS", 100, {{"valid_min", NC_FLOAT, {30000}}}), false, noData("PRSS", false)},
        // Packed shorts: fill and missing values of either type, and valid
        // ranges in packed units (the stored type) or unpacked (the scale's).
        {"packed_fill", [](auto&, Variables& v) {
             hole(v, "UWND", -32000 * 0.01);
             packWind(v, {{"scale_factor", NC_DOUBLE, {0.01}}, {"_FillValue", NC_SHORT, {-32000}}});
         }, false, noData("UWND", true)},
        {"packed_missing_int", [](auto&, Variables& v) {
             hole(v, "UWND", 9.99);
             packWind(v, {{"scale_factor", NC_DOUBLE, {0.01}}, {"missing_value", NC_INT, {999}}});
         }, false, noData("UWND", true)},
        {"packed_missing_short", [](auto&, Variables& v) {
             hole(v, "UWND", 9.99);
             packWind(v, {{"scale_factor", NC_FLOAT, {0.01}}, {"missing_value", NC_SHORT, {999}}});
         }, false, noData("UWND", true)},
        {"packed_default_missing", [](auto&, Variables& v) {
             hole(v, "UWND", -327.68);
             packWind(v, {{"scale_factor", NC_DOUBLE, {0.01}}});
         }, false, noData("UWND", true)},
        {"packed_valid_range_packed", [](auto&, Variables& v) {
             hole(v, "UWND", 300);
             packWind(v, {{"scale_factor", NC_DOUBLE, {0.01}}, {"valid_range", NC_SHORT, {-20000, 20000}}});
         }, false, noData("UWND", true)},
        {"packed_valid_max_unpacked", [](auto&, Variables& v) {
             hole(v, "UWND", 300);
             packWind(v, {{"scale_factor", NC_DOUBLE, {0.01}}, {"valid_max", NC_DOUBLE, {200}}});
         }, false, noData("UWND", true)},
        // Values no atmosphere has.
        {"temperature_zero", [](auto&, Variables& v) { hole(v, "TEMP", 0); }, true,
         impossible("Impossible value 0 of TEMP", true)},
        {"temperature_negative", [](auto&, Variables& v) { hole(v, "TEMP", -5); }, false,
         impossible("Impossible value -5 of TEMP", true)},
        {"pressure_negative", [](auto&, Variables& v) { hole(v, "PRSS", -100); }, false,
         impossible("Impossible value -100 of PRSS", false)},
        {"boundary_layer_negative", [](auto&, Variables& v) { hole(v, "PBLH", -10); }, false,
         impossible("Impossible value -10 of PBLH", false)},
        // Packing of float and double values, attribute types CF allows and
        // a leading time dimension of length 1: read as the clean field.
        {"float_scaled", [](auto&, Variables& v) {
             for (double& x : lookUp(v, "UWND").values) x = 4;
             lookUp(v, "UWND").attributes = {{"scale_factor", NC_DOUBLE, {2.5}}};
         }, false, nullptr},
        {"float_offset_float", [](auto&, Variables& v) {
             for (double& x : lookUp(v, "UWND").values) x = 7;
             lookUp(v, "UWND").attributes = {{"add_offset", NC_FLOAT, {3}}};
         }, false, nullptr},
        {"double_scaled", [](auto&, Variables& v) {
             lookUp(v, "UWND").type = NC_DOUBLE;
             for (double& x : lookUp(v, "UWND").values) x = 40;
             lookUp(v, "UWND").attributes = {{"scale_factor", NC_DOUBLE, {0.25}}, {"_FillValue", NC_DOUBLE, {-1e30}}};
         }, false, nullptr},
        // Doubles compared as doubles: markers and bounds beyond the range
        // of float, and a marker a float could not tell from the data.
        {"double_fill_beyond_float", doubleWind(marked("UWND", -1e300, {{"_FillValue", NC_DOUBLE, {-1e300}}})),
         false, noData("UWND", true)},
        {"double_missing_beyond_float",
         doubleWind(marked("UWND", 1e300, {{"missing_value", NC_DOUBLE, {-999, 1e300}}})), false, noData("UWND", true)},
        {"double_valid_min_beyond_float", doubleWind(marked("UWND", -1e300, {{"valid_min", NC_DOUBLE, {-1e299}}})),
         false, noData("UWND", true)},
        {"double_unmarked_beyond_float", doubleWind([](auto&, Variables& v) { hole(v, "UWND", -1e300); }), false,
         impossible("Impossible value -inf of UWND", true)},
        {"double_fill_beyond_float_elsewhere", doubleWind([](auto&, Variables& v) {
             // At 200E, 40N on the top level: in the rows of the parcel's tile, far from the parcel.
             lookUp(v, "UWND").values[(kLevels - 1) * kRows * kColumns + 13 * kColumns + 20] = -1e300;
             lookUp(v, "UWND").attributes = {{"_FillValue", NC_DOUBLE, {-1e300}}};
         }), false, nullptr},
        // The same float as the data, 10, but not the same double.
        {"double_fill_near_data", doubleWind([](auto&, Variables& v) {
             lookUp(v, "UWND").attributes = {{"_FillValue", NC_DOUBLE, {10.000000001}}};
         }), false, nullptr},
        {"packed_float_scale", [](auto&, Variables& v) {
             packWind(v, {{"scale_factor", NC_FLOAT, {0.01}}, {"missing_value", NC_FLOAT, {-32767}}});
         }, false, nullptr, true},
        {"time_dimension", [](Dimensions& d, Variables& v) {
             d.insert(d.begin(), {"time", 1});
             for (fixture::Variable& x : v)
                 if (x.dimensions.size() >= 2) x.dimensions.insert(x.dimensions.begin(), "time");
         }, false, nullptr},
    };
    write("ten_clean", nullptr);
    const Outcome cleanKinematic = run("ten_clean", true, false), cleanIsentropic = run("ten_clean", true, true);
    ASSERT_EQ(cleanKinematic.failure, "no failure");
    ASSERT_EQ(cleanIsentropic.failure, "no failure");
    for (const Case& c : cases) {
        const std::string file = write(c.name, c.alter);
        const Outcome& clean = c.isentropic ? cleanIsentropic : cleanKinematic;
        for (bool byTiles : {true, false}) {
            const Outcome o = run(c.name, byTiles, c.isentropic);
            if (c.failure) {
                EXPECT_EQ(o.failure, c.failure(file)) << c.name << " " << byTiles;
                continue;
            }
            if (o.failure != "no failure") {
                ADD_FAILURE() << c.name << " " << byTiles << ": " << o.failure;
                continue;
            }
            if (!c.near) {
                EXPECT_EQ(o.text, clean.text) << c.name << " " << byTiles;
                continue;
            }
            const std::string last = o.text.substr(o.text.rfind('\n', o.text.size() - 2) + 1);
            const std::string cleanLast = clean.text.substr(clean.text.rfind('\n', clean.text.size() - 2) + 1);
            double lon = 0, cleanLon = 0, ignored;
            ASSERT_EQ(std::sscanf(last.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &ignored, &ignored, &ignored, &ignored,
                                  &ignored, &ignored, &lon), 7) << c.name;
            ASSERT_EQ(std::sscanf(cleanLast.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &ignored, &ignored, &ignored,
                                  &ignored, &ignored, &ignored, &cleanLon), 7);
            EXPECT_NEAR(lon, cleanLon, 1e-4) << c.name;
        }
    }
}

TEST(StoredValues, AttributesOfNoNumberOrOfAnImpossibleLengthAreRefused)
{
    struct Case {
        const char* name;
        Alteration alter;
        std::string failure;
    } cases[] = {
        {"attribute_text", [](auto&, Variables& v) {
             lookUp(v, "UWND").attributes = {{"scale_factor", NC_CHAR, {49}}};
         }, "Unexpected attribute type for scale_factor!\n"},
        {"attribute_scale_pair", [](auto&, Variables& v) {
             lookUp(v, "UWND").attributes = {{"scale_factor", NC_FLOAT, {1, 2}}};
         }, "Attribute length!=1 for scale_factor!\n"},
        {"attribute_range_single", [](auto&, Variables& v) {
             lookUp(v, "UWND").attributes = {{"valid_range", NC_FLOAT, {-100}}};
         }, "Attribute length!=2 for valid_range!\n"},
        // missing_value may list 1 to 16 values, and the message says so.
        {"attribute_missing_seventeen", [](auto&, Variables& v) {
             lookUp(v, "UWND").attributes = {{"missing_value", NC_FLOAT, std::vector<double>(17, -999)}};
         }, "Attribute length!=1..16 for missing_value!\n"},
        {"attribute_missing_none", [](auto&, Variables& v) {
             lookUp(v, "UWND").attributes = {{"missing_value", NC_FLOAT, {}}};
         }, "Attribute length!=1..16 for missing_value!\n"},
    };
    for (const Case& c : cases) {
        write(c.name, c.alter);
        EXPECT_EQ(run(c.name, true, false).failure, c.failure) << c.name;
    }
}

TEST(StoredValues, FileOnAnotherGridIsRefusedNamingIt)
{
    // The 06 UTC file is loaded with the first; the 12 UTC one is read ahead
    // while the parcel steps, and taken when the run gets there.
    write("ten_clean", nullptr);
    const Outcome clean = run("ten_clean", true, false);
    struct Case {
        const char* name;
        Alteration alter;
        const char* axis;
    } cases[] = {
        {"shifted_lon", [](auto&, Variables& v) { for (double& x : lookUp(v, "Lon").values) x += 5; }, "Lon"},
        {"shifted_lat", [](auto&, Variables& v) { for (double& x : lookUp(v, "Lat").values) x -= 5; }, "Lat"},
        {"other_levels", [](auto&, Variables& v) { lookUp(v, "B").values[1] = 0.85; }, "B"},
    };
    for (const Case& c : cases)
        for (const char* hour : {"06", "12"}) {
            const std::string set = std::string(c.name) + "_" + hour;
            write(set, nullptr);
            fixture::FieldSet other = tenDegreeSet();
            other.alter = c.alter;
            const std::string file = testData() + "/" + set + "/200701/20070102" + hour + ".cdf";
            fixture::writeFieldFile(file, other, std::stod(hour));
            for (bool byTiles : {true, false})
                EXPECT_EQ(run(set, byTiles, false).failure,
                          std::string("The axis ") + c.axis + " of " + file + " differs from the grid in use!\n")
                    << set << " " << byTiles;
        }
    // The same axes written again, to the last bit, are the same grid.
    write("same_axes", [](auto&, Variables& v) { for (double& x : lookUp(v, "Lon").values) x = x + 0.0; });
    EXPECT_EQ(run("same_axes", true, false).text, clean.text);
}

TEST(StoredValues, NetcdfFourFilesReadQuietly)
{
    write("ten_clean", nullptr);
    const Outcome clean = run("ten_clean", true, false);
    write("ten_netcdf4", nullptr, NC_NETCDF4);
    write("ten_netcdf4_fill", marked("UWND", -9999, {{"_FillValue", NC_FLOAT, {-9999}}}), NC_NETCDF4);
    for (bool byTiles : {true, false}) {
        testing::internal::CaptureStderr();
        const Outcome o = run("ten_netcdf4", byTiles, false);
        const Outcome refused = run("ten_netcdf4_fill", byTiles, false);
        const Outcome missing = run("no_such_set", byTiles, false);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.failure, "no failure");
        EXPECT_EQ(o.text, clean.text);
        EXPECT_EQ(refused.failure.rfind("No data in UWND at longitude 20, latitude 40", 0), 0u) << refused.failure;
        EXPECT_EQ(missing.failure.rfind("Failed to open ", 0), 0u) << missing.failure;
        EXPECT_EQ(diagnostics, "") << byTiles;
    }
}

TEST(StoredValues, UnpackingFollowsTheConventions)
{
    StoredValues s;
    s.noData = {-9999.0f};
    EXPECT_EQ(s.unpack(3.5f), 3.5f);
    EXPECT_TRUE(std::isnan(s.unpack(-9999.0f)));
    EXPECT_TRUE(std::isnan(s.unpack(std::nanf(""))));
    s.packed = true;
    s.scaleFactor = 0.5;
    s.addOffset = 100;
    s.validHigh = 1000;           // stored units
    s.validLowUnpacked = 150;     // unpacked units
    EXPECT_EQ(s.unpack(200.0f), 200.0f);
    EXPECT_TRUE(std::isnan(s.unpack(1001.0f)));
    EXPECT_TRUE(std::isnan(s.unpack(99.0f)));  // 149.5 unpacked
}

TEST(StoredValues, DoublesAreTestedAsDoublesBeforeTheyBecomeFloats)
{
    StoredValues s;
    s.noData = {-1e300, 10.000000001};
    s.validLow = -1e299;
    EXPECT_TRUE(std::isnan(s.unpack(-1e300)));
    EXPECT_TRUE(std::isnan(s.unpack(-5e299)));
    EXPECT_TRUE(std::isnan(s.unpack(10.000000001)));
    EXPECT_EQ(s.unpack(10.0), 10.0f);
    // Data beyond the range of float: infinite, so refused where a parcel needs it.
    EXPECT_EQ(s.unpack(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(StoredValues::toFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(StoredValues::toFloat(std::nan(""))));
}

TEST(StoredValues, ImpossibleSurfaceValuesOfPressureLevelDataAreRefused)
{
    // Pressure-level data: the near-surface temperature and the surface
    // pressure at one node (20E, 0N), in the cell of a parcel from 18E.
    struct Case {
        const char* name;
        const char* variable;
        double value;
        std::string failure;
    } cases[] = {
        {"surface_temperature_zero", "T02M", 0, "Impossible value 0 of T02M"},
        {"surface_pressure_negative", "PRSS", -5, "Impossible value -5 of PRSS"},
        {"surface_pressure_nan", "PRSS", std::nan(""), "No data in PRSS"},
    };
    for (const Case& c : cases) {
        fixture::FieldSet set = fixture::pressureLevelSet();
        const std::string variable = c.variable;
        const double value = c.value;
        set.alter = [variable, value](auto&, Variables& v) {
            lookUp(v, variable).values[5 * 21 + 10] = value;  // row 5 (0N), column 10 (20E) of 11 x 21
        };
        const std::string dir = testData() + "/" + c.name;
        fixture::writeFieldSeries(dir, set, 2007, 1, 2, 0, 3, 6, false);
        for (bool byTiles : {true, false}) {
            TrajModel model(dir.c_str(), 6);
            testing::internal::CaptureStdout();
            model.initialize(kStartDay, 0);
            testing::internal::GetCapturedStdout();
            for (MetField* f : {&model.field0(), &model.field1()}) f->readByTiles = byTiles;
            model.addParcel(18, 0, 3000, false);
            EXPECT_EQ(failureOf([&] { runToRecords(model, 1, 6, 1, 1); }),
                      c.failure + " at longitude 20, latitude 0, 2007-01-02 00 UTC, in " + dir +
                          "/200701/2007010200.cdf!\n")
                << c.name << " " << byTiles;
        }
    }
}
