// The one check of the parameters before a run: every value the step cannot
// run is refused here, by name and bound, before the forcing is read.
#include <cmath>
#include <string>

#include "SlvxInput.h"
#include "SlvxModel.h"
#include "SlvxParameterCheck.h"

namespace {

// "Parameter z_obs is 20; it must lie above z_1 (40)."
std::string refusal(const char* name, double value, const std::string& rule) {
    return std::string("Parameter ") + name + " is " + slvxNumberText(value) + "; it must " + rule + ".";
}

std::string named(const char* name, double value) { return std::string(name) + " (" + slvxNumberText(value) + ")"; }

struct NamedValue {
    const char* name;
    double value;
};

#define SLVX_RANGE(name, low, lowOpen, high, highOpen) {#name, &SlvxModelValues::name, low, lowOpen, high, highOpen}

// The range of every parameter on its own, in the order of the table; the
// ranges that depend on other parameters follow in parameterProblem. A bound
// is open (the value must lie beyond it) where the step divides by the value
// or takes its logarithm. The states among them (the carbon pools, theta_g,
// theta_d, shf_total, shf_ground, gs_u, ustar_a1, ustar_2g) take every value
// the step leaves, so that a further run goes on from them.
const SlvxParameterRange kRanges[] = {
    SLVX_RANGE(latitude, -90, false, 90, false),
    SLVX_RANGE(longitude, -180, false, 360, false),
    SLVX_RANGE(elevation, -500, false, 9000, false),        // m
    SLVX_RANGE(spinup, -10000, false, 10000, false),        // years; at most 0 runs none
    SLVX_RANGE(dt, 60, false, 10800, false),                // s: a minute to three hours
    SLVX_RANGE(afr_u, 0, false, 1, false),
    SLVX_RANGE(afr_s, 0, false, 1, false),
    SLVX_RANGE(afr_f, 0, false, 1, false),
    SLVX_RANGE(afr_r, 0, false, 1, false),
    SLVX_RANGE(coef_b, 1, false, 20, false),
    SLVX_RANGE(c_u, 0, false, 5, false),                    // kg C/m2
    SLVX_RANGE(c_s, 0, false, 1000, false),
    SLVX_RANGE(c_f, 0, false, 100, false),
    SLVX_RANGE(c_r, 0, false, 1000, false),
    SLVX_RANGE(c_lu, 0, false, 1000, false),
    SLVX_RANGE(c_ls, 0, false, 1000, false),
    SLVX_RANGE(c_lf, 0, false, 1000, false),
    SLVX_RANGE(c_lr, 0, false, 1000, false),
    SLVX_RANGE(cp_u, 100, false, 100000, false),            // J/m2/K
    SLVX_RANGE(cp_s, 1000, false, 1000000, false),
    SLVX_RANGE(cp_sm, 500, false, 2000, false),             // J/kg/K
    SLVX_RANGE(cp_org, 1000, false, 3000, false),
    SLVX_RANGE(coef_stomatal, 0, false, 20, false),
    SLVX_RANGE(dim_u, 0.01, false, 1, false),               // m
    SLVX_RANGE(dim_s, 0.01, false, 2, false),
    SLVX_RANGE(diffuse_depth, 0.1, false, 10, false),
    SLVX_RANGE(f_water, 0.01, false, 10, false),
    SLVX_RANGE(f_air, 0.01, false, 10, false),
    SLVX_RANGE(f_soil, 0.01, false, 10, false),
    SLVX_RANGE(fr_par, 0, false, 1, false),
    SLVX_RANGE(fr_org, 0, false, 1, false),
    SLVX_RANGE(fr_loss, 0, false, 1, false),
    SLVX_RANGE(gs_u, 0, false, 100, false),                 // mol/m2/s
    SLVX_RANGE(gamma_u, 0, false, 0.1, false),
    SLVX_RANGE(ko15, 0.01, false, 1, false),                // mol/mol
    SLVX_RANGE(kc15, 1e-5, false, 1e-3, false),
    SLVX_RANGE(lambda, 0, false, 1, false),
    SLVX_RANGE(leaf_width, 0.001, false, 1, false),         // m
    SLVX_RANGE(o2, 0.01, false, 0.5, false),                // mol/mol
    SLVX_RANGE(psie, 1, false, 1000, false),                // mm
    SLVX_RANGE(porosity, 0.1, false, 0.9, false),
    SLVX_RANGE(resp_u, 0, false, 1, false),                 // 1/s
    SLVX_RANGE(resp_s, 0, false, 1, false),
    SLVX_RANGE(resp_f, 0, false, 1, false),
    SLVX_RANGE(resp_r, 0, false, 1, false),
    SLVX_RANGE(reflectivity, 0, false, 1, true),
    SLVX_RANGE(rough_g, 0, true, 0.1, false),               // m
    SLVX_RANGE(sla, 0, false, 100, false),                  // m2/kg C
    SLVX_RANGE(sai, 0, false, 5, false),
    SLVX_RANGE(soil_density, 1000, false, 3000, false),     // kg/m3
    SLVX_RANGE(stress, -1000, false, 1000, false),
    SLVX_RANGE(shf_total, -5000, false, 5000, false),       // W/m2
    SLVX_RANGE(shf_ground, -5000, false, 5000, false),
    SLVX_RANGE(t_drip, 0, true, 1e7, false),                // s
    SLVX_RANGE(tau15, 500, false, 20000, false),
    SLVX_RANGE(tau_u, 0, true, 1e12, false),                // s; at least dt too
    SLVX_RANGE(tau_s, 0, true, 1e12, false),
    SLVX_RANGE(tau_f, 0, true, 1e12, false),
    SLVX_RANGE(tau_r, 0, true, 1e12, false),
    SLVX_RANGE(thick_g, 0.01, false, 1, false),             // m
    SLVX_RANGE(thick_d, 0, true, 50, false),
    SLVX_RANGE(theta_g, 0, true, 1, false),                 // at most porosity too
    SLVX_RANGE(theta_d, 0, true, 1, false),
    SLVX_RANGE(theta_fc, 0, true, 1, false),
    SLVX_RANGE(theta_wilt, 0, true, 1, false),
    SLVX_RANGE(transm_u, 0, false, 1, false),
    SLVX_RANGE(transm_s, 0, false, 1, false),
    SLVX_RANGE(ustar_a1, 0, true, 1000, false),             // m/s
    SLVX_RANGE(ustar_2g, 0, true, 1000, false),
    SLVX_RANGE(z_obs, 0, true, 1000, false),                // m
    SLVX_RANGE(z_1, 0, true, 150, false),
    SLVX_RANGE(z_2, 0, true, 150, false),
};

#undef SLVX_RANGE

// The refusal of a value outside its range, naming the bound it crossed; NaN
// crosses the lower one.
std::string outside(const SlvxParameterRange& r, double value) {
    if (r.lowOpen ? !(value > r.low) : !(value >= r.low))
        return refusal(r.name, value, (r.lowOpen ? "lie above " : "be at least ") + slvxNumberText(r.low));
    if (r.highOpen ? !(value < r.high) : !(value <= r.high))
        return refusal(r.name, value, (r.highOpen ? "lie below " : "be at most ") + slvxNumberText(r.high));
    return "";
}

// The most leaf area (m2/m2) a stand may start with: denser than any forest.
constexpr double kMaxLai = 20;
// How far the allocation fractions may sum from 1: the rounding of fractions
// typed to 15 digits.
constexpr double kAllocationRounding = 1e-9;

}  // namespace

const SlvxParameterRange* slvxParameterRanges() { return kRanges; }

std::size_t slvxParameterRangeCount() { return sizeof kRanges / sizeof kRanges[0]; }

std::string SlvxModelValues::parameterProblem() const {
    // A zero, negative or undefined step would divide by zero and make the
    // length of a year meaningless.
    if (!(dt > 0)) return "Time step dt must be greater than 0.";
    // Counting down a number so large that subtracting 1 leaves it unchanged
    // would never end.
    if (spinup > 0 && spinup - 1 == spinup) return "Spin-up years too large to count down.";

    // Comparisons are written so that NaN fails them.
    for (const SlvxParameterRange& r : kRanges) {
        const std::string problem = outside(r, this->*(r.member));
        if (!problem.empty()) return problem;
    }

    // Allocation: the fractions of NPP the living pools take pass all of it
    // on, no more (carbon made) and no less (carbon lost).
    const double allocated = afr_u + afr_s + afr_f + afr_r;
    if (!(std::fabs(allocated - 1) <= kAllocationRounding))
        return "Allocation fractions " + named("afr_u", afr_u) + ", " + named("afr_s", afr_s) + ", " +
               named("afr_f", afr_f) + " and " + named("afr_r", afr_r) + " sum to " +
               slvxNumberText(allocated) + "; they must sum to 1.";

    // Leaf area: the leaves' carbon times their specific area.
    if (!(sla * c_u <= kMaxLai))
        return refusal("c_u", c_u,
                       "give at most " + slvxNumberText(kMaxLai) + " m2/m2 of leaves with " + named("sla", sla));

    // Residence times no shorter than a step: a pool passes on at most what it holds.
    const NamedValue residence[] = {{"tau_u", tau_u}, {"tau_s", tau_s}, {"tau_f", tau_f}, {"tau_r", tau_r}};
    for (const auto& p : residence)
        if (!(p.value >= dt)) return refusal(p.name, p.value, "be at least " + named("dt", dt));

    // Soil water: moisture within the pores, wilting below field capacity.
    const NamedValue moisture[] = {{"theta_g", theta_g}, {"theta_d", theta_d}, {"theta_fc", theta_fc}};
    for (const auto& p : moisture)
        if (!(p.value <= porosity)) return refusal(p.name, p.value, "be at most " + named("porosity", porosity));
    if (!(theta_fc > theta_wilt)) return refusal("theta_fc", theta_fc, "lie above " + named("theta_wilt", theta_wilt));

    // Heights: the reference height above the canopy, the canopy's bottom
    // within it and above the ground's roughness length, which lies below the
    // height of the in-canopy wind (0.8 z_1) too.
    if (!(z_obs > z_1)) return refusal("z_obs", z_obs, "lie above " + named("z_1", z_1));
    if (!(z_2 > rough_g && z_2 < z_1))
        return refusal("z_2", z_2, "lie above " + named("rough_g", rough_g) + " and below " + named("z_1", z_1));
    if (!(rough_g < 0.8 * z_1))
        return refusal("rough_g", rough_g, "lie below the height of the in-canopy wind, 0.8 " + named("z_1", z_1));

    // Short-wave shares: what passes the leaves is not also reflected.
    if (!(transm_u <= 1 - reflectivity))
        return refusal("transm_u", transm_u, "lie within 0 and 1 - " + named("reflectivity", reflectivity));
    return "";
}
