// The time loop: sub-steps and interpolation, events, correlation,
// restart and appending, and the guarded misuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::dataLines;
using test::readText;
using test::TestSite;
using test::titleLines;
using test::writeText;

const char* const kCsvFiles[] = {"site.csv",        "tree.csv",       "tree.foliage.csv", "tree.leaf.csv",
                                 "tree.stem.csv",   "shrub.csv",      "shrub.foliage.csv", "shrub.leaf.csv",
                                 "shrub.stem.csv",  "soil.csv",       "root.fine.csv",    "root.coarse.csv"};

TEST(SiteLoop, InterpolationWeights) {
    ForcingRecord a, b;
    a.airTemperature = 10;
    b.airTemperature = 20;
    a.airDensity = 1.0;
    b.airDensity = 1.2;
    a.observedFlux = 1;
    b.observedFlux = 5;
    b.day = 7;
    b.interval = 3600;
    const ForcingRecord r = interpolate(a, b, 5.0 / 3600);
    EXPECT_NEAR(r.airTemperature, 10 + 10 * 5.0 / 3600, 1e-12);
    EXPECT_NEAR(r.airDensity, 1.0 + 0.2 * 5.0 / 3600, 1e-12);
    EXPECT_EQ(r.observedFlux, 5);  // the later record's, not interpolated
    EXPECT_EQ(r.day, 7);
    EXPECT_EQ(r.interval, 3600);
}

TEST(SiteLoop, SubStepsEventsAndCorrelation) {
    TestSite t("loop");  // two days hourly from day 180 00:00
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    // "nee": every record from the second on with an observation
    ASSERT_EQ(t.calls->observedValues.size(), 48u);
    EXPECT_EQ(t.calls->observedValues[0], -3.0);
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;
    for (std::size_t k = 1; k < t.site.records.size(); ++k) EXPECT_EQ(t.site.records[k].subSteps, 360);
    EXPECT_EQ(t.calls->days, (std::vector<int>{180, 181, 182}));

    // the modelled values are GPP - respiration of the site's lines, and r2
    // their squared correlation with the observations
    const std::vector<std::string> lines = dataLines(t.dir + "site.csv");
    ASSERT_EQ(lines.size(), 48u);
    ASSERT_EQ(t.calls->modelledValues.size(), 48u);
    double so = 0, sy = 0, soo = 0, syy = 0, soy = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Tokens tok = splitTokens(lines[i]);
        ASSERT_EQ(tok.size(), 7u);
        const double y = t.calls->modelledValues[i];
        // each of the two printed with 6 significant digits
        const double gpp = toDouble(tok[3]), reco = toDouble(tok[4]);
        EXPECT_NEAR(y, gpp - reco, 5e-6 * (std::fabs(gpp) + std::fabs(reco)) + 1e-12);
        const double o = t.calls->observedValues[i];
        so += o, sy += y, soo += o * o, syy += y * y, soy += o * y;
    }
    const double m = 48, cov = soy / m - so / m * sy / m;
    const double r2 = cov * cov / ((soo / m - so * so / m / m) * (syy / m - sy * sy / m / m));
    ASSERT_EQ(t.calls->r2.size(), 1u);
    EXPECT_NEAR(t.calls->r2[0], r2, 1e-9);
    EXPECT_GT(r2, 0.5);  // a daytime sink against a daytime sink
}

TEST(SiteLoop, IncompatibleStepStopsTheRun) {
    TestSite t("dt7");
    t.calls->answers["site.par/_dt"] = "7";
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir));
    const std::string before = readText(t.dir + "tree.par");
    EXPECT_FALSE(t.site.model());
    EXPECT_EQ(t.site.error, "Error: data interval and dt not compatible.");
    EXPECT_TRUE(dataLines(t.dir + "site.csv").empty());
    EXPECT_EQ(readText(t.dir + "tree.par"), before);
}

TEST(SiteLoop, ObservationsAtTheLimitTakeNoPart) {
    // |observed| of exactly 999.9 and the absent mark are left out; -999.89
    // takes part, and alone it gives variances of 0 and an r2 that is no
    // finite number, sent all the same
    TestSite t("limits");
    writeText(t.dir + "forcing.txt",
              "180, 0, 0, 20, 1, 2, 0, 300, 0, 100, 400, 1\n"
              "180, 1, 0, 20, 1, 2, 0, 300, 0, 100, 400, 999.9\n"
              "180, 2, 0, 20, 1, 2, 0, 300, 0, 100, 400, -999.9\n"
              "180, 3, 0, 20, 1, 2, 0, 300, 0, 100, 400, -999.89\n"
              "180, 4, 0, 20, 1, 2, 0, 300, 0, 100, 400\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    EXPECT_EQ(t.calls->observedValues, (std::vector<double>{-999.89}));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    ASSERT_TRUE(t.site.model()) << t.site.error;
    ASSERT_EQ(t.calls->modelledValues.size(), 1u);
    const Tokens fourth = splitTokens(dataLines(t.dir + "site.csv")[2]);
    EXPECT_NEAR(t.calls->modelledValues[0], toDouble(fourth[3]) - toDouble(fourth[4]), 1e-4);  // 6 digits
    ASSERT_EQ(t.calls->r2.size(), 1u);
    EXPECT_FALSE(std::isfinite(t.calls->r2[0]));
}

TEST(SiteLoop, OneRecordStepsNothing) {
    TestSite t("one");
    writeText(t.dir + "forcing.txt", "180, 12, 0, 20, 1, 2, 500, 300, 0, 100, 400, 3\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    EXPECT_TRUE(t.calls->observedValues.empty());  // the first record seeds only
    ASSERT_TRUE(t.site.initialize(t.dir));
    std::filesystem::remove(t.dir + "tree.par");
    ASSERT_TRUE(t.site.model());
    EXPECT_TRUE(t.calls->days.empty());
    EXPECT_TRUE(t.calls->r2.empty());
    EXPECT_TRUE(dataLines(t.dir + "site.csv").empty());
    EXPECT_TRUE(std::filesystem::exists(t.dir + "tree.par"));  // rewritten
}

TEST(SiteLoop, MisusesReturnErrors) {
    TestSite t("misuse");
    EXPECT_FALSE(t.site.model());
    EXPECT_EQ(t.site.error, "Error: model not initialized (call input and initialize first).");
    EXPECT_FALSE(t.site.initialize(t.dir));
    EXPECT_EQ(t.site.error, "Empty input data.");
    writeText(t.dir + "empty.txt", "# only comments\n\n");
    EXPECT_TRUE(t.site.input(t.dir + "empty.txt"));
    EXPECT_FALSE(t.site.initialize(t.dir));
    EXPECT_EQ(t.site.error, "Empty input data.");
    EXPECT_FALSE(t.site.model());
}

TEST(SiteLoop, FailedParameterRewriteIsReported) {
    TestSite t("rewrite");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir));
    std::filesystem::remove(t.dir + "site.par");
    std::filesystem::create_directory(t.dir + "site.par");  // cannot be written as a file
    EXPECT_FALSE(t.site.model());
    EXPECT_EQ(t.site.error, "Failed to open " + t.dir + "site.par: Is a directory");
    EXPECT_EQ(dataLines(t.dir + "site.csv").size(), 48u);  // the run itself went through
    EXPECT_TRUE(std::filesystem::exists(t.dir + "tree.par"));
}

TEST(SiteLoop, DirectoryForms) {
    TestSite t("dirs");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir.substr(0, t.dir.size() - 1)));  // no final separator
    EXPECT_EQ(t.site.directory, t.dir);
    EXPECT_TRUE(std::filesystem::exists(t.dir + "soil.par"));
    // an empty directory is the current one
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(t.dir.c_str()), 0);
    std::filesystem::remove(t.dir + "site.csv");
    const bool ok = t.site.initialize("");
    ASSERT_EQ(chdir(here), 0);
    ASSERT_TRUE(ok) << t.site.error;
    EXPECT_EQ(t.site.directory, "./");
    EXPECT_TRUE(std::filesystem::exists(t.dir + "site.csv"));
}

TEST(Restart, AppendsAndTakesTheLastLines) {
    for (int type : {1, 0}) {
        TestSite t("restart" + std::to_string(type));
        t.calls->answers["site.par/_type"] = std::to_string(type);
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
        ASSERT_TRUE(t.site.model()) << t.site.error;
        std::map<std::string, std::size_t> lines;
        for (const char* f : kCsvFiles) lines[f] = dataLines(t.dir + f).size();
        const std::string lastTree = dataLines(t.dir + "tree.csv").back();
        const std::string lastSoil = dataLines(t.dir + "soil.csv").back();

        // A site without shrub restarts too: its shrub has no line to give.
        t.calls->answers["site.par/_restart"] = "1";
        ASSERT_TRUE(t.site.initialize(t.dir)) << type << " " << t.site.error;
        const Tokens tree = splitTokens(lastTree), soil = splitTokens(lastSoil);
        EXPECT_NEAR(t.site.tree.canopyTemperature, toDouble(tree[3]) + 273.15, 1e-9);
        EXPECT_NEAR(t.site.tree.canopyHumidity, toDouble(tree[4]), 1e-12);
        EXPECT_NEAR(t.site.soil.T[2], toDouble(soil[6]) + 273.15, 1e-9);
        EXPECT_NEAR(t.site.soil.W[2], toDouble(soil[4 + 8 + 2]) * 1000 * 0.2, 1e-9);
        ASSERT_TRUE(t.site.model()) << t.site.error;
        for (const char* f : kCsvFiles) {
            const std::size_t expected = (type == 0 && std::string(f).rfind("shrub", 0) == 0) ? 0 : 2 * lines[f];
            EXPECT_EQ(dataLines(t.dir + f).size(), expected) << f;
            EXPECT_EQ(titleLines(t.dir + f).size() > 0, true) << f;
        }
        EXPECT_EQ(titleLines(t.dir + "site.csv").size(), 7u);  // no second title block
        EXPECT_EQ(titleLines(t.dir + "tree.foliage.csv").size(), 12u);
    }
}

TEST(Restart, TokenCounts) {
    struct Case {
        std::string file;
        std::string line;
        std::string error;  // empty: accepted
    };
    // day, hour, minute, the surface flux, 8 temperatures, 8 water
    // fractions, then the surface's H and LE: 2 * 8 + 6 values
    const std::string soil8 = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3";
    const Case cases[] = {
        {"tree.csv", "1, 2, 3, 21.5", "Plant: failed to restart."},
        {"tree.foliage.csv", "1, 2, 3, 15, 0.4", "Foliage: failed to restart."},
        {"tree.stem.csv", "1, 2, 3, 15, 9", "Stem: failed restart."},
        {"root.fine.csv", "1, 2, 3, 1.4", "Root: failed to restart."},
        {"soil.csv", soil8, ": its last line holds 19 values, 22 for 8 layers."},
        {"soil.csv", soil8 + ", 0.3", ": its last line holds 20 values, 22 for 8 layers."},
        {"soil.csv", soil8 + ", 0.3, 0.3, 0.3, 0.3", ": its last line holds 23 values, 22 for 8 layers."},
        {"soil.csv", soil8 + ", 0.3, -10, 40", ""},
        {"soil.csv", "", ": it holds no data line."},
        {"tree.foliage.csv", "1, 2, 3, 15, 0.4, 0.09", ""},
        {"root.coarse.csv", "200, 12, 30, 1.4, 0.2, 2.1, 0.3", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        TestSite t("tokens" + std::to_string(n++));
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        ASSERT_TRUE(t.site.initialize(t.dir));
        ASSERT_TRUE(t.site.model());
        writeText(t.dir + c.file, "# title\n" + c.line + "\n\n");  // a trailing empty line is passed over
        t.calls->answers["site.par/_restart"] = "1";
        const bool ok = t.site.initialize(t.dir);
        EXPECT_EQ(ok, c.error.empty()) << c.file << " " << t.site.error;
        if (!ok) {
            // the soil's failure names its file
            const bool soil = c.error[0] == ':';
            EXPECT_EQ(t.site.error, soil ? "Soil: failed to restart from " + t.dir + c.file + c.error : c.error);
        }
    }
    // the accepted lines set the state they name
    TestSite t("tokenvalues");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir));
    ASSERT_TRUE(t.site.model());
    writeText(t.dir + "tree.foliage.csv", "1, 2, 3, 15, 0.4, 0.09\n");
    writeText(t.dir + "root.coarse.csv", "200, 12, 30, 1.4, 0.2, 2.1, 0.3\n");
    writeText(t.dir + "tree.stem.csv", "1, 2, 3, 12.5, 9.5, 0.25, 0, 0, 0, 0, 0, 0\n");
    t.calls->answers["site.par/_restart"] = "1";
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    EXPECT_NEAR(t.site.tree.foliage.temperature, 288.15, 1e-12);
    EXPECT_EQ(t.site.tree.foliage.carbon, 0.4);
    EXPECT_EQ(t.site.tree.foliage._litter, 0.09);
    EXPECT_EQ(t.site.soil.coarse._life, 1.4);
    EXPECT_EQ(t.site.soil.coarse._dead, 0.2);
    EXPECT_NEAR(t.site.tree.stem.temperature, 285.65, 1e-12);
    EXPECT_EQ(t.site.tree.stem._carbon, 9.5);
    EXPECT_EQ(t.site.tree.stem._litter, 0.25);
    // restarting from a folder without output files fails
    TestSite none("tokensnone");
    none.calls->answers["site.par/_restart"] = "1";
    ASSERT_TRUE(none.site.input(none.dir + "forcing.txt"));
    EXPECT_FALSE(none.site.initialize(none.dir));
    EXPECT_EQ(none.site.error, "Plant: failed to restart.");
}

// A soil restarted from a line of another number of layers, or whose water
// lies outside the floor and the porosity, fails naming its file. (Four
// layers read the old temperatures as water, the deepest at a fraction of
// 6; nine read H and LE as water; a line of 6.33 in the deepest layer ran
// on, giving 85,020 mm in 161 days.)
TEST(Restart, SoilLinesMustFitTheLayers) {
    struct Case {
        const char* layers;  // soil.par layer lines for the restart; empty: as run
        const char* last;    // the last line written; empty: as the run left it
        const char* error;   // after "Soil: failed to restart from <path>"; empty: accepted
    };
    const Case cases[] = {
        {"_dz1 0.1\n_dz2 0.4\n_dz3 1.6\n_dz4 6.4\n", "", ": its last line holds 22 values, 14 for 4 layers."},
        {"_dz1 0.05\n_dz2 0.1\n_dz3 0.2\n_dz4 0.4\n_dz5 0.8\n_dz6 1.6\n_dz7 3.2\n_dz8 3.2\n_dz9 3.2\n", "",
         ": its last line holds 22 values, 24 for 9 layers."},
        {"", "180, 12, 0, 50, 20, 18, 16, 14, 12, 10, 8, 6, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 6.33, 100, 50",
         ": layer 8 water fraction 6.33 lies outside 0.0265 to 0.53."},
        {"", "180, 12, 0, 50, 20, 18, 16, 14, 12, 10, 8, 6, 0.02, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 100, 50",
         ": layer 1 water fraction 0.02 lies outside 0.0265 to 0.53."},
        {"", "180, 12, 0, 50, 20, 18, 16, 14, 12, 10, 8, 6, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, nan, 100, 50",
         ": layer 8 water fraction nan lies outside 0.0265 to 0.53."},
        // the floor and the porosity as written
        {"", "180, 12, 0, 50, 20, 18, 16, 14, 12, 10, 8, 6, 0.0265, 0.53, 0.3, 0.3, 0.3, 0.3, 0.3, 0.0265, 100, 50", ""},
        {"", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        TestSite t("soilrestart" + std::to_string(n++));
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
        ASSERT_TRUE(t.site.model()) << t.site.error;
        if (*c.layers) writeText(t.dir + "soil.par", "Parameters:\n" + std::string(c.layers));
        if (*c.last) writeText(t.dir + "soil.csv", "# titles\n" + std::string(c.last) + "\n");
        t.calls->answers["site.par/_restart"] = "1";
        const bool ok = t.site.initialize(t.dir);
        EXPECT_EQ(ok, !*c.error) << t.site.error;
        if (*c.error) {
            EXPECT_EQ(t.site.error, "Soil: failed to restart from " + t.dir + "soil.csv" + c.error);
            continue;
        }
        const Soil& soil = t.site.soil;
        for (std::size_t i = 0; i < soil.layers(); ++i) {
            EXPECT_GE(soil.W[i], soil.floorWater(i)) << i;
            EXPECT_LE(soil.W[i], soil._porosity * soil.dz[i] * 1000) << i;
        }
        if (*c.last) {
            EXPECT_EQ(soil.W[0], soil.floorWater(0));
            EXPECT_DOUBLE_EQ(soil.W[1], soil._porosity * soil.dz[1] * 1000);
        }
        EXPECT_TRUE(t.site.model()) << t.site.error;
    }
}

}  // namespace
}  // namespace ecfx
