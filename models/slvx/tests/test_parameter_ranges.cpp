// Every parameter has a range, refused outside by name and bound before the
// run; at each end of it the step runs soundly: finite, its water closing,
// no pool below 0, and fluxes that weather gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "SlvxForcing.h"
#include "SlvxParameterCheck.h"
#include "SlvxParameterTable.h"
#include "SlvxYearFixture.h"

namespace {

class SlvxRanges : public SlvxYearForcing {};

double* memberOf(SlvxModel& m, const char* name) { return &(m.*(SlvxParameterTable::find(name)->member)); }

// Steps a week of winter and a week of summer of the test forcing (each at
// the model's dt) and checks every step; returns the failure, empty when sound.
std::string runsSoundly(SlvxModel& m, const std::vector<double>& forcing) {
    m.setUp();
    const std::size_t stride = static_cast<std::size_t>(m.dt / 3600) > 0 ? static_cast<std::size_t>(m.dt / 3600) : 1;
    for (std::size_t start : {std::size_t(0), std::size_t(24 * 180)})
        for (std::size_t h = start; h < start + 24 * 7; h += stride) {
            m.copyRecord(&forcing[h * 11]);
            if (m.t_u <= 0) m.initFirstRecord();
            const double water = m.w_u + m.w_s + m.w_g + m.w_d;  // mm
            if (!m.step()) return "not finite at hour " + std::to_string(h);
            const SlvxStepTerms& s = m.terms;
            const double gap = m.prec * m.dt - (s.Eu2 + s.Tr2 + s.Es2 + s.Eg + s.drainage + s.runoff) * m.dt -
                               (m.w_u + m.w_s + m.w_g + m.w_d - water);
            if (!(std::fabs(gap) < 1e-9 * (1 + water))) return "water gap " + std::to_string(gap) + " mm";
            for (double pool : {m.c_u, m.c_s, m.c_f, m.c_r, m.c_lu, m.c_ls, m.c_lf, m.c_lr})
                if (!(pool >= 0)) return "a carbon pool below 0";
            if (!(m.w_g >= 0 && m.w_d >= 0 && m.w_u >= 0 && m.w_s >= 0)) return "a water store below 0";
            if (!(std::fabs(m.shf_total) < 2000 && std::fabs(s.LE) < 2000 && std::fabs(s.G) < 2000))
                return "H " + std::to_string(m.shf_total) + ", LE " + std::to_string(s.LE) + " W/m2";
            if (!(std::fabs(m.t_c - m.t_air) < 30 && std::fabs(m.t_u - m.t_air) < 40))
                return "canopy " + std::to_string(m.t_c - m.t_air) + " K off the air";
        }
    return "";
}

// Each end of each range: a value beyond it is refused naming the
// parameter and the bound, the end itself (or, for an open end, a value a
// hair inside) runs soundly, unless another parameter's range refuses it
// (those ends run below at the bound the other parameter sets).
TEST_F(SlvxRanges, EveryParameterRunsAtBothEndsAndIsRefusedBeyondThem) {
    const SlvxParameterRange* ranges = slvxParameterRanges();
    ASSERT_EQ(slvxParameterRangeCount(), SlvxParameterTable::size() - 1);  // all but rough_u, which each run sets
    std::set<std::string> refusedByAnother;
    for (std::size_t i = 0; i < slvxParameterRangeCount(); ++i) {
        const SlvxParameterRange& r = ranges[i];
        ASSERT_NE(SlvxParameterTable::find(r.name), nullptr) << r.name;
        for (int end = 0; end < 2; ++end) {
            const double bound = end == 0 ? r.low : r.high;
            const bool open = end == 0 ? r.lowOpen : r.highOpen;
            const double outward = end == 0 ? -1 : 1;
            const double hair = 1e-9 * std::max(1.0, std::fabs(bound));
            SCOPED_TRACE(std::string(r.name) + (end == 0 ? " low " : " high ") + std::to_string(bound));

            SlvxModel beyond;
            *memberOf(beyond, r.name) = open ? bound : bound + outward * hair;
            const std::string refused = beyond.parameterProblem();
            EXPECT_EQ(refused.rfind(std::string("Parameter ") + r.name + " is ", 0), 0u) << refused;
            EXPECT_NE(refused.find(end == 0 ? (open ? "lie above " : "be at least ") : (open ? "lie below " : "be at most ")),
                      std::string::npos) << refused;

            SlvxModel at;
            at.spinup = 1;
            *memberOf(at, r.name) = open ? bound - outward * hair : bound;
            if (!at.parameterProblem().empty()) {
                refusedByAnother.insert(std::string(r.name) + (end == 0 ? " low" : " high"));
                continue;
            }
            EXPECT_EQ(runsSoundly(at, *forcing), "");
        }
    }
    // the ends that the allocation, leaf area, residence times, pores and
    // heights refuse with other parameters at their defaults
    const std::set<std::string> expected = {
        "afr_u low", "afr_u high", "afr_s low", "afr_s high", "afr_f low", "afr_f high", "afr_r low", "afr_r high",
        "c_u high", "sla high", "tau_u low", "tau_s low", "tau_f low", "tau_r low", "theta_g high", "theta_d high",
        "theta_fc low", "theta_fc high", "theta_wilt high", "transm_u high", "z_obs low", "z_1 low", "z_1 high",
        "z_2 low", "z_2 high", "porosity low", "reflectivity high"};
    EXPECT_EQ(refusedByAnother, expected);
}

// The ranges that depend on other parameters, at their ends, with whatever
// else they need: allocation all to one pool, the densest stand, residence
// times of one step, soils at saturation, the shortest and the longest step.
TEST_F(SlvxRanges, RelatedRangesRunAtTheirEnds) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, double>> values;
    } cases[] = {
        {"all to leaves", {{"afr_u", 1}, {"afr_s", 0}, {"afr_f", 0}, {"afr_r", 0}}},
        {"all to dead roots", {{"afr_u", 0}, {"afr_s", 0}, {"afr_f", 0}, {"afr_r", 1}}},
        {"LAI 20 of carbon", {{"c_u", 20.0 / 13}}},
        {"LAI 20 of area", {{"sla", 20 / 0.36}}},
        {"residence of one step", {{"tau_u", 3600}, {"tau_s", 3600}, {"tau_f", 3600}, {"tau_r", 3600}}},
        {"saturated", {{"theta_g", 0.477}, {"theta_d", 0.477}, {"theta_fc", 0.477}}},
        {"wilting just below capacity", {{"theta_wilt", 0.359}}},
        {"low canopy", {{"z_1", 0.2}, {"z_2", 0.1}, {"z_obs", 0.3}, {"rough_g", 0.01}}},
        {"tall canopy", {{"z_1", 150}, {"z_2", 149}, {"z_obs", 1000}}},
        {"shortest step", {{"dt", 60}, {"tau_u", 1e12}}},
        {"longest step, thin deep layer", {{"dt", 10800}, {"thick_d", 0.01}}},
        {"longest step, no stress", {{"dt", 10800}, {"stress", 0}, {"t_drip", 1}}},
        {"fast litter", {{"resp_u", 1}, {"resp_s", 1}, {"resp_f", 1}, {"resp_r", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel m;
        m.spinup = 1;
        for (const auto& v : c.values) *memberOf(m, v.first) = v.second;
        ASSERT_EQ(m.parameterProblem(), "");
        EXPECT_EQ(runsSoundly(m, *forcing), "");
        if (std::string(c.name) == "fast litter") {
            for (double pool : {m.c_lu, m.c_ls, m.c_lf, m.c_lr}) EXPECT_LT(pool, 1e-3);  // decayed, never swung
        }
    }
}

// Allocation fractions that do not sum to 1 would make or destroy carbon:
// refused naming all four, as is a fraction outside [0, 1].
TEST(SlvxAllocation, FractionsMustLieInZeroToOneAndSumToOne) {
    const struct {
        double u, s, f, r;
        const char* message;
    } cases[] = {
        {0.45, 0.25, 0.35, 0.05,
         "Allocation fractions afr_u (0.45), afr_s (0.25), afr_f (0.35) and afr_r (0.05) sum to 1.1; they must sum "
         "to 1."},
        {0.35, 0.25, 0.35, 0.0,
         "Allocation fractions afr_u (0.35), afr_s (0.25), afr_f (0.35) and afr_r (0) sum to 0.95; they must sum "
         "to 1."},
        {0.45, 0.25, 0.35, -0.05, "Parameter afr_r is -0.05; it must be at least 0."},
        {1.2, -0.1, -0.1, 0, "Parameter afr_u is 1.2; it must be at most 1."},
        {0.1, 0.2, 0.3, 0.4, ""},
        {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SlvxModel m;
        m.afr_u = c.u;
        m.afr_s = c.s;
        m.afr_f = c.f;
        m.afr_r = c.r;
        EXPECT_EQ(m.parameterProblem(), c.message);
    }
}

}  // namespace
