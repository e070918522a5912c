// Parameter files written fresh, read back through the script's query,
// refused values, and the output files' title blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::readText;
using test::TestSite;
using test::titleLines;
using test::writeText;

// Pins what a site's initialize reads from and writes to its folder. The constants and text
// builders hold whole parameter files as a fresh folder must get them, with the values that differ
// between tree and shrub, or fine and coarse roots, passed in as text. A test makes a TestSite in
// its own folder, places any files it needs, loads forcing.txt through input and then calls
// initialize; some go on to model. The order matters, because a file placed before initialize is
// read in place of the default one, and keys it leaves out keep their defaults. The calls recorded
// by the fixture show which key lines reached the callback.
const char* const kSitePar =
    "Parameters (name, value, remark):\n"
    "_type      0    ->site type (0: no shrub; 1: has shrub)\n"
    "_restart   0    ->restart (1) from previous run or new start (0)\n"
    "_dt        10    ->time step (s) to run model\n"
    "_zref      30    ->reference height of measurements above canopy (m)\n";

// The values come as text, so the number format is compared too: "1.5" must appear just so. The
// leading std::string makes each + a string concatenation; two bare literals cannot be added. The
// four default allocations sum to 1 (0.35 + 0.25 + 0.35 + 0.05), so dividing them by their sum
// leaves them as they are.
std::string plantPar(const char* ztop, const char* zbot) {
    return std::string("Parameters (name, value, remark):\n") + "_ztop   " + ztop +
           "    ->height of foliage top (m)\n"
           "_zbot   " + zbot + "    ->height of foliage bottom (m)\n"
           "_pai    0.65    ->plant area index (patchness) in low growth season\n"
           "_fpr    1    ->structural factor for rain interception\n"
           "_fem    1    ->structural factor for emissivity\n"
           "_alloc1  0.35    ->carbon allocation to folliage (fraction)\n"
           "_alloc2  0.25    ->carbon allocation to stem (fraction)\n"
           "_alloc3  0.35    ->carbon allocation to fine root (fraction)\n"
           "_alloc4  0.05    ->carbon allocation to coarse root (fraction)\n";
}

// One text serves tree and shrub, whose leaf defaults are the same. The comparison is by whole
// string, so the tabs after the first three values and the blank that ends the _gd line are part
// of what is expected; an editor that trims or converts white space inside the literals breaks the
// test.
const char* const kLeafPar =
    "Parameters (name, value, remark):\n"
    "_vmax    75\t->carboxylation rate at optimal temperature (umol m-2 s-1)\n"
    "_jmax    85\t->electron transport rate at optimal temperature (umol m-2 s-1)\n"
    "_topt    38\t->optimal temperature (C)\n"
    "_ep      220    ->enthalpy term of the Boltzmann function (kJ mol-1)\n"
    "_ea      55    ->activation energy of the Boltzmann function (kJ mol-1)\n"
    "_qn      8.5    ->quantum yield coefficient\n"
    "_rd25    1.5    ->dark respiration rate at T=25C (umol m-2 s-1)\n"
    "_erd     50    ->activation energy of dark respiration (KJ mol-1)\n"
    "_g0      0.003    ->minimum stomatal conductance of water vapor (mol m-2 s-1)\n"
    "_g1      5.6    ->sensitivity coefficient\n"
    "_gd      1    ->VPD coefficient \n"
    "_vpd     1    ->use VPD (_vpd=1) or RH (_vpd=0) in surface conductivity calculation\n"
    "_stress  5    ->coefficient of soil moisture stress\n";

// Carbon times specific area gives the stem area: 10 x 0.1 = 1 for the tree and 1.5 x 0.666667,
// about 1, for the shrub. The shrub's value is 1/1.5 written with six significant digits, which is
// why it is passed as text and not computed here.
std::string stemPar(const char* carbon, const char* ssa) {
    return std::string(
               "Parameters (name, value, remark):\n"
               "_dynamic  0    ->carbon storage mode (0: static; 1: dynamic)\n"
               "_abs      0.7    ->absorptivity of PAR\n"
               "_refl     0.3    ->reflectivity of PAR\n"
               "_dim      0.1    ->typical branch dimension (diameter) (m)\n"
               "_dmc      0.7    ->dry matter content (kgDry kgWet-1)\n"
               "_carbon   ") + carbon + "    ->carbon (kg m-2)\n"
           "_ssa      " + ssa + "    ->specific stem area (m2 kg-1)\n"
           "_re25     0.4    ->respiration rate at T=0C (kgC kgC-1 yr-1)\n"
           "_ere      50    ->activation energy of _re25 (KJ mol-1)\n"
           "_litter   0.5    ->litter carbon (kgC m-2)\n"
           "_rd25     0.4    ->decomposiion rate of stem litter at T=0C (kgC kgC-1 yr-1)\n"
           "_erd      50    ->activation energy of _rd25 (KJ mol-1)\n"
           "_rt       25    ->residence time/life expectance (yr)\n";
}

// Only the two carbon stores and the residence time differ between the root files: fine roots
// start with 1.5 living, 0 dead and 1 year, coarse roots with 1, 0.5 and 25 years.
std::string rootPar(const char* life, const char* dead, const char* rt) {
    return std::string(
               "Parameters (name, value, remark):\n"
               "_dynamic  0    ->carbon storage mode (0: static; 1: dynamic)\n"
               "_life     ") + life + "    ->life root carbon storage (kgC m-2)\n"
           "_dead     " + dead + "    ->dead root carbon storage (kgC m-2)\n"
           "_re25     1.5    ->respiration rate of life root at T=0C (kgC kgC-1 yr-1)\n"
           "_ere      50    ->activation energy of _re25 (KJ mol-1)\n"
           "_rd25     2    ->decomposiion rate of dead root at T=0C (kgC kgC-1 yr-1)\n"
           "_erd      50    ->activation energy of _rd25 (KJ mol-1)\n"
           "_dmc      0.5    ->dry matter content (kgDry kgWet-1)\n"
           "_rt       " + rt + "    ->residence time/life expectance (year)\n";
}

// The heading is shorter here than in the other files, and tabs stand before the first two values.
// Later expectations rest on these defaults: the eight thicknesses double from 0.05 to 6.4 m and
// sum to 12.75 m, _zr sets the root profile, _Wd and _Td fill the deepest layer, and the porosity
// 0.53 puts the lower limit of the water fractions at 0.05 x 0.53 = 0.0265. A change here must be
// carried into KeysAndLayers and the tables of refused and accepted values.
const char* const kSoilPar =
    "Parameters:\n"
    "_refl\t    0.1    ->surface reflectivity for PAR\n"
    "_rgh\t    0.01    ->surface roughness length (m)\n"
    "_fcv        1    ->structural factor for apparent heat capacity\n"
    "_fgh        1    ->structural factor for apparent thermal conductivity\n"
    "_b          6.6    ->exponent coeficient of water flow between layers\n"
    "_psie       -3.3    ->air entry water potential (J kg-1)\n"
    "_ks         7.2e-05    ->saturation hydraulic conductivity (kg s m-3)\n"
    "_porosity   0.53    ->volumetric porosity (m3 m-3)\n"
    "_zr         3    ->depth of root distribution (m)\n"
    "_kw         0.1    ->moisture coeffcient of decomposition\n"
    "_pw         2    ->moisture power coeffcient of decomposition\n"
    "_W0         0.32    ->initial water fraction in the surface layer (m3 m-3)\n"
    "_Wd         0.45    ->permanent water fraction in the deepest layer (m3 m-3)\n"
    "_Td         6    ->permanent temperature in the deepest layer (C)\n"
    "_dz1        0.05    ->thickness of layer 1 (m)\n"
    "_dz2        0.1    ->thickness of layer 2 (m)\n"
    "_dz3        0.2    ->thickness of layer 3 (m)\n"
    "_dz4        0.4    ->thickness of layer 4 (m)\n"
    "_dz5        0.8    ->thickness of layer 5 (m)\n"
    "_dz6        1.6    ->thickness of layer 6 (m)\n"
    "_dz7        3.2    ->thickness of layer 7 (m)\n"
    "_dz8        6.4    ->thickness of layer 8 (m)\n";

// Holds just the heading and the ten scalar keys that tree and shrub share. The 365 _lai lines are
// left to the caller, because their values depend on each plant's summer maximum.
std::string foliageHead() {
    return "Parameters (name, value, remark):\n"
           "_dynamic  0    ->carbon storage mode (0: static; 1: dynamic)\n"
           "_abs      0.8    ->absorptivity for PAR\n"
           "_refl     0.13    ->reflectivity for PAR\n"
           "_dim      0.1    ->typical leaf with (m)\n"
           "_sla      12    ->specific leaf area (m2Leaf kgC-1)\n"
           "_dmc      0.5    ->dry matter content (kgDry kgWet-1)\n"
           "_litter   0.1    ->litter carbon from foliage (kgC m-2)\n"
           "_rd25     1    ->litter decomposition rate at 25C (kgC kgC-1 yr-1)\n"
           "_erd      50    ->activation energy of litter decomposition (KJ mol-1)\n"
           "_rt       30    ->residence time/life expectance (day)\n";
}

// No parameter file is placed first, so each one compared here was written by initialize itself.
// The comparisons cover the whole text, which means a changed default, remark, blank or key order
// in the model needs the same change in the expected texts above.
TEST(ParameterFiles, FreshFolderWritesEveryFileWithItsDefaults) {
    TestSite t("fresh");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    EXPECT_EQ(readText(t.dir + "site.par"), kSitePar);
    EXPECT_EQ(readText(t.dir + "tree.par"), plantPar("20", "5"));
    EXPECT_EQ(readText(t.dir + "shrub.par"), plantPar("1.5", "0.2"));
    EXPECT_EQ(readText(t.dir + "tree.leaf.par"), kLeafPar);
    EXPECT_EQ(readText(t.dir + "shrub.leaf.par"), kLeafPar);
    EXPECT_EQ(readText(t.dir + "tree.stem.par"), stemPar("10", "0.1"));
    EXPECT_EQ(readText(t.dir + "shrub.stem.par"), stemPar("1.5", "0.666667"));
    EXPECT_EQ(readText(t.dir + "root.fine.par"), rootPar("1.5", "0", "1"));
    EXPECT_EQ(readText(t.dir + "root.coarse.par"), rootPar("1", "0.5", "25"));
    EXPECT_EQ(readText(t.dir + "soil.par"), kSoilPar);

    // the foliage files: ten keys, then the seasonal table day by day
    for (const auto& [file, maximum] : {std::pair<std::string, double>{"tree.foliage.par", 6.0}, {"shrub.foliage.par", 3.0}}) {
        const std::string text = readText(t.dir + file);
        // An assertion rather than an expectation: if the file were shorter than the head, the
        // substr from the head's length further down would throw std::out_of_range. Stopping here
        // gives a readable difference and the file name instead.
        ASSERT_EQ(text.substr(0, foliageHead().size()), foliageHead()) << file;
        std::string table;
        // The longest line, with a three-digit day and a six-digit %g value, takes about half of
        // the 96 characters, and snprintf would cut a longer one short rather than write past the
        // end.
        char line[96];
        for (int d = 1; d <= 365; ++d) {
            double v = 0.1;  // the curve, written out independently of the model's
            // The rise starts at 0.1 on day 110 and would reach the maximum on day 140, where the
            // next condition takes over, so the pieces join without a jump. Each day adds (maximum
            // - 0.1) / 30, about 0.197 for the tree.
            if (d >= 110 && d < 140) v = 0.1 + (d - 110) * (maximum - 0.1) / 30;
            if (d >= 140 && d < 300) v = maximum;
            // Day 300 still gives the full maximum, since (330 - 300) / 30 is 1, and day 330 is
            // back at 0.1. The three ranges do not overlap, so at most one of these lines replaces
            // the 0.1 set first.
            if (d >= 300 && d <= 330) v = 0.1 + (330 - d) * (maximum - 0.1) / 30;
            std::snprintf(line, sizeof line, "_lai%d     %g    ->LAI on day %d\n", d, v, d);
            table += line;
        }
        EXPECT_EQ(text.substr(foliageHead().size()), table) << file;
    }
    // Fixed literals halfway up the rise check the formula itself, so that the same slip in the
    // test's curve and the model's cannot go unnoticed. On day 125, 15 of 30 days have passed: 0.1
    // + 15 x 5.9 / 30 = 3.05 for the tree and 0.1 + 15 x 2.9 / 30 = 1.55 for the shrub.
    EXPECT_NE(readText(t.dir + "tree.foliage.par").find("_lai125     3.05    ->LAI on day 125\n"), std::string::npos);
    EXPECT_NE(readText(t.dir + "shrub.foliage.par").find("_lai125     1.55    ->LAI on day 125\n"), std::string::npos);
}

TEST(ParameterFiles, CallbackIsAskedForEveryKeyLine) {
    TestSite t("queries");
    // Answers are looked up by file name and key joined with a slash. This one must be in place
    // before initialize, which puts the questions while it reads the files.
    t.calls->answers["site.par/_dt"] = "20";
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    // Headings are not counted, only key lines: a foliage file gives 10 scalar keys + 365 days =
    // 375, and the soil file 14 scalar keys + 8 layers = 22. Because whole maps are compared, a
    // query for a file not listed here fails the test as well.
    const std::map<std::string, int> expected = {
        {"site.par", 4},         {"tree.par", 9},          {"shrub.par", 9},           {"tree.foliage.par", 375},
        {"shrub.foliage.par", 375}, {"tree.leaf.par", 13}, {"shrub.leaf.par", 13},     {"tree.stem.par", 13},
        {"shrub.stem.par", 13},  {"soil.par", 22},         {"root.fine.par", 9},       {"root.coarse.par", 9}};
    EXPECT_EQ(t.calls->queriesPerFile, expected);
    // file name without the directory, key as written, value text, remark with single blanks
    const std::vector<std::string> first = t.calls->queries.front();
    EXPECT_EQ(first, (std::vector<std::string>{"site.par", "_type", "0", "->site type (0: no shrub; 1: has shrub)"}));
    // The callback's answer overrides the value read from the file. The file was written with the
    // default before the question was put, so at this point memory holds 20 and the disk 10.
    EXPECT_EQ(t.site._dt, 20);
    EXPECT_NE(readText(t.dir + "site.par").find("_dt        10    ->"), std::string::npos);  // the file still holds 10

    // one hourly record at _dt 20 takes 180 sub-steps
    t.site.records.resize(2);
    ASSERT_TRUE(t.site.model()) << t.site.error;
    // An hour of 3600 s divided by 20 s gives 180; with the file's 10 s it would be 360. The count
    // therefore proves that the run uses the callback's value and not the one on disk.
    EXPECT_EQ(t.site.records[1].subSteps, 180);
    EXPECT_NE(readText(t.dir + "site.par").find("_dt        20    ->"), std::string::npos);  // the rewrite keeps it
}

// A parameter file holding `text` makes initialize fail with `error`
// (the path is put in front when `withPath`).
struct Refusal {
    std::string file;
    // The whole content of the file. Keys not named keep their defaults, and many cases lean on
    // that: "_zbot 20" is refused because the default _ztop is 20, and "_ztop 31" because the
    // default _zref is 30.
    std::string text;
    std::string error;
    // False for checks that compare two values or two files, whose message stands alone. When
    // true, the error text starts with a colon so that it joins directly onto the path.
    bool withPath;
};

TEST(ParameterFiles, RefusedValues) {
    // The soil texts begin with an empty line because the first line of soil.par is skipped as a
    // heading; without it the first key would have no effect. Cases on both sides of a limit
    // belong together: _W0 0.026 lies just under 0.05 x 0.53 = 0.0265, _abs 0.9 + _refl 0.13 makes
    // 1.03, and _lai4294967396 is 2^32 + 100, which must not wrap round to day 100.
    const Refusal cases[] = {
        {"site.par", "_dt 0\n", ": Bad time step (1 to 300 s).", true},
        {"site.par", "_dt nan\n", ": Bad time step (1 to 300 s).", true},
        // the soil's top layer goes unstable at sub-steps of some 500 s
        {"site.par", "_dt 301\n", ": Bad time step (1 to 300 s).", true},
        {"site.par", "_dt 3600\n", ": Bad time step (1 to 300 s).", true},
        {"site.par", "_type 2\n", ": Bad site type.", true},
        {"site.par", "_type 4294967297\n", ": Bad site type.", true},  // 2^32 + 1 does not wrap to 1
        {"site.par", "_dt -4294967286\n", ": Bad time step (1 to 300 s).", true},    // nor -2^32 + 10 to 10
        {"site.par", "_zref nan\n", ": Bad site reference height.", true},
        {"site.par", "_zref 0.5\n", ": Bad site reference height.", true},
        {"tree.par", "_pai 0\n", ": Bad _pai value.", true},
        {"tree.par", "_pai nan\n", ": Bad _pai value.", true},
        {"tree.par", "_ztop 0.5\n", ": Bad _ztop value.", true},
        {"tree.par", "_zbot 20\n", "Bad plant height data (_zbot>=_ztop).", false},
        {"tree.par", "_alloc1 0\n_alloc2 0\n_alloc3 0\n_alloc4 0\n", "Bad allocation values.", false},
        {"tree.par", "_ztop 31\n", "Tree top above site reference height.", false},
        {"shrub.par", "_ztop 6\n", "Shrub top above tree foliage bottem.", false},
        {"tree.foliage.par", "_abs 0.9\n_refl 0.13\n", ": _abs+_refl > 1.", true},
        {"tree.foliage.par", "_lai120 -0.5\n", ": Bad _lai value (from 0 to 20).", true},
        {"tree.foliage.par", "_lai120 nan\n", ": Bad _lai value (from 0 to 20).", true},
        // a leaf area index of a million once stalled the radiation profile
        {"tree.foliage.par", "_lai182 1e6\n", ": Bad _lai value (from 0 to 20).", true},
        {"tree.foliage.par", "_lai182 20.001\n", ": Bad _lai value (from 0 to 20).", true},
        {"tree.foliage.par", "_lai0 1\n", ": Bad day number in key _lai0.", true},
        {"tree.foliage.par", "_lai366 1\n", ": Bad day number in key _lai366.", true},
        {"tree.foliage.par", "_lai400 1\n", ": Bad day number in key _lai400.", true},
        {"tree.foliage.par", "_lai 1\n", ": Bad day number in key _lai.", true},
        {"tree.foliage.par", "_laix 1\n", ": Bad day number in key _laix.", true},
        {"tree.foliage.par", "_lai-5 1\n", ": Bad day number in key _lai-5.", true},
        {"tree.foliage.par", "_lai4294967396 1\n", ": Bad day number in key _lai4294967396.", true},
        {"tree.leaf.par", "_jmax 0\n", ": Bad leaf _jmax value.", true},
        {"tree.stem.par", "_refl 0.35\n", ": _abs+_refl > 1.", true},
        {"tree.stem.par", "_litter 0\n", ": Bad _litter value.", true},
        {"soil.par", "\n_W0 0.02\n", ": Bad _W0 value (from 0.05 _porosity to _porosity).", true},
        // the water fractions are checked against the porosity of the whole
        // file, whatever the order of its lines
        {"soil.par", "\n_W0 0.5\n_Wd 0.5\n_porosity 0.3\n", ": Bad _W0 value (from 0.05 _porosity to _porosity).", true},
        {"soil.par", "\n_W0 0.1\n_Wd 0.004\n_porosity 0.1\n", ": Bad _Wd value (from 0.05 _porosity to _porosity).", true},
        {"soil.par", "\n_W0 0.026\n", ": Bad _W0 value (from 0.05 _porosity to _porosity).", true},
        // a porosity of 1 or more leaves a negative mineral fraction
        {"soil.par", "\n_porosity 1.2\n", ": Bad _porosity value (above 0 and below 1).", true},
        {"soil.par", "\n_porosity 1\n", ": Bad _porosity value (above 0 and below 1).", true},
        {"soil.par", "\n_porosity 0\n", ": Bad _porosity value (above 0 and below 1).", true},
        // energies in J mol-1 where kJ mol-1 are meant; _ep at or below _ea
        // turns the carboxylation rate negative on cool leaves
        {"tree.leaf.par", "_ep 220000\n_ea 55000\n", ": Bad leaf _ep value (above 0, at most 1000 kJ mol-1).", true},
        {"tree.leaf.par", "_ea 55000\n", ": Bad leaf _ea value (above 0, at most 1000 kJ mol-1).", true},
        {"shrub.leaf.par", "_ep 1000.5\n", ": Bad leaf _ep value (above 0, at most 1000 kJ mol-1).", true},
        {"tree.leaf.par", "_ep 50\n", ": Bad leaf _ep value (must be above _ea).", true},
        {"shrub.leaf.par", "_ep 55\n", ": Bad leaf _ep value (must be above _ea).", true},
        {"tree.leaf.par", "_ea 300\n", ": Bad leaf _ep value (must be above _ea).", true},
        {"soil.par", "\n_Td -300\n", ": Bad _Td value.", true},
        {"soil.par", "\n_psie 0\n", ": Bad _psie value.", true},
        {"soil.par", "\n_dz1 0\n_dz2 1\n", ": Bad _dz value.", true},
        {"soil.par", "\n_dz1 0.5\n", ": At least two soil layers are needed.", true},
        {"root.fine.par", "_life 0\n", ": Bad _life value.", true},
    };
    int n = 0;
    for (const Refusal& c : cases) {
        // The running number gives each case a folder of its own, so a file written for one case
        // cannot be read by the next.
        TestSite t("refused" + std::to_string(n++));
        writeText(t.dir + c.file, c.text);
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        EXPECT_FALSE(t.site.initialize(t.dir)) << c.file << " " << c.text;
        // The message must match in full, which shows that the case was stopped by the intended
        // check and not by an earlier one. The case's text is printed on failure, as many cases
        // share a file and a message.
        EXPECT_EQ(t.site.error, (c.withPath ? t.dir + c.file : "") + c.error) << c.text;
        // A site whose initialize failed must also refuse to run, so a caller that overlooks the
        // first result does not compute with half-read parameters.
        EXPECT_FALSE(t.site.model());
    }
}

TEST(ParameterFiles, AcceptedEdgeValues) {
    struct Accepted {
        std::string file, text;
    };
    // Most of these sit exactly on a limit that RefusedValues tests from the other side. Two
    // depend on checks waiting for the end of the file: _W0 0.58 exceeds the default porosity 0.53
    // but not the 0.6 given after it, and _ea 300 exceeds the default _ep 220 until the next line
    // raises that to 300.5. The last case shows that commas separate fields as blanks do.
    const Accepted cases[] = {
        {"tree.par", "_pai 1\n"},
        {"shrub.par", "_zbot 0\n"},
        {"tree.par", "_ztop 30\n"},  // equal to the reference height
        {"tree.foliage.par", "_lai120 0\n"},
        {"tree.leaf.par", "_vmax 0\n"},
        {"tree.stem.par", "_re25 0\n"},
        {"soil.par", "\n_W0 0.53\n"},
        {"soil.par", "\n_W0 0.0265\n_Wd 0.0265\n"},  // the floor, 0.05 x 0.53, as written
        {"soil.par", "\n_W0 0.58\n_Wd 0.58\n_porosity 0.6\n"},
        {"soil.par", "\n_porosity 0.999\n"},
        {"tree.leaf.par", "_ep 1000\n_ea 999\n"},
        {"tree.leaf.par", "_ea 300\n_ep 300.5\n"},
        {"site.par", "_dt,20,comma-joined\n"},
    };
    int n = 0;
    for (const Accepted& c : cases) {
        TestSite t("accepted" + std::to_string(n++));
        writeText(t.dir + c.file, c.text);
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        EXPECT_TRUE(t.site.initialize(t.dir)) << c.text << t.site.error;
    }
}

TEST(ParameterFiles, KeysAndLayers) {
    TestSite t("keys");
    // A key must match in case and in full, so _DT and _dtx change nothing. Of the two _dt lines
    // the later wins, giving 30, while only the earlier one carries a remark.
    writeText(t.dir + "site.par", "_DT 5\n_dtx 5\n_dt 15 first\n_dt 30\n");
    // Allocations are divided by their sum. With the later _alloc1 in force, 1 of 4 gives 0.25 for
    // each; had the first line stood, the sum would be 5 and _alloc1 would come out as 0.4.
    writeText(t.dir + "tree.par", "_alloc1,2\n_alloc1 1\n_alloc2 1\n_alloc3 1\n_alloc4 1\n");
    // Any layer line in the file replaces the whole default set of eight. The number in a layer
    // key does not place the layer, and other characters around "_dz" do not hide it, so _dz2
    // becomes the top layer and x_dz1a the one below. Had the first line counted, a layer of 7 m
    // would lie on top.
    writeText(t.dir + "soil.par", "_dz9 7\n_dz2 0.3\nx_dz1a 0.1\n");  // the first line is skipped
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    EXPECT_EQ(t.site._dt, 30);  // the last appearance stands; other spellings are no key
    EXPECT_EQ(t.site.tree._alloc1, 0.25);
    EXPECT_EQ(t.site.tree._alloc4, 0.25);
    EXPECT_EQ(t.site.soil.dz, (std::vector<double>{0.3, 0.1}));  // taken top-down in file order
    // The first query of the run is the "_dt 15 first" line, though two other lines stand above
    // it: lines whose key is not recognised never reach the callback, and a repeated key is asked
    // about at each appearance.
    EXPECT_EQ(t.calls->queries[0][3], "first");
    // root fractions of a default soil follow the exponential profile
    TestSite d("layers");
    ASSERT_TRUE(d.site.input(d.dir + "forcing.txt"));
    ASSERT_TRUE(d.site.initialize(d.dir));
    // The decay is chosen so that 1 percent is left at the default _zr of 3 m: exp(-3k) = 0.01, so
    // k is about 1.535 per metre.
    const double k = -std::log(0.01) / 3;
    // The profile is cut off at the bottom of the soil, 12.75 m, and dividing by this total makes
    // the eight shares sum to 1.
    double z = 0, total = 1 - std::exp(-k * 12.75);
    for (std::size_t i = 0; i < 8; ++i) {
        // Each share is the difference of the profile between the layer's top and bottom. The 0.05
        // m top layer gets 1 - exp(-1.535 x 0.05), about 0.074. z is the layer's top here, so it
        // may only be moved on after the share is taken.
        const double share = (std::exp(-k * z) - std::exp(-k * (z + d.site.soil.dz[i]))) / total;
        EXPECT_NEAR(d.site.soil.rootFraction[i], share, 1e-12);
        z += d.site.soil.dz[i];
    }
    // The deepest layer starts from the permanent values: _Td 6 C is held in kelvin, and the
    // fraction _Wd 0.45 is held as water mass per ground area, 0.45 x 1000 kg m-3 x 6.4 m = 2880
    // kg m-2.
    EXPECT_NEAR(d.site.soil.T[7], 6 + 273.15, 1e-12);
    EXPECT_NEAR(d.site.soil.W[7], 450 * 6.4, 1e-9);
}

TEST(ParameterFiles, DayKeysReadTheNumberAfterLai) {
    // the text after the first "_lai" is read as an integer, as far as it
    // goes: other characters around the key do not hide its day
    TestSite t("daykeys");
    // Four spellings, one day each: text before and after the key is passed over, reading stops at
    // the decimal point so 121.7 means day 121, a plus sign is allowed, and a leading zero does
    // not switch to octal, in which 0123 would be day 83.
    writeText(t.dir + "tree.foliage.par", "x_lai120b 2.5\n_lai121.7 3.5\n_lai+122 4.5\n_lai0123 5.5\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    const Foliage& f = t.site.tree.foliage;
    EXPECT_EQ(f.laiOfDay(120), 2.5);
    EXPECT_EQ(f.laiOfDay(121), 3.5);
    EXPECT_EQ(f.laiOfDay(122), 4.5);
    EXPECT_EQ(f.laiOfDay(123), 5.5);
    // The odd spellings count as key lines for the callback too, one query for each.
    EXPECT_EQ(t.calls->queriesPerFile["tree.foliage.par"], 4);
}

TEST(ParameterFiles, LeapYearDayKey) {
    TestSite t("leap");
    // hourly from day 365 23:00 through day 366 to day 1 00:00
    std::string text;
    for (int i = 0; i <= 25; ++i) {
        // Makes 26 records: number 0 is the last hour of day 365, numbers 1 to 24 are hours 0 to
        // 23 of day 366, and number 25 is midnight of day 1.
        const int day = i == 0 ? 365 : i == 25 ? 1 : 366;
        const int hour = i == 0 ? 23 : i == 25 ? 0 : i - 1;
        text += std::to_string(day) + ", " + std::to_string(hour) + ", 0, 15, 1, 2, 100, 300, 0, 100, 390\n";
    }
    writeText(t.dir + "forcing.txt", text);
    // The same key is refused in RefusedValues, where the forcing is the fixture's own. Here the
    // forcing contains day 366, so the key is accepted; this needs input to have read the forcing
    // before initialize reads the table.
    writeText(t.dir + "tree.foliage.par", "_lai366 2\n");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt")) << t.site.error;
    ASSERT_TRUE(t.site.initialize(t.dir)) << t.site.error;
    EXPECT_EQ(t.site.tree.foliage.laiOfDay(366), t.site.tree.foliage.laiOfDay(365));
    ASSERT_TRUE(t.site.model()) << t.site.error;
    // The first record is only the starting state, so 26 records give 25 output lines.
    EXPECT_EQ(test::dataLines(t.dir + "site.csv").size(), 25u);
    // A day is reported when the run enters it, so day 365, on which the run starts, is absent.
    EXPECT_EQ(t.calls->days, (std::vector<int>{366, 1}));
}

TEST(OutputFiles, UnwritableFilesAreNamed) {
    // a file that cannot be opened for writing (here a folder in its place)
    // stops initialize with its path and why; the layer and leaf writers and the
    // layer's output end the text with ".", the stem's output names itself
    struct Case {
        // The braces in the error mark where the full path goes, which is known only once the
        // case's folder exists. The words "Is a directory" are the system's own text for this
        // error on Linux and similar platforms.
        std::string file, error;
    };
    const Case cases[] = {
        {"site.csv", "Failed to open {}: Is a directory"},          {"tree.csv", "Failed to open {}: Is a directory."},
        {"tree.foliage.csv", "Failed to open {}: Is a directory"},  {"tree.leaf.csv", "Failed to open {}: Is a directory"},
        {"tree.stem.csv", "Stem: Failed to open {}: Is a directory"}, {"soil.csv", "Failed to open {}: Is a directory"},
        {"root.coarse.csv", "Failed to open {}: Is a directory"},   {"tree.par", "Failed to open {}: Is a directory."},
        {"tree.leaf.par", "Failed to open {}: Is a directory."},    {"shrub.foliage.par", "Failed to open {}: Is a directory"},
        {"tree.stem.par", "Failed to open {}: Is a directory"},     {"soil.par", "Failed to open {}: Is a directory"},
        {"root.fine.par", "Failed to open {}: Is a directory"},
    };
    int n = 0;
    for (const Case& c : cases) {
        TestSite t("unwritable" + std::to_string(n++));
        // The folder must be there before initialize, which is the step that opens both the
        // parameter and the output files.
        std::filesystem::create_directory(t.dir + c.file);
        ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
        EXPECT_FALSE(t.site.initialize(t.dir)) << c.file;
        std::string expected = c.error;
        // Replaces the two characters of the marker. A case without one would make find return
        // npos and replace throw, so each error text needs its braces.
        expected.replace(expected.find("{}"), 2, t.dir + c.file);
        EXPECT_EQ(t.site.error, expected);
    }
}

TEST(OutputFiles, TitleBlocks) {
    TestSite t("titles");
    ASSERT_TRUE(t.site.input(t.dir + "forcing.txt"));
    ASSERT_TRUE(t.site.initialize(t.dir));
    const std::vector<std::string> common = {"# Day of year", "# Hour", "# Minute"};
    // Puts the three time titles first and adds "# " before the rest. The titles of site.csv have
    // no blank after the sign, so that list is written out in full below instead of being built
    // here.
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = common;
        for (auto& r : rest) all.push_back("# " + r);
        return all;
    };
    const std::vector<std::string> plant = with({"Air temperature at z12 (C)", "Specific humidity at z12 (kg kg-1)",
                                                 "Sensible heat flux between z12 and reference height (W m-2)",
                                                 "Transmitted down VIS (W m-2)", "Transmitted up VIS (W m-2)",
                                                 "Transmitted down IR (W m-2)", "Transmitted up IR (W m-2)"});
    const std::vector<std::string> foliage =
        with({"Temperature (C)", "Carbon (kgC m-2)", "Leaf litter (kgC m-2)", "Leaf litter decomposition (umol m-2 -s)",
              "Water evaporation (kg m-2 s-1)", "Water transpiration (kg m-2 s-1)", "Net absorbed radiation (W m-2)",
              "Sensible heat flux (W m-2)", "Latent heat flux (W m-2)"});
    const std::vector<std::string> leaf =
        with({"Gross production (umol m-2 s-1)", "Dark respiration (umol m-2 -s)",
              "Carboxylation rate of sunlit leaf Vm (umol m-2 s-1)",
              "Electron transport rate of sunlit leaf Jm (umol m-2 s-1)", "Cv of Av=Vm*(Ci-Gamma)/(Ci+Cv) (umol mol-1)",
              "Cs of sunlit leaf (umol mol-1)", "Ci of sunlit leaf (umol mol-1)", "Gamma of sunlit lesf (umol mol-1)",
              "Stomato conductance (mol m-2 s-1)", "Leaf surface conductance (mol m-2 s-1)",
              "Ratio of absorbed VIS to GSR"});
    // Titles are compared character by character and are not shared between parts even where they
    // look alike: the last one here starts with a small letter, while the foliage's starts with a
    // capital.
    const std::vector<std::string> stem =
        with({"Temperature (C)", "Carbon (kgC m-2)", "Litter (kgC m-2)", "Stem respiration (umol m-2 -s)",
              "Stem litter decomposition (umol m-2 -s)", "Water evaporation (kg m-2 s-1)",
              "Net absorbed radiation (W m-2)", "Sensible heat flux (W m-2)", "latent heat flux (W m-2)"});
    const std::vector<std::string> root = with({"Life root carbon (kgC m-2)", "Dead root carbon (kgC m-2)",
                                                "Respiration (umol m-2 s-2)", "Decomposition (umol m-2 s-2)"});
    // The 8 in the two column titles agrees with the eight layers of the default soil file.
    const std::vector<std::string> soil = with({"Net surface energy flux (W m-2)", "8 columns of temperature (C)",
                                                "8 columns of water content (m3 m-3)",
                                                "Sensible heat flux of the surface (W m-2)",
                                                "Latent heat flux of the surface (W m-2)"});
    const std::vector<std::string> site = {"#Day of the year",
                                           "#Hour",
                                           "#Minute",
                                           "#Gross primary production (umol m-2 s-1)",
                                           "#Total resperiation (umol m-2 s-1)",
                                           "#Sensible heat flux (W m-2)",
                                           "#Letent heat flux (W m-2)"};
    // Tree and shrub files share one expected list, held by pointer to the vectors above, which
    // must outlive this table.
    const std::pair<const char*, const std::vector<std::string>*> files[] = {
        {"site.csv", &site},          {"tree.csv", &plant},      {"shrub.csv", &plant},
        {"tree.foliage.csv", &foliage}, {"shrub.foliage.csv", &foliage}, {"tree.leaf.csv", &leaf},
        {"shrub.leaf.csv", &leaf},    {"tree.stem.csv", &stem},  {"shrub.stem.csv", &stem},
        {"soil.csv", &soil},          {"root.fine.csv", &root},  {"root.coarse.csv", &root}};
    for (const auto& [file, titles] : files) {
        EXPECT_EQ(titleLines(t.dir + file), *titles) << file;
        // Only initialize has run, so the files must end after their titles; a data line here
        // would mean that output was written before the first step of the model.
        EXPECT_TRUE(test::dataLines(t.dir + file).empty()) << file;
    }
}

}  // namespace
}  // namespace ecfx
