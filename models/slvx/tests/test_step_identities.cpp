// Balances and bounds that must hold in every step, checked over a
// generated year of hourly forcing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SlvxForcing.h"
#include "SlvxModel.h"
#include "SlvxYearFixture.h"

namespace {

double relativeGap(double a, double b) {
    return std::fabs(a - b) / std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

struct CarbonPools {
    double c_u, c_s, c_f, c_r, c_lu, c_ls, c_lf, c_lr;
    explicit CarbonPools(const SlvxModel& m)
        : c_u(m.c_u), c_s(m.c_s), c_f(m.c_f), c_r(m.c_r),
          c_lu(m.c_lu), c_ls(m.c_ls), c_lf(m.c_lf), c_lr(m.c_lr) {}
    double total() const { return c_u + c_s + c_f + c_r + c_lu + c_ls + c_lf + c_lr; }
};

class SlvxYear : public SlvxYearForcing {};

TEST_F(SlvxYear, EveryStepKeepsItsBalancesAndBounds) {
    SlvxModel m;
    m.spinup = 1;  // no output rows
    m.setUp();
    const std::size_t n = forcing->size() / 11;
    int rainyHours = 0, wetLeafHours = 0, sunnyHours = 0, stableHours = 0;
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        m.copyRecord(&(*forcing)[i * 11]);
        if (m.t_u <= 0) m.initFirstRecord();
        const CarbonPools before(m);
        const double swIn = m.sw_in;
        const double leafCapacity = 0.1 * m.lai;  // the step's capacity, before the leaves grow
        m.step();
        const SlvxStepTerms& s = m.terms;
        const CarbonPools after(m);

        // long-wave: the leaves, stems and ground share the column's net exactly
        ASSERT_LT(relativeGap(s.Lu + s.Ls + s.Lg, s.Lnet), 1e-12);
        // short-wave: canopy = leaves + stems; all absorbed = incoming - reflected
        ASSERT_LT(relativeGap(s.Su + s.Ss, s.Sc), 1e-12);
        if (swIn > 0) {
            ++sunnyHours;
            ASSERT_LT(relativeGap(s.Su + s.Ss + s.Sg, (1 - m.reflectivity) * swIn), 1e-12);
            ASSERT_NEAR(s.PAR, 0.4432 * swIn, 1e-9);
        } else {
            ASSERT_EQ(s.Su + s.Ss + s.Sg + s.Sc + s.PAR, 0);
            ASSERT_EQ(s.Rn, s.Lnet);
            ASSERT_EQ(s.Ag, 0);  // no light, no gross assimilation
        }
        ASSERT_DOUBLE_EQ(s.Rn, s.Sc + s.Sg + s.Lnet);

        // carbon: living pools gain NPP and lose to litter at the old sizes;
        // litter gains at the new living sizes and decays implicitly, at its
        // new sizes
        const double dt = m.dt;
        const double toLitterNew = after.c_u / m.tau_u + after.c_s / m.tau_s + after.c_f / m.tau_f + after.c_r / m.tau_r;
        const double toLitterOld = before.c_u / m.tau_u + before.c_s / m.tau_s + before.c_f / m.tau_f + before.c_r / m.tau_r;
        const double decayNew = s.ku * after.c_lu + s.ks * after.c_ls + s.kf * after.c_lf + s.kr * after.c_lr;
        const double change = after.total() - before.total();  // kg C/m2
        ASSERT_NEAR(change, (s.NPP - decayNew + toLitterNew - toLitterOld) * dt, 1e-13);
        // NEE (kg C/ha) is the ecosystem's loss, counted with the new litter pools
        ASSERT_NEAR(s.NEE, (decayNew - s.NPP) * dt * 1e4, 1e-9);
        ASSERT_NEAR(-change * 1e4, s.NEE, std::fabs(toLitterNew - toLitterOld) * dt * 1e4 + 1e-9);
        ASSERT_DOUBLE_EQ(m.lai, m.sla * m.c_u);

        // canopy air: a mean of the air above and its sources, weighted by conductances
        ASSERT_GE(m.t_c, std::min({m.t_air, m.t_u, m.t_s, m.t_g}) - 1e-9);
        ASSERT_LE(m.t_c, std::max({m.t_air, m.t_u, m.t_s, m.t_g}) + 1e-9);
        ASSERT_LE(m.q_c, m.qsat(m.t_c) * (1 + 1e-14));
        if (m.q_c == m.qsat(m.t_c)) {
            ASSERT_EQ(m.rh_c, 1);  // lowered to saturation
        }
        // the canopy air is moister than the air above while its surfaces
        // evaporate, drier while dew forms on them
        const double vapour = s.Eu2 + s.Tr2 + s.Es2 + s.Eg;
        if (m.q_c < m.qsat(m.t_c)) {
            ASSERT_GE(vapour * (m.q_c - m.q_air), 0);
        }
        ASSERT_GE(m.rh_c, 0.3);
        ASSERT_LE(m.rh_c, 1);
        // leaves and stems stay near the air; the sensible heat is the canopy air's
        ASSERT_LE(std::fabs(m.t_u - m.t_air), 15);
        ASSERT_LE(std::fabs(m.t_s - m.t_air), 15);
        ASSERT_NEAR(m.shf_total, s.rho * 1004.64 * s.ga * (m.t_c - m.t_air), 1e-9 * (1 + std::fabs(m.shf_total)));
        if (m.shf_total < -50) ++stableHours;

        // photosynthesis and winds
        ASSERT_LE(m.ci, 0.002);
        ASSERT_GE(m.ci, 1.05 * s.Gamma * (1 - 1e-15));
        ASSERT_GE(m.gs_u, 1e-5);
        ASSERT_GE(m.u_c, 0.1);
        ASSERT_GE(s.utop, 0.1);
        ASSERT_GE(s.ub, 0.1);
        ASSERT_GE(s.gbc, 0.1);
        ASSERT_LE(s.gbc, 10);

        // water on leaves and stems: emptied below a tenth of capacity, never above it
        if (m.prec > 0) ++rainyHours;
        if (m.w_u > 0) ++wetLeafHours;
        ASSERT_TRUE(m.w_u == 0 || m.w_u >= 0.1 * leafCapacity * (1 - 1e-12)) << m.w_u;
        ASSERT_LE(m.w_u, leafCapacity * (1 + 1e-12));
        ASSERT_TRUE(m.w_s == 0 || m.w_s >= 0.1 * m.wcap_s * (1 - 1e-12)) << m.w_s;
        ASSERT_LE(m.w_s, m.wcap_s * (1 + 1e-12));
        ASSERT_NEAR(s.Iu + s.Is + s.Pg, m.prec, 1e-15);

        // soil
        ASSERT_GE(m.w_g, m.wwilt_g);
        ASSERT_LE(m.w_g, m.wsat_g);
        ASSERT_GE(m.w_d, m.wwilt_d);
        ASSERT_LE(m.w_d, m.wsat_d);
        ASSERT_TRUE(std::isfinite(m.t_g) && std::isfinite(m.t_d) && std::isfinite(s.LE) &&
                    std::isfinite(s.NEE));
    }
    // the year exercised rain, wet leaves, sunshine and strongly stable hours
    EXPECT_GT(rainyHours, 300);
    EXPECT_GT(wetLeafHours, 100);
    EXPECT_GT(sunnyHours, 4000);
    EXPECT_GT(stableHours, 0);
}

TEST_F(SlvxYear, StrongRainFillsTheLeavesAndOverflowsTheTopSoil) {
    SlvxModel m;
    m.spinup = 1;
    m.setUp();
    std::vector<double> wet(*forcing);
    wet.resize(24 * 11 * 3);
    for (std::size_t h = 0; h < 72; ++h) wet[h * 11 + 8] = 40;  // 40 mm every hour
    for (std::size_t h = 0; h < 72; ++h) {
        m.copyRecord(&wet[h * 11]);
        if (m.t_u <= 0) m.initFirstRecord();
        const double leafCapacity = 0.1 * m.lai;
        m.step();
        // a full leaf store drips off everything above its capacity
        EXPECT_NEAR(m.w_u, leafCapacity, 1e-12);
        EXPECT_NEAR(m.w_s, m.wcap_s, 1e-12);
        EXPECT_LE(m.w_g, m.wsat_g);
    }
    EXPECT_EQ(m.w_g, m.wsat_g);
}

TEST_F(SlvxYear, AFullDeepLayerLosesTheTopLayersExcess) {
    // Both soil layers saturated: whatever rain overfills the top is lost,
    // so twice the rain leaves the same soil water.
    double w_g[2], w_d[2];
    const double rain[2] = {60, 120};
    for (int k = 0; k < 2; ++k) {
        SlvxModel m;
        m.spinup = 1;
        m.theta_g = m.porosity;
        m.theta_d = m.porosity;
        m.setUp();
        std::vector<double> record(forcing->begin(), forcing->begin() + 11);
        record[8] = rain[k];
        m.copyRecord(record.data());
        m.initFirstRecord();
        m.step();
        w_g[k] = m.w_g;
        w_d[k] = m.w_d;
        EXPECT_EQ(m.w_g, m.wsat_g);
        // gravity keeps the deep layer full from the top
        EXPECT_EQ(m.w_d, m.wsat_d);
    }
    EXPECT_EQ(w_g[0], w_g[1]);
    EXPECT_EQ(w_d[0], w_d[1]);
}

// A deep layer below its wilting point gains only the water the top layer
// gives it: rainless hours from a deep layer at 0.15 (wilting 0.23) leave
// the soil no wetter, hour by hour.
TEST_F(SlvxYear, ADeepLayerBelowWiltingGainsNoWaterItWasNotGiven) {
    const double thetas[] = {0.15, 0.2, 0.2299};
    for (double theta : thetas) {
        SCOPED_TRACE(theta);
        SlvxModel m;
        m.spinup = 1;
        m.theta_d = theta;
        m.setUp();
        std::vector<double> dry(forcing->begin() + 11 * 24 * 180, forcing->begin() + 11 * 24 * 183);
        for (std::size_t i = 0; i < dry.size(); i += 11) dry[i + 8] = 0;  // no rain
        for (std::size_t i = 0; i < dry.size(); i += 11) {
            m.copyRecord(&dry[i]);
            if (m.t_u <= 0) m.initFirstRecord();
            const double w_g = m.w_g, w_d = m.w_d;
            ASSERT_TRUE(m.step());
            const double dewOnSoil = std::max(0.0, -m.terms.Eg) * m.dt;  // mm
            // what the deep layer gains, the top layer lost (or dew brought)
            ASSERT_LE(m.w_d - w_d, (w_g - m.w_g) + dewOnSoil + 1e-9) << "hour " << i / 11;
            ASSERT_LE(m.w_g + m.w_d, w_g + w_d + dewOnSoil + 1e-9) << "hour " << i / 11;
            ASSERT_LT(m.w_d, m.wwilt_d);
        }
    }
}

// The soil's water closes in every step, whatever the deep layer's thickness
// and the length of the step: rain = evaporation + transpiration + drainage +
// runoff + the change of every store, and no store goes below 0.
TEST_F(SlvxYear, TheSoilsWaterClosesAtEveryThicknessAndStep) {
    const struct {
        double thick_d, dt;
        bool saturated;  // from a saturated soil, without rain
    } cases[] = {
        {4.9, 3600, false},  {0.1, 3600, false},  {0.03, 3600, false}, {0.01, 3600, false},
        {0.1, 10800, false}, {0.05, 10800, false}, {0.01, 10800, false}, {0.01, 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.thick_d) + " m, " + std::to_string(c.dt) + " s" +
                     (c.saturated ? ", saturated and rainless" : ""));
        SlvxModel m;
        m.spinup = 1;
        m.thick_d = c.thick_d;
        m.dt = c.dt;
        if (c.saturated) m.theta_g = m.theta_d = m.porosity;
        m.setUp();
        const std::size_t stride = static_cast<std::size_t>(c.dt / 3600);
        double yearGap = 0, largestGap = 0;
        for (std::size_t h = 0; h < 8760; h += stride) {
            std::vector<double> record(forcing->begin() + h * 11, forcing->begin() + h * 11 + 11);
            if (c.saturated) record[8] = 0;
            m.copyRecord(record.data());
            if (m.t_u <= 0) m.initFirstRecord();
            const double water = m.w_u + m.w_s + m.w_g + m.w_d;  // mm
            ASSERT_TRUE(m.step()) << "hour " << h;
            const SlvxStepTerms& s = m.terms;
            const double in = m.prec * m.dt;
            const double out = (s.Eu2 + s.Tr2 + s.Es2 + s.Eg + s.drainage + s.runoff) * m.dt;
            const double gap = in - out - (m.w_u + m.w_s + m.w_g + m.w_d - water);
            largestGap = std::max(largestGap, std::fabs(gap));
            yearGap += gap;
            ASSERT_GE(m.w_g, 0);
            ASSERT_GE(m.w_d, 0);
            ASSERT_GE(s.drainage, 0);
        }
        EXPECT_LT(largestGap, 1e-9);  // mm in a step
        EXPECT_LT(std::fabs(yearGap), 1e-6);  // mm in a year
    }
}

}  // namespace
