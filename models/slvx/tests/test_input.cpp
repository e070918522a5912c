// Reading the forcing file: the first line is dropped, only lines of exactly
// 11 values are records, commas count as blanks, fractions survive.
#include <gtest/gtest.h>

#include <sstream>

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
    };
    for (const auto& c : cases) {
        const std::string line = std::string(c.token) + ",0,0,0,0,0,0,0,0,0,0\n";
        const auto r = read("header\n" + line);
        ASSERT_EQ(r.size(), 11u) << c.token;
        EXPECT_DOUBLE_EQ(r[0], c.value) << c.token;
    }
}

TEST(SlvxInput, EmptyInputsHoldNoRecords) {
    EXPECT_TRUE(read("").empty());
    EXPECT_TRUE(read("only a header\n").empty());
}

}  // namespace
