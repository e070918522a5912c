// The one check of the parameters before a run: every value the step cannot
// run is refused here, by name and bound, before the forcing is read.
#include <string>

#include "SlvxInput.h"
#include "SlvxModel.h"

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

}  // namespace

std::string SlvxModelValues::parameterProblem() const {
    // A zero, negative or undefined step would divide by zero and make the
    // length of a year meaningless.
    if (!(dt > 0)) return "Time step dt must be greater than 0.";
    // Counting down a number so large that subtracting 1 leaves it unchanged
    // would never end.
    if (spinup > 0 && spinup - 1 == spinup) return "Spin-up years too large to count down.";

    // Comparisons are written so that NaN fails them.
    // Carbon and areas: no pool and no area below 0.
    const NamedValue atLeastZero[] = {{"c_u", c_u},   {"c_s", c_s},   {"c_f", c_f},   {"c_r", c_r},
                                      {"c_lu", c_lu}, {"c_ls", c_ls}, {"c_lf", c_lf}, {"c_lr", c_lr},
                                      {"sla", sla},   {"sai", sai}};
    for (const auto& p : atLeastZero)
        if (!(p.value >= 0)) return refusal(p.name, p.value, "be at least 0");

    // Lengths, times and soil water that the step divides by or takes the
    // logarithm of.
    const NamedValue aboveZero[] = {
        {"z_1", z_1},
        {"rough_g", rough_g},
        {"dim_u", dim_u},
        {"dim_s", dim_s},
        {"diffuse_depth", diffuse_depth},
        {"t_drip", t_drip},
        {"thick_g", thick_g},
        {"thick_d", thick_d},
        {"porosity", porosity},
        {"theta_g", theta_g},
        {"theta_d", theta_d},
        {"theta_wilt", theta_wilt},
    };
    for (const auto& p : aboveZero)
        if (!(p.value > 0)) return refusal(p.name, p.value, "lie above 0");
    if (!(porosity <= 1)) return refusal("porosity", porosity, "be at most 1");
    if (!(theta_fc > theta_wilt)) return refusal("theta_fc", theta_fc, "lie above " + named("theta_wilt", theta_wilt));

    // Heights: the reference height above the canopy, the canopy's bottom
    // within it and above the ground's roughness length, which lies below the
    // height of the in-canopy wind (0.8 z_1) too.
    if (!(z_obs > z_1)) return refusal("z_obs", z_obs, "lie above " + named("z_1", z_1));
    if (!(z_2 > rough_g && z_2 < z_1))
        return refusal("z_2", z_2, "lie above " + named("rough_g", rough_g) + " and below " + named("z_1", z_1));
    if (!(rough_g < 0.8 * z_1))
        return refusal("rough_g", rough_g, "lie below the height of the in-canopy wind, 0.8 " + named("z_1", z_1));

    // Short-wave shares: what the stand reflects, and what passes leaves
    // and stems, are fractions that leave none negative.
    if (!(reflectivity >= 0 && reflectivity < 1))
        return refusal("reflectivity", reflectivity, "lie within 0 and below 1");
    if (!(transm_u >= 0 && transm_u <= 1 - reflectivity))
        return refusal("transm_u", transm_u, "lie within 0 and 1 - " + named("reflectivity", reflectivity));
    if (!(transm_s >= 0 && transm_s <= 1)) return refusal("transm_s", transm_s, "lie within 0 and 1");
    return "";
}
