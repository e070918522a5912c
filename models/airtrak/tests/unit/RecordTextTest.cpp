// The record text against the C library's printf, the format records were
// written with before: halfway cases, signs, zeros, the extremes of double,
// non-numbers, and random bit patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "RecordText.h"

namespace {
std::string printed(double value, int decimals)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%1.*f", decimals, value);
    return text;
}

std::string appended(double value, int decimals)
{
    std::string text = "x";  // appends, never replaces
    appendFixed(text, value, decimals);
    return text.substr(1);
}
}  // namespace

TEST(RecordText, FixedMatchesPrintfOnChosenValues)
{
    const double values[] = {0.0,     -0.0,     0.5,     1.5,     2.5,      -0.5,     0.00005,  -0.00004, 0.00015,
                             0.05,    0.25,     0.125,   101325.0, 288.15,  -273.15,  1e300,    -1e308,   1e-320,
                             12345.67895, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    for (double value : values)
        for (int decimals : {0, 1, 4}) EXPECT_EQ(appended(value, decimals), printed(value, decimals)) << value << " " << decimals;
}

TEST(RecordText, FixedMatchesPrintfOnRandomValues)
{
    std::mt19937_64 random(19);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (int n = 0; n < 60000; ++n) {
        double value;
        if (n % 3 == 0) {  // any bit pattern
            const unsigned long long bits = random();
            std::memcpy(&value, &bits, sizeof(value));
        } else if (n % 3 == 1) {
            value = spread(random);
        } else {  // on or next to a halfway point of the shown decimals
            value = std::round(spread(random) * 2e4) / 2e4 + (n % 2 ? 0.0 : 5e-5);
        }
        for (int decimals : {0, 1, 4}) ASSERT_EQ(appended(value, decimals), printed(value, decimals)) << n;
    }
}

TEST(RecordText, IntegersMatchPrintf)
{
    for (int value : {0, 1, -1, 7, 2007, 12, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        std::string text;
        appendInteger(text, value);
        char expected[32];
        std::snprintf(expected, sizeof(expected), "%d", value);
        EXPECT_EQ(text, expected);
    }
}
