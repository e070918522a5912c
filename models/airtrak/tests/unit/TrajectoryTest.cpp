/*
 * Runs the trajectory model over small made-up wind fields whose paths are known in closed form,
 * and compares the records it writes with those paths. A typical test builds a model at a start
 * time, adds parcels, calls runToRecords with a direction, a length in hours, a number of releases
 * and the hours between them, and checks the parsed records. The last two tests set up a model and
 * a parcel by hand and call one step of the calculation directly. Tolerances follow the decimals
 * of the text records, so values read from a parcel itself are checked far more tightly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "SerialDay.h"
#include "TestData.h"

namespace {

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// is found twice in "aaa". An empty part matches size() + 1 times and the loop still ends, because
// a search from beyond the end gives npos.
int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

constexpr double kPrinted = 0.6e-4;  // half a unit of the fourth decimal, with float rounding
}  // namespace

// Wind 5 + t/3600 m/s at the equator: Heun's step is exact, so every record
// follows lon(t) = 2 + (5t + t^2/7200) * deg / R.
TEST(Trajectory, LinearWindForwardMatchesClosedForm)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    m.model.addParcel(2, 0, 1000, false);
    std::string text;
    const auto records = runToRecords(m.model, 1, 24, 1, 1, &text);
    // One record an hour plus the one at the start: 24 hours give 25 records.
    ASSERT_EQ(records.size(), 25u);
    for (size_t k = 0; k < records.size(); ++k) {
        EXPECT_NEAR(records[k].lon, linearWindLongitude(2, 5, 3600.0 * k), kPrinted) << k;
        EXPECT_EQ(records[k].lat, 0.0);
        // The wind grows by 1 m/s an hour and is printed with one decimal, hence the tolerance of
        // 0.05.
        EXPECT_NEAR(records[k].u, 5 + static_cast<double>(k), 0.05) << k;
        EXPECT_NEAR(records[k].height, 1000, 0.05);
        EXPECT_EQ(records[k].hour, static_cast<int>(k % 24));
    }
    // After 12 hours the distance is 5 * 43200 + 43200^2 / 7200 = 475200 m, which is 4.2681
    // degrees on the model's radius and puts the parcel at 6.2681.
    EXPECT_NE(text.find("\n2007,1,2,12,0,0.0000,6.2681,"), std::string::npos);
}

TEST(Trajectory, HourlyDataOverAMonthEndKeepsTime)
{
    // 36 hourly data times from 2007-01-31 12 UTC, in year folders.
    ModelAt m("hourly", 1, 2007, 1, 31, 12);
    m.model.addParcel(2, 0, 1000, false);
    const auto records = runToRecords(m.model, 1, 36, 1, 1);
    ASSERT_EQ(records.size(), 37u);
    for (size_t k = 0; k < records.size(); ++k) {
        EXPECT_NEAR(records[k].u, 5 + static_cast<double>(k), 0.05) << k;  // the right file at every hour
        EXPECT_NEAR(records[k].lon, linearWindLongitude(2, 5, 3600.0 * k), kPrinted) << k;
    }
    // 36 hours after 31 January 12 UTC is 2 February 00 UTC, so the run crosses the month end and
    // one more midnight.
    EXPECT_EQ(records.back().month, 2);
    EXPECT_EQ(records.back().day, 2);
    EXPECT_EQ(records.back().hour, 0);
}

TEST(Trajectory, OnTheHourStartsGetTheirOwnDataTime)
{
    // These are all the divisors of 24, so data times fall on the same hours every day and hour %
    // resolution is the distance back to the last one.
    for (int resolution : {1, 2, 3, 4, 6, 8, 12, 24}) {
        TrajModel model("", resolution);
        for (int hour = 0; hour < 24; ++hour) {
            const double x = serialDay(2007, 1, 2) + hour / 24.0;
            const long long h = static_cast<long long>(serialDay(2007, 1, 2)) * 24 + hour;
            // With a resolution of 6 and hour 8, below is 06 and above is 12: a forward run needs
            // the pair 06, 12 and a backward run 12, 06. On a data time such as 06 both directions
            // start from it, with the pairs 06, 12 and 06, 00.
            const long long below = h - hour % resolution;
            const long long above = hour % resolution ? below + resolution : h;
            // Only the data-time arithmetic: the fields find no files here.
            model.hourT0 = model.hourT1 = -1;
            // Loading fails for want of files and ends in a thrown message, which is dropped here.
            // The checks after it therefore rely on setTimeLevels storing both hours before it
            // loads any field.
            try {
                model.setTimeLevels(x, 1);
            } catch (const char*) {
            }
            EXPECT_EQ(model.hourT0, below) << resolution << " " << hour;
            EXPECT_EQ(model.hourT1, below + resolution) << resolution << " " << hour;
            try {
                model.setTimeLevels(x, -1);
            } catch (const char*) {
            }
            EXPECT_EQ(model.hourT0, above) << resolution << " " << hour;
            EXPECT_EQ(model.hourT1, above - resolution) << resolution << " " << hour;
        }
    }
}

TEST(Trajectory, StartBetweenHoursWithOffsetSplitsSteps)
{
    // 10:30 local at UTC+9 is 01:30 UTC, when the wind is 6.5 m/s.
    ModelAt m("linear", 6, 2007, 1, 2, 10, 30, 9);
    m.model.addParcel(2, 0, 1000, false);
    const auto records = runToRecords(m.model, 1, 12, 1, 1);
    // The data time 06 UTC comes 4.5 hours into this run, between two records, so an hour's motion
    // cannot all be taken from one pair of data times.
    ASSERT_EQ(records.size(), 13u);
    for (size_t k = 0; k < records.size(); ++k) {
        // Records keep the local clock of the start, 10:30 to 22:30, although the winds are looked
        // up in UTC.
        EXPECT_EQ(records[k].hour, static_cast<int>(10 + k) % 24) << k;
        EXPECT_EQ(records[k].minute, 30);
        EXPECT_NEAR(records[k].lon, linearWindLongitude(2, 6.5, 3600.0 * k), kPrinted) << k;
    }
}

TEST(Trajectory, StartsAFractionOfASecondOffTheHourRunFromThatHour)
{
    // Half a second before 06 UTC forward, half a second after it backward:
    // both run from 06 UTC with the data times of that hour, never with a
    // release outside its two data times.
    const double sixUtc = serialDay(2007, 1, 2) + 6 / 24.0;
    const double halfSecond = 0.5 / 86400.0;
    for (int direction : {1, -1}) {
        TrajModel model((testData() + "/linear").c_str(), 6);
        testing::internal::CaptureStdout();
        // Forward starts at 05:59:59.5 and backward at 06:00:00.5, so in both cases the release
        // lies just behind 06 UTC as seen in the direction of the run.
        model.initialize(sixUtc - direction * halfSecond, 0);
        testing::internal::GetCapturedStdout();
        model.addParcel(20, 0, 1000, false);
        std::vector<Record> records;
        ASSERT_EQ(failureOf([&] { records = runToRecords(model, direction, 6, 2, 6); }), "no failure")
            << direction;
        // Two releases of 6 hours each write 7 records apiece.
        ASSERT_EQ(records.size(), 14u);
        for (size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(records[k].hour, 6 + direction * static_cast<int>(k)) << direction << " " << k;
            EXPECT_EQ(records[k].minute, 0);
            // The wind at 06 UTC is 11 m/s, growing by 1 m/s an hour.
            const double t_s = direction * 3600.0 * k;
            // Time runs negative in a backward run and the same formula holds: after one hour back
            // the distance is 11 * -3600 + 3600^2 / 7200 = -37800 m.
            EXPECT_NEAR(records[k].lon, linearWindLongitude(20, 11, t_s), kPrinted) << direction << " " << k;
        }
        // The interval between releases is +6 hours whatever the direction, so the second release
        // is at 12 UTC in the backward run as well.
        EXPECT_EQ(records[7].hour, 12);  // the second release, 6 hours later
    }
}

TEST(Trajectory, ForwardThenBackwardReturnsToStart)
{
    ModelAt forward("linear", 6, 2007, 1, 2, 0);
    forward.model.addParcel(2, 0, 1000, false);
    EXPECT_NEAR(runToRecords(forward.model, 1, 12, 1, 1).back().lon, linearWindLongitude(2, 5, 43200), kPrinted);

    ModelAt backward("linear", 6, 2007, 1, 2, 12);
    // Starts from the exact end point of the forward run rather than its printed one, so the
    // rounding of the text does not enter the way back.
    backward.model.addParcel(linearWindLongitude(2, 5, 43200), 0, 1000, false);
    std::string text;
    const auto records = runToRecords(backward.model, -1, 12, 1, 1, &text);
    ASSERT_EQ(records.size(), 13u);
    EXPECT_NEAR(records.back().lon, 2.0, kPrinted);
    EXPECT_EQ(records.back().hour, 0);
    EXPECT_NE(text.find("#    Backward\n"), std::string::npos);
}

TEST(Trajectory, ReleasesAndDeliveries)
{
    ModelAt m("linear", 6, 2007, 1, 2, 18);
    m.model.addParcel(2, 0, 1000, false);
    std::string text;
    // Releases go back 6 hours at a time, to 18, 12 and 06 UTC, and each runs 2 hours back with 3
    // records. The last record is thus at 04 UTC.
    const auto records = runToRecords(m.model, -1, 2, 3, -6, &text);
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(countOf(text, "#AIRTRAK"), 3);
    EXPECT_EQ(records[0].hour, 18);
    EXPECT_EQ(records[3].hour, 12);
    EXPECT_EQ(records[6].hour, 6);
    EXPECT_EQ(records[8].hour, 4);

    ModelAt two("linear", 6, 2007, 1, 2, 0);
    two.model.addParcel(2, 0, 1000, false);
    two.model.addParcel(4, 2, 1000, false);
    // Direction 0 runs forward. Each parcel is delivered on its own, with its own header, so one
    // release of two parcels gives two headers and 2 * 2 records.
    const auto pairs = runToRecords(two.model, 0, 1, 1, 1, &text);
    EXPECT_EQ(pairs.size(), 4u);
    EXPECT_EQ(countOf(text, "#AIRTRAK"), 2);
    EXPECT_NE(text.find("#    Foreward\n"), std::string::npos);
    EXPECT_NE(text.find("#    Kinematic\n"), std::string::npos);

    ModelAt none("linear", 6, 2007, 1, 2, 0);
    // Without parcels nothing is delivered and the text comes back empty, yet each release still
    // sets its data times.
    EXPECT_TRUE(runToRecords(none.model, 1, 3, 2, 1, &text).empty());
    EXPECT_EQ(text, "");
    EXPECT_EQ(none.model.field0().hour, 0);  // the fields of the last release (01 UTC) were loaded
}

TEST(Trajectory, HeaderLines)
{
    TrajModel m("", 6);
    m.isentropic = true;
    const std::string h = m.header(-1);
    std::istringstream lines(h);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // An empty line fails here without harm, since line[0] of an empty std::string is the null
        // character.
        EXPECT_EQ(line[0], '#');
        ++count;
    }
    EXPECT_EQ(count, 20);
    EXPECT_EQ(h.substr(0, 47), "#AIRTRAK Air trajectory program developed by\n#\n");
    // The settings must show in three places: the model, the mode for direction -1, and the note
    // on the surface, which goes with isentropic runs.
    EXPECT_NE(h.find("#\n#Model:\n#\n#    Isentropic\n#\n#Mode:\n#\n#    Backward\n#\n#Notes:\n#\n"
                     "#    Isentropic condition may not be conserved near the surface.\n#\n"
                     "#Year,Month,Day,Hour,Minute,Lat(deg),Long(deg),Height(m agl),PBLH(m),U(m/s),V(m/s),W(m/s),T(K),P(Pa)\n#\n"),
              std::string::npos);
}

TEST(Trajectory, NegativeLongitudeIsShownNegative)
{
    ModelAt m("linear_global", 6, 2007, 1, 2, 0);
    m.model.addParcel(-10, 0, 1000, false);
    const auto records = runToRecords(m.model, 1, 6, 1, 1);
    for (size_t k = 0; k < records.size(); ++k)
        EXPECT_NEAR(records[k].lon, linearWindLongitude(-10, 5, 3600.0 * k), kPrinted) << k;
    // The parcel itself holds its longitude in 0 to 360 and just the output is turned negative:
    // after 6 hours it stands at about 351.552 while the record shows -8.448.
    EXPECT_NEAR(m.model.parcels[0]->longitude, 350 + linearWindLongitude(0, 5, 6 * 3600.0), 1e-6);
}

TEST(Trajectory, AboveGroundParcelOverHighGround)
{
    ModelAt m("pressure", 6, 2007, 1, 2, 0);
    // The height of 0 counts from the ground, which lies at 2000 m from 30 degrees east onwards in
    // this set. In two hours the parcel drifts about 0.39 degrees and stays over the high ground.
    m.model.addParcel(34, 0, 0, true);
    const auto records = runToRecords(m.model, 1, 2, 1, 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].height, 0.0);
    EXPECT_NEAR(records[0].pressure, 80000, 0.5);
    EXPECT_NEAR(records[0].pblh, 800, 0.05);
    EXPECT_NEAR(records[2].lon, linearWindLongitude(34, 5, 7200), kPrinted);
    // The parcel keeps its height above sea level, while the record shows it above the ground:
    // 2000 m here and 0 m there.
    EXPECT_NEAR(m.model.parcels[0]->height, 2000, 1e-6);
}

TEST(Trajectory, ConstantSinkingReflectsAtTheSurface)
{
    // w = -0.01 m/s: 36 m an hour, reflected at the ground at 0 m.
    ModelAt m("sinking", 24, 2007, 1, 2, 0);
    m.model.addParcel(10, 0, 10, false);
    const auto records = runToRecords(m.model, 1, 6, 1, 1);
    // From 10 m the parcel sinks to -26 m and is turned back to 26 m, then sinks to -10 m and is
    // turned back to 10 m. This pattern needs each hour to be one step, as two steps of 18 m would
    // give 10, 8, 10.
    const double expected[] = {10, 26, 10, 26, 10, 26, 10};
    ASSERT_EQ(records.size(), 7u);
    for (size_t k = 0; k < records.size(); ++k) {
        EXPECT_NEAR(records[k].height, expected[k], 0.05) << k;
        EXPECT_NEAR(records[k].w, -0.01, 1e-4) << k;
    }
}

TEST(Trajectory, SolidBodyRotationOverThePoles)
{
    // 30 degrees a day north along the meridian 0, over the pole, south along 180.
    ModelAt m("rotation", 24, 2007, 1, 2, 0);
    m.model.addParcel(0, 0, 1000, false);
    // 120 hours at 30 degrees a day make 150 degrees of arc: the pole is reached after 72 hours,
    // 60N on the far side after 96 and 30N after 120.
    const auto records = runToRecords(m.model, 1, 120, 1, 1);
    ASSERT_EQ(records.size(), 121u);
    EXPECT_NEAR(records[24].lat, 30.0, kPrinted);
    EXPECT_NEAR(records[48].lat, 60.0, kPrinted);
    EXPECT_NEAR(records[24].lon, 0.0, kPrinted);
    EXPECT_NEAR(records[12].lat, 15.0, kPrinted);
    // Through the pole itself the predictor and corrector average north
    // components taken on either side of it, which holds the parcel back a
    // few minutes; beyond it the parcel runs south along 180 at the same rate.
    EXPECT_NEAR(records[96].lat, 60.0, 0.15);
    // The parcel arrives late at 60N on its way south, so it must still be north of it. The 0.15
    // degrees allowed above are about 7 minutes at 1.25 degrees an hour.
    EXPECT_GT(records[96].lat, 60.0);
    EXPECT_NEAR(records[96].lon, 180.0, 0.05);
    EXPECT_NEAR(records[96].lat - records[120].lat, 30.0, 1e-3);
    EXPECT_NEAR(records[120].lon, 180.0, 0.05);
}

TEST(Trajectory, IsentropicParcelKeepsItsSurface)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    m.model.isentropic = true;
    m.model.addParcel(2, 0, 3000, false);
    std::string text;
    const auto records = runToRecords(m.model, 1, 12, 1, 1, &text);
    ASSERT_EQ(records.size(), 13u);
    EXPECT_NE(text.find("#    Isentropic\n"), std::string::npos);
    // The levels around 3000 m are at 2400 m with 272 K and 75000 Pa, and at 5500 m with 252 K and
    // 50000 Pa. Their potential temperatures are about 295.3 K and 307 K, which gives the bounds
    // checked at the end.
    const double theta = m.model.parcels[0]->parcelTheta;
    for (size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(records[k].w, 0.0);
        EXPECT_NEAR(records[k].lon, linearWindLongitude(2, 5, 3600.0 * k), kPrinted) << k;
        // The start record is left out because the later ones are compared with record 1, the
        // first after a move along the surface.
        if (k == 0) continue;
        EXPECT_NEAR(records[k].height, records[1].height, 0.05);
        EXPECT_NEAR(records[k].height, 3000, 10);
        EXPECT_NEAR(records[k].temperature, records[1].temperature, 0.05);
        EXPECT_NEAR(records[k].pressure, records[1].pressure, 0.5);
    }
    // The parcel's theta lies on the column between the levels around 3000 m.
    EXPECT_GT(theta, 295);
    EXPECT_LT(theta, 308);
}

TEST(Trajectory, NestedRunHandsOverToTheOuterModel)
{
    // The outer model is declared before the inner one, so it is destroyed after it and the
    // pointer handed over stays valid.
    ModelAt outer("linear_global", 6, 2007, 1, 2, 0);
    ModelAt inner("linear", 6, 2007, 1, 2, 0);
    inner.model.setOuterModel(&outer.model);
    // 12 hours carry the parcel 4.268 degrees east, from 36 to 40.268, just past the inner grid's
    // last longitude of 40.
    inner.model.addParcel(36, 0, 1000, false);
    const auto records = runToRecords(inner.model, 1, 12, 1, 1);
    ASSERT_EQ(records.size(), 13u);
    EXPECT_GT(records.back().lon, 40);  // beyond the inner grid
    for (size_t k = 0; k < records.size(); ++k)
        EXPECT_NEAR(records[k].lon, linearWindLongitude(36, 5, 3600.0 * k), kPrinted) << k;

    ModelAt alone("linear", 6, 2007, 1, 2, 0);
    alone.model.addParcel(36, 0, 1000, false);
    // The same start without an outer model must stop with an error once the parcel leaves the
    // grid, which shows that the nested run above did depend on the outer fields.
    EXPECT_EQ(failureOf([&] { runToRecords(alone.model, 1, 12, 1, 1); }), "x, y, or z is out of range!\n");

    ModelAt regionalOuter("linear", 6, 2007, 1, 2, 0);
    ModelAt innermost("linear", 6, 2007, 1, 2, 0);
    innermost.model.setOuterModel(&regionalOuter.model);
    innermost.model.addParcel(20, 0, 1000, false);
    // In one hour the parcel moves less than 0.2 degrees and stays well inside the grid, so the
    // failure comes from the outer model not being global and not from the parcel's position.
    EXPECT_EQ(failureOf([&] { runToRecords(innermost.model, 1, 1, 1, 1); }), "Nested model si not global!\n");
}

TEST(Trajectory, CallbackFloatsEqualTheTextRecords)
{
    struct Seen {
        std::string header, text;
        std::vector<float> values;
    };
    // Being static, it can be used in the lambda below without a capture.
    static Seen seen;
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    m.model.addParcel(2, 0, 1000, false);
    // The lambda reads neither of these two pointers; the address of seen merely gives them a
    // value that is not null.
    m.model.callbackContext = reinterpret_cast<EngineContext>(&seen);
    m.model.callbackFunction = reinterpret_cast<ScriptFunction>(&seen);
    m.model.deliverToScript = [](TrajModel&, AirParcel& p, const std::string& header) {
        seen.header = header;
        seen.text = p.recordText;
        seen.values = p.recordValues;
    };
    m.model.run(1, 6, 1, 1);
    // Seven records of nine floats each. The five date and time columns of the text have no
    // counterpart among the floats.
    ASSERT_EQ(seen.values.size(), 7u * 9u);
    EXPECT_EQ(seen.header, m.model.header(1));
    std::istringstream lines(seen.text);
    std::string line;
    for (size_t k = 0; std::getline(lines, line); ++k) {
        Record r{};
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &r.year, &r.month, &r.day,
                              &r.hour, &r.minute, &r.lat, &r.lon, &r.height, &r.pblh, &r.u, &r.v, &r.w, &r.temperature,
                              &r.pressure),
                  14);
        const float* f = &seen.values[k * 9];
        const double printed[] = {r.lat, r.lon, r.height, r.pblh, r.u, r.v, r.w, r.temperature, r.pressure};
        // Half a unit of the last printed decimal with some room for float rounding: four decimals
        // for latitude, longitude and w, none for pressure and one for the rest.
        const double precision[] = {0.6e-4, 0.6e-4, 0.06, 0.06, 0.06, 0.06, 0.6e-4, 0.06, 0.6};
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(f[i], printed[i], precision[i]) << k << " " << i;
    }
}

TEST(Trajectory, TimeStepLimits)
{
    TrajModel m("", 6);
    m.hourT0 = 0;
    m.hourT1 = 6;
    // No field files are read here, so the grid step and the layer thickness that the limits
    // depend on are set by hand.
    m.field0().here().latStep_deg = 1;
    m.field0().here().layerThickness_m = 1000;
    AirParcel p(0, 60, 1000, false);
    p.latitude = 60;
    p.u = 10;
    double t = 0, w0, w1;
    // Horizontal limit: cos(60) * 111320 m * 0.2 / 10 m/s.
    m.isentropic = true;
    EXPECT_NEAR(p.timeStep(m, 1, 0.25, t, w0, w1), 1113.2, 1e-3);
    EXPECT_NEAR(t, 1113.2 / 86400, 1e-9);
    EXPECT_NEAR(w0 + w1, 1, 1e-12);
    // Vertical limit in kinematic runs: 1000 m * 0.2 / 1 m/s.
    m.isentropic = false;
    p.w = 1;
    // The call moves t on by the step it returns, in days, so t goes back to 0 before each new
    // case.
    t = 0;
    // The horizontal limit of 1113.2 s still applies with u = 10, and the smaller of the two wins.
    EXPECT_NEAR(p.timeStep(m, 1, 0.25, t, w0, w1), 200, 1e-6);
    // Never below 10 s; a remainder of 10 s or less is taken whole.
    p.w = 1000;
    t = 0;
    // The vertical limit would be 1000 * 0.2 / 1000 = 0.2 s and is raised to 10 s. The returned
    // step is positive in a backward run too, and the sign shows in t alone.
    EXPECT_NEAR(p.timeStep(m, -1, -0.25, t, w0, w1), 10, 1e-9);
    EXPECT_NEAR(t, -10 / 86400.0, 1e-12);
    t = 0;
    EXPECT_NEAR(p.timeStep(m, 1, 7 / 86400.0, t, w0, w1), 7, 1e-6);
}

TEST(Trajectory, ReflectionAtSurfaceAndGlobalTop)
{
    TrajModel m("", 6);
    AirParcel p(0, 0, 0, false);
    p.surfaceHeight = 300;
    p.topHeight = 20000;
    // The second argument is the move and the third the height before it: 310 - 30 = 280 is 20 m
    // below the ground at 300.
    EXPECT_DOUBLE_EQ(p.reflectHeight(m, -30, 310), 320);  // 20 m below the ground ends 20 m above it
    EXPECT_DOUBLE_EQ(p.reflectHeight(m, 500, 19800), 20300);  // a regional model does not reflect at the top
    m.global = true;
    // 19800 + 500 = 20300 is 300 m above the top at 20000, so a global model turns it back to
    // 19700.
    EXPECT_DOUBLE_EQ(p.reflectHeight(m, 500, 19800), 19700);
}
