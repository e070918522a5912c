// Stands the parameters describe at their edges: leafless, with a handful of
// leaves, or with values the model cannot run, which it refuses by name
// before it reads the forcing.
#include <cmath>
#include <sstream>

#include "SlvxRunFixture.h"

namespace {

class SlvxStand : public SlvxRun {
protected:
    // The 13 values of each output row.
    std::vector<std::vector<double>> outputRows() const {
        std::vector<std::vector<double>> rows;
        const auto text = outputLines();
        for (std::size_t r = 2; r < text.size(); ++r) {
            std::istringstream in(text[r]);
            std::vector<double> v(13);
            char comma;
            for (int j = 0; j < 13; ++j) {
                in >> v[j];
                if (j < 12) in >> comma;
            }
            EXPECT_TRUE(in) << text[r];
            rows.push_back(v);
        }
        return rows;
    }
};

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
        if (c.c_u == 0 || c.sla == 0) EXPECT_EQ(gpp, 0);
    }
}

}  // namespace
