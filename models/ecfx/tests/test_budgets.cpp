// The site's energy and water budgets over a year, from the model's own
// terms in every sub-step and from its output files alone, and the
// agreement of runs at different sub-step lengths.
#include <gtest/gtest.h>

#include <cmath>

#include "EcfxConstants.h"
#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::TestSite;

// Means over the run (W m-2) and totals (kg m-2 = mm).
struct Budget {
    double Rn = 0, Htop = 0, Hsources = 0, LE = 0, G = 0, stored = 0;
    double rain = 0, evaporation = 0, runoff = 0, bottom = 0, storeChange = 0;
    long steps = 0;
    double energyResidual() const { return Rn - Hsources - LE - G - stored; }
    double waterResidual() const { return rain - evaporation - runoff - bottom - storeChange; }
};

double waterHeld(const Site& s) {
    double w = 0;
    for (std::size_t i = 0; i + 1 < s.soil.layers(); ++i) w += s.soil.W[i];
    for (const Plant* p : {&s.tree, &s.shrub}) w += p->water.store[0] + p->water.store[1];
    return w;
}

// Steps the site as its time loop does, adding up every sub-step's terms.
Budget stepAndBudget(Site& s) {
    Budget b;
    const double start = waterHeld(s);
    const bool shrub = s._type == 1;
    for (std::size_t k = 1; k < s.records.size(); ++k) {
        const ForcingRecord& rec = s.records[k];
        for (int i = 0; i < rec.interval; i += s._dt) {
            const ForcingRecord r = interpolate(s.records[k - 1], rec, (0.5 * s._dt + i) / rec.interval);
            double before[4];
            int n = 0;
            for (Plant* p : {&s.tree, &s.shrub}) {
                before[n++] = p->foliage.sumH + p->stem.sumH;
                before[n++] = p->foliage.sumLE + p->stem.sumLE;
            }
            bool ok = s.tree.energyStep(r, s) && (!shrub || s.shrub.energyStep(r, s)) && s.soil.energyStep(r, s) &&
                      s.tree.waterStep(r, s) && (!shrub || s.shrub.waterStep(r, s)) && s.soil.waterStep(r, s);
            if (!ok) {
                ADD_FAILURE() << s.error;
                return b;
            }
            const double dt = s._dt;
            b.Rn += r.globalRadiation + r.longWave - s.tree.radiation.visibleOutTop - s.tree.radiation.longWaveOutTop;
            b.Htop += s.tree.sensibleHeat;
            b.Hsources += s.soil.sensibleHeat;
            b.LE += s.soil.latentHeat;
            b.G += s.soil.netRadiation - s.soil.sensibleHeat - s.soil.latentHeat;
            b.evaporation += s.soil.evaporation * dt;
            n = 0;
            for (Plant* p : {&s.tree, &s.shrub}) {
                const double H = p->foliage.sumH + p->stem.sumH - before[n++];
                const double LE = p->foliage.sumLE + p->stem.sumLE - before[n++];
                if (p == &s.shrub && !shrub) continue;
                b.Hsources += H;
                b.LE += LE;
                b.stored += p->heatStored;
                b.evaporation += LE / kLatentHeat * dt;
            }
            b.rain += r.precipitationRate * dt;
            b.runoff += s.soil.runoff;
            b.bottom += s.soil.bottomOutflow;
            ++b.steps;
        }
    }
    b.storeChange = waterHeld(s) - start;
    for (double* v : {&b.Rn, &b.Htop, &b.Hsources, &b.LE, &b.G, &b.stored}) *v /= b.steps;
    return b;
}

// A year with tree and shrub and every carbon pool dynamic.
struct YearSite : TestSite {
    YearSite(const std::string& name, int days, const std::string& dt) : TestSite(name) {
        test::writeText(dir + "forcing.txt", test::yearForcingText(days));
        calls->answers["site.par/_type"] = "1";
        calls->answers["site.par/_dt"] = dt;
        for (const char* f : {"tree.foliage.par", "tree.stem.par", "shrub.foliage.par", "shrub.stem.par",
                              "root.fine.par", "root.coarse.par"})
            calls->answers[std::string(f) + "/_dynamic"] = "1";
    }
    bool start() { return site.input(dir + "forcing.txt") && site.initialize(dir); }
};

TEST(Budgets, OneYearClosesFromTheModelsOwnTerms) {
    // at the default sub-step and the longest accepted
    for (const char* dt : {"10", "300"}) {
        YearSite t(std::string("year") + dt, 365, dt);
        ASSERT_TRUE(t.start()) << t.site.error;
        const Budget b = stepAndBudget(t.site);
        std::printf("dt %s: Rn %.3f H %.3f (leaving the top %.3f) LE %.3f G %.3f stored %.4f residual %.4f W m-2\n", dt,
                    b.Rn, b.Hsources, b.Htop, b.LE, b.G, b.stored, b.energyResidual());
        std::printf("dt %s: rain %.3f evaporation %.3f runoff %.3f bottom %.3f store %.3f residual %.4f mm\n", dt,
                    b.rain, b.evaporation, b.runoff, b.bottom, b.storeChange, b.waterResidual());
        EXPECT_LT(std::fabs(b.energyResidual()), 0.5) << dt;
        EXPECT_LT(std::fabs(b.waterResidual()), 1.0) << dt;
        // the canopy air holds no heat: what leaves the top is what the
        // foliage, stems and soil give it (one conductance each side; the
        // tree's and the soil's steps see the shrub's air of the sub-step
        // before). Surfaces once held within 5 K of the air gave it 1.5 W
        // m-2 less than they reported (at 300 s).
        EXPECT_LT(std::fabs(b.Htop - b.Hsources), 0.1) << dt;
        // the soil's evaporation is in the budget, and is no small part of it
        EXPECT_GT(b.LE, 20) << dt;
    }
}

// The record means of columns of an output file, over all its data lines.
std::vector<double> columnMeans(const std::string& path, std::initializer_list<int> columns) {
    std::vector<double> sums(columns.size(), 0.0);
    const std::vector<std::vector<double>> rows = test::dataValues(path);
    for (const std::vector<double>& row : rows) {
        std::size_t j = 0;
        for (int c : columns) sums[j++] += row[c];
    }
    for (double& v : sums) v /= rows.size();
    return sums;
}

TEST(Budgets, OneYearClosesFromTheOutputFiles) {
    // Net radiation from the forcing less what leaves the tree's top
    // (tree.csv), the site's H and LE (site.csv) and the flux into the
    // ground (soil.csv): the heat the plants store over a year is small.
    YearSite t("yearfiles", 365, "300");
    ASSERT_TRUE(t.start()) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;
    double in = 0;
    // a record's mean of the interpolated forcing is the mean of its ends
    for (std::size_t k = 1; k < t.site.records.size(); ++k)
        for (const ForcingRecord* r : {&t.site.records[k - 1], &t.site.records[k]})
            in += 0.5 * (r->globalRadiation + r->longWave);
    in /= t.site.records.size() - 1;
    const std::vector<double> up = columnMeans(t.dir + "tree.csv", {7, 9});
    const std::vector<double> fluxes = columnMeans(t.dir + "site.csv", {5, 6});
    const std::vector<double> ground = columnMeans(t.dir + "soil.csv", {3});
    const double Rn = in - up[0] - up[1];
    const double residual = Rn - fluxes[0] - fluxes[1] - ground[0];
    std::printf("files: Rn %.3f H %.3f LE %.3f G %.3f residual %.3f (%.2f %%)\n", Rn, fluxes[0], fluxes[1], ground[0],
                residual, 100 * residual / Rn);
    EXPECT_LT(std::fabs(residual), 0.02 * Rn);
}

// A three-day run of tree and shrub at a sub-step length, with its budget.
struct ThreeDays {
    Budget budget;
    std::vector<std::vector<double>> site;  // H, LE per record
    double foliageLE = 0;                   // largest foliage LE of a record (W m-2)
};

ThreeDays threeDays(const std::string& dt) {
    test::ForcingSpec spec;
    spec.days = 3;
    TestSite t("threedays" + dt, spec);
    t.calls->answers["site.par/_type"] = "1";
    t.calls->answers["site.par/_dt"] = dt;
    ThreeDays out;
    if (!t.site.input(t.dir + "forcing.txt") || !t.site.initialize(t.dir)) {
        ADD_FAILURE() << t.site.error;
        return out;
    }
    out.budget = stepAndBudget(t.site);
    // the same steps again through the time loop, for the files
    TestSite u("threedaysfiles" + dt, spec);
    u.calls->answers = t.calls->answers;
    if (!u.site.input(u.dir + "forcing.txt") || !u.site.initialize(u.dir) || !u.site.model()) {
        ADD_FAILURE() << u.site.error;
        return out;
    }
    for (const std::vector<double>& row : test::dataValues(u.dir + "site.csv")) out.site.push_back({row[5], row[6]});
    for (const char* f : {"tree.foliage.csv", "shrub.foliage.csv"})
        for (const std::vector<double>& row : test::dataValues(u.dir + f))
            out.foliageLE = std::max(out.foliageLE, std::fabs(row[11]));
    return out;
}

TEST(Budgets, EverySubStepLengthIsStableAndCloses) {
    // Three days of tree and shrub with a shower on the second. Up to the
    // longest sub-step accepted, the foliage's heat fluxes stay of the size
    // of its net radiation (an explicit step once swung them between its
    // +-5 K limits at 60 s), water and energy close, and runs at 1 and 20 s
    // give the records of a run at 10 s.
    const ThreeDays reference = threeDays("10");
    struct Case {
        const char* dt;
        double meanOff, worstOff;  // W m-2, of H and LE against 10 s
    };
    for (const Case& c : {Case{"1", 0.5, 2}, Case{"20", 0.5, 2}, Case{"60", 3, 8}, Case{"300", 10, 40}}) {
        const ThreeDays run = threeDays(c.dt);
        const Budget& b = run.budget;
        ASSERT_EQ(run.site.size(), reference.site.size());
        double worst = 0, mean = 0;
        for (std::size_t k = 0; k < run.site.size(); ++k)
            for (int j = 0; j < 2; ++j) {
                const double off = std::fabs(run.site[k][j] - reference.site[k][j]);
                worst = std::max(worst, off);
                mean += off / (2 * run.site.size());
            }
        std::printf("dt %s: H and LE off by %.2f W m-2 (mean), %.2f (most); foliage LE up to %.0f; water %.2g mm, "
                    "energy %.3f W m-2; H leaving the top less the sources' %.3f W m-2\n",
                    c.dt, mean, worst, run.foliageLE, b.waterResidual(), b.energyResidual(), b.Htop - b.Hsources);
        EXPECT_LT(run.foliageLE, 600) << c.dt;
        EXPECT_LT(mean, c.meanOff) << c.dt;
        EXPECT_LT(worst, c.worstOff) << c.dt;
        EXPECT_NEAR(b.rain, 12, 1e-9) << c.dt;
        EXPECT_LT(std::fabs(b.waterResidual()), 1e-6) << c.dt;  // mm
        EXPECT_LT(std::fabs(b.energyResidual()), 0.2) << c.dt;  // W m-2, the radiation's lag between layers
        EXPECT_LT(std::fabs(b.Htop - b.Hsources), 0.25) << c.dt;
    }
}

}  // namespace
}  // namespace ecfx
