// The whole model end to end: the carbon balance, the identities between
// the site's and the components' files, and runs that follow each other.
#include <gtest/gtest.h>

#include <cmath>

#include "EcfxConstants.h"
#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::dataLines;
using test::dataValues;
using test::TestSite;

double carbonPools(const Site& s) {
    const Plant& t = s.tree;
    return t.foliage.carbon + t.foliage._litter + t.stem._carbon + t.stem._litter + s.soil.fine._life +
           s.soil.fine._dead + s.soil.coarse._life + s.soil.coarse._dead;  // kgC m-2
}

// A tree-only site with every pool dynamic over three days.
struct DynamicSite : TestSite {
    explicit DynamicSite(const std::string& name) : TestSite(name, spec()) {
        for (const char* key : {"tree.foliage.par/_dynamic", "tree.stem.par/_dynamic", "root.fine.par/_dynamic",
                                "root.coarse.par/_dynamic"})
            calls->answers[key] = "1";
        EXPECT_TRUE(site.input(dir + "forcing.txt"));
        EXPECT_TRUE(site.initialize(dir)) << site.error;
    }
    static test::ForcingSpec spec() {
        test::ForcingSpec s;
        s.days = 3;
        return s;
    }
};

TEST(Carbon, NetExchangeEqualsTheChangeOfAllPools) {
    DynamicSite t("balance");
    const double before = carbonPools(t.site);
    ASSERT_TRUE(t.site.model()) << t.site.error;
    const double after = carbonPools(t.site);
    double net = 0;  // kgC m-2
    const auto site = dataValues(t.dir + "site.csv");
    ASSERT_EQ(site.size(), 72u);
    for (std::size_t k = 0; k < site.size(); ++k) {
        const int seconds = t.site.records[k + 1].interval;
        net += (site[k][3] - site[k][4]) * seconds * kCarbonPerUmol;
    }
    EXPECT_NEAR(after - before, net, 1e-5);
    EXPECT_GT(std::fabs(net), 1e-3);  // the balance is not empty
}

TEST(Carbon, SiteFluxesAreTheComponentsFluxes) {
    DynamicSite t("identities");
    ASSERT_TRUE(t.site.model()) << t.site.error;
    const auto site = dataValues(t.dir + "site.csv"), plant = dataValues(t.dir + "tree.csv"),
               foliage = dataValues(t.dir + "tree.foliage.csv"), leaf = dataValues(t.dir + "tree.leaf.csv"),
               stem = dataValues(t.dir + "tree.stem.csv"), fine = dataValues(t.dir + "root.fine.csv"),
               coarse = dataValues(t.dir + "root.coarse.csv"), soil = dataValues(t.dir + "soil.csv");
    for (std::size_t k = 0; k < site.size(); ++k) {
        auto near = [](double a, double b) { return std::fabs(a - b) <= 2e-5 * (std::fabs(a) + std::fabs(b)) + 1e-9; };
        EXPECT_TRUE(near(site[k][3], leaf[k][3])) << "GPP " << k;
        const double reco = foliage[k][6] + leaf[k][4] + stem[k][6] + stem[k][7] + fine[k][5] + fine[k][6] +
                            coarse[k][5] + coarse[k][6];
        EXPECT_TRUE(near(site[k][4], reco)) << "Reco " << k << " " << site[k][4] << " " << reco;
        // the heat and water the foliage, the stems and the soil's surface give
        // (the soil's two are its last columns)
        const std::size_t n = soil[k].size();
        // each printed with 6 significant digits
        auto sumOf = [&](double a, double b, double c, double total) {
            return std::fabs(total - (a + b + c)) <= 5e-6 * (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(total)) + 1e-9;
        };
        EXPECT_TRUE(sumOf(foliage[k][10], stem[k][10], soil[k][n - 2], site[k][5])) << "H " << k << " " << site[k][5];
        EXPECT_TRUE(sumOf(foliage[k][11], stem[k][11], soil[k][n - 1], site[k][6])) << "LE " << k;
    }
}

TEST(Carbon, RunsFollowEachOther) {
    DynamicSite t("secondrun");
    ASSERT_TRUE(t.site.model()) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;  // the same records again, from the state reached
    for (const char* f : {"site.csv", "tree.leaf.csv", "soil.csv", "root.coarse.csv"})
        EXPECT_EQ(dataLines(t.dir + f).size(), 144u) << f;
    // the rewritten parameter files start the next site where this one ended
    Site next;
    ASSERT_TRUE(next.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(next.initialize(t.dir)) << next.error;
    auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::fabs(b); };
    EXPECT_TRUE(close(next.soil.fine._life, t.site.soil.fine._life));
    EXPECT_TRUE(close(next.soil.coarse._dead, t.site.soil.coarse._dead));
    EXPECT_TRUE(close(next.tree.stem._carbon, t.site.tree.stem._carbon));
    EXPECT_TRUE(close(next.tree.foliage._litter, t.site.tree.foliage._litter));
    EXPECT_NE(next.soil.fine._life, 1.5);
}

TEST(Carbon, RootPools) {
    // static roots keep their carbon; respiration and decomposition at 298 K are the rates
    Site s;
    s.soil.surfaceTemperature = 298;
    s.soil.moistureFactor = 0.5;
    Root& coarse = s.soil.coarse;
    ASSERT_TRUE(coarse.computeFluxes(s));
    EXPECT_NEAR(coarse.respiration, 1 * 1.5, 1e-12);
    EXPECT_NEAR(coarse.decomposition, 0.5 * 2 * 0.5, 1e-12);
    ASSERT_TRUE(s.soil.fine.computeFluxes(s));
    EXPECT_EQ(s.soil.fine.decomposition, 0);  // no dead fine roots
    ASSERT_TRUE(coarse.carbonStep(s));
    EXPECT_EQ(coarse._life, 1);
    // a dynamic fine root alone keeps 1 % after its residence time; the
    // coarse root's live pool gains the rest
    Site y;
    y._dt = 3600;
    Root& fine = y.soil.fine;
    fine._dynamic = 1;
    fine._re25 = 0;
    y.tree.foliage.carbon = 0;  // no leaves, no supply
    y.tree._alloc3 = 1;
    for (int h = 0; h < 8760; ++h) {
        ASSERT_TRUE(fine.computeFluxes(y));
        ASSERT_TRUE(fine.carbonStep(y));
    }
    EXPECT_NEAR(fine._life, 0.015, 1e-9);
    EXPECT_NEAR(y.soil.coarse._life, 1 + 1.5 - 0.015, 1e-9);
}

TEST(Carbon, StemCarbonStep) {
    // at 298 K both temperature factors are 1
    Site s;
    Plant& p = s.tree;
    Stem& stem = p.stem;
    stem.temperature = 298;
    s.soil.moistureFactor = 0.4;
    stem.carbonStep(p, s);
    EXPECT_NEAR(stem.respiration, 10 * 0.4, 1e-12);          // _carbon x _re25
    EXPECT_NEAR(stem.decomposition, 0.5 * 0.4 * 0.4, 1e-12); // _litter x _rd25 x f
    EXPECT_EQ(stem._carbon, 10);                             // static: the pools stay
    EXPECT_EQ(stem._litter, 0.5);
    // dynamic at night: respiration, the negative supply and turnover take
    // carbon; the litter gains the turnover less its decomposition
    stem._dynamic = 1;
    p.foliage.leaf.grossAssimilation = 0;
    p.foliage.leaf.darkRespiration = 3;
    s._dt = 600;
    const double c = 1.2e-8, dt = 600;
    double carbon = 10 - dt * 4 * c;
    carbon += dt * (0 - 3) * 0.25 * c;  // _alloc2 0.25 of a sum of 1
    const double turnover = (1 - std::exp(std::log(0.01) * dt / (25 * 3.1536e7))) * carbon;
    stem.carbonStep(p, s);
    EXPECT_NEAR(stem._carbon, carbon - turnover, 1e-13);
    EXPECT_NEAR(stem._litter, 0.5 - dt * 0.08 * c + turnover, 1e-13);
    EXPECT_LT(stem._carbon, 10);
}

TEST(Carbon, RootSupplyFollowsTheActiveLayers) {
    // the shrub's net gain feeds the roots only when the site runs it
    for (int type : {0, 1}) {
        Site s;
        s._type = type;
        s.soil.surfaceTemperature = 298;
        Root& fine = s.soil.fine;
        fine._dynamic = 2;  // any non-zero value is dynamic
        fine._re25 = 0;
        fine._rt = 1e9;     // no turnover worth the name
        s.tree.foliage.leaf.grossAssimilation = 10;
        s.shrub.foliage.leaf.grossAssimilation = 20;
        ASSERT_TRUE(fine.computeFluxes(s));
        ASSERT_TRUE(fine.carbonStep(s));
        const double perLayer = 10 * 10 * 0.35 * kCarbonPerUmol;  // dt 10 s x A 10 x _alloc3 0.35 of a sum of 1
        EXPECT_NEAR(fine._life - 1.5, perLayer * (type == 1 ? 3 : 1), 1e-12) << type;
    }
}

}  // namespace
}  // namespace ecfx
