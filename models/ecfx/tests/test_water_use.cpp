// Transpiration and CO2 uptake pass the same stomata: over a year of
// output, each layer's water loss is what its own assimilation implies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

}  // namespace
}  // namespace ecfx
