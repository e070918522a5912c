// Leaf photosynthesis and stomatal conductance against worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Site.h"
#include "SiteFixture.h"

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

// The solver's root against the CO2 balance solved independently (scipy's
// brentq to 1e-12 on A(Ci) = (Ca - Ci) / (1 / gs + 1.37 / gb), gs = h g1 A /
// Ca + g0 / 2 / 1.6): gs is the stomata's conductance to CO2, gb the
// boundary layer the vapour passes on both sides of the pass's leaves (half
// the layer's 6), per ground area: 2 x 3 x 0.147 sqrt(0.8317 / 0.1) mol m-2
// s-1. The Newton steps stop once Ci moves by 0.1 or less; A, gs and Cs are
// those of the last repetition, Ci that after its step.
TEST(Leaf, WorkedCases) {
    struct Case {
        double absorbed;
        double J, A, gs, Ci, Cs;
    };
    const Case cases[] = {
        {200, 66.84966, 32.26273, 0.22678, 240.35663, 382.6232},
        {50, 25.78388, 16.46073, 0.11616, 249.43000, 391.1342},
    };
    for (const Case& k : cases) {
        LeafCase c(k.absorbed, 500);
        ASSERT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 0));
        const LeafPass& p = c.leaf().last;
        EXPECT_NEAR(p.J, k.J, 1e-4);
        EXPECT_NEAR(p.Vm, 117.6521, 1e-4);
        EXPECT_NEAR(p.gb, 2 * 3 * 0.147 * std::sqrt(0.8317 / 0.1), 1e-12);
        EXPECT_NEAR(p.Ci, k.Ci, 0.1);
        EXPECT_NEAR(p.A, k.A, 0.01);
        EXPECT_NEAR(p.gs, k.gs, 1e-4);
        EXPECT_NEAR(p.Cs, k.Cs, 0.02);
        EXPECT_LE(p.iterations, 6);
        // a C3 leaf's Ci / Ca
        EXPECT_GT(p.Ci / 400, 0.55);
        EXPECT_LT(p.Ci / 400, 0.8);
        // the equations of the last repetition hold exactly
        EXPECT_NEAR(p.gs, 1 / (1 + 1.0) * 5.6 * p.A / 400 + 0.003 / 2 / 1.6, 1e-15);  // deficit 1 kPa
        EXPECT_NEAR(p.Cs, 400 - 1.37 * p.A / p.gb, 1e-12);
        // Fick's law for CO2 through the stomata, to the solver's tolerance
        EXPECT_NEAR(p.A, p.gs * (p.Cs - p.Ci), 0.1 * p.gs);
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
    EXPECT_NEAR(shaded, 16.46073, 0.01);
    EXPECT_EQ(leaf.sumA, 0);  // the shaded pass adds to no sum
    ASSERT_TRUE(leaf.iterate(c.r, c.site, c.site.tree, 0));
    EXPECT_NEAR(leaf.grossAssimilation, 16.46073 + 32.26273, 0.02);
    EXPECT_EQ(leaf.sumA, leaf.grossAssimilation);
    EXPECT_NEAR(leaf.sumAbsorbedRatio, 250.0 / 500, 1e-12);
    // The leaves of both passes transpire, as both take up CO2, through
    // their conductance to water vapour, 1.6 times that to CO2: mol m-2 s-1
    // to m s-1 through the volume of a mole of air, 0.028964 / rho.
    EXPECT_NEAR(leaf.stomatalConductance, 1.6 * (shadedGs + leaf.last.gs) * 0.028964 / 1.2, 1e-15);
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
    EXPECT_NEAR((b.gs - 0.0015 / 1.6) / b.A * 400 / 5.6, 0.5, 1e-12);
    EXPECT_NEAR((a.gs - 0.0015 / 1.6) / a.A * 400 / 5.6, 1.0, 1e-12);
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
    // parameters that give no finite rate: the failure names the layer, the
    // pass and the record's time
    for (int pass : {1, 0}) {
        LeafCase nan(200, 500);
        nan.leaf()._vmax = std::nan("");
        nan.r.day = 180;
        nan.r.hour = 12;
        nan.r.minute = 5;
        EXPECT_FALSE(nan.leaf().iterate(nan.r, nan.site, nan.site.tree, pass));
        EXPECT_EQ(nan.site.error, std::string("Leaf iterate method failed to converge: tree layer, ") +
                                      (pass == 0 ? "sunlit" : "shaded") + " pass, day 180 12:05.");
    }
    // no foliage at all
    LeafCase bare(200, 500);
    bare.site.tree.foliage.carbon = 0;
    ASSERT_TRUE(bare.leaf().iterate(bare.r, bare.site, bare.site.tree, 0));
    EXPECT_EQ(bare.leaf().last.A, 0);
    EXPECT_EQ(bare.leaf().last.Rd, 0);
}


// Whatever CO2 a forcing file holds above 0, below the compensation point
// (Gamma* 36.16 umol mol-1 at 298 K) too, the stomata keep at least their
// least conductance (each pass half of _g0 over 1.6) and gross production
// is not negative. (At 20 umol mol-1 it once was -1.7, and gs fell below its
// least; at 0.4 gs was -247.)
TEST(Leaf, CO2BelowTheCompensationPoint) {
    for (double co2 : {0.4, 1.0, 20.0, 36.0, 36.2, 36.6, 40.0, 60.0, 400.0}) {
        for (int pass : {1, 0}) {
            LeafCase c(200, 500);
            c.r.co2 = co2;
            ASSERT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, pass)) << co2 << " " << c.site.error;
            const LeafPass& p = c.leaf().last;
            EXPECT_GE(p.A, 0) << co2;
            EXPECT_GE(p.gs, 0.5 * c.leaf()._g0 / 1.6) << co2;
            EXPECT_GE(c.leaf().grossAssimilation, 0) << co2;
            if (co2 <= 1.01 * p.gammaStar) {
                // nothing to take up: Ci is the air's
                EXPECT_EQ(p.A, 0) << co2;
                EXPECT_EQ(p.Ci, co2) << co2;
            }
        }
    }
}

// Held to a share of its conductance (the roots supplying less than the
// stomata would pass), a pass's A is the photosynthesis at the Ci where the
// CO2 balance closes through that conductance and the boundary layer in
// series, and Ci falls.
TEST(Leaf, HeldStomataPassTheCarbonOfTheirConductance) {
    // a warm leaf in dry air, both passes solved
    auto solved = [](LeafCase& c) {
        c.site.tree.foliage.temperature = 303;
        c.r.vpd = 3;
        EXPECT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 1));
        EXPECT_TRUE(c.leaf().iterate(c.r, c.site, c.site.tree, 0));
        return &c.leaf();
    };
    LeafCase open(200, 500);
    const Leaf& free = *solved(open);
    for (double share : {0.5, 0.1, 0.01, 0.0}) {
        LeafCase c(200, 500);
        Leaf& held = *solved(c);
        held.holdConductance(c.r, share);
        const LeafPass* now[2] = {&held.shaded, &held.last};
        const LeafPass* before[2] = {&free.shaded, &free.last};
        for (int k = 0; k < 2; ++k) {
            const LeafPass& q = *now[k];
            EXPECT_NEAR(q.gs, share * before[k]->gs, 1e-15);
            if (share == 0) {
                EXPECT_EQ(q.A, 0);
                continue;
            }
            EXPECT_LT(q.Ci, before[k]->Ci);
            EXPECT_GT(q.Ci, q.gammaStar);
            // photosynthesis at Ci, written out
            const double Aj = q.J * (q.Ci - q.gammaStar) / (q.Ci + 2 * q.gammaStar);
            const double Ac = q.Vm * (q.Ci - q.gammaStar) / (q.Ci + q.Km);
            const double A = (Ac + Aj - std::sqrt((Ac + Aj) * (Ac + Aj) - 3.8 * Ac * Aj)) / 1.9;
            EXPECT_NEAR(q.A, A, 1e-6 * A);
            // the CO2 that crosses the stomata and the boundary layer
            const double g = 1 / (1 / q.gs + 1.37 / q.gb);
            EXPECT_NEAR(q.A, g * (c.r.co2 - q.Ci), 1e-6 * q.A) << share;
        }
        EXPECT_NEAR(held.grossAssimilation, held.shaded.A + held.last.A, 1e-12);
        EXPECT_NEAR(held.stomatalConductance, share * free.stomatalConductance, 1e-15);
        // the sums hold the held sunlit pass, not the open one
        EXPECT_NEAR(held.sumA, held.grossAssimilation, 1e-12);
        EXPECT_NEAR(held.sumGs, held.last.gs, 1e-15);
        EXPECT_NEAR(held.sumCi, held.last.Ci, 1e-9);
    }
}

// Hot, dry hours, each held for three hours from 9 h, with tree and shrub
// and the default leaves: every sub-step's solver finds its root. The
// shaded pass in weak light, Ci near the compensation point, once swung
// around the root and ended the run ("Leaf iterate method failed to
// converge.") at 32 C and 4 kPa, at CO2 180 already at 26 C and 3 kPa.
TEST(Leaf, HotDryHoursRunThrough) {
    for (double T : {26.0, 32.0, 40.0})
        for (double deficit : {3.0, 4.5, 8.0})
            for (double co2 : {180.0, 400.0})
                for (double gsr : {150.0, 700.0}) {
                    const std::string label = "T " + std::to_string(T) + " deficit " + std::to_string(deficit) +
                                              " CO2 " + std::to_string(co2) + " gsr " + std::to_string(gsr);
                    test::TestSite t("hotdry");
                    std::string forcing = "# day hour minute T vpd wind gsr lw rain pressure co2\n";
                    char line[160];
                    for (int hour = 9; hour <= 12; ++hour) {
                        std::snprintf(line, sizeof line, "180, %d, 0, %.1f, %.2f, 2.0, %.0f, %.0f, 0, 99.5, %.0f\n", hour,
                                      T, deficit, gsr, 300 + 3 * T, co2);
                        forcing += line;
                    }
                    test::writeText(t.dir + "forcing.txt", forcing);
                    t.calls->answers["site.par/_type"] = "1";
                    t.calls->answers["site.par/_dt"] = "60";
                    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt")) << t.site.error;
                    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
                    ASSERT_TRUE(t.site.model()) << label << ": " << t.site.error;
                    for (const Plant* plant : {&t.site.tree, &t.site.shrub}) {
                        const LeafPass& p = plant->foliage.leaf.last;
                        EXPECT_GT(p.A, 0) << label;
                        EXPECT_GE(p.Ci, 1.01 * p.gammaStar) << label;
                        EXPECT_LE(p.Ci, co2) << label;
                        // the balance A = g (Ca - Ci) holds to what the last
                        // step's 0.1 in Ci makes of it, g the stomata's and
                        // boundary layer's in series, A's slope at most twice
                        // the two rates' slopes
                        const double g = 1 / (1 / p.gs + 1.37 / p.gb);
                        const double slopeJ = 3 * p.J * p.gammaStar / std::pow(p.Ci + 2 * p.gammaStar, 2);
                        const double slopeC = p.Vm * (p.Km + p.gammaStar) / std::pow(p.Ci + p.Km, 2);
                        EXPECT_NEAR(p.A, g * (co2 - p.Ci), 0.1 * (2 * (slopeJ + slopeC) + g)) << label;
                    }
                    const auto site = test::dataValues(t.dir + "site.csv");
                    ASSERT_EQ(site.size(), 3u) << label;
                    for (const auto& row : site)
                        for (double v : row) EXPECT_TRUE(std::isfinite(v)) << label;
                }
}

}  // namespace
}  // namespace ecfx
