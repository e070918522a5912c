// The parameter table: names in storage order, defaults, descriptions, and
// the set/get round trip through the table's member pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SlvxModel.h"
#include "SlvxParameterTable.h"

namespace {

// Pins the parameter table to a hand-written copy of its rows, so a changed name, default,
// description or position makes a test fail. Rows are reached either by index through entries() or
// by name through find(), and both lead to a member pointer that, applied to a model, gives the
// double the row stands for. The tests share only the constant list, and those that need a model
// build their own, so they can run in any order.
struct ExpectedParameter {
    // Serves both as the text expected at this position and as the key given to find().
    const char* name;
    // Compared with exact equality, without a tolerance, so a changed default has to be changed
    // here too.
    double value;
    const char* description;
};

// rough_u starts at 0.1 x z_1 = 4 until a run sets it again.
const ExpectedParameter kExpected[] = {
    {"latitude", 0, "latitude (degree north)"},
    {"longitude", 0, "longitude (degree east)"},
    {"elevation", 0, "ground elevation above sea surface (m)"},
    {"spinup", 30, "number of spin up years"},
    {"dt", 3600, "time step (seconds)"},
    {"afr_u", 0.35, "allocation fraction of total photosynthesis in leaves"},
    {"afr_s", 0.25, "allocation fraction of total photosynthesis in stems"},
    {"afr_f", 0.35, "allocation fraction of total photosynthesis in fine roots"},
    {"afr_r", 0.05, "allocation fraction of total photosynthesis in dead roots"},
    {"coef_b", 9.066, "exponent of the moisture release equation"},
    {"c_u", 0.36, "carbon allocation in leaves (kg C / m2)"},
    {"c_s", 18, "carbon allocation in stems (kg C / m2)"},
    {"c_f", 0.1, "carbon allocation in fine roots (kg C / m2)"},
    {"c_r", 0.75, "carbon allocation in dead roots (kg C / m2)"},
    {"c_lu", 0.5, "leaf litter carbon (kg C / m2)"},
    {"c_ls", 0.25, "stem litter carbon (kg C / m2)"},
    {"c_lf", 0.45, "fine roots litter carbon (kg C m - 2)"},
    {"c_lr", 0.15, "dead roots litter carbon (kg C m - 2)"},
    {"cp_u", 2109, "heat capacity of upper canopy leaves per unit leaf area (J / m2 / K)"},
    {"cp_s", 21090, "heat capacity of upper canopy stems per unit stem area (J / m2 / K)"},
    {"cp_sm", 870, "specific heat of soil minerals (J / kg / K)"},
    {"cp_org", 1920, "specific heat of organic matter (J / kg / K)"},
    {"coef_stomatal", 7, "coefficients for stomatal conductance - broadleaf trees"},
    {"dim_u", 0.072, "typical dimension of leaves (m)"},
    {"dim_s", 0.1, "typical dimension of stems (m)"},
    {"diffuse_depth", 1, "average diffuse optical depth (m)"},
    {"f_water", 0.92, "weighted factor of water"},
    {"f_air", 1.75, "weighted factor of air"},
    {"f_soil", 0.54, "weighted factor of soil minerals"},
    {"fr_par", 0.87, "fraction of photosynthetically active radiation absorbed by upper canopy"},
    {"fr_org", 0.5, "volume fraction of organic matter"},
    {"fr_loss", 0.3, "fraction of carbon lost due to growth"},
    {"gs_u", 0, "upper canopy stomatal H2O conductance - broadleaf (mol / m2 /s)"},
    {"gamma_u", 0.015, "leaf respiration coefficient - broadleaf trees"},
    {"ko15", 0.25, "o2 kinetic parameters at 15 degrees C (mol / mol)"},
    {"kc15", 0.00015, "co2 kinetic parameters at 15 degrees C (mol / mol)"},
    {"lambda", 0.1, "sapwood fraction of the total stem and coarse root biomass"},
    {"leaf_width", 0.1, "leaf widht (m)"},
    {"o2", 0.21, "o2 concentration (mol / mol)"},
    {"psie", 223.9, "air entry water potential (mm)"},
    {"porosity", 0.477, "porosity (m3 / m3)"},
    {"resp_u", 1.242e-8, "respiration rate of soil litter (leaves)"},
    {"resp_s", 1.242e-8, "respiration rate of soil litter (stems)"},
    {"resp_f", 1.0212e-8, "respiration rate of soil litter (fine root)"},
    {"resp_r", 1.0212e-8, "respiration rate of soil litter (dense roots)"},
    {"reflectivity", 0.09, "shortwave radiation reflectivity for leaves"},
    {"rough_u", 4, "upper canopy roughness length parameter (m)"},
    {"rough_g", 0.005, "soil surface roughness length parameter (m)"},
    {"sla", 13, "specific leaf area (m2 / kg C)"},
    {"sai", 1, "current single - sided stem area index"},
    {"soil_density", 2650, "density of soil minerals (kg / m3)"},
    {"stress", -5, "coefficient for soil moisture stress"},
    {"shf_total", 20.2, "total flux of sensible heat (W / m2)"},
    {"shf_ground", -18.5, "sensible heat flux from layer g to layer 12 (W / m2)"},
    {"t_drip", 43200, "time constant for leaf and stem liquid drip (seconds)"},
    {"tau15", 4500, "co2 / o2 specificity ratio at 15 degrees C"},
    {"tau_u", 31536000, "residence time of carbon in leaf (seconds)"},
    {"tau_s", 788400000, "residence time of carbon in stems (seconds)"},
    {"tau_f", 31536000, "residence time of carbon in fine roots (seconds)"},
    {"tau_r", 788400000, "residence time of carbon in dense roots (seconds)"},
    {"thick_g", 0.1, "thickness of soil layer (m)"},
    {"thick_d", 4.9, "thickness of soil layer at center of topmost layer (m)"},
    {"theta_g", 0.36, "fraction of soil moisture"},
    {"theta_d", 0.36, "fraction of soil moisture at center of topmost layer"},
    {"theta_fc", 0.36, "field capacity (m3 /m3)"},
    {"theta_wilt", 0.23, "wilting point of the soil (m3 / m3)"},
    {"transm_u", 0.16, "shortwave radiation transmissivity for leaves"},
    {"transm_s", 0.19, "shortwave radiation transmissivity for stems"},
    {"ustar_a1", 0.01, "friction velocity"},
    {"ustar_2g", 0.01, "friction velocity"},
    {"z_obs", 65, "data collection height above the surface (m)"},
    {"z_1", 40, "top heights of upper canopy (m)"},
    {"z_2", 30, "bottom heights of upper canopy (m)"},
};

// Row i of the list is checked against entry i of the table, so swapping two rows fails even when
// both are otherwise right.
TEST(SlvxParameterTable, HoldsTheNamesInStorageOrderWithDefaultsAndDescriptions) {
    constexpr std::size_t count = sizeof kExpected / sizeof kExpected[0];
    // The literal catches a row dropped from the table and from the list together, which comparing
    // the two sizes alone would let through.
    ASSERT_EQ(count, 73u);
    // An assertion that ends the test, because the loop below indexes the table up to count and
    // would read past the end of a shorter one.
    ASSERT_EQ(SlvxParameterTable::size(), count);
    // No setUp() runs here, so the values compared are those a newly constructed model holds.
    SlvxModel model;
    for (std::size_t i = 0; i < count; ++i) {
        const SlvxParameter& p = SlvxParameterTable::entries()[i];
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_STREQ(p.name, kExpected[i].name);
        EXPECT_STREQ(p.description, kExpected[i].description);
        EXPECT_EQ(model.*(p.member), kExpected[i].value);
    }
}

// Compares addresses, not values: the parameters must be consecutive doubles starting at latitude.
// Inserting, removing or moving a member in that run shifts those after it and fails here.
TEST(SlvxParameterTable, MembersLieInTableOrderWithOneSpareAfterElevation) {
    SlvxModel model;
    const double* base = &model.latitude;
    EXPECT_EQ(&model.reserved, base + 3);
    // The spare has no row in the list, so its starting value is checked separately.
    EXPECT_EQ(model.reserved, 0.0);
    for (std::size_t i = 0; i < SlvxParameterTable::size(); ++i) {
        const SlvxParameter& p = SlvxParameterTable::entries()[i];
        // Entries from index 3 on are shifted by one to step over the spare: elevation (2) stays
        // in slot 2, spinup (3) is in slot 4, and z_2 (72) is in slot 73.
        const std::size_t slot = i < 3 ? i : i + 1;
        EXPECT_EQ(&(model.*(p.member)), base + slot) << p.name;
    }
}

// The writes pile up in one model, so two names that led to the same member would show up when the
// later write replaced the earlier value.
TEST(SlvxParameterTable, EveryNameRoundTripsThroughSetAndGet) {
    SlvxModel model;
    for (std::size_t i = 0; i < SlvxParameterTable::size(); ++i) {
        const SlvxParameter* p = SlvxParameterTable::find(kExpected[i].name);
        // Stops the test before the pointer is used below.
        ASSERT_NE(p, nullptr) << kExpected[i].name;
        // Gives each parameter its own value, from 1000.5 for the first to 1018.5 for the last. No
        // default equals any of them, and steps of a quarter are exact in binary, so equality is a
        // fair test.
        const double value = 1000.5 + static_cast<double>(i) * 0.25;
        model.*(p->member) = value;
        // no other parameter moved
        for (std::size_t j = 0; j < SlvxParameterTable::size(); ++j) {
            const SlvxParameter& q = SlvxParameterTable::entries()[j];
            // Entries up to i hold their new values and later ones still their defaults: once dt
            // (index 4) is set it reads 1001.5, while afr_u (index 5) is still 0.35.
            const double expected = j <= i ? 1000.5 + static_cast<double>(j) * 0.25 : kExpected[j].value;
            EXPECT_EQ(model.*(q.member), expected) << "after setting " << p->name << ", " << q.name;
        }
    }
}

// Neither letter case, surrounding blanks, a mere prefix nor extra trailing characters may match.
TEST(SlvxParameterTable, NamesAreMatchedExactly) {
    const char* rejected[] = {"Latitude", "LATITUDE", "latitude ", " latitude", "lat", "", "lambda_",
                              "latitudex"};
    for (const char* name : rejected) EXPECT_EQ(SlvxParameterTable::find(name), nullptr) << name;
    // A null name must give the same answer as an unknown one.
    EXPECT_EQ(SlvxParameterTable::find(nullptr), nullptr);
    // Both friction velocities carry the same description, so these two checks show that each name
    // is found but not that they lead to different entries; the round trip shows that.
    EXPECT_STREQ(SlvxParameterTable::find("ustar_a1")->description, "friction velocity");
    EXPECT_STREQ(SlvxParameterTable::find("ustar_2g")->description, "friction velocity");
}

}  // namespace
