// The model's closed-form paths and its parameter table, without the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "canopia_checks.h"
#include "canopia_model.h"
#include "canopia_params.h"
#include "canopia_root.h"

namespace {

// Recomputes arrheniusFactor apart from the model, so the expected values below do not come from
// the code under test. The constants 273, 298 and 2.477572 must match those in canopia_terms.cpp:
// EXPECT_DOUBLE_EQ allows a difference of only 4 units in the last place.
double arrhenius(double E, double T) {
    const double Tk = T + 273;
    return std::exp(E * (Tk - 298) / (Tk * 2.477572));
}

TEST(CanopiaParams, NamesAreExactAndCaseSensitive) {
    CanopiaParams p;
    ASSERT_NE(findParameter(p, "CO2"), nullptr);
    EXPECT_EQ(*findParameter(p, "CO2"), 380);
    // A lookup that misses gives a null pointer. The cases cover wrong case, a prefix of a real
    // name, a trailing space, the empty string and a null name.
    EXPECT_EQ(findParameter(p, "co2"), nullptr);
    EXPECT_EQ(findParameter(p, "CO"), nullptr);
    EXPECT_EQ(findParameter(p, "CO2 "), nullptr);
    EXPECT_EQ(findParameter(p, ""), nullptr);
    EXPECT_EQ(findParameter(p, nullptr), nullptr);
    *findParameter(p, "abs") = 0.5;
    // The returned pointer leads into p itself, so a write through it changes the field.
    EXPECT_EQ(p.abs, 0.5);
    EXPECT_EQ(&p.LAI, findParameter(p, "LAI"));
}

TEST(CanopiaParams, HelpTextHasEveryNameOnceInOrder) {
    const std::string& help = parameterHelpText();
    // Pins the whole length, so adding, dropping or rewording a parameter line means changing this
    // number too.
    EXPECT_EQ(help.size(), 896u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(help.rfind("Valid names for parameters:\nvmax: ", 0), 0u);
    const char* order[] = {"vmax", "jmax", "opt", "ep", "ea", "qn", "rd25", "ed", "re25", "ee",
                           "g0", "g1", "vpd", "dim", "abs", "ext", "fre", "LAI", "O2", "CO2"};
    size_t at = 0;
    for (const char* name : order) {
        // The newline before the name and the colon after it keep a short name such as "ep" from
        // matching inside a longer word. Searching from the last hit makes a name that comes too
        // early in the text count as missing.
        const size_t found = help.find(std::string("\n") + name + ": ", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found + 1;
    }
    // The last entry with its newline is 36 characters long, so nothing may follow it.
    EXPECT_EQ(help.substr(help.size() - 36), "CO2: CO2 concentration (umol mol-1)\n");
}

TEST(NetExchange, LowLightIsRespirationWithoutLightReduction) {
    CanopiaParams p;
    p.rd25 = 1.3;
    p.re25 = 0.7;
    const double T = 17;
    // Both energies default to 50, so at 17 C (Tk = 290) each factor is exp(50 * -8 / (290 *
    // 2.477572)), about 0.573. With LAI 6 the sum is (1.3 * 6 + 0.7) * 0.573, an exchange of about
    // -4.87.
    const double expected = -(1.3 * p.LAI * arrhenius(p.ed, T) + 0.7 * arrhenius(p.ee, T));
    EXPECT_DOUBLE_EQ(netExchange(p, T, 0.5, 1, 2), expected);
    // Negative PAR also falls under PAR < 1, so it gives the same respiration, not a negative
    // light uptake.
    EXPECT_DOUBLE_EQ(netExchange(p, T, -5, 1, 2), expected);
}

TEST(NetExchange, DaylightUptakeRisesWithLight) {
    CanopiaParams p;
    // PAR 1 is the lowest light that is not dark, as the test is PAR < 1, so every value compared
    // here comes from the daylight branch.
    double previous = netExchange(p, 25, 1, 1, 2);
    for (double PAR : {50.0, 200.0, 600.0, 1200.0}) {
        const double now = netExchange(p, 25, PAR, 1, 2);
        EXPECT_GT(now, previous) << PAR;
        previous = now;
    }
}

TEST(LightResponse, TinyLeafAreaIsRespirationOnly) {
    CanopiaParams p;
    p.LAI = 0.005;
    // LAI 0.005 is below the 0.01 limit, so even PAR 2000 gives no electron transport. The small
    // leaf area still counts in the respiration through fre * LAI.
    const double Re = arrhenius(p.ee, 20) * (p.fre * p.LAI + p.re25);
    for (double PAR : {0.0, 10.0, 2000.0}) EXPECT_DOUBLE_EQ(lightResponseExchange(p, 20, PAR), -Re);
}

TEST(LightResponse, MatchesSaturatingCurve) {
    CanopiaParams p;
    const double I = (1 - std::exp(-p.ext * p.LAI)) * 700;
    // Written with a plain square root where the model uses hypot. The two may round differently,
    // hence the absolute tolerance of 1e-12 below instead of EXPECT_DOUBLE_EQ.
    const double J = p.jmax * I / std::sqrt(std::pow(p.qn * p.jmax, 2) + I * I);
    const double Re = arrhenius(p.ee, 12) * (p.fre * p.LAI + p.re25);
    EXPECT_NEAR(lightResponseExchange(p, 12, 700), J - Re, 1e-12);
    EXPECT_DOUBLE_EQ(lightResponseExchange(p, 12, 0.9), -Re);
}

TEST(BrentRoot, FindsKnownRootsToTolerance) {
    // Each interval has function values of opposite sign at its ends, or a zero at one end. Both
    // rising and falling functions appear, so the solver may not assume which end is negative. The
    // kink changes slope from 1 to 4 exactly at the root.
    const struct {
        const char* what;
        std::function<double(double)> g;
        double lo, hi, root;
    } cases[] = {
        {"cube root of 2", [](double x) { return x * x * x - 2; }, 0, 3, std::cbrt(2.0)},
        {"cos x = x", [](double x) { return std::cos(x) - x; }, 0, 1, 0.7390851332151607},
        {"steep exponential", [](double x) { return std::exp(20 * x) - 1e6; }, -1, 2, std::log(1e6) / 20},
        {"kink at the root", [](double x) { return std::max(x - 0.3, 4 * (x - 0.3)); }, -5, 1, 0.3},
        {"root at the lower end", [](double x) { return x - 1; }, 1, 4, 1},
        {"decreasing", [](double x) { return 10 - x * x; }, 0, 5, std::sqrt(10.0)},
    };
    for (const auto& c : cases) {
        // A start value far from every expected root, so a solver that returns true without
        // writing its result fails the comparison.
        double root = -99;
        ASSERT_TRUE(brentRoot(c.g, c.lo, c.hi, 1e-12, &root)) << c.what;
        EXPECT_NEAR(root, c.root, 1e-10) << c.what;
    }
}

TEST(BrentRoot, RefusesEndsThatDoNotBracket) {
    double root = -99;
    // Positive at both ends (2 and 2), so there is no sign change to close in on.
    EXPECT_FALSE(brentRoot([](double x) { return x * x + 1; }, -1, 1, 1e-9, &root));
    EXPECT_FALSE(brentRoot([](double x) { return 1 / x; }, 0, 1, 1e-9, &root));  // an infinite end
    // A refusal must leave the caller's variable as it was.
    EXPECT_EQ(root, -99);
}

// Bright, dry light sends the fixed-point iteration into a cycle; the
// result is then the fixed point, found without a message.
TEST(NetExchange, CyclingIterationGivesTheFixedPointSilently) {
    CanopiaParams p;
    testing::internal::CaptureStdout();
    const double bright = netExchange(p, 25, 2000, 3, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(bright, 16.0664923809, 1e-6);  // scipy brentq on the same balance
    // no fixed point (a negative minimum conductance): the message, once
    p.g0 = -0.01;
    // The first capture has ended by now, so this one holds only the output of the next call.
    // Google Test permits one stdout capture at a time.
    testing::internal::CaptureStdout();
    netExchange(p, 25, 1000, 3, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Iterate() failed to converge.\n");
}

// Parameters and drivers that no canopy has are refused by name and value;
// the limits themselves pass.
TEST(CanopiaChecks, RefuseImpossibleParametersAndDrivers) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct ParamCase {
        const char* name;
        double value;
        const char* message;  // empty: accepted
    };
    // LAI takes two tests in turn: nan gets the finiteness message, while 1e308 is finite and gets
    // the range message. Both ends of the range, 0 and 50, are accepted.
    const ParamCase params[] = {
        {"vmax", nan, "vmax must be a finite number, got nan"},
        {"jmax", -inf, "jmax must be a finite number, got -inf"},
        {"CO2", inf, "CO2 must be a finite number, got inf"},
        {"LAI", 1e308, "LAI must lie between 0 and 50 m2 m-2, got 1e+308"},
        {"LAI", -0.5, "LAI must lie between 0 and 50 m2 m-2, got -0.5"},
        {"LAI", nan, "LAI must be a finite number, got nan"},
        {"LAI", 50, ""},
        {"LAI", 0, ""},
        {"vmax", 0, ""},
    };
    for (const ParamCase& c : params) {
        CanopiaParams p;
        *findParameter(p, c.name) = c.value;
        // The check returns a string, so this compares text and not pointers; an empty string
        // means accepted.
        EXPECT_EQ(checkCanopiaParams(p), c.message) << c.name << " " << c.value;
    }
    struct DriverCase {
        double T, PAR, VPD, wind;
        const char* message;
    };
    // -273 itself is refused because Tk would be 0, a divisor in arrheniusFactor. The last row
    // shows that negative VPD, still air and zero light are valid input.
    const DriverCase drivers[] = {
        {nan, 500, 1, 2, "temperature must be a finite number above -273 C, got nan at row 4"},
        {-273, 500, 1, 2, "temperature must be a finite number above -273 C, got -273 at row 4"},
        {25, inf, 1, 2, "PAR must be a finite number, got inf at row 4"},
        {25, 500, nan, 2, "VPD must be a finite number, got nan at row 4"},
        {25, 500, 1, -inf, "wind must be a finite number, got -inf at row 4"},
        {-40, 0, -1, 0, ""},
    };
    const CanopiaParams defaults;
    for (const DriverCase& c : drivers) {
        EXPECT_EQ(checkCanopiaDrivers(defaults, c.T, c.PAR, c.VPD, c.wind, " at row 4"), c.message) << c.T;
        // the light response reads temperature and PAR alone
        const std::string light = checkCanopiaLightDrivers(defaults, c.T, c.PAR, " at row 4");
        // With VPD and wind finite, any fault lies in temperature or PAR, so both checks must give
        // the same message. Otherwise the light check must accept the row.
        if (std::isfinite(c.VPD) && std::isfinite(c.wind))
            EXPECT_EQ(light, c.message) << c.T;
        else
            EXPECT_EQ(light, "") << c.T;
    }
}

// The defaults with up to two parameters set; a null name sets nothing.
CanopiaParams withOverrides(const char* const (&names)[2], const double (&values)[2]) {
    CanopiaParams p;
    // The lookup result is used without a null test, so a name given here must be a valid
    // parameter.
    for (int k = 0; k < 2; ++k)
        if (names[k] != nullptr) *findParameter(p, names[k]) = values[k];
    return p;
}

// Inputs that pass the finiteness checks but would send a term of the model
// through a zero denominator, past the range of a double, or to a sign it
// cannot have: each is refused by a message naming the parameters and the
// driver it comes from. The numbers in the messages are the terms' own
// values, worked out by hand from the equations.
TEST(CanopiaChecks, RefuseWhatTheArithmeticCannotCarry) {
    // A row that sets one parameter leaves the second name null through aggregate initialisation,
    // and withOverrides then skips it.
    struct Case {
        const char* what;
        const char* name[2];  // parameters set over the defaults; null: none
        double value[2];
        double T, PAR;
        const char* message;  // with " at row 4"; empty: accepted
    };
    // First row traced: Tk 273 and To 311 give y = -0.05383, so the denominator is 50 - 55 * (1 -
    // 0.0678) = -1.273 and the numerator 50 * 0.0518 = 2.589, hence -2.034. With ep equal to ea
    // the same formula reduces to 1. The -270 C row sets ed and ee to 0 to hold both respiration
    // factors at 1; at their default of 50 they would underflow to 0 and be reported before the
    // compensation point.
    const Case cases[] = {
        {"ep below ea: the peaked response has a pole below opt", {"ep"}, {50}, 0, 1500,
         "the temperature response of vmax must be finite and positive, got -2.034023374 from ep 50 kJ mol-1, "
         "ea 55 kJ mol-1, opt 38 C and temperature 0 C at row 4"},
        {"ep 0: 0 / 0", {"ep"}, {0}, 25, 1500,
         "the temperature response of vmax must be finite and positive, got nan from ep 0 kJ mol-1, "
         "ea 55 kJ mol-1, opt 38 C and temperature 25 C at row 4"},
        {"air near absolute zero", {}, {}, -272.9, 1500,
         "the temperature factor of leaf respiration must be finite and positive, got 0 from ed 50 kJ mol-1 and "
         "temperature -272.9 C at row 4"},
        {"an energy in J mol-1 overflows when warm", {"ed"}, {50000}, 40, 1500,
         "the temperature factor of leaf respiration must be finite and positive, got inf from ed 50000 kJ mol-1 "
         "and temperature 40 C at row 4"},
        {"an energy in J mol-1 underflows when cool, in the dark too", {"ee"}, {50000}, 5, 0,
         "the temperature factor of non-leaf respiration must be finite and positive, got 0 from ee 50000 kJ mol-1 "
         "and temperature 5 C at row 4"},
        {"respiration past the largest double", {"rd25"}, {1e308}, 25, 0,
         "the respiration of leaves and non-leaf material must be finite, got inf from rd25 1e+308 umol m-2 s-1, "
         "LAI 6 m2 m-2, re25 1 umol m-2 s-1 and temperature 25 C at row 4"},
        {"compensation point underflows", {"ed", "ee"}, {0, 0}, -270, 1500,
         "the CO2 compensation point must be finite and positive, got 0 from temperature -270 C at row 4"},
        {"T + 240.97 near 0 in the saturation pressure", {"ed", "ee"}, {0, 0}, -241, 1500,
         "the saturation vapour pressure must be finite and positive, got inf from temperature -241 C at row 4"},
        {"a carboxylation capacity too large to square", {"vmax"}, {1e160}, 25, 1500,
         "the carboxylation capacity must be finite and small enough to square, got 3.137388592e+160 from "
         "vmax 1e+160 umol m-2 s-1, LAI 6 m2 m-2 and temperature 25 C at row 4"},
        {"no light absorbed and no light response: 0 / 0", {"jmax", "abs"}, {0, 0}, 25, 1500,
         "the electron transport rate must be finite and small enough to square, got nan from jmax 0 umol m-2 s-1, "
         "qn 8.5, abs 0 and PAR 1500 umol m-2 s-1 at row 4"},
        {"1 + 0.001 I = 0", {"abs"}, {-1}, 25, 1000,
         "the light reduction of leaf respiration must be finite and positive, got 0 from abs -1 and "
         "PAR 1000 umol m-2 s-1 at row 4"},
        {"leaf size 0", {"dim"}, {0}, 25, 1500,
         "the boundary-layer conductance of a leaf must be finite and positive, got inf from dim 0 m and "
         "wind 2 m s-1 at row 4"},
        {"negative leaf size", {"dim"}, {-0.1}, 25, 1500,
         "the boundary-layer conductance of a leaf must be finite and positive, got nan from dim -0.1 m and "
         "wind 2 m s-1 at row 4"},
        {"Kx + Ci can reach 0", {"O2"}, {-1000}, 25, 1500,
         "the Michaelis constant Kx must be finite and positive, got -379.52101 from O2 -1000 mmol mol-1 and "
         "temperature 25 C at row 4"},
        // accepted: the limits of what the terms carry, not guessed bounds
        {"ep equal to ea: no temperature response", {"ep"}, {55}, 0, 1500, ""},
        {"very cold air", {}, {}, -200, 1500, ""},
        {"hot air", {}, {}, 60, 2000, ""},
        {"an energy in J mol-1 at 25 C is a factor of 1", {"ed"}, {50000}, 25, 1500, ""},
        {"a pole of the peaked response out of the light", {"ep"}, {50}, 0, 0.5, ""},
        {"no light absorbed", {"abs"}, {0}, 25, 1500, ""},
        {"no oxygen", {"O2"}, {0}, 25, 1500, ""},
        {"no carboxylation", {"vmax"}, {0}, 25, 1500, ""},
    };
    for (const Case& c : cases) {
        const CanopiaParams p = withOverrides(c.name, c.value);
        // The overrides must pass the parameter check alone, which shows that the refusal below
        // depends on the drivers or on how the terms combine.
        ASSERT_EQ(checkCanopiaParams(p), "") << c.what;
        EXPECT_EQ(checkCanopiaDrivers(p, c.T, c.PAR, 1, 2, " at row 4"), c.message) << c.what;
        if (*c.message == '\0') {
            // Runs the model with the same VPD 1 and wind 2 that the check has just accepted.
            EXPECT_TRUE(std::isfinite(netExchange(p, c.T, c.PAR, 1, 2))) << c.what;
        }
    }
}

TEST(CanopiaChecks, RefuseWhatTheLightResponseCannotCarry) {
    struct Case {
        const char* name[2];
        double value[2];
        double T, PAR;
        const char* message;
    };
    // In the fre row 1e308 * 6 overflows even in the dark, because respiration is computed before
    // the dark test. With ext 0 the absorbed light is (1 - exp(0)) * 800 = 0, and jmax 0 then
    // makes the rate 0 / 0; at PAR 0.5 that division is never reached.
    const Case cases[] = {
        {{"ee"}, {50000}, 40, 1000,
         "the temperature factor of non-leaf respiration must be finite and positive, got inf from ee 50000 kJ mol-1 "
         "and temperature 40 C at element 1"},
        {{}, {}, -272.9, 1000,
         "the temperature factor of non-leaf respiration must be finite and positive, got 0 from ee 50 kJ mol-1 "
         "and temperature -272.9 C at element 1"},
        {{"fre"}, {1e308}, 25, 0,
         "the respiration must be finite, got inf from re25 1 umol m-2 s-1, fre 1e+308 umol m-2 s-1, LAI 6 m2 m-2 "
         "and temperature 25 C at element 1"},
        {{"jmax", "ext"}, {0, 0}, 25, 800,
         "the electron transport rate must be finite, got nan from jmax 0 umol m-2 s-1, qn 8.5, ext 0 and "
         "PAR 800 umol m-2 s-1 at element 1"},
        {{"jmax", "ext"}, {0, 0}, 25, 0.5, ""},  // dark: no light response computed
        {{"ep"}, {50}, 0, 1000, ""},             // the light response has no peaked term
    };
    for (const Case& c : cases) {
        const CanopiaParams p = withOverrides(c.name, c.value);
        EXPECT_EQ(checkCanopiaLightDrivers(p, c.T, c.PAR, " at element 1"), c.message) << c.T;
        if (*c.message == '\0') {
            EXPECT_TRUE(std::isfinite(lightResponseExchange(p, c.T, c.PAR))) << c.T;
        }
    }
}

TEST(CanopiaChecks, CO2MustBeAboveZero) {
    // Zero is refused as well as negative values, so the limit is exclusive; 1e-3 below is
    // accepted.
    for (double CO2 : {0.0, -10.0}) {
        CanopiaParams p;
        p.CO2 = CO2;
        EXPECT_EQ(checkCanopiaParams(p), "CO2 must be above 0 umol mol-1, got " + std::string(CO2 == 0 ? "0" : "-10"));
    }
    CanopiaParams p;
    p.CO2 = 1e-3;
    EXPECT_EQ(checkCanopiaParams(p), "");
}

// Whatever the checks accept gives a finite exchange: one parameter at a time
// through extremes of either sign, over temperatures from near absolute zero
// to far beyond any canopy, darkness to absurd light, and extreme VPD and
// wind.
TEST(CanopiaChecks, WhatTheyAcceptGivesAFiniteExchange) {
    const double values[] = {-1e300, -1e5, -1000, -1, -1e-300, 0,  1e-300, 0.01, 1,
                             55,     220,  1000,  5e4, 1e5,    1e20, 1e300};
    // Includes -240.97, where the denominator of the saturation pressure vanishes, and -272.999,
    // just above the lowest temperature the checks allow.
    const double temperatures[] = {-272.999, -272.9, -260, -240.97, -100, -10, 0, 25, 45, 300, 1e6, 1e300};
    // The first two values are dark and 1 is the first that counts as light, so both branches are
    // swept.
    const double lights[] = {-5, 0.5, 1, 1500, 1e6, 1e300};
    const double vpds[] = {-1, 1, 1e300};
    const double winds[] = {-1, 2, 1e300};
    // Listed by hand: a new parameter is not swept until its name is added here.
    const char* names[] = {"jmax", "qn", "ext", "vmax", "opt", "ep", "ea", "rd25", "ed", "re25",
                           "ee",   "g0", "g1",  "vpd",  "dim", "abs", "fre", "LAI", "O2", "CO2"};
    int accepted = 0, refused = 0;
    testing::internal::CaptureStdout();  // a case without a fixed point says so
    for (const char* name : names) {
        for (double value : values) {
            CanopiaParams p;
            *findParameter(p, name) = value;
            // Values refused here are skipped without being counted, so refused counts driver
            // refusals alone.
            if (!checkCanopiaParams(p).empty()) continue;
            for (double T : temperatures)
                for (double PAR : lights) {
                    // Placed outside the VPD and wind loops because the light response reads
                    // neither; inside, each case would run nine times.
                    if (checkCanopiaLightDrivers(p, T, PAR, "").empty()) {
                        EXPECT_TRUE(std::isfinite(lightResponseExchange(p, T, PAR)))
                            << name << " " << value << " T " << T << " PAR " << PAR;
                    }
                    for (double VPD : vpds)
                        for (double wind : winds) {
                            if (!checkCanopiaDrivers(p, T, PAR, VPD, wind, "").empty()) {
                                ++refused;
                                continue;
                            }
                            ++accepted;
                            EXPECT_TRUE(std::isfinite(netExchange(p, T, PAR, VPD, wind)))
                                << name << " " << value << " T " << T << " PAR " << PAR << " VPD " << VPD << " wind "
                                << wind;
                        }
                }
        }
    }
    // Ends the capture, which restores stdout; the collected text is dropped.
    testing::internal::GetCapturedStdout();
    // Also guards against an empty pass: checks that refused everything would never reach the
    // finiteness expectations above.
    EXPECT_GT(accepted, refused);  // the checks refuse the arithmetic's limits, not whole ranges
}

}  // namespace
