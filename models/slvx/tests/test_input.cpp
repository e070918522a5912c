// Reading the forcing file: the first line is dropped, only lines of exactly
// 11 values are records, commas count as blanks, fractions survive.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "SlvxInput.h"

namespace {

std::vector<double> read(const std::string& text) {
    std::istringstream in(text);
    return readSlvxRecords(in);
}

TEST(SlvxInput, DropsTheFirstLineEvenWhenItIsARecord) {
    const auto r = read("1,2,3,4,5,6,7,8,9,10,11\n12,13,14,15,16,17,18,19,20,21,22\n");
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], 12);
    EXPECT_EQ(r[10], 22);
}

TEST(SlvxInput, SkipsLinesThatAreNotElevenValues) {
    const std::string text =
        "header\n"
        " , , , K, kg/kg, m/s, W/m2, W/m2, mm, Pa, ppm\n"   // units line: 8 tokens
        "\n"                                                   // empty line
        "2001,1,0,293.15,0.012,2,0,300,0,97000\n"              // a value missing
        "2001,1,0,293.15,0.012,2,0,300,0,97000,380,7\n"        // one too many
        "2001 , 1 , 1 , 293.15 , 0.012 , 2 , 0 , 300 , 0 , 97000 , 380\n"
        "2001\t1\t2  293.15,0.012,,2,0,300,0,97000,380\r\n"   // tabs, doubled commas, CRLF
        "2001,1,3,293.15,0.012,2,0,300,0,97000,380";          // no final newline
    const auto r = read(text);
    ASSERT_EQ(r.size(), 33u);
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(r[13], 2);
    EXPECT_EQ(r[24], 3);
    EXPECT_EQ(r[3], 293.15);
    EXPECT_EQ(r[4], 0.012);
    EXPECT_EQ(r[15], 0.012);
    EXPECT_EQ(r[32], 380);
}

TEST(SlvxInput, ConvertsTheLeadingNumberOfEachTokenOrZero) {
    const struct {
        const char* token;
        double value;
    } cases[] = {
        {"293.15", 293.15}, {"0.012", 0.012}, {"-1.5e2", -150}, {"12abc", 12},
        {"abc", 0},         {"+7", 7},        {".5", 0.5},      {"-", 0},
        {"5.", 5},          {"1e3", 1000},    {"2.5e+", 2.5},   {"1e", 1},
        {"-.25E-1", -0.025}, {"+-5", 0},      {"--1", 0},       {".", 0},
        // not decimal numbers: missing-value markers must not become NaN
        {"nan", 0},         {"NaN", 0},       {"-nan", 0},      {"inf", 0},
        {"-Infinity", 0},   {"0x10", 0},      {"0X1p4", 0},
        // beyond the range of a double
        {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0}, {"-1e-999", 0},
        {"0.000001e-320", 0}, {"123456e305", HUGE_VAL},
    };
    for (const auto& c : cases) {
        const std::string line = std::string(c.token) + ",0,0,0,0,0,0,0,0,0,0\n";
        const auto r = read("header\n" + line);
        ASSERT_EQ(r.size(), 11u) << c.token;
        EXPECT_FALSE(std::isnan(r[0])) << c.token;
        EXPECT_DOUBLE_EQ(r[0], c.value) << c.token;
    }
}

TEST(SlvxInput, LongDigitStringsBeyondTheRangeOfADouble) {
    const std::string huge = "1" + std::string(400, '0');         // 1e400
    const std::string tiny = "0." + std::string(400, '0') + "1";  // 1e-401
    const std::string scaledBack = tiny + "e402";                  // 10
    for (const auto& c : {std::make_pair(huge, HUGE_VAL), std::make_pair(tiny, 0.0),
                          std::make_pair(scaledBack, 10.0)}) {
        const auto r = read("header\n" + c.first + ",0,0,0,0,0,0,0,0,0,0\n");
        ASSERT_EQ(r.size(), 11u);
        EXPECT_DOUBLE_EQ(r[0], c.second) << c.first;
    }
}

// A host may run under a locale whose decimal mark is a comma; the forcing
// file's fractions must read the same there.
TEST(SlvxInput, FractionsReadTheSameUnderACommaDecimalLocale) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/slvx-locale-XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    const char* oldLocPath = std::getenv("LOCPATH");
    const std::string savedLocPath = oldLocPath ? oldLocPath : "";
    setenv("LOCPATH", dir.c_str(), 1);
    const bool switched = made && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::vector<double> r;
    if (switched) {
        r = read("header\n2001,1,0,293.15,0.012,2.5,100.5,300.25,0.5,97585.13,380.5\n");
        std::setlocale(LC_ALL, "C");
    }
    if (oldLocPath) setenv("LOCPATH", savedLocPath.c_str(), 1); else unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    if (!switched) GTEST_SKIP() << "no comma-decimal locale could be made here";
    ASSERT_EQ(r.size(), 11u);
    const double expected[11] = {2001, 1, 0, 293.15, 0.012, 2.5, 100.5, 300.25, 0.5, 97585.13, 380.5};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r[i], expected[i]) << i;
}

TEST(SlvxInput, EmptyInputsHoldNoRecords) {
    EXPECT_TRUE(read("").empty());
    EXPECT_TRUE(read("only a header\n").empty());
}

}  // namespace
