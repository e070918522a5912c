/*
 * Pairs each parameter's name with the SlvxModel member that holds it, its default and its
 * description, in one constant array. Callers reach it by position, through entries together with
 * size, or by name through find; both ways hand out pointers into the same rows. A row holds no
 * model's current value: that is read or set by applying the row's member pointer to a SlvxModel
 * object. Nothing here changes at run time, so the calls need no order and share no mutable state.
 */
#include "SlvxParameterTable.h"

#include <cstring>

namespace {

// The name string and the member pointer come from one token, so they cannot drift apart, and a
// name that SlvxModel lacks does not compile. SLVX_PARAM(dt, 3600, "...") becomes {"dt",
// &SlvxModel::dt, 3600, "..."}. The braces fill SlvxParameter by position, so its fields must keep
// this order. Renaming a member also changes the name that find matches.
#define SLVX_PARAM(name, value, text) {#name, &SlvxModel::name, value, text}

// rough_u has no default of its own: every run sets it to 0.1 x z_1; the
// constructor starts it at that value (z_1 = 40).
const SlvxParameter kParameters[] = {
    SLVX_PARAM(latitude, 0, "latitude (degree north)"),
    SLVX_PARAM(longitude, 0, "longitude (degree east)"),
    SLVX_PARAM(elevation, 0, "ground elevation above sea surface (m)"),
    SLVX_PARAM(spinup, 30, "number of spin up years"),
    SLVX_PARAM(dt, 3600, "time step (seconds)"),
    SLVX_PARAM(afr_u, 0.35, "allocation fraction of total photosynthesis in leaves"),
    SLVX_PARAM(afr_s, 0.25, "allocation fraction of total photosynthesis in stems"),
    SLVX_PARAM(afr_f, 0.35, "allocation fraction of total photosynthesis in fine roots"),
    SLVX_PARAM(afr_r, 0.05, "allocation fraction of total photosynthesis in dead roots"),
    SLVX_PARAM(coef_b, 9.066, "exponent of the moisture release equation"),
    SLVX_PARAM(c_u, 0.36, "carbon allocation in leaves (kg C / m2)"),
    SLVX_PARAM(c_s, 18, "carbon allocation in stems (kg C / m2)"),
    SLVX_PARAM(c_f, 0.1, "carbon allocation in fine roots (kg C / m2)"),
    SLVX_PARAM(c_r, 0.75, "carbon allocation in dead roots (kg C / m2)"),
    SLVX_PARAM(c_lu, 0.5, "leaf litter carbon (kg C / m2)"),
    SLVX_PARAM(c_ls, 0.25, "stem litter carbon (kg C / m2)"),
    SLVX_PARAM(c_lf, 0.45, "fine roots litter carbon (kg C m - 2)"),
    SLVX_PARAM(c_lr, 0.15, "dead roots litter carbon (kg C m - 2)"),
    SLVX_PARAM(cp_u, 2109, "heat capacity of upper canopy leaves per unit leaf area (J / m2 / K)"),
    SLVX_PARAM(cp_s, 21090, "heat capacity of upper canopy stems per unit stem area (J / m2 / K)"),
    SLVX_PARAM(cp_sm, 870, "specific heat of soil minerals (J / kg / K)"),
    SLVX_PARAM(cp_org, 1920, "specific heat of organic matter (J / kg / K)"),
    SLVX_PARAM(coef_stomatal, 7, "coefficients for stomatal conductance - broadleaf trees"),
    SLVX_PARAM(dim_u, 0.072, "typical dimension of leaves (m)"),
    SLVX_PARAM(dim_s, 0.1, "typical dimension of stems (m)"),
    SLVX_PARAM(diffuse_depth, 1, "average diffuse optical depth (m)"),
    SLVX_PARAM(f_water, 0.92, "weighted factor of water"),
    SLVX_PARAM(f_air, 1.75, "weighted factor of air"),
    SLVX_PARAM(f_soil, 0.54, "weighted factor of soil minerals"),
    SLVX_PARAM(fr_par, 0.87, "fraction of photosynthetically active radiation absorbed by upper canopy"),
    SLVX_PARAM(fr_org, 0.5, "volume fraction of organic matter"),
    SLVX_PARAM(fr_loss, 0.3, "fraction of carbon lost due to growth"),
    SLVX_PARAM(gs_u, 0, "upper canopy stomatal H2O conductance - broadleaf (mol / m2 /s)"),
    SLVX_PARAM(gamma_u, 0.015, "leaf respiration coefficient - broadleaf trees"),
    SLVX_PARAM(ko15, 0.25, "o2 kinetic parameters at 15 degrees C (mol / mol)"),
    SLVX_PARAM(kc15, 0.00015, "co2 kinetic parameters at 15 degrees C (mol / mol)"),
    SLVX_PARAM(lambda, 0.1, "sapwood fraction of the total stem and coarse root biomass"),
    SLVX_PARAM(leaf_width, 0.1, "leaf widht (m)"),
    SLVX_PARAM(o2, 0.21, "o2 concentration (mol / mol)"),
    SLVX_PARAM(psie, 223.9, "air entry water potential (mm)"),
    SLVX_PARAM(porosity, 0.477, "porosity (m3 / m3)"),
    SLVX_PARAM(resp_u, 1.242e-8, "respiration rate of soil litter (leaves)"),
    SLVX_PARAM(resp_s, 1.242e-8, "respiration rate of soil litter (stems)"),
    SLVX_PARAM(resp_f, 1.0212e-8, "respiration rate of soil litter (fine root)"),
    SLVX_PARAM(resp_r, 1.0212e-8, "respiration rate of soil litter (dense roots)"),
    SLVX_PARAM(reflectivity, 0.09, "shortwave radiation reflectivity for leaves"),
    SLVX_PARAM(rough_u, 0.1 * 40, "upper canopy roughness length parameter (m)"),
    SLVX_PARAM(rough_g, 0.005, "soil surface roughness length parameter (m)"),
    SLVX_PARAM(sla, 13, "specific leaf area (m2 / kg C)"),
    SLVX_PARAM(sai, 1, "current single - sided stem area index"),
    SLVX_PARAM(soil_density, 2650, "density of soil minerals (kg / m3)"),
    SLVX_PARAM(stress, -5, "coefficient for soil moisture stress"),
    SLVX_PARAM(shf_total, 20.2, "total flux of sensible heat (W / m2)"),
    SLVX_PARAM(shf_ground, -18.5, "sensible heat flux from layer g to layer 12 (W / m2)"),
    SLVX_PARAM(t_drip, 43200, "time constant for leaf and stem liquid drip (seconds)"),
    SLVX_PARAM(tau15, 4500, "co2 / o2 specificity ratio at 15 degrees C"),
    SLVX_PARAM(tau_u, 31536000, "residence time of carbon in leaf (seconds)"),
    SLVX_PARAM(tau_s, 788400000, "residence time of carbon in stems (seconds)"),
    SLVX_PARAM(tau_f, 31536000, "residence time of carbon in fine roots (seconds)"),
    SLVX_PARAM(tau_r, 788400000, "residence time of carbon in dense roots (seconds)"),
    SLVX_PARAM(thick_g, 0.1, "thickness of soil layer (m)"),
    SLVX_PARAM(thick_d, 4.9, "thickness of soil layer at center of topmost layer (m)"),
    SLVX_PARAM(theta_g, 0.36, "fraction of soil moisture"),
    SLVX_PARAM(theta_d, 0.36, "fraction of soil moisture at center of topmost layer"),
    SLVX_PARAM(theta_fc, 0.36, "field capacity (m3 /m3)"),
    SLVX_PARAM(theta_wilt, 0.23, "wilting point of the soil (m3 / m3)"),
    SLVX_PARAM(transm_u, 0.16, "shortwave radiation transmissivity for leaves"),
    SLVX_PARAM(transm_s, 0.19, "shortwave radiation transmissivity for stems"),
    SLVX_PARAM(ustar_a1, 0.01, "friction velocity"),
    SLVX_PARAM(ustar_2g, 0.01, "friction velocity"),
    SLVX_PARAM(z_obs, 65, "data collection height above the surface (m)"),
    SLVX_PARAM(z_1, 40, "top heights of upper canopy (m)"),
    SLVX_PARAM(z_2, 30, "bottom heights of upper canopy (m)"),
};

#undef SLVX_PARAM

}  // namespace

// Points at the first row, latitude; valid indexes run from 0 to size() - 1, as no end marker
// closes the array. The rows have static storage, so callers free nothing. An index does not carry
// over to slvxParameterRanges, which has no rough_u: index 46 is rough_u here but rough_g there.
const SlvxParameter* SlvxParameterTable::entries() { return kParameters; }

// Bytes of the whole array over bytes of one row, so a new row is counted without another edit.
// This works only where kParameters is visible as an array; sizeof on the pointer from entries
// would measure the pointer.
std::size_t SlvxParameterTable::size() { return sizeof kParameters / sizeof kParameters[0]; }

// Scans the rows in order; the names are distinct, so the first match is the only one. The result
// points into the array, so subtracting entries() from it gives the row's index.
const SlvxParameter* SlvxParameterTable::find(const char* name) {
    // strcmp has undefined behaviour on a null pointer, so a null name is answered like an unknown
    // one.
    if (name == nullptr) return nullptr;
    // The loop variable must stay a reference: its address is returned, and that of a copy would
    // dangle.
    for (const SlvxParameter& p : kParameters)
        if (std::strcmp(p.name, name) == 0) return &p;
    // A part of a name ends here too: "c_l" does not find c_lu. Callers must test for null before
    // using the member.
    return nullptr;
}
