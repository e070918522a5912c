// Leaf photosynthesis and stomatal conductance against worked cases.
#include <gtest/gtest.h>

#include <cmath>

#include "Site.h"

namespace ecfx {
namespace {

// A tree layer of LAI 6 at 298 K with the given light in both passes,
// wind 0.8317 m s-1 at the exchange height and air density 1.2. Each pass
// holds half the layer's carboxylation capacity (the leaf area of 3), so
// the two together count the leaf area once.
struct LeafCase {
    Site site;
    ForcingRecord r;
    LeafCase(double absorbed, double gsr) {
        Plant& p = site.tree;
        p.foliage.carbon = 6.0 / p.foliage._sla;
        p.foliage.temperature = 298;
        p.radiation.absorbedDown = absorbed;
        p.radiation.absorbedUp = absorbed;
        p.aero.uExchange = 0.8317;
        p.aero.density = 1.2;
        r.globalRadiation = gsr;
        r.co2 = 400;
        r.vpd = 1;
        r.airDensity = 1.2;
        r.airTemperature = 24.85;
        r.relativeHumidity = 0.5;
    }
    Leaf& leaf() { return site.tree.foliage.leaf; }
};

TEST(Leaf, ReferenceTemperatureTerms) {
    LeafCase c(200, 500);
    ASSERT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 1));
    const LeafPass& p = c.leaf().last;
    EXPECT_NEAR(p.Kc, 274.6, 1e-12);
    EXPECT_NEAR(p.Ko, 419.8, 1e-12);
    EXPECT_NEAR(p.gammaStar, 36.1555, 1e-4);
    EXPECT_NEAR(p.Km, 411.9654, 1e-4);
}

TEST(Leaf, WorkedCases) {
    struct Case {
        double absorbed;
        double J, A, gs, Ci, Cs;  // Cs < 0: not checked
        int iterations;
    };
    const Case cases[] = {
        {200, 66.8497, 29.7628, 0.2113, 214.5452, 355.3161, 6},
        {50, 25.7839, 16.0954, 0.1157, 236.6893, -1, 4},
    };
    for (const Case& k : cases) {
        LeafCase c(k.absorbed, 500);
        ASSERT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 0));
        const LeafPass& p = c.leaf().last;
        EXPECT_NEAR(p.J, k.J, 1e-4);
        EXPECT_NEAR(p.Vm, 117.6521, 1e-4);
        EXPECT_NEAR(p.gb, 0.6661, 1e-4);
        EXPECT_NEAR(p.A, k.A, 1e-4);
        EXPECT_NEAR(p.gs, k.gs, 1e-4);
        EXPECT_NEAR(p.Ci, k.Ci, 1e-4);
        if (k.Cs >= 0) EXPECT_NEAR(p.Cs, k.Cs, 1e-4);
        EXPECT_EQ(p.iterations, k.iterations);
        EXPECT_GE(p.Ci, 1.01 * p.gammaStar);
        EXPECT_LE(p.Ci, 400);
        EXPECT_GE(p.Cs, 200);
    }
    LeafCase c(200, 500);
    ASSERT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 0));
    // the dark respiration is the whole layer's, counted in one pass
    EXPECT_NEAR(c.leaf().darkRespiration, 9.0 / 1.92, 1e-4);
}

TEST(Leaf, PassesAddUpAndFillTheSums) {
    LeafCase c(200, 500);
    c.site.tree.radiation.absorbedUp = 50;
    Leaf& leaf = c.leaf();
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 1));
    const double shaded = leaf.grossAssimilation;
    EXPECT_NEAR(shaded, 16.0954, 1e-4);
    EXPECT_EQ(leaf.sumA, 0);  // the shaded pass adds to no sum
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 0));
    EXPECT_NEAR(leaf.grossAssimilation, 16.0954 + 29.7628, 2e-4);
    EXPECT_EQ(leaf.sumA, leaf.grossAssimilation);
    EXPECT_NEAR(leaf.sumAbsorbedRatio, 250.0 / 500, 1e-12);
    EXPECT_NEAR(leaf.stomatalConductance, leaf.last.gs * 0.018016 / 1.2, 1e-15);
}

TEST(Leaf, Darkness) {
    LeafCase c(200, 0.5);
    Leaf& leaf = c.leaf();
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 1));
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 0));
    EXPECT_EQ(leaf.grossAssimilation, 0);
    EXPECT_NEAR(leaf.sumRd, 9.0, 1e-12);
    EXPECT_EQ(leaf.sumA + leaf.sumVm + leaf.sumJ + leaf.sumGs, 0);
    // the minimum conductance converted as by day (mol m-2 s-1 to m s-1
    // through the air's density), not through the vapour's (58 times more)
    EXPECT_NEAR(leaf.stomatalConductance, 0.003 * 0.018016 / c.r.airDensity, 1e-18);
}

TEST(Leaf, HumidityFactor) {
    // with the humidity form the factor before _g1 is the relative humidity
    LeafCase wet(200, 500), half(200, 500);
    wet.leaf()._vpd = half.leaf()._vpd = 0;
    wet.r.relativeHumidity = 1;
    half.r.relativeHumidity = 0.5;
    ASSERT_TRUE(wet.leaf().iterate(wet.r, wet.site, wet.site.tree, 0));
    ASSERT_TRUE(half.leaf().iterate(half.r, half.site, half.site.tree, 0));
    const LeafPass& a = wet.leaf().last;
    const LeafPass& b = half.leaf().last;
    EXPECT_NEAR((b.gs - 0.003) / b.A * 400 / 5.6, 0.5, 1e-12);
    EXPECT_NEAR((a.gs - 0.003) / a.A * 400 / 5.6, 1.0, 1e-12);
}

TEST(Leaf, GuardedInputs) {
    // no CO2: a named error, not a division by zero
    LeafCase c(200, 500);
    c.r.co2 = 0;
    EXPECT_FALSE(c.leaf().iterate(c.r, c.site, c.site.tree, 1));
    EXPECT_EQ(c.site.error, "Leaf: CO2 concentration must be above 0 (day 0).");
    // light but no carboxylation and nothing absorbed: zero assimilation
    LeafCase z(0, 500);
    z.leaf()._vmax = 0;
    ASSERT_TRUE(z.leaf().iterate(z.r, z.site, z.site.tree, 0));
    EXPECT_EQ(z.leaf().last.A, 0);
    EXPECT_TRUE(std::isfinite(z.leaf().last.Ci));
    // no foliage at all
    LeafCase bare(200, 500);
    bare.site.tree.foliage.carbon = 0;
    ASSERT_TRUE(bare.leaf().iterate(bare.r, bare.site, bare.site.tree, 0));
    EXPECT_EQ(bare.leaf().last.A, 0);
    EXPECT_EQ(bare.leaf().last.Rd, 0);
}

}  // namespace
}  // namespace ecfx
