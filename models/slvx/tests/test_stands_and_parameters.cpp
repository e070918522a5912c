// Stands the parameters describe at their edges: leafless, with a handful of
// leaves, or with values the model cannot run, which it refuses by name
// before it reads the forcing.
#include <cmath>
#include <cstring>

#include "SlvxParameterTable.h"
#include "SlvxRunFixture.h"

namespace {

class SlvxStand : public SlvxRun {};

// No carbon pool goes below 0: a stand with a handful of leaves loses them
// and goes on leafless, and a stand without leaves (no leaf carbon, or no
// leaf area to its carbon) runs from the start; it assimilates nothing.
TEST_F(SlvxStand, PoolsNeverGoNegativeAndALeaflessStandRuns) {
    const struct {
        const char* name;
        double c_u, sla;
    } cases[] = {{"few leaves", 0.002, 13}, {"no leaf carbon", 0, 13}, {"no leaf area", 0.36, 0}};
    writeInput(makeSlvxForcing(8760));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel model;
        model.spinup = 0;
        model.c_u = c.c_u;
        model.sla = c.sla;
        run(model);
        const auto rows = outputRows();
        ASSERT_EQ(rows.size(), 8760u);
        double gpp = 0;
        for (const auto& row : rows) {
            ASSERT_GE(row[12], 0) << "LAI on day " << row[1];
            ASSERT_TRUE(std::isfinite(row[3]) && std::isfinite(row[6]));
            gpp += row[10];
        }
        for (double pool : {model.c_u, model.c_s, model.c_f, model.c_r, model.c_lu, model.c_ls, model.c_lf,
                            model.c_lr})
            EXPECT_GE(pool, 0);
        EXPECT_GT(model.t_u, 200);
        if (c.c_u == 0 || c.sla == 0) {
            EXPECT_EQ(gpp, 0);
        }
    }
}

// A value the step cannot run is refused before the forcing is read, by a
// message that names the parameter and its bound; the model keeps every
// number as it was.
TEST_F(SlvxStand, ParametersTheStepCannotRunAreRefusedByName) {
    const struct {
        const char* name;
        double value;
        const char* message;
    } cases[] = {
        {"theta_g", 0, "Parameter theta_g is 0; it must lie above 0."},
        {"theta_d", 0, "Parameter theta_d is 0; it must lie above 0."},
        {"theta_wilt", 0, "Parameter theta_wilt is 0; it must lie above 0."},
        {"theta_fc", 0.2, "Parameter theta_fc is 0.2; it must lie above theta_wilt (0.23)."},
        {"z_obs", 20, "Parameter z_obs is 20; it must lie above z_1 (40)."},
        {"z_2", 0.001, "Parameter z_2 is 0.001; it must lie above rough_g (0.005) and below z_1 (40)."},
        {"rough_g", 0, "Parameter rough_g is 0; it must lie above 0."},
        {"t_drip", 0, "Parameter t_drip is 0; it must lie above 0."},
        {"dim_u", 0, "Parameter dim_u is 0; it must be at least 0.01."},
        {"dim_s", -1, "Parameter dim_s is -1; it must be at least 0.01."},
        {"thick_d", 0, "Parameter thick_d is 0; it must lie above 0."},
        {"c_u", -0.1, "Parameter c_u is -0.1; it must be at least 0."},
        {"sai", -1, "Parameter sai is -1; it must be at least 0."},
        {"porosity", 1.5, "Parameter porosity is 1.5; it must be at most 0.9."},
        {"transm_u", 0.95, "Parameter transm_u is 0.95; it must lie within 0 and 1 - reflectivity (0.09)."},
        {"reflectivity", 1, "Parameter reflectivity is 1; it must lie below 1."},
        {"dt", 0, "Time step dt must be greater than 0."},
        {"theta_g", NAN, "Parameter theta_g is nan; it must lie above 0."},
        // values the step ran to nonsense or blamed on the forcing
        {"tau_u", 0, "Parameter tau_u is 0; it must lie above 0."},
        {"tau_u", 100, "Parameter tau_u is 100; it must be at least dt (3600)."},
        {"tau15", 0, "Parameter tau15 is 0; it must be at least 500."},
        {"latitude", NAN, "Parameter latitude is nan; it must be at least -90."},
        {"resp_u", -1, "Parameter resp_u is -1; it must be at least 0."},
        {"f_soil", -1, "Parameter f_soil is -1; it must be at least 0.01."},
        {"rough_g", 2, "Parameter rough_g is 2; it must be at most 0.1."},
        {"porosity", 1e-12, "Parameter porosity is 1e-12; it must be at least 0.1."},
        {"dt", 1e12, "Parameter dt is 1e+12; it must be at most 10800."},
        {"spinup", 1e12, "Parameter spinup is 1e+12; it must be at most 10000."},
        {"sla", 1e12, "Parameter sla is 1e+12; it must be at most 100."},
        {"sla", 60, "Parameter c_u is 0.36; it must give at most 20 m2/m2 of leaves with sla (60)."},
        {"cp_s", -21090, "Parameter cp_s is -21090; it must be at least 1000."},
        {"theta_d", 0.6, "Parameter theta_d is 0.6; it must be at most porosity (0.477)."},
    };
    writeInput(makeSlvxForcing(48));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlvxModel model;
        model.spinup = 0;
        model.*(SlvxParameterTable::find(c.name)->member) = c.value;
        const SlvxModelValues before = model;
        std::string failure;
        runFailing(model, &failure);
        EXPECT_EQ(failure, c.message);
        EXPECT_EQ(std::memcmp(&before, static_cast<SlvxModelValues*>(&model), sizeof before), 0);
    }
}

// Values at the edge that the step runs soundly: no water stress curvature
// (stress 0 gives the straight line beta_d), and a deep layer of a
// centimetre, whose temperature the implicit step keeps between the ground's
// and its own.
TEST_F(SlvxStand, EdgeValuesRunSoundly) {
    const struct {
        const char* name;
        double value;
    } cases[] = {{"stress", 0}, {"stress", 800}, {"stress", -800}, {"thick_d", 0.01}, {"thick_d", 1e-6}};
    std::vector<double> records = makeSlvxForcing(24 * 60);
    writeInput(records);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        SlvxModel model;
        model.spinup = 0;
        model.*(SlvxParameterTable::find(c.name)->member) = c.value;
        std::string failure;
        runFailing(model, &failure);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(outputLines().size(), 2u + 24 * 60);
        // the deep layer of the last hour lies between the air's range of the
        // two months: no oscillation grows
        EXPECT_GT(model.t_d, 260);
        EXPECT_LT(model.t_d, 310);
    }
}

}  // namespace
