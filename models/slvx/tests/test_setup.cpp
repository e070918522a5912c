// Run set-up, first-record initialisation, saturation humidity and the
// stability corrections.
#include <gtest/gtest.h>

#include <cmath>

#include "SlvxModel.h"

namespace {

// Expected values are worked out by hand from the default parameters, so changing a default means
// recalculating them here. With z_1 at 40, rough_u is a tenth of it (4), d_0 seven tenths (28) and
// z_c eight tenths (32).
TEST(SlvxSetUp, DerivesTheSoilAndCanopyQuantitiesFromTheDefaults) {
    SlvxModel m;
    m.rough_u = 2;  // a run always replaces it
    m.setUp();
    EXPECT_DOUBLE_EQ(m.rough_u, 4);
    EXPECT_DOUBLE_EQ(m.d_0, 28);
    EXPECT_DOUBLE_EQ(m.z_c, 32);
    EXPECT_NEAR(m.eps_s, 0.393469340287, 1e-12);
    EXPECT_DOUBLE_EQ(m.wcap_s, 0.1);
    EXPECT_DOUBLE_EQ(m.lai, 13 * 0.36);
    EXPECT_DOUBLE_EQ(m.phi, 0.477);
    // Water stores are moisture fraction times layer thickness times 1000: 0.36 * 0.1 * 1000 = 36
    // for the top layer, 0.36 * 4.9 * 1000 = 1764 for the deep one.
    EXPECT_NEAR(m.w_g, 36, 1e-12);
    EXPECT_NEAR(m.w_d, 1764, 1e-9);
    EXPECT_NEAR(m.wsat_g, 47.7, 1e-12);
    EXPECT_NEAR(m.wfc_g, 36, 1e-12);
    EXPECT_NEAR(m.wwilt_g, 23, 1e-12);
    EXPECT_NEAR(m.wsat_d, 2337.3, 1e-9);
    EXPECT_NEAR(m.wwilt_d, 1127, 1e-9);
    // Both layers start exactly at field capacity, so neither is short of water.
    EXPECT_EQ(m.beta_g, 1);
    EXPECT_EQ(m.beta_d, 1);
    EXPECT_EQ(m.drain, 1e-6);
    EXPECT_NEAR(m.psi_grad, 223.9 * 9.066 / -100, 1e-12);
    EXPECT_NEAR(m.air_g, 0.117, 1e-15);
    EXPECT_NEAR(m.frac_solid, 0.523, 1e-15);
    // (0.025*1.75*0.117 + 0.596*0.92*0.36 + 2.5*0.54*0.523) / (0.54*0.523 + 1.75*0.117 + 0.92*0.36)
    EXPECT_NEAR(m.lambda_g, 0.90856395 / 0.81837, 1e-12);
    // Equal to lambda_g because both layers hold the same moisture fraction by default.
    EXPECT_NEAR(m.lambda_d, 0.90856395 / 0.81837, 1e-12);
    EXPECT_NEAR(m.cap_d, 2650 * 4.9 * 0.523 * 870 + 1764 * 4180.0, 1e-3);
    // The top layer adds a litter term to the solids and water that make up cap_d.
    EXPECT_NEAR(m.cap_g, 0.5 * 2 * 0.75 * 1920 + 2650 * 0.1 * 0.523 * 870 + 36 * 4180.0, 1e-6);
}

TEST(SlvxSetUp, StoresFollowTheMoistureAndLayerParameters) {
    SlvxModel m;
    m.theta_g = 0.3;
    m.theta_d = 0.25;
    m.thick_g = 0.2;
    m.sai = 3;
    m.z_1 = 20;
    m.setUp();
    EXPECT_NEAR(m.w_g, 60, 1e-12);
    EXPECT_NEAR(m.w_d, 1225, 1e-9);
    // Beta is the store's position between wilting point and field capacity: 14 / 26, about 0.54,
    // here and 98 / 637, about 0.15, below.
    EXPECT_NEAR(m.beta_g, (60 - 46.0) / (72 - 46.0), 1e-12);
    EXPECT_NEAR(m.beta_d, (1225 - 1127.0) / (1764 - 1127.0), 1e-12);
    EXPECT_NEAR(m.eps_s, 1 - std::exp(-1.5), 1e-15);
    EXPECT_NEAR(m.wcap_s, 0.3, 1e-15);
    EXPECT_DOUBLE_EQ(m.rough_u, 2);
    EXPECT_DOUBLE_EQ(m.z_c, 16);
}

TEST(SlvxSaturation, MatchesTheMagnusValuesAtTheCurrentPressure) {
    SlvxModel m;
    m.p_air = 100000;
    // 610.78 Pa at the freezing point; about 2337 Pa at 20 degrees C
    EXPECT_NEAR(m.qsat(273.16), 0.622 * 610.78 / (100000 - 0.378 * 610.78), 1e-15);
    const double e20 = 610.78 * std::pow(10.0, 7.5 * 20 / 257.3);
    EXPECT_NEAR(e20, 2337, 2);
    EXPECT_NEAR(m.qsat(293.16), 0.622 * e20 / (100000 - 0.378 * e20), 1e-15);
    m.p_air = 50000;
    // Halving the pressure slightly more than doubles the humidity, since the vapour term in the
    // denominator does not shrink with it; 1.9 is a loose lower bound.
    EXPECT_GT(m.qsat(293.16), 1.9 * 0.622 * e20 / (100000 - 0.378 * e20));
}

TEST(SlvxFirstRecord, StartsFromTheRecordAndClampsTheHeldHumidity) {
    SlvxModel warm;
    warm.t_air = 300;
    warm.p_air = 100000;
    warm.co2_a = 380e-6;
    warm.u_air = 3.5;
    warm.initFirstRecord();
    EXPECT_EQ(warm.t_u, 300);
    EXPECT_EQ(warm.t_s, 300);
    EXPECT_EQ(warm.t_g, 300);
    EXPECT_EQ(warm.t_d, 300);
    EXPECT_EQ(warm.t_c, 300);
    EXPECT_EQ(warm.q_c, 0.01);  // the held value, not the record's humidity
    // Saturation at 300 K is about 0.022, so the ratio is near 0.45 and the floor of 0.3 is not
    // reached.
    EXPECT_NEAR(warm.rh_c, std::max(0.3, 0.01 / warm.qsat(300)), 1e-15);
    EXPECT_EQ(warm.ci, 380e-6);
    EXPECT_EQ(warm.cs, 380e-6);
    EXPECT_EQ(warm.u_c, 3.5);

    SlvxModel cold;  // saturation below the held 0.01
    cold.t_air = 270;
    cold.p_air = 100000;
    cold.initFirstRecord();
    // Saturation at 270 K is only about 0.003, so the held 0.01 is cut to it and the relative
    // humidity becomes exactly 1.
    EXPECT_EQ(cold.q_c, cold.qsat(270));
    EXPECT_EQ(cold.rh_c, 1);
}

TEST(SlvxStability, CorrectionsAreLimitedToPlusMinusThree) {
    const struct {
        double zeta, psih, psim;
    } cases[] = {
        {10, 6 * std::log(4.0), 6 * std::log(4.0)},
        {3, 6 * std::log(4.0), 6 * std::log(4.0)},
        {0.5, 6 * std::log(1.5), 6 * std::log(1.5)},
        {0, 0, 0},
        {-1, -2 * std::log((1 + std::sqrt(17.0)) / 2), -1.2 * std::log((1 + std::sqrt(17.0)) / 2)},
        {-3, -2 * std::log(4.0), -1.2 * std::log(4.0)},
        {-10, -2 * std::log(4.0), -1.2 * std::log(4.0)},
    };
    for (const auto& c : cases) {
        const SlvxStability s = stabilityCorrections(c.zeta);
        EXPECT_NEAR(s.psih, c.psih, 1e-13) << c.zeta;
        EXPECT_NEAR(s.psim, c.psim, 1e-13) << c.zeta;
    }
}

}  // namespace
