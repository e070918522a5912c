// The stability-corrected conductance and in-canopy winds of a tree layer
// 20 m high over 5 m with its reference at 30 m.
#include <gtest/gtest.h>

#include <cmath>

#include "Aerodynamics.h"

namespace ecfx {
namespace {

AeroState treeLayer(double previousUstar) {
    AeroState a;
    a.d = 0.77 * 20;
    a.z0 = 0.13 * 20;
    a.z0h = 0.2 * a.z0;
    a.z12 = a.d + a.z0;
    a.top = 20;
    a.bottom = 5;
    a.zref = 30;
    a.ustar = previousUstar;
    return a;
}

TEST(Aerodynamics, WorkedCases) {
    struct Case {
        double H, previousUstar;
        double ustar, uTop, uExchange, uBottom, ga;  // < 0: not checked
    };
    const Case cases[] = {
        {0, 0.1, 0.6954, 0.992, 0.8317, 0.2646, 0.1},  // neutral; ga 0.0231 held at its limit
        {100, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},          // strongly unstable: every limit
        {100, 0.5, 0.9323, -1, 0.2582, -1, -1},
        {-50, 0.5, 0.5494, -1, 1.1853, -1, -1},       // stable
    };
    for (const Case& c : cases) {
        AeroState a = treeLayer(c.previousUstar);
        aeroConductance(a, 1.2, c.H, 293.15, 3, 0.65, 0.1);
        EXPECT_NEAR(a.ustar, c.ustar, 1e-4) << c.H << " " << c.previousUstar;
        EXPECT_NEAR(a.uExchange, c.uExchange, 1e-4) << c.H;
        if (c.uTop >= 0) EXPECT_NEAR(a.uTop, c.uTop, 1e-3) << c.H;
        if (c.uBottom >= 0) EXPECT_NEAR(a.uBottom, c.uBottom, 1e-4) << c.H;
        if (c.ga >= 0) EXPECT_NEAR(a.ga, c.ga, 1e-12) << c.H;
        EXPECT_NEAR(a.gav, 0.622 * a.ga, 1e-15);
        EXPECT_EQ(a.density, 1.2);
    }
    AeroState neutral = treeLayer(0.1);
    aeroConductance(neutral, 1.2, 0, 293.15, 3, 0.65, 0.1);
    EXPECT_NEAR(neutral.mixingLength, 0.8376, 1e-4);
}

TEST(Aerodynamics, SparseElementsAndDegenerateHeights) {
    AeroState a = treeLayer(0.1), b = treeLayer(0.1);
    aeroConductance(a, 1.2, 0, 293.15, 3, 0.02, 0.1);
    aeroConductance(b, 1.2, 0, 293.15, 3, 0.1, 0.1);  // n below 0.1 counts as 0.1
    EXPECT_EQ(a.mixingLength, b.mixingLength);
    EXPECT_EQ(a.uExchange, b.uExchange);
    // a reference height at the displacement height: the limits, never NaN
    AeroState low = treeLayer(0.1);
    low.zref = low.d;
    aeroConductance(low, 1.2, 10, 293.15, 3, 0.65, 0.1);
    for (double v : {low.ustar, low.uTop, low.uExchange, low.uBottom, low.ga, low.mixingLength})
        EXPECT_TRUE(std::isfinite(v) && v >= 0.1) << v;
}

}  // namespace
}  // namespace ecfx
