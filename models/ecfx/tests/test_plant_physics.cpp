// A plant layer's radiation, intercepted water, temperatures and foliage
// carbon, alone and inside runs of the whole site.
#include <gtest/gtest.h>

#include <cmath>

#include "EcfxConstants.h"
#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::dataLines;
using test::TestSite;

// A tree layer with the given leaf and stem areas and cover.
void shape(Plant& p, double lai, double sai, double pai) {
    p.foliage.carbon = lai / p.foliage._sla;
    p.stem._carbon = sai / p.stem._ssa;
    p._pai = pai;
}

double visibleBalance(const PlantRadiation& R, double top, double below) {
    return top + below - (R.visibleOutBottom + R.visibleOutTop + R.absorbedDown + R.absorbedUp + R.netStem);
}

TEST(Radiation, VisibleBalanceOfTheProfile) {
    struct Case {
        double lai, sai, pai, top, below, leafRefl, stemRefl;
        int layers;
    };
    const Case cases[] = {
        {3.55, 1, 0.65, 300, 20, 0.13, 0.3, 36},  {0.5, 0.2, 0.65, 300, 20, 0.13, 0.3, 10},
        {8, 1, 1, 500, 0, 0.19, 0.29, 81},       {0, 0, 0.8, 100, 0, 0.13, 0.3, 10},
        {6, 2, 0.3, 50, 50, 0.05, 0.05, 61},
    };
    for (const Case& c : cases) {
        Site site;
        Plant& p = site.tree;
        shape(p, c.lai, c.sai, c.pai);
        p.foliage._refl = c.leafRefl;
        p.stem._refl = c.stemRefl;
        p.radiation.visibleTop = c.top;
        p.radiation.visibleBelow = c.below;
        p.radiationProfile();
        EXPECT_NEAR(visibleBalance(p.radiation, c.top, c.below), 0, 1e-9) << c.lai;
        EXPECT_EQ(std::max(10, static_cast<int>(std::max(c.lai, c.sai) / 0.1 + 1)), c.layers);
    }
    // with no area the covered share passes unchanged: all 100 leave the bottom
    Site bare;
    shape(bare.tree, 0, 0, 0.8);
    bare.tree.radiation.visibleTop = 100;
    bare.tree.radiationProfile();
    EXPECT_NEAR(bare.tree.radiation.visibleOutBottom, 100, 1e-12);
    // below 0.1 W m-2 nothing is absorbed or passed
    Site dim;
    shape(dim.tree, 3, 1, 0.65);
    dim.tree.radiation.visibleTop = 0.05;
    dim.tree.radiation.visibleOutBottom = 7;
    dim.tree.radiationProfile();
    EXPECT_EQ(dim.tree.radiation.visibleOutBottom + dim.tree.radiation.visibleOutTop + dim.tree.radiation.absorbedDown, 0);
}

TEST(PlantLayer, DensityFactor) {
    // LAI 6 over 15 m (LAD 0.4) keeps the cover 0.65; LAI 30 (LAD 2) gives
    // min(1, 0.8 x 0.65 + 0.2 x 2) = 0.92; a dense layer stops at 1
    struct Case {
        double lai, pai, f;
    };
    for (const Case& c : {Case{6, 0.65, 0.65}, Case{30, 0.65, 0.92}, Case{60, 0.65, 1.0}, Case{3, 1.0, 1.0}}) {
        Site site;
        shape(site.tree, c.lai, 1, c.pai);
        EXPECT_NEAR(site.tree.densityFactor(), c.f, 1e-12) << c.lai;
    }
}

TEST(Radiation, DeepCanopyFollowsBeerLambert) {
    Site site;
    Plant& p = site.tree;
    shape(p, 4, 0, 1);
    p.foliage._abs = 0.8;
    p.foliage._refl = 0.01;
    p.radiation.visibleTop = 400;
    p.radiationProfile();
    const double beer = 400 * std::exp(-4 * (0.8 + 0.01));
    EXPECT_NEAR(p.radiation.visibleOutBottom / beer, 1, 0.25);
}

TEST(Radiation, IsothermalLayerPassesBlackBodyBothWays) {
    for (double pai : {1.0, 0.65}) {
        Site site;
        Plant& p = site.tree;
        shape(p, 4, 1.5, pai);
        const double T = 290;
        p.foliage.temperature = p.stem.temperature = T;
        const double B = kSigma * std::pow(T, 4);
        p.radiation.longWaveTop = p.radiation.longWaveBelow = B;
        p.radiation.visibleTop = p.radiation.visibleBelow = 0;
        p.radiationStep();
        EXPECT_NEAR(p.radiation.longWaveOutTop, B, 1e-9);
        EXPECT_NEAR(p.radiation.longWaveOutBottom, B, 1e-9);
        EXPECT_NEAR(p.radiation.netFoliage, 0, 1e-9);
        EXPECT_NEAR(p.radiation.netStem, 0, 1e-9);
    }
    // foliage emissivity with _fem 1, LAI 4 and full cover: 1 - exp(-2)
    Site site;
    shape(site.tree, 4, 0, 1);
    site.tree.foliage.temperature = 300;
    site.tree.radiationStep();
    EXPECT_NEAR(site.tree.radiation.longWaveOutTop, kSigma * std::pow(300, 4) * 0.864665, 1e-3);
}

TEST(SurfaceWater, StoreBalanceBetweenEmptyAndFull) {
    Site site;
    site._dt = 10;
    Plant& p = site.tree;
    shape(p, 3, 1, 0.8);
    p.aero.uExchange = 1;
    p.aero.density = 1.2;
    p.foliage.temperature = 293;
    ForcingRecord r;
    r.airPressure = 100;
    r.airDensity = 1.2;
    p.canopyHumidity = 0.008;
    p.water.store[0] = 0.5;  // capacity 2 x 3
    const double rain = 0.002;  // kg m-2 s-1
    for (int step = 0; step < 50; ++step) {
        const double S = p.water.store[0];
        p.surfaceWater(0, rain, r, site);
        const SurfaceWater& W = p.water;
        EXPECT_NEAR(W.down[0], rain - W.interception[0] + W.drainage[0], 1e-15);
        p.interception(site, 0);
        ASSERT_GT(p.water.store[0], 0);
        ASSERT_LT(p.water.store[0], 6);
        // what falls in equals what is stored, passed down and evaporated
        EXPECT_NEAR(rain * 10, (p.water.store[0] - S) + W.down[0] * 10 + W.evaporation[0] * 10, 1e-12);
    }
}

TEST(SurfaceWater, DryAndDrainingSurfaces) {
    Site site;
    Plant& p = site.tree;
    shape(p, 3, 1, 0.8);
    p.aero.uExchange = 1;
    p.aero.density = 1.2;
    p.foliage.temperature = 293;
    p.foliage.leaf.stomatalConductance = 0.004;
    ForcingRecord r;
    r.airPressure = 100;
    r.airDensity = 1.2;
    p.canopyHumidity = 0.006;
    p.surfaceWater(0, 0, r, site);
    EXPECT_EQ(p.water.evaporation[0], 0);
    EXPECT_EQ(p.water.drainage[0], 0);
    const double dq = 0.622 * saturationPressureK(293) / 100 - 0.006;
    // 0.147 sqrt(u / size) mol m-2 s-1 of vapour through a mole of air's volume
    const double gV = std::max(0.01, 0.147 * std::sqrt(1 / 0.1) * 0.028964 / 1.2);
    // the stomatal conductance is the canopy's per ground area: in series
    // with the boundary layers of both sides of the leaves, leaf area counted once
    EXPECT_NEAR(p.water.transpiration, 1.2 * dq / (1 / 0.004 + 1 / (2 * 3 * gV)), 1e-15);
    // a store of 1 kg m-2 in saturated air drains at 1/43200 kg m-2 s-1
    p.canopyHumidity = 0.622 * saturationPressureK(293) / 100;
    p.water.store[0] = 1;
    p.surfaceWater(0, 0, r, site);
    EXPECT_NEAR(p.water.drainage[0], 1.0 / 43200, 1e-18);
    // dew adds to the store, empty or not, and what drains was in it
    p.canopyHumidity = 0.622 * saturationPressureK(293) / 100 + 0.002;
    for (double store : {0.0, 1.0}) {
        p.water.store[0] = store;
        p.surfaceWater(0, 0, r, site);
        const double E = p.water.evaporation[0], D = p.water.drainage[0];
        ASSERT_LT(E, 0);
        EXPECT_LE(D * site._dt, store - E * site._dt);
        p.interception(site, 0);
        EXPECT_NEAR(p.water.store[0], store - (D + E) * site._dt, 1e-15) << store;
        EXPECT_GT(p.water.store[0], store);
    }
}

// An initialized two-layer site, with the tree's foliage as given.
struct RunningSite : TestSite {
    explicit RunningSite(const std::string& name, test::ForcingSpec spec = test::ForcingSpec()) : TestSite(name, spec) {
        calls->answers["site.par/_type"] = "1";
    }
    bool start() { return site.input(dir + "forcing.txt") && site.initialize(dir); }
};

TEST(PlantSteps, TheCanopyAirReceivesWhatItsSurfacesGiveFarFromTheAir) {
    // Foliage and stems driven far above and below the air: their
    // temperatures are not held within 5 K of it (such a limit made the
    // canopy air receive another H than the surfaces reported), and the H
    // the tree's air passes up and down is what they give it.
    RunningSite t("farfromair");
    ASSERT_TRUE(t.start()) << t.site.error;
    Site& site = t.site;
    const ForcingRecord r = site.records[12];
    Plant& p = site.tree;
    ASSERT_TRUE(p.energyStep(r, site));
    for (double push : {1000.0, -300.0}) {
        p.radiation.netFoliage = push;
        p.radiation.netStem = push / 4;
        p.foliage.temperature = r.airTemperatureK + (push > 0 ? 8 : -8);
        p.stem.temperature = p.foliage.temperature;
        const double before = p.foliage.sumH + p.stem.sumH;
        const double below = site.shrub.canopyTemperature;
        ASSERT_TRUE(p.waterStep(r, site));
        const double given = p.foliage.sumH + p.stem.sumH - before;  // W m-2
        const double down = r.airDensity * kCpAir * site.shrub.aero.ga * (p.canopyTemperature - below);
        EXPECT_GT(std::fabs(p.foliage.temperature - r.airTemperatureK), 5) << push;
        EXPECT_NEAR(p.sensibleHeat + down, given, 1e-9 * std::fabs(given)) << push;
    }
}

TEST(PlantSteps, BoundaryFluxes) {
    // the tree takes the sun's share beyond the visible with the sky's
    // long-wave; the shrub below takes what leaves the tree's bottom and
    // the soil's emission
    RunningSite t("boundary");
    ASSERT_TRUE(t.start()) << t.site.error;
    EXPECT_NEAR(t.site.tree.foliage.carbon, 6.0 / 12, 1e-15);  // day 180 of the default tables
    EXPECT_NEAR(t.site.shrub.foliage.carbon, 3.0 / 12, 1e-15);
    ForcingRecord r = t.site.records[12];
    r.globalRadiation = 500;
    r.longWave = 300;
    Plant& tree = t.site.tree;
    Plant& shrub = t.site.shrub;
    const double shrubUp = shrub.radiation.longWaveOutTop;
    ASSERT_TRUE(tree.energyStep(r, t.site));
    EXPECT_EQ(tree.radiation.longWaveTop, 570);
    EXPECT_EQ(tree.radiation.longWaveBelow, shrubUp);
    const double treeLwDown = tree.radiation.longWaveOutBottom;
    ASSERT_TRUE(shrub.energyStep(r, t.site));
    EXPECT_EQ(shrub.radiation.longWaveTop, treeLwDown);
    EXPECT_EQ(shrub.radiation.longWaveBelow, kSigma * std::pow(t.site.soil.skinTemperature, 4));
}

TEST(PlantSteps, LeafFallFollowsTheTable) {
    struct Case {
        int day;
        bool falls;
    };
    // day 365 at 2, day 1 at 1: day 1 falls (its previous day is 365); day 2 is flat
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{365, false}}) {
        RunningSite t("fall" + std::to_string(c.day));
        test::writeText(t.dir + "tree.foliage.par", "_dynamic 1\n_rd25 0\n_lai364 1\n_lai365 2\n_lai1 1\n_lai2 1\n");
        test::writeText(t.dir + "tree.leaf.par", "_rd25 0\n");
        ASSERT_TRUE(t.start()) << t.site.error;
        ForcingRecord r = t.site.records[0];
        r.day = c.day;
        r.globalRadiation = 0;
        Foliage& f = t.site.tree.foliage;
        f.carbon = 0.2;
        const double litter = f._litter;
        ASSERT_TRUE(t.site.tree.energyStep(r, t.site));
        const double share = 1 - std::exp(-std::log(100.0) * 10 / (30 * 86400.0));
        EXPECT_NEAR(f._litter - litter, c.falls ? share * 0.2 : 0, 1e-15) << c.day;
        EXPECT_NEAR(f.carbon, c.falls ? 0.2 * (1 - share) : 0.2, 1e-15) << c.day;
    }
}

TEST(PlantSteps, EmptyFoliageRestartsFromTheTable) {
    RunningSite t("emptyfoliage");
    ASSERT_TRUE(t.start());
    ForcingRecord r = t.site.records[14];
    t.site.tree.foliage.carbon = 0;
    ASSERT_TRUE(t.site.tree.energyStep(r, t.site));
    EXPECT_NEAR(t.site.tree.lai(), t.site.tree.foliage.laiOfDay(r.day), 1e-12);
    // a layer with neither leaves nor stems steps to finite values
    t.site.shrub.foliage.carbon = 0;
    t.site.shrub.stem._carbon = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.site.shrub.energyStep(r, t.site));
        t.site.shrub.foliage.carbon = 0;
        ASSERT_TRUE(t.site.shrub.waterStep(r, t.site));
    }
    for (double v : {t.site.shrub.canopyTemperature, t.site.shrub.canopyHumidity, t.site.shrub.aero.ga,
                     t.site.shrub.radiation.visibleOutBottom, t.site.shrub.radiation.longWaveOutBottom,
                     t.site.shrub.stem.temperature})
        EXPECT_TRUE(std::isfinite(v)) << v;
}

TEST(PlantSteps, VisibleBalanceInEverySubStep) {
    RunningSite t("stepbalance");
    ASSERT_TRUE(t.start());
    Site& s = t.site;
    for (std::size_t k = 1; k < 30; ++k) {
        for (int i = 0; i < s.records[k].interval; i += s._dt) {
            const ForcingRecord r = interpolate(s.records[k - 1], s.records[k], (0.5 * s._dt + i) / s.records[k].interval);
            for (Plant* p : {&s.tree, &s.shrub}) {
                const double top = p == &s.tree ? 0.46 * r.globalRadiation : s.tree.radiation.visibleOutBottom;
                const double below = p == &s.tree ? s.shrub.radiation.visibleOutTop : s.soil._refl * p->radiation.visibleOutBottom;
                ASSERT_TRUE(p->energyStep(r, s));
                // the visible part alone, from the same inputs and areas
                const PlantRadiation kept = p->radiation;
                p->radiation.absorbedDown = p->radiation.absorbedUp = p->radiation.netFoliage = p->radiation.netStem = 0;
                p->radiation.visibleTop = top;
                p->radiation.visibleBelow = below;
                p->radiationProfile();
                if (top >= 0.1) EXPECT_NEAR(visibleBalance(p->radiation, top, below), 0, 1e-9);
                EXPECT_EQ(p->radiation.visibleOutBottom, kept.visibleOutBottom);
                EXPECT_EQ(p->radiation.absorbedDown, kept.absorbedDown);
                p->radiation = kept;
            }
            ASSERT_TRUE(s.soil.energyStep(r, s));
            ASSERT_TRUE(s.tree.waterStep(r, s));
            ASSERT_TRUE(s.shrub.waterStep(r, s));
            ASSERT_TRUE(s.soil.waterStep(r, s));
        }
    }
}

TEST(PlantSteps, ThreeDayTwoLayerRunIsFinite) {
    test::ForcingSpec spec;
    spec.days = 3;
    RunningSite t("threedays", spec);
    t.calls->answers["tree.foliage.par/_dynamic"] = "1";
    t.calls->answers["tree.stem.par/_dynamic"] = "1";
    ASSERT_TRUE(t.start()) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;
    for (const char* f : {"site.csv", "tree.csv", "tree.foliage.csv", "tree.leaf.csv", "tree.stem.csv", "shrub.csv",
                          "shrub.foliage.csv", "shrub.leaf.csv", "shrub.stem.csv", "soil.csv", "root.fine.csv",
                          "root.coarse.csv"}) {
        const std::vector<std::string> lines = dataLines(t.dir + f);
        ASSERT_EQ(lines.size(), 72u) << f;
        for (const std::string& line : lines) {
            for (const std::string& token : splitTokens(line)) {
                const double v = toDouble(token);
                ASSERT_TRUE(std::isfinite(v)) << f << ": " << line;
                ASSERT_EQ(token.find("nan"), std::string::npos) << f << ": " << line;
            }
        }
    }
    // GPP (the fourth column) is positive at noon and zero through the night
    for (const std::string& line : dataLines(t.dir + "site.csv")) {
        const Tokens tok = splitTokens(line);
        const int hour = toInteger(tok[1]);
        const double gpp = toDouble(tok[3]);
        if (hour >= 8 && hour <= 16) EXPECT_GT(gpp, 0) << line;
        if (hour <= 5 || hour >= 20) EXPECT_EQ(gpp, 0) << line;
    }
}

}  // namespace
}  // namespace ecfx
