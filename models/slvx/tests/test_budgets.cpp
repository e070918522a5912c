// Energy, water and carbon booked over years: every term from the model's
// own state and the step's fluxes, and a year from the output file alone.
#include <gtest/gtest.h>

#include <cmath>

#include "SlvxForcing.h"
#include "SlvxModel.h"
#include "SlvxRunFixture.h"

namespace {

constexpr double kCp = 1004.64;    // J/kg/K
constexpr double kLv = 2510400.0;  // J/kg

// Sums of a season (W/m2 times hours, mm).
struct Booking {
    double hours = 0, energyGap = 0, rn = 0;
    double waterGap = 0;
};

TEST(SlvxBudgets, ThreeYearsCloseEnergyWaterAndCarbonOnTheModelsState) {
    const std::vector<double> records = makeSlvxForcing(8760);
    SlvxModel m;
    m.spinup = 1;  // no output rows
    m.setUp();
    Booking season[3][4];
    double carbonGap[3] = {0, 0, 0};
    for (int y = 0; y < 3; ++y)
        for (std::size_t i = 0; i < 8760; ++i) {
            m.copyRecord(&records[i * 11]);
            if (m.t_u <= 0) m.initFirstRecord();
            const double Tu = m.t_u, Ts = m.t_s, Tg = m.t_g, Td = m.t_d, capG = m.cap_g;
            const double water = m.w_u + m.w_s + m.w_g + m.w_d;
            const double carbon = m.c_u + m.c_s + m.c_f + m.c_r + m.c_lu + m.c_ls + m.c_lf + m.c_lr;
            ASSERT_TRUE(m.step());
            const SlvxStepTerms& s = m.terms;
            const double dt = m.dt;

            // energy (W/m2): absorbed = into the air above + latent + stored
            const double above = s.rho * kCp * s.ga * (m.t_c - m.t_air);
            const double latent = kLv * (s.Eu2 + s.Tr2 + s.Es2 + s.Eg);
            const double stored = (s.Cu * (m.t_u - Tu) + s.Cs * (m.t_s - Ts) + capG * (m.t_g - Tg) +
                                   m.cap_d * (m.t_d - Td)) / dt;
            // water (mm): rain = evaporation + drainage + runoff + stored
            const double waterIn = m.prec * dt;
            const double waterOut = (s.Eu2 + s.Tr2 + s.Es2 + s.Eg + s.drainage + s.runoff) * dt;
            Booking& b = season[y][std::min<std::size_t>(3, i / (8760 / 4))];
            b.hours += 1;
            b.rn += s.Rn;
            b.energyGap += s.Rn - above - latent - stored;
            b.waterGap += waterIn - waterOut - (m.w_u + m.w_s + m.w_g + m.w_d - water);
            // carbon (kg C/m2): the pools lose NEE, up to the step's own litter timing
            const double after = m.c_u + m.c_s + m.c_f + m.c_r + m.c_lu + m.c_ls + m.c_lf + m.c_lr;
            carbonGap[y] += after - carbon + s.NEE / 1e4;
        }
    for (int y = 0; y < 3; ++y) {
        SCOPED_TRACE(y);
        double energy = 0, hours = 0, water = 0;
        for (const Booking& b : season[y]) {
            EXPECT_LT(std::fabs(b.energyGap / b.hours), 0.5);  // W/m2 over the season
            EXPECT_GT(b.rn / b.hours, 0);
            energy += b.energyGap;
            hours += b.hours;
            water += b.waterGap;
        }
        EXPECT_LT(std::fabs(energy / hours), 0.5);  // W/m2 over the year
        EXPECT_LT(std::fabs(water), 1.0);           // mm over the year
        EXPECT_LT(std::fabs(carbonGap[y]), 1e-3);   // kg C/m2 over the year
    }
}

class SlvxOutputBudget : public SlvxRun {};

// Rn - H - LE + G from the output file alone is the heat leaves and stems
// store, near 0 over a year: within 0.1 % of Rn over the test forcing and
// over the same year with its rain as one 30 mm hour every fifth day (the
// water that drips off holds no heat in the balance).
TEST_F(SlvxOutputBudget, AYearFromTheOutputFileCloses) {
    std::vector<double> heavy = makeSlvxForcing(8760);
    for (std::size_t i = 0; i < 8760; ++i) heavy[i * 11 + 8] = i / 24 % 5 == 2 && i % 24 == 14 ? 30 : 0;  // mm
    const struct {
        const char* name;
        std::vector<double> records;
    } cases[] = {{"test forcing", makeSlvxForcing(8760)}, {"30 mm hours", heavy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeInput(c.records);
        SlvxModel model;
        model.spinup = 1;
        run(model);
        const auto rows = outputRows();
        ASSERT_EQ(rows.size(), 8760u);
        double rn = 0, rest = 0;
        for (const auto& v : rows) {
            rn += v[3];
            rest += v[3] - v[6] - v[7] + v[5];  // Rn - H - LE + G (G positive out of the soil)
        }
        EXPECT_GT(rn, 0);
        EXPECT_LT(std::fabs(rest), 0.001 * rn) << 100 * rest / rn << " % of Rn";
    }
}

}  // namespace
