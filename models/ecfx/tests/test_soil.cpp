// The soil's surface balance, water movement and heat conduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "EcfxConstants.h"
#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::TestSite;

// An initialized tree-only site and one of its records.
struct SoilSite : TestSite {
    ForcingRecord r;
    explicit SoilSite(const std::string& name) : TestSite(name) {
        EXPECT_TRUE(site.input(dir + "forcing.txt"));
        EXPECT_TRUE(site.initialize(dir)) << site.error;
        r = site.records[13];
    }
    Soil& soil() { return site.soil; }
};

TEST(SoilWater, FrozenSurfaceHasNoVapourTerm) {
    SoilSite s("frozen");
    s.soil().T[0] = s.soil().T[1] = 270;
    s.site.tree.water.down[1] = 0;
    // a winter night's canopy above
    s.site.tree.canopyTemperature = 268;
    s.site.tree.radiation.visibleOutBottom = 0;
    s.site.tree.radiation.longWaveOutBottom = 280;
    ASSERT_TRUE(s.soil().surfaceBalance(s.r, s.site));
    ASSERT_LT(s.soil().skinTemperature, kZeroCelsius);
    EXPECT_EQ(s.soil().dW[0], 0);
    // above freezing, drying air takes water from the top layer
    s.soil().T[0] = s.soil().T[1] = 295;
    s.site.tree.canopyHumidity = 0.002;
    ASSERT_TRUE(s.soil().surfaceBalance(s.r, s.site));
    EXPECT_LT(s.soil().dW[0], 0);
}

TEST(SoilWater, DryingSurfaceResistsEvaporation) {
    // Evaporation passes the surface's resistance exp(8.206 - 4.255 W) (s
    // m-1, W the top layer's relative wetness) in series with the air's,
    // from the humidity of the pores' air, in equilibrium with the water's
    // matric potential psi at the layer's temperature T: exp(psi Mw / (R
    // T)) of saturation at the surface's temperature Ts; dew forms through
    // the air's alone. Cases:
    // wetness, and the share of the air's conductance evaporation keeps.
    SoilSite s("resistance");
    Soil& soil = s.soil();
    s.site.tree.water.down[1] = 0;
    const double full = soil._porosity * soil.dz[0] * 1000;  // kg m-2
    const double rho = s.r.airDensity;
    for (double wetness : {1.0, 0.6, 0.3, 0.1, 0.05}) {
        soil.W[0] = wetness * full;
        soil.T[0] = soil.T[1] = 295;
        s.site.tree.canopyHumidity = 0.006;
        // the air's conductance of the wind the sub-step before left
        const double gAir = vapourConductance(soil.aero, soil._rgh);  // m s-1
        ASSERT_TRUE(soil.surfaceBalance(s.r, s.site));
        const double rSoil = std::exp(8.206 - 4.255 * wetness);        // s m-1
        const double Ts = soil.skinTemperature;
        const double psi = -3.3 * std::pow(wetness, -6.6);             // J kg-1
        const double pores = std::exp(psi * 0.018016 / (8.314 * 295)) * 0.611 *
                             std::exp(17.502 * (Ts - 273.15) / (Ts - 273.15 + 240.97)) * 0.622 / s.r.airPressure;
        EXPECT_NEAR(soil.vapourConductance, 1 / (1 / gAir + rSoil), 1e-12) << wetness;
        if (wetness < 0.2) {
            // the pores' air is drier than the canopy's (0.1), or the layer
            // is at its floor (0.05): nothing evaporates, and none is taken
            // from the air
            EXPECT_LT(pores, 0.006) << wetness;
            EXPECT_EQ(soil.evaporation, 0) << wetness;
            EXPECT_NEAR(soil.surfaceHumidity, 0.006, 1e-15) << wetness;
            continue;
        }
        const double expected = (pores - 0.006) * rho / (1 / gAir + rSoil);
        EXPECT_NEAR(soil.surfaceHumidity, pores, 1e-12) << wetness;
        EXPECT_NEAR(soil.evaporation / expected, 1, 1e-9) << wetness;
        EXPECT_NEAR(soil.latentHeat, kLatentHeat * soil.evaporation, 1e-9) << wetness;
    }
    // dew on a half-dry surface: the air's conductance alone
    soil.W[0] = 0.3 * full;
    s.site.tree.canopyHumidity = 0.03;
    const double gAir = vapourConductance(soil.aero, soil._rgh);
    ASSERT_TRUE(soil.surfaceBalance(s.r, s.site));
    EXPECT_LT(soil.evaporation, 0);
    EXPECT_NEAR(soil.evaporation, (soil.surfaceHumidity - 0.03) * rho * gAir, 1e-12);
}

// Mean of a column over the data lines of an output file whose hour is
// in the night (20:00 to 04:30; the test forcing's sun is up 6 to 18 h).
double nightMean(const std::string& path, int column) {
    double sum = 0;
    int n = 0;
    for (const std::vector<double>& row : test::dataValues(path)) {
        const double hour = row[1];
        if (hour >= 5 && hour < 20) continue;
        sum += row[column < 0 ? row.size() + column : column];
        ++n;
    }
    return n > 0 ? sum / n : 0.0;
}

TEST(SoilWater, SummerNightsUnderTheCanopyEvaporateLittle) {
    // Four dry summer days, half-hourly, tree over shrub: at night the
    // foliage and stems give next to nothing and the soil, its top layer
    // some 60 % of saturation, evaporates into canopy air 0.3 kPa short of
    // saturation. A surface counted saturated at any wetness gave about
    // 50 W m-2 all night (the potential rate through the air's conductance).
    test::ForcingSpec spec;
    spec.days = 4;
    spec.step = 1800;
    spec.rain = 0;
    TestSite t("nights", spec);
    t.calls->answers["site.par/_type"] = "1";
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt")) << t.site.error;
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;
    const double siteLE = nightMean(t.dir + "site.csv", 6), soilLE = nightMean(t.dir + "soil.csv", -1);
    std::printf("night LE: site %.1f, soil %.1f W m-2\n", siteLE, soilLE);
    // (21 W m-2 with the surface at the mean of the top 15 cm, 2 K warmer)
    EXPECT_LT(siteLE, 18);
    EXPECT_LT(soilLE, 18);
    EXPECT_GT(soilLE, 5);                // the canopy air is short of saturation
    EXPECT_LT(siteLE - soilLE, 2);       // dry foliage and stems: only the night's minimum conductance
}

TEST(SoilHeat, TheSurfaceExchangesAtItsOwnTemperature) {
    // The surface holds no heat: at its temperature, what it keeps of its
    // net radiation after H and LE conducts into the top layer through the
    // layer's upper half. Cases: top layer and canopy air temperatures (K),
    // visible and long-wave light reaching the ground (W m-2), the canopy
    // air's humidity (kg kg-1). On a clear night the surface is cooler than
    // the layer under it, and in the sun warmer.
    struct Case {
        double layer, air, visible, longWave, humidity;
        int sign;  // of the surface's temperature less the layer's
    };
    SoilSite s("skin");
    Soil& soil = s.soil();
    s.site.tree.water.down[1] = 0;
    for (const Case& c : {Case{289, 286, 0, 330, 0.009, -1}, Case{291, 294, 300, 420, 0.010, 1},
                          Case{283, 283, 0, 300, 0.002, -1}, Case{300, 297, 600, 450, 0.015, 1}}) {
        soil.T[0] = c.layer;
        soil.T[1] = c.layer + 2;  // warmer below, as at night
        s.site.tree.canopyTemperature = c.air;
        s.site.tree.canopyHumidity = c.humidity;
        s.site.tree.radiation.visibleOutBottom = c.visible;
        s.site.tree.radiation.longWaveOutBottom = c.longWave;
        ASSERT_TRUE(soil.surfaceBalance(s.r, s.site));
        double capacity = 0, conductivity = 0;
        soil.layerHeatProperties(0, capacity, conductivity);
        const double conducted = conductivity / (soil.dz[0] / 2) * (soil.skinTemperature - c.layer);  // W m-2
        EXPECT_NEAR(soil.surfaceFlux, conducted, 0.5 + 0.01 * std::fabs(conducted)) << c.layer;
        EXPECT_EQ(soil.skinTemperature > c.layer ? 1 : -1, c.sign) << c.layer;
        EXPECT_NEAR(soil.netRadiation, (1 - soil._refl) * c.visible + c.longWave - kSigma * std::pow(soil.skinTemperature, 4),
                    1e-9);
        EXPECT_NEAR(soil.sensibleHeat,
                    s.r.airDensity * kCpAir * soil.heatConductance * (soil.skinTemperature - c.air), 1e-9);
    }
}

TEST(SoilWater, RainBeyondTheFreeRoomRunsOff) {
    SoilSite s("runoff");
    Soil& soil = s.soil();
    const double full = soil._porosity * soil.dz[0] * 1000;  // kg m-2
    soil.W[0] = full - 0.5;
    s.site.tree.water.down[1] = 0.2;  // 2 kg m-2 in a 10 s sub-step
    ASSERT_TRUE(soil.surfaceBalance(s.r, s.site));
    EXPECT_NEAR(soil.W[0], full, 1e-12);
    EXPECT_NEAR(soil.runoff, 1.5, 1e-12);
    // the next dry sub-step offers nothing again
    s.site.tree.water.down[1] = 0;
    ASSERT_TRUE(soil.surfaceBalance(s.r, s.site));
    EXPECT_EQ(soil.runoff, 0);
}

TEST(SoilWater, LayerLimits) {
    SoilSite s("limits");
    Soil& soil = s.soil();
    const std::size_t N = soil.layers();
    soil.conductHeat();  // the heat capacities
    std::fill(soil.dW.begin(), soil.dW.end(), 0.0);
    std::fill(soil.G.begin(), soil.G.end(), 0.0);
    s.site.tree.water.transpiration = 0;
    const double wmin1 = 0.05 * soil._porosity * soil.dz[1] * 1000;
    const double w2 = soil.W[2], deepest = soil.W[N - 1];
    soil.dW[1] = -(soil.W[1] - wmin1) - 3;  // 3 kg m-2 below the floor
    ASSERT_TRUE(soil.waterStep(s.r, s.site));
    EXPECT_NEAR(soil.W[1], wmin1, 1e-12);
    EXPECT_NEAR(soil.W[2], w2 - 3, 1e-12);  // taken from the layer below
    EXPECT_EQ(soil.W[N - 1], deepest);
    // a top layer warmed far above the air keeps the heat it was given
    // (once held at the air + 5 K, which lost heat the budgets counted in)
    soil.T[0] = s.r.airTemperatureK + 4.9;
    const double T0 = soil.T[0], G0 = 1e5;  // K, W m-2
    soil.G[0] = G0;
    ASSERT_TRUE(soil.waterStep(s.r, s.site));
    EXPECT_GT(soil.T[0], s.r.airTemperatureK + 5);
    EXPECT_NEAR(soil.T[0], T0 + G0 * s.site._dt / (soil.C[0] * soil.dz[0]), 1e-9);
}

TEST(SoilWater, TwoLayersDropTheSurplus) {
    TestSite t("twolayers");
    test::writeText(t.dir + "soil.par", "\n_dz1 0.1\n_dz2 0.5\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    Soil& soil = t.site.soil;
    ASSERT_EQ(soil.layers(), 2u);
    const double deepT = soil.T[1], deepW = soil.W[1];
    soil.conductHeat();
    std::fill(soil.dW.begin(), soil.dW.end(), 0.0);
    soil.dW[0] = 1000;
    ASSERT_TRUE(soil.waterStep(t.site.records[3], t.site));
    EXPECT_NEAR(soil.W[0], soil._porosity * 0.1 * 1000, 1e-9);
    EXPECT_EQ(soil.W[1], deepW);
    EXPECT_EQ(soil.T[1], deepT);
}

TEST(SoilWater, MoistureFactor) {
    for (double kw : {0.0, 0.1}) {
        SoilSite s("moisture" + std::to_string(static_cast<int>(kw * 10)));
        Soil& soil = s.soil();
        soil._kw = kw;
        std::fill(soil.dW.begin(), soil.dW.end(), 0.0);
        soil.moveWater(10);
        const double theta = soil.W[1] / 1000 / soil.dz[1];
        EXPECT_NEAR(soil.moistureFactor, kw == 0 ? 1.0 : theta * theta / (theta * theta + 0.1), 1e-12);
    }
}

TEST(SoilHeat, LayersGainWhatTheSurfaceGivesLessWhatLeavesTheBottom) {
    SoilSite s("heatbudget");
    Site& site = s.site;
    Soil& soil = s.soil();
    const std::size_t N = soil.layers();
    int checked = 0;
    for (std::size_t k = 1; k < 25; ++k) {
        for (int i = 0; i < site.records[k].interval; i += site._dt) {
            const ForcingRecord r = interpolate(site.records[k - 1], site.records[k], (0.5 * site._dt + i) / site.records[k].interval);
            ASSERT_TRUE(site.tree.energyStep(r, site));
            ASSERT_TRUE(soil.surfaceBalance(r, site));
            const double surface = soil.G[0];  // Rn - H (W m-2)
            soil.moveWater(site._dt);
            soil.conductHeat();
            const double bottom = soil.G[N - 1];  // into the deepest layer
            double before = 0;
            for (std::size_t j = 0; j + 1 < N; ++j) before += soil.C[j] * soil.dz[j] * soil.T[j];
            ASSERT_TRUE(site.tree.waterStep(r, site));
            ASSERT_TRUE(soil.waterStep(r, site));
            double after = 0;
            for (std::size_t j = 0; j + 1 < N; ++j) after += soil.C[j] * soil.dz[j] * soil.T[j];
            EXPECT_NEAR(after - before, site._dt * (surface - bottom), 1e-3);  // J m-2
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
    // 100 W m-2 into the 0.05 m top layer for an hour warms it by about 2.4 K
    const double heat = soil.C[0] * soil.dz[0];  // J m-2 K-1
    EXPECT_NEAR(100 * 3600 / heat, 2.4, 0.6);
}

TEST(SoilHeat, SinusoidalSurfaceAgainstTheHeatEquation) {
    Site site;
    site._dt = 30;
    Soil& soil = site.soil;
    soil.dz.assign(100, 0.02);  // 2 m in 2 cm layers
    soil._W0 = soil._Wd = 0.3;
    soil._ks = 1e-30;           // no water moves
    soil.surfaceTemperature = 288.15;
    soil._Td = 288.15;
    soil.setupLayers();
    ForcingRecord r;
    const double mean = 288.15, amplitude = 8, omega = 2 * M_PI / 86400;
    // the conductivity the layers use, from one flux across a known step
    soil.T[0] = mean + 1;
    soil.conductHeat();
    const double lambda = soil.G[1] * soil.dz[1] / 1.0;  // W m-1 K-1
    const double kappa = lambda / soil.C[1];              // m2 s-1
    const double depth = std::sqrt(2 * kappa / omega);    // damping depth (m)
    soil.T.assign(100, mean);

    const int days = 8, perDay = 86400 / site._dt;
    std::vector<double> high(100, -1e9), low(100, 1e9), whenHigh(100, 0);
    for (int n = 0; n < days * perDay; ++n) {
        const double t = n * site._dt;
        soil.T[0] = mean + amplitude * std::sin(omega * t);
        r.airTemperatureK = soil.T[0];
        std::fill(soil.G.begin(), soil.G.end(), 0.0);
        soil.conductHeat();
        soil.G[0] = 0;
        ASSERT_TRUE(soil.waterStep(r, site));
        if (n >= (days - 1) * perDay)
            for (std::size_t i = 0; i < 100; ++i) {
                if (soil.T[i] > high[i]) high[i] = soil.T[i], whenHigh[i] = t;
                low[i] = std::min(low[i], soil.T[i]);
            }
    }
    for (std::size_t i : {3u, 6u, 10u}) {
        const double z = 0.02 * i;  // below the top layer's centre
        const double ratio = (high[i] - low[i]) / 2 / amplitude;
        EXPECT_NEAR(ratio / std::exp(-z / depth), 1, 0.1) << i;
        const double lag = whenHigh[i] - whenHigh[0];  // s
        EXPECT_NEAR(lag / (z / depth / omega), 1, 0.1) << i;
    }
}


// Sixty rainless summer days, tree over shrub: the soil's evaporation and
// the roots' uptake take only the water the free layers lose and what the
// fixed deepest layer gives through the flow between it and the layer
// above. Over a soil started at its driest (0.03 of water in every layer;
// the floor is 5 % of the porosity, 0.0265) a layer pushed below its floor
// was once topped up from below, down to the deepest layer, and the surface
// stayed saturated: 47 mm evaporated and transpired where the free layers
// lost 22. Roots all in the top 5 cm (`_zr` 1e-6 m leaves the layers below
// no root share) take only from it: counting the water of the layers
// without roots, the roots once took 8 mm that no layer gave.
TEST(SoilWater, ADrySoilGivesOnlyTheWaterItHas) {
    struct Case {
        const char* name;
        const char* W;   // initial water fraction of every layer; null: the defaults
        const char* zr;  // root depth (m); null: the default
    };
    for (const Case& c : {Case{"drysoil", "0.03", nullptr}, Case{"shallowroots", nullptr, "1e-6"}}) {
        TestSite t(c.name);
        std::string forcing = "# day hour minute T vpd wind gsr lw rain pressure co2\n";
        char line[160];
        for (int i = 0; i <= 60 * 24; ++i) {
            const int day = 152 + i / 24, hour = i % 24;
            const double sun = std::sin(M_PI * (hour - 6) / 12.0);
            const double T = 20 + 6 * std::sin(2 * M_PI * (hour - 9) / 24.0);
            std::snprintf(line, sizeof line, "%d, %d, 0, %.2f, %.3f, 2.0, %.1f, %.1f, 0, 99.5, 400\n", day, hour, T,
                          0.5 + 1.5 * std::max(sun, 0.0), std::max(sun, 0.0) * 700, 300 + 3 * T);
            forcing += line;
        }
        test::writeText(t.dir + "forcing.txt", forcing);
        t.calls->answers["site.par/_type"] = "1";
        t.calls->answers["site.par/_dt"] = "300";
        if (c.W != nullptr) {
            t.calls->answers["soil.par/_W0"] = c.W;
            t.calls->answers["soil.par/_Wd"] = c.W;
        }
        if (c.zr != nullptr) t.calls->answers["soil.par/_zr"] = c.zr;
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt")) << t.site.error;
        ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
        Site& s = t.site;
        Soil& soil = s.soil;
        const std::size_t N = soil.layers();
        if (c.zr != nullptr)
            for (std::size_t i = 1; i < N; ++i) ASSERT_EQ(soil.rootFraction[i], 0) << "layer " << i;
        auto freeWater = [&] {
            double w = 0;
            for (std::size_t i = 0; i + 1 < N; ++i) w += soil.W[i];
            return w;
        };
        const double start = freeWater();
        double evaporation = 0, transpiration = 0, fromDeepest = 0;  // kg m-2
        for (std::size_t k = 1; k < s.records.size(); ++k) {
            const ForcingRecord& rec = s.records[k];
            for (int i = 0; i < rec.interval; i += s._dt) {
                const ForcingRecord r = interpolate(s.records[k - 1], rec, (0.5 * s._dt + i) / rec.interval);
                ASSERT_TRUE(s.tree.energyStep(r, s) && s.shrub.energyStep(r, s) && soil.energyStep(r, s)) << s.error;
                // the flow between the last free layer and the deepest
                fromDeepest -= soil.bottomOutflow;
                ASSERT_TRUE(s.tree.waterStep(r, s) && s.shrub.waterStep(r, s) && soil.waterStep(r, s)) << s.error;
                evaporation += soil.evaporation * s._dt;
                transpiration += (s.tree.water.transpiration + s.shrub.water.transpiration) * s._dt;
            }
        }
        const double lost = start - freeWater();
        std::printf("%s: free layers lost %.2f mm, the deepest gave %.2f; soil evaporation %.2f, transpiration %.2f mm\n",
                    c.name, lost, fromDeepest, evaporation, transpiration);
        EXPECT_LE(evaporation + transpiration, lost + fromDeepest + 1e-6) << c.name;
        // and, nothing running off or draining, that is all they gave
        EXPECT_NEAR(evaporation + transpiration, lost + fromDeepest, 1e-6) << c.name;
        for (std::size_t i = 0; i + 1 < N; ++i)
            EXPECT_GE(soil.W[i], 0.05 * soil._porosity * soil.dz[i] * 1000 * (1 - 1e-12)) << c.name << " layer " << i;
    }
}

}  // namespace
}  // namespace ecfx
