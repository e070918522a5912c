// Transpiration and CO2 uptake pass the same stomata: over a year of
// output, each layer's water loss is what its own assimilation implies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Aerodynamics.h"
#include "EcfxConstants.h"
#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::dataValues;
using test::TestSite;

// Fick's law through the stomata for both gases, with g the stomatal
// conductance to water vapour (mol m-2 s-1), 1.6 times the solver's gs, the
// conductance to CO2:
//   A = g / 1.6 (Cs - Ci)   (CO2 from the leaf's surface in, umol mol-1)
//   E = g dw                (vapour from the leaf's inside out to its
//                            surface, dw in mol mol-1; E in mol m-2 s-1)
// so g = 1.6 A / (Cs - Ci). Taking the vapour from the leaf's inside
// (saturated at the foliage temperature) to the canopy air, D / P, takes in
// the leaves' boundary layers Gb too, in series:
//   E = D / P / (1 / g + 1 / Gb),
// so with Cs, beyond the boundary layer on the CO2 side,
//   E / (1.6 A D / (P (Cs - Ci))) = Gb / (g + Gb),
// between Gb,min / (g + Gb,min) and 1. Each side of a leaf passes vapour at
// 0.01 m s-1 at least, so per ground Gb,min = 2 LAI 0.01 rho / 0.028964 (a
// mole of air's volume). The ratio is 1 / 1.6 if CO2 passes as fast as the
// vapour, 0.62 of itself if mol m-2 s-1 become m s-1 through water's molar
// mass, and smaller still if only the sunlit half of the leaves transpires.
TEST(WaterUse, TranspirationFollowsFicksLawOverDrySummerMiddays) {
    TestSite t("fick");
    test::writeText(t.dir + "forcing.txt", test::yearForcingText(365));
    t.calls->answers["site.par/_type"] = "1";
    t.calls->answers["site.par/_dt"] = "60";
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;
    const std::vector<ForcingRecord>& records = t.site.records;

    for (const char* layer : {"tree", "shrub"}) {
        const Plant& plant = std::string(layer) == "tree" ? t.site.tree : t.site.shrub;
        const auto air = dataValues(t.dir + layer + ".csv");
        const auto foliage = dataValues(t.dir + layer + ".foliage.csv");
        const auto leaf = dataValues(t.dir + layer + ".leaf.csv");
        ASSERT_EQ(air.size(), records.size() - 1);
        ASSERT_EQ(foliage.size(), air.size());
        ASSERT_EQ(leaf.size(), air.size());
        std::vector<double> ratios, fromAir, ciOverCa;
        for (std::size_t k = 0; k < air.size(); ++k) {
            const ForcingRecord& r = records[k + 1];
            const int day = static_cast<int>(foliage[k][0]), hour = static_cast<int>(foliage[k][1]);
            // June to August, the two hours around noon, no rain that day
            // (every fifth day has a rainy morning) and leaves dry
            const double E = foliage[k][8];    // transpiration (kg m-2 s-1)
            const double wet = foliage[k][7];  // evaporation of intercepted water
            if (day < 152 || day > 243 || hour < 12 || hour > 13 || day % 5 == 0 || wet > 1e-3 * E) continue;
            const double A = leaf[k][3];                    // umol m-2 s-1
            const double Cs = leaf[k][8], Ci = leaf[k][9];  // umol mol-1
            const double Tf = foliage[k][3];                // C
            const double P = r.airPressure;                 // kPa
            const double D = saturationPressure(Tf) - P * air[k][4] / kMolarRatio;  // kPa
            ASSERT_GT(A, 0) << layer << " day " << day << " " << hour << " h";
            ASSERT_GT(D, 0) << layer << " day " << day << " " << hour << " h";
            const double g = 1.6 * A / (Cs - Ci);                   // mol m-2 s-1
            const double fick = 0.018016 * g * D / P;              // kg m-2 s-1
            const double ratio = E / fick;
            // the record's mean air density, from the forcing at its ends
            const double rho = 0.5 * (records[k].airDensity + r.airDensity);  // kg m-3
            const double lai = foliage[k][4] * plant.foliage._sla;
            const double GbMin = 2 * lai * 0.01 * rho / 0.028964;  // mol m-2 s-1
            const double lowest = GbMin / (g + GbMin);
            // 0.01: record means of products taken as products of means
            EXPECT_GE(ratio, lowest - 0.01) << layer << " day " << day << " " << hour << " h";
            EXPECT_LE(ratio, 1.01) << layer << " day " << day << " " << hour << " h";
            ratios.push_back(ratio);
            // Taken from the air's CO2 instead, with no boundary layer: the
            // leaves' boundary layers pass CO2 1.37 times more slowly than
            // the vapour, through as many sides of as many leaves
            fromAir.push_back(E / (0.018016 * 1.6 * A / (r.co2 - Ci) * D / P));
            ciOverCa.push_back(Ci / r.co2);
        }
        // days 152 to 243 less the rainy ones (the shrub's leaves, under
        // the tree's drip, stay wet longer)
        ASSERT_GT(ratios.size(), 60u) << layer;
        auto medianOf = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        const double median = medianOf(ratios);
        std::printf("%s: %zu dry summer middays, median transpiration over Fick's %.3f\n", layer, ratios.size(), median);
        EXPECT_GT(median, 0.8) << layer;
        EXPECT_LT(median, 1.2) << layer;
        const double viaAir = medianOf(fromAir), ci = medianOf(ciOverCa);
        std::printf("%s: median transpiration over Fick's from the air's CO2 %.3f, sunlit Ci / Ca %.3f\n", layer, viaAir,
                    ci);
        EXPECT_GT(viaAir, 0.9) << layer;
        EXPECT_LT(viaAir, 1.1) << layer;
        // C3 leaves in the field
        EXPECT_GT(ci, 0.55) << layer;
        EXPECT_LT(ci, 0.8) << layer;
    }
}

// Ten hot rainless days (air 19 to 33 C, deficits to 4 kPa), tree only,
// stepped as the site's time loop does: each sub-step's gross assimilation
// and transpiration, and whether the layers the roots reach held any water
// above their floors once the flows were applied.
struct DryDays {
    double gpp[2] = {0, 0};  // gC m-2, day 1 and days 2 to 10
    double transpired[2] = {0, 0};  // mm
    double gppWithoutWater = 0;     // in daylit sub-steps whose roots found no water
};

DryDays runHotDays(const std::string& name, const char* waterFraction) {
    TestSite t(name);
    std::string forcing;
    char line[160];
    for (int i = 0; i <= 10 * 24; ++i) {
        const int day = 181 + i / 24, hour = i % 24;
        const double sun = std::max(std::sin(M_PI * (hour - 6) / 12.0), 0.0);
        const double T = 26 + 7 * std::sin(2 * M_PI * (hour - 9) / 24.0);
        std::snprintf(line, sizeof line, "%d, %d, 0, %.2f, %.3f, 2.0, %.1f, %.1f, 0, 99.5, 400\n", day, hour, T,
                      0.8 + 3.5 * sun, 900 * sun, 300 + 3 * T);
        forcing += line;
    }
    test::writeText(t.dir + "forcing.txt", forcing);
    t.calls->answers["site.par/_dt"] = "300";
    if (waterFraction != nullptr) {
        t.calls->answers["soil.par/_W0"] = waterFraction;
        t.calls->answers["soil.par/_Wd"] = waterFraction;
    }
    DryDays d;
    Site& s = t.site;
    EXPECT_TRUE(s.input(t.dir + "forcing.txt")) << s.error;
    EXPECT_TRUE(s.initialize(t.dir)) << s.error;
    for (std::size_t k = 1; k < s.records.size(); ++k) {
        const ForcingRecord& rec = s.records[k];
        for (int i = 0; i < rec.interval; i += s._dt) {
            const ForcingRecord r = interpolate(s.records[k - 1], rec, (0.5 * s._dt + i) / rec.interval);
            if (!(s.tree.energyStep(r, s) && s.soil.energyStep(r, s))) {
                ADD_FAILURE() << s.error;
                return d;
            }
            double room = 0;
            for (double w : s.soil.uptakeRoom) room += w;
            if (!(s.tree.waterStep(r, s) && s.soil.waterStep(r, s))) {
                ADD_FAILURE() << s.error;
                return d;
            }
            const double gpp = s.tree.foliage.leaf.grossAssimilation * s._dt * 12e-6;  // gC m-2
            const int part = rec.day == 181 ? 0 : 1;
            d.gpp[part] += gpp;
            d.transpired[part] += s.tree.water.transpiration * s._dt;
            if (r.globalRadiation >= 1 && room <= 0) d.gppWithoutWater += gpp;
        }
    }
    return d;
}

// Roots that find no water above the layers' floors give the leaves none
// to pass: the stomata pass only what the roots supply, and A is what
// crosses those stomata. A soil at 0.0266 everywhere (the floor 0.0265)
// holds 0.64 mm above its floors, which the first day transpires; the
// carbon gained for it is what the same days give per mm over a moist soil.
// (Assimilation once went on as if the soil were moist: 22 gC m-2 in days 2
// to 10 with nothing transpired.)
TEST(WaterUse, ADrySoilGainsCarbonOnlyForTheWaterItGives) {
    const DryDays moist = runHotDays("hotmoist", nullptr);
    const DryDays dry = runHotDays("hotdry", "0.0266");
    const double moistPerMm = (moist.gpp[0] + moist.gpp[1]) / (moist.transpired[0] + moist.transpired[1]);
    const double dryPerMm = (dry.gpp[0] + dry.gpp[1]) / (dry.transpired[0] + dry.transpired[1]);
    std::printf("moist: %.2f gC m-2 for %.2f mm; dry: %.3f gC m-2 for %.3f mm (days 2-10: %.4f gC, %.4f mm)\n",
                moist.gpp[0] + moist.gpp[1], moist.transpired[0] + moist.transpired[1], dry.gpp[0] + dry.gpp[1],
                dry.transpired[0] + dry.transpired[1], dry.gpp[1], dry.transpired[1]);
    EXPECT_GT(moist.transpired[1], 5.0);
    EXPECT_NEAR(dry.transpired[0] + dry.transpired[1], 0.635, 0.01);  // what the free layers held above their floors
    EXPECT_LE(dryPerMm, 2 * moistPerMm);
    EXPECT_LT(dry.gpp[1], 1e-3 * moist.gpp[1]);
    EXPECT_LT(dry.gppWithoutWater, 1e-3 * moist.gpp[1]);
}

// Held to a share of its conductance, a pass's A is the photosynthesis at
// the Ci where the CO2 balance closes through that conductance and the
// boundary layer in series, and Ci falls.

// A layer whose roots find less than its stomata would pass transpires
// exactly what they find, through the conductance that passes it: noon of
// the fixture's summer day over a soil at its floors but for a third of
// what the open stomata would pass in its third layer, then none.
TEST(WaterUse, TranspirationIsTheRootsSupply) {
    TestSite t("supply");
    Site& s = t.site;
    ASSERT_TRUE(s.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(s.initialize(t.dir)) << s.error;
    const ForcingRecord& r = s.records[12];
    ASSERT_GT(r.globalRadiation, 100);
    Plant& tree = s.tree;
    // what the stomata pass with the leaves' boundary layers (kg m-2 s-1)
    auto passed = [&] {
        const double w = tree.water.wetFraction[0];
        const double boundary = 1 / (2 * tree.lai() * vapourConductance(tree.aero, tree.foliage._dim));
        return (1 - w) * r.airDensity * tree.water.deficit[0] / (1 / tree.foliage.leaf.stomatalConductance + boundary);
    };
    ASSERT_TRUE(tree.energyStep(r, s)) << s.error;
    const double openA = tree.foliage.leaf.grossAssimilation, open = passed();
    ASSERT_GT(open, 0);
    for (double extra : {open / 3 * s._dt, 0.0}) {
        Soil& soil = s.soil;
        for (std::size_t i = 0; i < soil.layers(); ++i) soil.W[i] = soil.floorWater(i);
        soil.W[2] += extra;
        ASSERT_TRUE(tree.energyStep(r, s)) << s.error;
        const double supply = extra / s._dt;  // kg m-2 s-1
        EXPECT_NEAR(tree.water.transpiration, supply, 1e-9 * open) << extra;
        EXPECT_NEAR(passed(), supply, 1e-9 * open) << extra;
        if (extra > 0) {
            // a third of the conductance: less carbon, but more than a
            // third, since Ci falls and the CO2 drawn in grows
            EXPECT_LT(tree.foliage.leaf.grossAssimilation, 0.9 * openA);
            EXPECT_GT(tree.foliage.leaf.grossAssimilation, openA / 3);
        } else {
            EXPECT_EQ(tree.foliage.leaf.grossAssimilation, 0);
        }
    }
}
}  // namespace
}  // namespace ecfx
