/*
 * Checks how a point is placed between grid nodes and how values are weighed there, from the plain
 * 1-D formula through the longitude, latitude and height indexes to a complete locate on fixture
 * data. The index tests set the grid or the height column by hand and need no file. The tests on
 * fixture data must load a data time first; locate then fixes the cell and weights that
 * temperature, layerThickness and heightOnTheta use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Intero.h"
#include "SerialDay.h"
#include "TestData.h"

namespace {
// Data times are whole hours on the serial-day scale: day 39084 gives hour 938016.
const long long kStartHour = static_cast<long long>(serialDay(2007, 1, 2)) * 24;

}  // namespace

TEST(Interpolation, Intero1D)
{
    // The arguments are x1, x2, x and the values at x1 and x2. A quarter of the way from 0 to 10
    // gives 125; with the ends swapped the point is three quarters along, hence 175. Ends that
    // coincide give the mean instead of a division by zero.
    EXPECT_DOUBLE_EQ(intero1D(0, 10, 2.5, 100, 200), 125);
    EXPECT_DOUBLE_EQ(intero1D(10, 0, 2.5, 100, 200), 175);
    EXPECT_DOUBLE_EQ(intero1D(5, 5, 5, 1, 3), 2);
    // The details go to stderr and the exception carries just the short text, so both are checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureOf([] { intero1D(0, 10, 11, 1, 2); }), "Error in intero1D!\n");
    EXPECT_EQ(failureOf([] { intero1D(0, 10, NAN, 1, 2); }), "Error in intero1D!\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in intero1D: x1=0.000000, x=11.000000, x2=10.000000"),
              std::string::npos);
}

TEST(Interpolation, LongitudeWrapCellOfGlobalGrids)
{
    TrajModel m("", 6);
    m.global = true;
    m.lonFirst = 0;
    m.lonStep = 2.5;
    m.lonLast = 357.5;
    m.lonCount = 144;
    int i0, i1;
    double step, d0, d1;
    // 358.75 lies past the last node, in the cell that closes the circle between 357.5 and 360,
    // which is node 0 again.
    ASSERT_TRUE(m.lonIndex(358.75, i0, i1, step, d0, d1));
    EXPECT_EQ(i0, 143);
    EXPECT_EQ(i1, 0);
    EXPECT_NEAR(d0, 0.5, 1e-12);
    EXPECT_NEAR(d1, 0.5, 1e-12);
    m.lonFirst = 1.25;
    m.lonLast = 358.75;
    // Now the point lies before the first node and counts as 360.5: 1.75 degrees past 358.75, or
    // 0.7 of a step. d0 is the distance from i0 and d1 the one from i1, so each serves as the
    // weight of the opposite node.
    ASSERT_TRUE(m.lonIndex(0.5, i0, i1, step, d0, d1));
    EXPECT_EQ(i0, 143);
    EXPECT_EQ(i1, 0);
    // Weight of a node = distance from the other one: 0.3 for 358.75, 0.7 for 1.25.
    EXPECT_NEAR(d1, 0.3, 1e-12);
    EXPECT_NEAR(d0, 0.7, 1e-12);
    m.global = false;
    EXPECT_FALSE(m.lonIndex(0.5, i0, i1, step, d0, d1));
}

TEST(Interpolation, PointOnTheLastNodeStaysInTheGrid)
{
    TrajModel m("", 6);
    m.latFirst = -10;
    m.latStep = 2;
    m.latLast = 10;
    m.latCount = 11;
    int j0, j1;
    double step, d0, d1;
    // The last node has no cell of its own beyond it, so the point is given to the cell before, at
    // its far end. Starting a cell at row 10 would make j1 = 11, outside the 11 rows.
    ASSERT_TRUE(m.latIndex(10, j0, j1, step, d0, d1));
    EXPECT_EQ(j0, 9);
    EXPECT_EQ(j1, 10);
    EXPECT_NEAR(d0, 1, 1e-12);
    EXPECT_NEAR(d1, 0, 1e-12);
    EXPECT_FALSE(m.latIndex(10.01, j0, j1, step, d0, d1));
}

TEST(Interpolation, NodeWeightsAndLimitedHeights)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    MetField& f = m.model.field0();
    f.load(kStartHour);
    f.locate(4, 2, 1000, false, false);  // the node at row 6, column 2
    EXPECT_EQ(f.here().j0, 6);
    EXPECT_EQ(f.here().i0, 2);
    EXPECT_NEAR(f.here().horizontalWeight[0], 1, 1e-12);
    EXPECT_NEAR(f.here().horizontalWeight[1] + f.here().horizontalWeight[2] + f.here().horizontalWeight[3], 0, 1e-12);
    f.locate(5, 3, -500, false, false);  // below the lowest level: its value
    EXPECT_NEAR(f.temperature(), 288, 1e-9);
    f.locate(5, 3, 50000, false, false);  // above the highest
    EXPECT_NEAR(f.temperature(), 220, 1e-9);
    f.locate(5, 3, 1600, false, false);   // halfway between 800 m and 2400 m
    EXPECT_NEAR(f.temperature(), 277, 1e-9);
    EXPECT_NEAR(f.layerThickness(), 1600, 1e-9);
    EXPECT_EQ(failureOf([&] { f.locate(5, 11, 1000, false, false); }), "x-y out of range!\n");
    // With both flags set a height under the ground is an error, whereas the calls above without
    // them limit it to the lowest level.
    EXPECT_EQ(failureOf([&] { f.locate(5, 3, -1, true, true); }), "Initial height under surface!\n");
}

TEST(Interpolation, LevelsAtOneHeightGiveFiniteWeights)
{
    // A column whose levels all lie at the ground (as under high ground).
    TrajModel model("", 6);
    MetField f(&model);
    f.height.resize(4, 1, 1);
    for (int k = 0; k < 4; ++k) f.height.at(k, 0, 0) = 1500;
    int k;
    double lower, upper;
    // The returned thickness is zero here, and dividing by it would make both weights NaN.
    EXPECT_EQ(f.verticalIndex(0, 0, 1400, k, lower, upper), 0);  // zero thickness
    EXPECT_TRUE(std::isfinite(lower) && std::isfinite(upper));
    EXPECT_NEAR(lower + upper, 1, 1e-12);
}

TEST(Interpolation, HeightsThatAreNotNumbersAreRefused)
{
    // A column whose heights are not numbers around the point: the weights
    // would be NaN, which must not pass as a zero-thickness layer.
    TrajModel model("", 6);
    MetField f(&model);
    f.height.resize(4, 1, 1);
    // The three columns put the NaN everywhere, at the upper node of the lowest layer, and at the
    // upper node of the top layer, each time next to the height looked up.
    const float heights[][4] = {{NAN, NAN, NAN, NAN}, {0, NAN, 2000, 3000}, {0, 1000, 2000, NAN}};
    const double z[] = {500, 500, 2500};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 4; ++k) f.height.at(k, 0, 0) = heights[c][k];
        int k;
        double lower, upper;
        EXPECT_EQ(failureOf([&] { f.verticalIndex(0, 0, z[c], k, lower, upper); }), "Bad vertical interpolcation factor!\n")
            << c;
    }
    // Not a number above the point's layer does not matter.
    for (int k = 0; k < 4; ++k) f.height.at(k, 0, 0) = heights[2][k];
    int k;
    double lower, upper;
    EXPECT_NEAR(f.verticalIndex(0, 0, 500, k, lower, upper), 1000, 1e-12);
    EXPECT_NEAR(lower, 0.5, 1e-12);
}

TEST(Interpolation, HeightToThetaAndThetaSurfaces)
{
    ModelAt m("linear", 6, 2007, 1, 2, 0);
    m.model.isentropic = true;
    MetField& f = m.model.field0();
    f.load(kStartHour);
    // In isentropic mode this call turns a height into the theta surface through it; without the
    // flags, as further down, the third argument is theta itself.
    const double theta = f.locate(5, 3, 3000, true, true);
    // The theta found puts the height within 10 m.
    EXPECT_NEAR(f.heightOnTheta(), 3000, 10);
    EXPECT_NEAR(f.heightAtTheta(theta, f.here().j0, f.here().i0), 3000, 10);
    // Two surfaces in the same cell get their own values.
    f.locate(5, 3, 292, false, false);
    const double lowT = f.temperature();
    f.locate(5, 3, 300, false, false);
    const double highT = f.temperature();
    EXPECT_GT(lowT, highT);
    const double th1 = f.theta.at(1, f.here().j0, f.here().i0), th2 = f.theta.at(2, f.here().j0, f.here().i0), th3 = f.theta.at(3, f.here().j0, f.here().i0);
    // Temperature is linear in theta within a layer: 292 K falls between levels 1 and 2, 300 K
    // between levels 2 and 3.
    EXPECT_NEAR(lowT, 282 + (292 - th1) / (th2 - th1) * (272 - 282), 1e-3);
    EXPECT_NEAR(highT, 272 + (300 - th2) / (th3 - th2) * (252 - 272), 1e-3);
}
