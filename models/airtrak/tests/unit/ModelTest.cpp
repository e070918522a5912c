/*
 * Checks the settings and life cycle of a TrajModel: resolution, parcels, field names, directory,
 * output, nesting and start time. Many tests give an empty directory because they open no data;
 * the rest use fixture sets. A run needs a successful initialize and an open output first, and
 * these tests check what state remains when one of those steps fails. failureOf returns the text
 * of the failure, or "no failure", so accepted and refused calls can share one table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <array>
#include <cmath>
#include <string>

#include "SerialDay.h"
#include "TestData.h"

namespace {
}  // namespace

TEST(Model, Resolutions)
{
    // The accepted steps are the divisors of 24, so that data times fall on the same hours each
    // day. Zero and -6 are refused as well, although -6 divides 24.
    for (int r : {1, 2, 3, 4, 6, 8, 12, 24}) EXPECT_TRUE(TrajModel::validResolution(r)) << r;
    for (int r : {0, 5, 7, 9, 10, 16, 25, -6}) EXPECT_FALSE(TrajModel::validResolution(r)) << r;
}

TEST(Model, AddParcelBounds)
{
    TrajModel m("", 6);
    struct Case {
        double lon, lat;
        const char* failure;
    } cases[] = {
        {-180, -90, "no failure"},          {360, 90, "no failure"},
        {-180.5, 0, "Bad x: x < -180!!\n"}, {360.5, 0, "Bad x: x > 360!!\n"},
        {0, -90.5, "Bad y: y < -90!!\n"},   {0, 90.5, "Bad y: y > 90!!\n"},
    };
    // The limits themselves are accepted, and longitudes may follow either the -180..180 or the
    // 0..360 convention.
    for (const Case& c : cases) EXPECT_EQ(failureOf([&] { m.addParcel(c.lon, c.lat, 0, false); }), c.failure);
    // Just the two valid cases were stored: a refused parcel leaves nothing behind.
    EXPECT_EQ(m.parcels.size(), 2u);
    // NaN compares false with every limit, so range tests alone would let it through.
    EXPECT_EQ(failureOf([&] { m.addParcel(0, 0, NAN, false); }), "Bad parcel position: not a number!\n");
    m.clearParcels();
    EXPECT_TRUE(m.parcels.empty());
}

TEST(Model, FieldNames)
{
    TrajModel m("", 6);
    EXPECT_STREQ(m.fieldName(kPBLH), "PBLH");
    EXPECT_STREQ(m.fieldName(kPre), "Pre");
    m.setFieldName(kPBLH, "BLH");
    EXPECT_STREQ(m.fieldName(kPBLH), "BLH");
    m.setFieldName(kUWND, "abcdefghijklmno");  // 15 characters fit
    EXPECT_STREQ(m.fieldName(kUWND), "abcdefghijklmno");
    // One character more is refused as a whole, not cut to fit, so a name can't silently turn into
    // that of another variable.
    EXPECT_EQ(failureOf([&] { m.setFieldName(kUWND, "abcdefghijklmnop"); }), "Field name abcdefghijklmnop is too long!\n");
    EXPECT_EQ(failureOf([&] { m.setFieldName(17, "X"); }), "Bad field name index!\n");
    EXPECT_EQ(failureOf([&] { m.setFieldName(-1, "X"); }), "Bad field name index!\n");
}

TEST(Model, RenamedVariablesAreRead)
{
    // Renamed slots: the model reads "BLH" for the boundary layer
    // and falls back to the theta rule when that name is absent.
    ModelAt m("pressure", 6, 2007, 1, 2, 0);
    m.model.setFieldName(kPBLH, "BLH");
    m.model.addParcel(10, 0, 1000, false);
    const auto records = runToRecords(m.model, 1, 1, 1, 1);
    // The set gives PBLH as 800 m, so any other value shows that the renamed slot was looked up
    // and not found.
    EXPECT_NE(records[0].pblh, 800.0);
    // The boundary layer has a fallback but the wind has none. The failure also shows that a name
    // changed after a run takes effect in the next one.
    m.model.setFieldName(kUWND, "UWIND");
    EXPECT_EQ(failureOf([&] { runToRecords(m.model, 1, 1, 1, 1); }), "Failed to get variable ID for UWIND!\n");
}

TEST(Model, OutputThatCannotBeOpened)
{
    TrajModel m((testData() + "/linear").c_str(), 6);
    m.initialize(serialDay(2007, 1, 2), 0);
    m.addParcel(2, 0, 1000, false);
    const std::string good = temporaryFile("out");
    // A first file is opened so that the failing call below has one to close.
    m.openOutput(good.c_str());
    EXPECT_EQ(failureOf([&] { m.openOutput("/no/such/dir/out.txt"); }), "Failed to open /no/such/dir/out.txt!\n");
    EXPECT_EQ(m.output, nullptr);  // the old file was closed and nothing dangles
    EXPECT_EQ(failureOf([&] { m.run(1, 1, 1, 1); }), "No output file is open!\n");
    m.openOutput(good.c_str());  // a later output works again
    EXPECT_EQ(failureOf([&] { m.run(1, 1, 1, 1); }), "no failure");
}

TEST(Model, RunPreconditions)
{
    TrajModel m((testData() + "/linear").c_str(), 6);
    // The start time is checked ahead of the output: neither exists yet, and the message names the
    // start time.
    EXPECT_EQ(failureOf([&] { m.run(1, 1, 1, 1); }), "No start time: call time or julian before start!\n");
    m.initialize(serialDay(2007, 1, 2), 0);
    // One of the last three arguments is zero in each round; none of them may be.
    for (auto p : {std::array<int, 3>{0, 1, 1}, {1, 0, 1}, {1, 1, 0}})
        EXPECT_EQ(failureOf([&] { m.run(1, p[0], p[1], p[2]); }), "Bad parameters for running model!\n");
    m.addParcel(2, 0, 1000, false);
    // A day without data: the failed time leaves the model without a start time.
    EXPECT_NE(failureOf([&] { m.initialize(serialDay(2006, 12, 31), 0); }).find("Failed to open "), std::string::npos);
    EXPECT_EQ(failureOf([&] { m.run(1, 1, 1, 1); }), "No start time: call time or julian before start!\n");
}

TEST(Model, EmptyDirectoryIsTheCurrentDirectory)
{
    TrajModel m("", 6);
    // An empty directory gives a relative path. Adding a slash to it would point at the root of
    // the file system instead.
    EXPECT_EQ(failureOf([&] { m.initialize(serialDay(2007, 1, 2), 0); }),
              "Failed to open 2007/200701/2007010200.cdf for reading!\n");
    EXPECT_EQ(m.directory, "");
    // A name that already ends in a separator, here a backslash, is kept; one without gets a
    // slash. The failures are ignored, since the directory text is all that matters here.
    TrajModel slash("data\\", 6);
    failureOf([&] { slash.initialize(serialDay(2007, 1, 2), 0); });
    EXPECT_EQ(slash.directory, "data\\");
    TrajModel plain("data", 6);
    failureOf([&] { plain.initialize(serialDay(2007, 1, 2), 0); });
    EXPECT_EQ(plain.directory, "data/");
}

TEST(Model, LongDirectoryIsRefused)
{
    // The limit is inclusive: a name of exactly kDirectoryCapacity characters is accepted, and the
    // constructor refuses one more.
    const std::string longest(kDirectoryCapacity, 'd');
    EXPECT_EQ(failureOf([&] { TrajModel m(longest.c_str(), 6); }), "no failure");
    const std::string tooLong(kDirectoryCapacity + 1, 'd');
    EXPECT_EQ(failureOf([&] { TrajModel m(tooLong.c_str(), 6); }), "Directory name is too long!\n");
}

TEST(Model, NestingRefusesSelfAndCycles)
{
    TrajModel a("", 6), b("", 6), c("", 6);
    EXPECT_EQ(failureOf([&] { a.setOuterModel(&a); }), "A model cannot be nested in itself!\n");
    a.setOuterModel(&b);
    b.setOuterModel(&c);
    // a lies in b and b in c, so putting c into a would close the ring, and a walk along the outer
    // models would never end.
    EXPECT_EQ(failureOf([&] { c.setOuterModel(&a); }), "Nesting this model would make a cycle of outer models!\n");
    EXPECT_EQ(c.outer, nullptr);
    a.setOuterModel(&c);  // re-nesting moves a from b's inner list to c's
    EXPECT_TRUE(b.innerModels.empty());
    EXPECT_EQ(c.innerModels.size(), 2u);
}

TEST(Model, InnerModelLearnsOfItsOuterModelsEnd)
{
    // Either model may be destroyed first. Here the outer one goes, and its end must clear the
    // pointer the inner one holds; below, the inner one goes and must leave the outer one's list.
    TrajModel inner("", 6);
    {
        TrajModel outer("", 6);
        inner.setOuterModel(&outer);
        EXPECT_EQ(inner.outer, &outer);
    }
    EXPECT_EQ(inner.outer, nullptr);
    TrajModel outer2("", 6);
    {
        TrajModel shortLived("", 6);
        shortLived.setOuterModel(&outer2);
    }
    EXPECT_TRUE(outer2.innerModels.empty());
}

TEST(Model, StartTimesOutsideTheCalendarAreRefused)
{
    // Not a number, infinite, or outside the years 1 to 9999 (where the
    // calendar arithmetic would convert the time to integers it cannot hold).
    TrajModel m((testData() + "/linear").c_str(), 6);
    // A good start comes first, so that each refusal has a valid state to take back.
    m.initialize(serialDay(2007, 1, 2), 0);
    ASSERT_TRUE(m.initialized);
    const double start = m.start;
    const double bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, static_cast<double>(serialDay(10000, 1, 1)),
                          serialDay(1, 1, 1) - 1e-3};
    for (double x : bad) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(failureOf([&] { m.initialize(x, 0); }), "Bad start time!\n") << x;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << x;
        EXPECT_FALSE(m.initialized) << x;
        // The old start value stays in place, so it is the initialized flag that tells whether a
        // run may begin.
        EXPECT_EQ(m.start, start) << x;
    }
    // The offset counts: 9999-12-31 23:00 local at UTC-2 is in the year 10000.
    const double lastHour = serialDay(9999, 12, 31) + 23 / 24.0;
    // Local time minus the offset is UTC: 23:00 + 2 h = 01:00 on the next day.
    EXPECT_EQ(failureOf([&] { m.initialize(lastHour, -2); }), "Bad start time!\n");
    // The first and last days are accepted (and then find no data).
    for (double x : {static_cast<double>(serialDay(1, 1, 1)), lastHour}) {
        testing::internal::CaptureStdout();
        EXPECT_NE(failureOf([&] { m.initialize(x, 0); }).find("Failed to open "), std::string::npos) << x;
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(failureOf([&] { m.run(1, 1, 1, 1); }), "No start time: call time or julian before start!\n");
}
