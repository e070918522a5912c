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

// The solver's root against the CO2 balance solved exactly (scipy's brentq
// on A(Ci) = (Ca - Ci) / (1.6 / gs + 1.37 / gb), gs = h g1 A / Ca + g0 / 2):
// gs and gb are the conductances to water vapour, which CO2 passes 1.6 and
// 1.37 times more slowly. The Newton steps stop once Ci moves by 0.1 or
// less, still some 0.15 from the root: A within 0.05, Ci within 0.25.
TEST(Leaf, WorkedCases) {
    struct Case {
        double absorbed;
        double J, A, gs, Ci, Cs;
        int iterations;
    };
    const Case cases[] = {
        {200, 66.8497, 18.0466, 0.12783, 124.6630, 350.5522, 11},
        {50, 25.7839, 12.0624, 0.08594, 142.3674, 366.9491, 6},
    };
    for (const Case& k : cases) {
        LeafCase c(k.absorbed, 500);
        ASSERT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 0));
        const LeafPass& p = c.leaf().last;
        EXPECT_NEAR(p.J, k.J, 1e-4);
        EXPECT_NEAR(p.Vm, 117.6521, 1e-4);
        // 0.01 m s-1, the least a leaf's boundary layer passes, is 0.414
        // mol m-2 s-1 at 1.2 kg m-3: below the solver's floor
        EXPECT_EQ(p.gb, 0.5);
        EXPECT_NEAR(p.A, k.A, 0.05);
        EXPECT_NEAR(p.gs, k.gs, 5e-4);
        EXPECT_NEAR(p.Ci, k.Ci, 0.25);
        EXPECT_NEAR(p.Cs, k.Cs, 0.15);
        EXPECT_EQ(p.iterations, k.iterations);
        // the equations of the last repetition hold exactly
        EXPECT_NEAR(p.gs, 1 / (1 + 1.0) * 5.6 * p.A / 400 + 0.003 / 2, 1e-15);  // deficit 1 kPa
        EXPECT_NEAR(p.Cs, 400 - 1.37 * p.A / p.gb, 1e-12);
        // Fick's law for CO2 through stomata alone, to the solver's tolerance
        EXPECT_NEAR(p.A, p.gs / 1.6 * (p.Cs - p.Ci), 0.01 * p.A);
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
    const double shadedGs = leaf.last.gs;
    EXPECT_NEAR(shaded, 12.0624, 0.05);
    EXPECT_EQ(leaf.sumA, 0);  // the shaded pass adds to no sum
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 0));
    EXPECT_NEAR(leaf.grossAssimilation, 12.0624 + 18.0466, 0.1);
    EXPECT_EQ(leaf.sumA, leaf.grossAssimilation);
    EXPECT_NEAR(leaf.sumAbsorbedRatio, 250.0 / 500, 1e-12);
    // The leaves of both passes transpire, as both take up CO2, through
    // their conductance to water vapour: mol m-2 s-1 to m s-1 through the
    // volume of a mole of air, 0.028964 / rho.
    EXPECT_NEAR(leaf.stomatalConductance, (shadedGs + leaf.last.gs) * 0.028964 / 1.2, 1e-15);
}

TEST(Leaf, Darkness) {
    LeafCase c(200, 0.5);
    Leaf& leaf = c.leaf();
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 1));
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 0));
    EXPECT_EQ(leaf.grossAssimilation, 0);
    EXPECT_NEAR(leaf.sumRd, 9.0, 1e-12);
    EXPECT_EQ(leaf.sumA + leaf.sumVm + leaf.sumJ + leaf.sumGs, 0);
}

TEST(Leaf, MinimumConductanceByNightAndDay) {
    // At night, and in light of which nothing is absorbed, the layer
    // transpires through its minimum conductance converted as by day
    // (through the molar volume of air, not the vapour's density, 58 times
    // more): by day the two passes' halves of it, so it does not jump at dusk.
    struct Case {
        double absorbed, gsr;
    };
    for (const Case& k : {Case{200, 0.5}, Case{0, 500}}) {
        LeafCase c(k.absorbed, k.gsr);
        Leaf& leaf = c.leaf();
        ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 1));
        ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 0));
        EXPECT_EQ(leaf.grossAssimilation, 0) << k.gsr;
        EXPECT_NEAR(leaf.stomatalConductance, 0.003 * 0.028964 / c.r.airDensity, 1e-18) << k.gsr;
    }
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
    EXPECT_NEAR((b.gs - 0.0015) / b.A * 400 / 5.6, 0.5, 1e-12);
    EXPECT_NEAR((a.gs - 0.0015) / a.A * 400 / 5.6, 1.0, 1e-12);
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
