// The physics of the step against what forests and the conservation laws
// require: where heat and water go, which way they flow, and the units of
// the conductances, under ordinary years and under frost, drought, gale,
// calm and dark wet spells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "SlvxForcing.h"
#include "SlvxModel.h"
#include "SlvxYearFixture.h"

namespace {

constexpr double kCp = 1004.64;     // J/kg/K
constexpr double kLv = 2510400.0;   // J/kg
constexpr double kPressure = 97585.13;

// Steady weather of a spell.
struct Weather {
    double tAir;      // K
    double rh;        // relative humidity (0 to 1)
    double wind;      // m/s
    double shortwave; // W/m2
    double rain;      // mm per hour
    double sky = 0.8; // emissivity of the sky: 0.8 clear, 1 overcast
};

double saturationHumidity(double T) {
    const double tC = T - 273.16;
    const double e = 610.78 * std::pow(10.0, 7.5 * tC / (tC + 237.3));
    return 0.622 * e / (kPressure - 0.378 * e);
}

// `hours` records of steady weather from day `day`, with the long-wave of a
// clear sky; with `days` the sun rises at 6 and sets at 18, `shortwave` at noon.
std::vector<double> steadyForcing(std::size_t hours, const Weather& w, double day = 180, bool days = false) {
    std::vector<double> r;
    for (std::size_t i = 0; i < hours; ++i) {
        const double hour = static_cast<double>(i % 24);
        const double sun = days ? std::max(0.0, std::sin(3.14159265358979 * (hour - 6) / 12)) : 1.0;
        const double fields[11] = {2001, day + static_cast<double>(i / 24), hour,
                                   w.tAir, w.rh * saturationHumidity(w.tAir), w.wind, w.shortwave * sun,
                                   w.sky * 5.67e-8 * std::pow(w.tAir, 4), w.rain, kPressure, 380};
        r.insert(r.end(), fields, fields + 11);
    }
    return r;
}

// The state a step starts from, for the balances of that step.
struct Before {
    double t_u, t_s, t_g, t_d, t_c, w_u, w_s, w_g, w_d, drain, cap_g, shf_total, ustar_a1, lai;
    explicit Before(const SlvxModel& m)
        : t_u(m.t_u), t_s(m.t_s), t_g(m.t_g), t_d(m.t_d), t_c(m.t_c), w_u(m.w_u), w_s(m.w_s), w_g(m.w_g),
          w_d(m.w_d), drain(m.drain), cap_g(m.cap_g), shf_total(m.shf_total), ustar_a1(m.ustar_a1),
          lai(m.lai) {}
};

// Steps the model over the records; `check` sees every step with the state
// it started from.
void stepOver(SlvxModel& m, const std::vector<double>& records,
              const std::function<void(const SlvxModel&, const Before&)>& check = nullptr) {
    for (std::size_t i = 0; i + 11 <= records.size(); i += 11) {
        m.copyRecord(&records[i]);
        if (m.t_u <= 0) m.initFirstRecord();
        const Before before(m);
        ASSERT_TRUE(m.step()) << "record " << i / 11;
        if (check) check(m, before);
    }
}

SlvxModel freshModel() {
    SlvxModel m;
    m.spinup = 1;  // no output rows
    m.setUp();
    return m;
}

double vapourFlux(const SlvxStepTerms& s) { return s.Eu2 + s.Tr2 + s.Es2 + s.Eg; }  // kg/m2/s

class SlvxPhysics : public SlvxYearForcing {};

// The canopy air holds no heat: what leaves, stems and ground give it leaves
// through the air above, so its temperature is a conductance-weighted mean
// of theirs and the air's, and H has the sign of Tc - Ta.
TEST_F(SlvxPhysics, CanopyAirLiesBetweenTheAirAboveAndItsSources) {
    SlvxModel m = freshModel();
    int warmHours = 0, coolHours = 0, nights = 0, dewNights = 0;
    double nightLE = 0;
    stepOver(m, *forcing, [&](const SlvxModel& m, const Before&) {
        const double low = std::min({m.t_air, m.t_u, m.t_s, m.t_g});
        const double high = std::max({m.t_air, m.t_u, m.t_s, m.t_g});
        ASSERT_GE(m.t_c, low - 1e-9);
        ASSERT_LE(m.t_c, high + 1e-9);
        ASSERT_GE(m.shf_total * (m.t_c - m.t_air), 0);
        if (m.t_c > m.t_air + 0.1) ++warmHours;
        if (m.t_c < m.t_air - 0.1) ++coolHours;
        if (m.sw_in == 0) {
            ++nights;
            if (m.terms.Eu2 < 0) ++dewNights;
            nightLE += m.terms.LE;
        }
    });
    // by day the sunlit canopy warms its air, at night it cools it, and dew forms
    EXPECT_GT(warmHours, 2000);
    EXPECT_GT(coolHours, 2000);
    EXPECT_GT(dewNights, nights / 50);
    EXPECT_LT(nightLE / nights, 10);  // W/m2: little vapour leaves a cooled canopy
}

// The ground's heat: what it absorbs, less its latent heat, what it gives the
// canopy air and what it conducts to the deep layer, is its heat change; so
// is G, the soil's heat change, with the deep layer's. Under an ordinary year
// and under a 45-day frost.
TEST_F(SlvxPhysics, TheGroundsBalanceHoldsEveryHour) {
    // a month at 10 degrees Celsius warms the soil, then 45 dark days at -20
    std::vector<double> frost = steadyForcing(30 * 24, {283.16, 0.8, 2, 0, 0}, 1);
    const std::vector<double> cold = steadyForcing(45 * 24, {253.16, 0.8, 2, 0, 0}, 31);
    frost.insert(frost.end(), cold.begin(), cold.end());
    const std::vector<double>* spells[] = {forcing, &frost};
    for (const std::vector<double>* spell : spells) {
        SlvxModel m = freshModel();
        double maxGap = 0;
        stepOver(m, *spell, [&](const SlvxModel& m, const Before& b) {
            const SlvxStepTerms& s = m.terms;
            const double dt = m.dt;
            const double groundGain = b.cap_g * (m.t_g - b.t_g) / dt;  // W/m2
            const double deepGain = m.cap_d * (m.t_d - b.t_d) / dt;
            const double absorbed = s.Sg + s.Lg - kLv * s.Eg - m.shf_ground;
            maxGap = std::max(maxGap, std::fabs(groundGain + deepGain - absorbed));
            ASSERT_NEAR(s.G, -(groundGain + deepGain), 1e-6);
        });
        EXPECT_LT(maxGap, 1e-6);
        if (spell == &frost) {
            // the top soil follows the air, though the deep layer, still warm,
            // gives it heat
            EXPECT_LT(m.t_g - m.t_air, 2);
            EXPECT_GT(m.t_d - m.t_air, 20);
            EXPECT_GT(m.terms.G, 5);
        }
    }
}

// Leaves and stems: their heat change is what they absorb less their latent
// heat and what they give the canopy air through both sides; in a gale, a
// hot drought and an ordinary summer afternoon they stay near the air.
TEST_F(SlvxPhysics, StemsAndLeavesKeepTheirBalanceInGaleAndDrought) {
    const struct {
        const char* name;
        Weather weather;
        double theta;  // soil water of both layers
        double limit;  // K from the air, at most
    } cases[] = {
        {"gale", {293.16, 0.5, 30, 800, 0}, 0.36, 3},
        {"drought", {308.16, 0.25, 2, 900, 0}, 0.23, 15},
        {"summer afternoon", {298.16, 0.5, 2.5, 700, 0}, 0.33, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel m;
        m.spinup = 1;
        m.theta_g = m.theta_d = c.theta;
        m.setUp();
        double warmest = 0;
        stepOver(m, steadyForcing(72, c.weather, 180, true), [&](const SlvxModel& m, const Before& b) {
            const SlvxStepTerms& s = m.terms;
            const double rhoCp = s.rho * kCp;
            const double stems = s.Ss + s.Ls - kLv * s.Es2 - rhoCp * 2 * m.sai * s.ghs * (m.t_s - m.t_c);
            const double leaves = s.Su + s.Lu - kLv * (s.Eu2 + s.Tr2) - rhoCp * 2 * b.lai * s.ghu * (m.t_u - m.t_c);
            ASSERT_NEAR(s.Cs * (m.t_s - b.t_s) / m.dt, stems, 1e-6);
            ASSERT_NEAR(s.Cu * (m.t_u - b.t_u) / m.dt, leaves, 1e-6);
            warmest = std::max({warmest, std::fabs(m.t_s - m.t_air), std::fabs(m.t_u - m.t_air)});
        });
        EXPECT_LT(warmest, c.limit);
    }
}

// The stability parameter is z / L with the Obukhov length of the last
// step's sensible heat, L = -rho cp T ustar^3 / (k g H), rho cp in J/m3/K.
TEST_F(SlvxPhysics, StabilityUsesTheAirsVolumetricHeatCapacity) {
    SlvxModel m = freshModel();
    int nights = 0, stableNights = 0;
    stepOver(m, *forcing, [&](const SlvxModel& m, const Before& b) {
        const SlvxStepTerms& s = m.terms;
        const double rho = m.p_air / (287.04 * b.t_c);
        const double obukhov = -rho * kCp * ((m.t_air + b.t_c) / 2) * std::pow(b.ustar_a1, 3) /
                               (0.41 * 9.80616 * b.shf_total);
        ASSERT_NEAR(s.zeta1, m.z_c / obukhov, 1e-9 * (1 + std::fabs(s.zeta1)));
        if (m.sw_in == 0) {
            ++nights;
            if (s.zeta1 > 0.1) ++stableNights;
        }
    });
    // most nights are stable
    EXPECT_GT(stableNights, nights / 2);
}

// Gravity drains the top layer: thirty dark days under an overcast sky in
// saturated air without rain, from equal water in both layers, cannot wet it.
TEST_F(SlvxPhysics, ThirtyDarkDaysDoNotWetTheTopLayer) {
    SlvxModel m = freshModel();
    const double start = m.w_g;
    stepOver(m, steadyForcing(30 * 24, {288.16, 1.0, 2, 0, 0, 1.0}),
             [&](const SlvxModel& m, const Before&) { ASSERT_LE(m.w_g, start + 1e-9); });
    EXPECT_LT(m.w_g / (1000 * m.thick_g), 0.36);
}

// Turbulence carries vapour as it carries heat; a leaf's boundary layer
// passes vapour about as well as heat (0.147 against 0.135).
TEST_F(SlvxPhysics, VapourConductancesMatchTheHeatOnes) {
    SlvxModel m = freshModel();
    const std::vector<double> tenDays(forcing->begin(), forcing->begin() + 11 * 240);
    stepOver(m, tenDays, [&](const SlvxModel& m, const Before&) {
        const SlvxStepTerms& s = m.terms;
        ASSERT_EQ(s.gaw, s.ga);
        ASSERT_EQ(s.ggw, s.gg);
        ASSERT_GE(s.gvu / s.ghu, 1.05);
        ASSERT_LE(s.gvu / s.ghu, 1.12);
        ASSERT_GE(s.gvs / s.ghs, 1.05);
        ASSERT_LE(s.gvs / s.ghs, 1.12);
        // the stomata and the boundary layer use the same molar volume 0.029 / rho
        ASSERT_NEAR(s.ghu, std::max(0.159, 0.135 * std::sqrt(m.u_c / m.dim_u)) * 0.029 / s.rho, 1e-15);
    });
}

// The canopy air holds no vapour: unless it is saturated, the vapour of
// leaves, stems and ground (dew when negative) leaves through the air above.
TEST_F(SlvxPhysics, CanopyHumidityPassesOnItsSources) {
    SlvxModel m = freshModel();
    int free = 0;
    stepOver(m, *forcing, [&](const SlvxModel& m, const Before&) {
        const SlvxStepTerms& s = m.terms;
        if (m.q_c >= m.qsat(m.t_c)) return;  // lowered to saturation: fog
        ++free;
        ASSERT_NEAR(vapourFlux(s), s.rho * s.ga * (m.q_c - m.q_air), 1e-12 + 1e-9 * std::fabs(vapourFlux(s)));
    });
    EXPECT_GT(free, 1000);
}

// Leaf and stem stores change by what they catch, less what evaporates (the
// evaporation that LE counts) and what drips: no water vanishes.
TEST_F(SlvxPhysics, CanopyStoresLoseWhatLeCounts) {
    SlvxModel m = freshModel();
    int emptied = 0;
    stepOver(m, *forcing, [&](const SlvxModel& m, const Before& b) {
        const SlvxStepTerms& s = m.terms;
        const double change = m.w_u + m.w_s - b.w_u - b.w_s;  // kg/m2
        ASSERT_NEAR(change, (s.Iu + s.Is - s.Eu2 - s.Es2 - s.Du - s.Ds) * m.dt, 1e-12);
        ASSERT_NEAR(s.LE, kLv * vapourFlux(s), 1e-9);
        if (b.w_u > 0 && m.w_u == 0) ++emptied;
    });
    EXPECT_GT(emptied, 10);
}

// Photosynthesis follows leaf temperature: frozen leaves hardly assimilate,
// and the rate rises from frost to cool (above, light limits it).
TEST_F(SlvxPhysics, GppRespondsToTemperature) {
    const double celsius[] = {-20, 0, 10, 20};
    double gpp[4];
    for (int i = 0; i < 4; ++i) {
        SlvxModel m = freshModel();
        stepOver(m, steadyForcing(48, {273.16 + celsius[i], 0.7, 2, 500, 0}));
        gpp[i] = m.terms.Ag * 1e6;  // umol/m2/s
    }
    EXPECT_LE(gpp[0], 0.1 * gpp[3]) << gpp[0] << " " << gpp[3];
    EXPECT_LT(gpp[1], gpp[2]);
}

// Transpiration obeys Fick's law through the canopy's stomata,
// E = 1.6 An D / (P (cs - ci)), with D the vapour pressure deficit at the
// leaf surface, in a light wind and in a gale; and the leaf surface CO2 is
// drawn down by the canopy's uptake over the boundary layers of all leaves.
TEST_F(SlvxPhysics, TranspirationFollowsFickAndTheLeafSurfaceCo2) {
    for (double wind : {2.0, 20.0}) {
        SCOPED_TRACE(wind);
        SlvxModel m = freshModel();
        stepOver(m, steadyForcing(72, {293.16, 0.5, wind, 500, 0}));
        const SlvxStepTerms& s = m.terms;
        ASSERT_EQ(m.w_u, 0);
        auto vapourPressure = [&](double q) { return q * m.p_air / (0.622 + 0.378 * q); };  // Pa
        const double leafSurface = m.q_c + s.Tr2 / (s.rho * m.lai * s.gvu);
        const double D = vapourPressure(m.qsat(m.t_u)) - vapourPressure(leafSurface);
        const double fick = 0.018 * 1.6 * s.An * D / (m.p_air * (m.cs - m.ci));  // kg/m2/s
        EXPECT_GT(s.Tr2 / fick, 0.8);
        EXPECT_LT(s.Tr2 / fick, 1.2);
        // steady: the drawdown over the leaves' boundary layers carries the uptake
        EXPECT_NEAR((m.co2_a - m.cs) * m.lai * s.gbc / s.An, 1, 0.05);
        EXPECT_LT((m.co2_a - m.cs) * 1e6, 60);  // ppm
    }
}

// Growth respiration is a share of growth: a dark night's loss does not
// depend on it.
TEST_F(SlvxPhysics, NightNeeDoesNotDependOnGrowthRespiration) {
    double nee[3];
    const double loss[3] = {0, 0.3, 0.6};
    for (int i = 0; i < 3; ++i) {
        SlvxModel m = freshModel();
        m.fr_loss = loss[i];
        stepOver(m, steadyForcing(12, {283.16, 0.7, 2, 0, 0}));
        nee[i] = m.terms.NEE;
        EXPECT_GT(nee[i], 0);
    }
    EXPECT_EQ(nee[0], nee[1]);
    EXPECT_EQ(nee[0], nee[2]);
    // by day growth pays it
    SlvxModel a = freshModel(), b = freshModel();
    a.fr_loss = 0;
    b.fr_loss = 0.6;
    stepOver(a, steadyForcing(12, {293.16, 0.6, 2, 600, 0}));
    stepOver(b, steadyForcing(12, {293.16, 0.6, 2, 600, 0}));
    ASSERT_GT(a.terms.NPP, 0);
    EXPECT_NEAR(b.terms.NPP, 0.4 * a.terms.NPP, 0.05 * a.terms.NPP);
}

// Calm hours: the canopy air still exchanges with the air above, stays
// between its sources, and passes on what vapour it gets.
TEST_F(SlvxPhysics, CalmHoursStillMixTheCanopyAir) {
    std::vector<double> calm(forcing->begin() + 11 * 24 * 170, forcing->begin() + 11 * 24 * 180);
    for (std::size_t i = 0; i < calm.size(); i += 11) calm[i + 5] = 0;  // 240 hours without wind
    SlvxModel m = freshModel();
    int signChanges = 0;
    double lastDifference = 0;
    stepOver(m, calm, [&](const SlvxModel& m, const Before&) {
        const SlvxStepTerms& s = m.terms;
        ASSERT_GT(s.ga, 0);
        ASSERT_GE(m.t_c, std::min({m.t_air, m.t_u, m.t_s, m.t_g}) - 1e-9);
        ASSERT_LE(m.t_c, std::max({m.t_air, m.t_u, m.t_s, m.t_g}) + 1e-9);
        const double difference = m.t_c - m.t_air;
        if (difference * lastDifference < 0) ++signChanges;
        lastDifference = difference;
        // what vapour it gets, it passes on (dew when negative)
        if (m.q_c < m.qsat(m.t_c)) {
            ASSERT_NEAR(vapourFlux(s), s.rho * s.ga * (m.q_c - m.q_air), 1e-12 + 1e-9 * std::fabs(vapourFlux(s)));
        }
    });
    // warm by day, cool by night: about two turns a day, not a jump every few hours
    EXPECT_LE(signChanges, 30);
}

// Steady weather gives steady fluxes: after two days of the same record the
// hour-to-hour changes are a slow drift (the soil drying), never an
// alternation; and the intercellular CO2 is where the stomata carry the
// assimilation, An = gs (cs - ci) / 1.6.
TEST_F(SlvxPhysics, SteadyWeatherGivesSteadyFluxes) {
    const struct {
        const char* name;
        Weather weather;
    } cases[] = {
        {"hot", {308.15, 0.3, 3, 800, 0}},
        {"hot gale", {318.15, 0.3, 40, 800, 0}},
        {"mild", {293.15, 0.6, 2, 600, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel m = freshModel();
        std::vector<double> gpp, h;
        stepOver(m, steadyForcing(96, c.weather), [&](const SlvxModel& m, const Before&) {
            const SlvxStepTerms& s = m.terms;
            gpp.push_back(s.Ag * 12 * m.dt);
            h.push_back(m.shf_total);
            if (m.ci > 1.05 * s.Gamma && m.ci < 0.002) {
                ASSERT_NEAR(s.An, m.gs_u * (m.cs - m.ci) / 1.6, 1e-5 * std::fabs(s.An) + 1e-15);
            }
        });
        ASSERT_GT(gpp.back(), 0.05);  // g C/m2/h
        for (std::size_t i = 48; i + 1 < gpp.size(); ++i) {
            EXPECT_LT(std::fabs(gpp[i + 1] - gpp[i]), 0.01 * gpp[i]) << "hour " << i;
            EXPECT_LT(std::fabs(h[i + 1] - h[i]), 3) << "hour " << i;  // W/m2
        }
    }
}

// Thin stands: the short-wave that leaves and stems absorb shrinks with
// their area, as their convection and long-wave do, so ten summer days at
// 800 W/m2 and 2 m/s keep them within 15 K of the air; a stand without stems
// runs with stems that absorb nothing. The light they do not absorb reaches
// the ground.
TEST_F(SlvxPhysics, ThinStandsStayNearTheAir) {
    const struct {
        const char* name;
        double sai, c_u;
    } cases[] = {
        {"sai 0.1", 0.1, 0.36},   {"sai 0.01", 0.01, 0.36}, {"no stems", 0, 0.36},
        {"LAI 0.13", 1, 0.01},    {"LAI 1.1", 1, 1.1 / 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel m;
        m.spinup = 1;
        m.sai = c.sai;
        m.c_u = c.c_u;
        m.setUp();
        double warmest = 0;
        stepOver(m, steadyForcing(240, {298.15, 0.5, 2, 800, 0}, 180, true), [&](const SlvxModel& m, const Before& b) {
            const SlvxStepTerms& s = m.terms;
            warmest = std::max(warmest, std::fabs(m.t_u - m.t_air));
            if (m.sai > 0) warmest = std::max(warmest, std::fabs(m.t_s - m.t_air));
            if (m.sai == 0) {
                ASSERT_EQ(s.Ss, 0);
            }
            ASSERT_GE(b.lai, 0);
            ASSERT_GE(s.Sg, 0);
            ASSERT_NEAR(s.Su + s.Ss + s.Sg, (1 - m.reflectivity) * m.sw_in, 1e-9);
        });
        EXPECT_LT(warmest, 15);
    }
}

// The parameters' short-wave shares hold for the stand of the defaults
// (LAI 4.68, sai 1); a thinner stand absorbs them in the ratio of its
// long-wave emissivity, 1 - exp(-area / (2 diffuse_depth)), to that stand's.
TEST_F(SlvxPhysics, ShortwaveSharesFollowTheAreas) {
    const struct {
        double lai, sai;
    } stands[] = {{4.68, 1}, {1, 0.5}, {0.01, 0.1}, {10, 3}};
    for (const auto& stand : stands) {
        SCOPED_TRACE(stand.lai);
        SlvxModel m = freshModel();
        m.c_u = stand.lai / m.sla;
        m.sai = stand.sai;
        m.setUp();
        std::vector<double> noon = steadyForcing(1, {293.15, 0.5, 2, 800, 0});
        stepOver(m, noon);
        const SlvxStepTerms& s = m.terms;
        const double leaves = std::min(1.0, (1 - std::exp(-stand.lai / 2)) / (1 - std::exp(-4.68 / 2)));
        const double stems = std::min(1.0, (1 - std::exp(-stand.sai / 2)) / (1 - std::exp(-0.5)));
        EXPECT_NEAR(s.Su, (1 - 0.09 - 0.16) * 800 * leaves, 1e-9);
        EXPECT_NEAR(s.Ss, 0.16 * (1 - 0.19) * 800 * stems, 1e-9);
        EXPECT_NEAR(s.Sg, 0.91 * 800 - s.Su - s.Ss, 1e-9);
    }
}

// Calm air over a sunlit canopy still carries its heat away: free convection
// joins the wind, so at 800 W/m2 the canopy air stays within 5 K of the air
// above, and leaves and stems within 15 K, in still and light air and over a
// month of calm, dry weather.
TEST_F(SlvxPhysics, FreeConvectionCarriesTheHeatOfCalmDays) {
    const struct {
        const char* name;
        Weather weather;
        std::size_t days;
    } cases[] = {
        {"still", {298.15, 0.5, 0, 800, 0}, 10},
        {"0.3 m/s", {298.15, 0.5, 0.3, 800, 0}, 10},
        {"0.5 m/s", {298.15, 0.5, 0.5, 800, 0}, 10},
        {"still and dry", {303.15, 0.15, 0, 800, 0}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel m = freshModel();
        double canopyAir = 0, bodies = 0;
        stepOver(m, steadyForcing(24 * c.days, c.weather, 180, true), [&](const SlvxModel& m, const Before&) {
            canopyAir = std::max(canopyAir, m.t_c - m.t_air);
            bodies = std::max({bodies, m.t_u - m.t_air, m.t_s - m.t_air});
        });
        EXPECT_LT(canopyAir, 5);
        EXPECT_LT(bodies, 15);
    }
}

// Rain on a calm, sunny canopy: the freshly wetted leaves make the step's
// first pass a hair cool, but the buoyancy the canopy carried an hour before
// does not vanish on that sign, so the canopy air stays within 3 K of the
// air above in the hours the rain starts and falls (and all day; calm clear
// nights may still pool colder air in the canopy).
TEST_F(SlvxPhysics, FreeConvectionOutlastsTheFirstHourOfRain) {
    const struct {
        const char* name;
        Weather weather;
    } cases[] = {
        {"25 degrees, humid", {298.15, 0.5, 0, 600, 0}},
        {"30 degrees, dry", {303.15, 0.3, 0, 600, 0}},
        {"20 degrees, still but for 0.3 m/s", {293.15, 0.6, 0.3, 600, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // six calm, sunny days; from 10 h each has 2 mm an hour until 13 h
        std::vector<double> records = steadyForcing(24 * 6, c.weather, 180, true);
        for (std::size_t i = 0; i < records.size(); i += 11) {
            const double hour = records[i + 2];
            if (hour >= 10 && hour < 13) records[i + 8] = 2;
        }
        SlvxModel m = freshModel();
        double warmest = 0, sunlit = 0;  // K of the canopy air over the air above, and off it in the sun
        int rainyHours = 0;
        stepOver(m, records, [&](const SlvxModel& m, const Before&) {
            warmest = std::max(warmest, m.t_c - m.t_air);
            if (m.sw_in > 200) sunlit = std::max(sunlit, std::fabs(m.t_c - m.t_air));  // W/m2
            if (m.prec > 0) ++rainyHours;
        });
        EXPECT_EQ(rainyHours, 18);
        EXPECT_LT(warmest, 3);
        EXPECT_LT(sunlit, 3);
    }
}

}  // namespace
