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

double arrhenius(double E, double T) {
    const double Tk = T + 273;
    return std::exp(E * (Tk - 298) / (Tk * 2.477572));
}

TEST(CanopiaParams, NamesAreExactAndCaseSensitive) {
    CanopiaParams p;
    ASSERT_NE(findParameter(p, "CO2"), nullptr);
    EXPECT_EQ(*findParameter(p, "CO2"), 380);
    EXPECT_EQ(findParameter(p, "co2"), nullptr);
    EXPECT_EQ(findParameter(p, "CO"), nullptr);
    EXPECT_EQ(findParameter(p, "CO2 "), nullptr);
    EXPECT_EQ(findParameter(p, ""), nullptr);
    EXPECT_EQ(findParameter(p, nullptr), nullptr);
    *findParameter(p, "abs") = 0.5;
    EXPECT_EQ(p.abs, 0.5);
    EXPECT_EQ(&p.LAI, findParameter(p, "LAI"));
}

TEST(CanopiaParams, HelpTextHasEveryNameOnceInOrder) {
    const std::string& help = parameterHelpText();
    EXPECT_EQ(help.size(), 896u);
    EXPECT_EQ(help.rfind("Valid names for parameters:\nvmax: ", 0), 0u);
    const char* order[] = {"vmax", "jmax", "opt", "ep", "ea", "qn", "rd25", "ed", "re25", "ee",
                           "g0", "g1", "vpd", "dim", "abs", "ext", "fre", "LAI", "O2", "CO2"};
    size_t at = 0;
    for (const char* name : order) {
        const size_t found = help.find(std::string("\n") + name + ": ", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found + 1;
    }
    EXPECT_EQ(help.substr(help.size() - 36), "CO2: CO2 concentration (umol mol-1)\n");
}

TEST(NetExchange, LowLightIsRespirationWithoutLightReduction) {
    CanopiaParams p;
    p.rd25 = 1.3;
    p.re25 = 0.7;
    const double T = 17;
    const double expected = -(1.3 * p.LAI * arrhenius(p.ed, T) + 0.7 * arrhenius(p.ee, T));
    EXPECT_DOUBLE_EQ(netExchange(p, T, 0.5, 1, 2), expected);
    EXPECT_DOUBLE_EQ(netExchange(p, T, -5, 1, 2), expected);
}

TEST(NetExchange, DaylightUptakeRisesWithLight) {
    CanopiaParams p;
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
    const double Re = arrhenius(p.ee, 20) * (p.fre * p.LAI + p.re25);
    for (double PAR : {0.0, 10.0, 2000.0}) EXPECT_DOUBLE_EQ(lightResponseExchange(p, 20, PAR), -Re);
}

TEST(LightResponse, MatchesSaturatingCurve) {
    CanopiaParams p;
    const double I = (1 - std::exp(-p.ext * p.LAI)) * 700;
    const double J = p.jmax * I / std::sqrt(std::pow(p.qn * p.jmax, 2) + I * I);
    const double Re = arrhenius(p.ee, 12) * (p.fre * p.LAI + p.re25);
    EXPECT_NEAR(lightResponseExchange(p, 12, 700), J - Re, 1e-12);
    EXPECT_DOUBLE_EQ(lightResponseExchange(p, 12, 0.9), -Re);
}

TEST(BrentRoot, FindsKnownRootsToTolerance) {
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
        double root = -99;
        ASSERT_TRUE(brentRoot(c.g, c.lo, c.hi, 1e-12, &root)) << c.what;
        EXPECT_NEAR(root, c.root, 1e-10) << c.what;
    }
}

TEST(BrentRoot, RefusesEndsThatDoNotBracket) {
    double root = -99;
    EXPECT_FALSE(brentRoot([](double x) { return x * x + 1; }, -1, 1, 1e-9, &root));
    EXPECT_FALSE(brentRoot([](double x) { return 1 / x; }, 0, 1, 1e-9, &root));  // an infinite end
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
        EXPECT_EQ(checkCanopiaParams(p), c.message) << c.name << " " << c.value;
    }
    struct DriverCase {
        double T, PAR, VPD, wind;
        const char* message;
    };
    const DriverCase drivers[] = {
        {nan, 500, 1, 2, "temperature must be a finite number above -273 C, got nan at row 4"},
        {-273, 500, 1, 2, "temperature must be a finite number above -273 C, got -273 at row 4"},
        {25, inf, 1, 2, "PAR must be a finite number, got inf at row 4"},
        {25, 500, nan, 2, "VPD must be a finite number, got nan at row 4"},
        {25, 500, 1, -inf, "wind must be a finite number, got -inf at row 4"},
        {-40, 0, -1, 0, ""},
    };
    for (const DriverCase& c : drivers) {
        EXPECT_EQ(checkCanopiaDrivers(c.T, c.PAR, c.VPD, c.wind, " at row 4"), c.message) << c.T;
        // the light response reads temperature and PAR alone
        const std::string light = checkCanopiaLightDrivers(c.T, c.PAR, " at row 4");
        if (std::isfinite(c.VPD) && std::isfinite(c.wind))
            EXPECT_EQ(light, c.message) << c.T;
        else
            EXPECT_EQ(light, "") << c.T;
    }
}

}  // namespace
