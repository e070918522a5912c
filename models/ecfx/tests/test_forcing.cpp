// The forcing file: its time checks, derived values and line forms.
#include <gtest/gtest.h>

#include <cmath>

#include "EcfxConstants.h"
#include "SiteFixture.h"

namespace ecfx {
namespace {

using test::freshFolder;
using test::writeText;

constexpr const char* kValues = " 20, 1, 2, 500, 300, 0, 100, 400";  // T vpd u gsr lw prec p co2

std::string at(long long day, long long hour, long long minute, const std::string& rest = kValues) {
    return std::to_string(day) + ", " + std::to_string(hour) + ", " + std::to_string(minute) + "," + rest;
}

struct ReadResult {
    bool ok;
    std::string error;
    std::vector<ForcingRecord> records;
};

ReadResult readLines(const std::string& text) {
    static int n = 0;
    const std::string dir = freshFolder("forcing" + std::to_string(n++));
    writeText(dir + "f.txt", text);
    Site site;
    const bool ok = readForcing(site, dir + "f.txt");
    return {ok, site.error, site.records};
}

TEST(Forcing, IntervalsBetweenLines) {
    struct Case {
        std::string second;
        bool ok;
        int interval;
        std::string error;
    };
    const std::string first = at(100, 12, 0);
    const Case cases[] = {
        {at(100, 12, 30), true, 1800, ""},
        {at(100, 13, 0), true, 3600, ""},
        {at(100, 14, 0), false, 0, "Bad time interval at line 2: 100  14  0  20  1  2  500  300  0  100  400"},
        {at(100, 12, 0), false, 0, "Bad time interval at "},   // the same time twice
        {at(99, 12, 0), false, 0, "Bad time interval at "},    // a day back is a new year, far away
        {at(100, 24, 0), false, 0, "Bad hour value at "},
        {at(100, 12, 60), false, 0, "Bad minute value at "},
        {at(0, 12, 0), false, 0, "Bad day of year value at "},
        {at(367, 12, 0), false, 0, "Bad day of year value at "},
        {at(4294967396, 12, 0), false, 0, "Bad day of year value at "},  // 2^32 + 100 does not wrap to 100
        {at(100, -4294967284, 0), false, 0, "Bad hour value at "},        // nor -2^32 + 12 to 12
    };
    for (const Case& c : cases) {
        const ReadResult r = readLines(first + "\n" + c.second + "\n");
        EXPECT_EQ(r.ok, c.ok) << c.second;
        if (c.ok) {
            ASSERT_EQ(r.records.size(), 2u);
            EXPECT_EQ(r.records[0].interval, 0);
            EXPECT_EQ(r.records[1].interval, c.interval) << c.second;
        } else {
            EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
            EXPECT_EQ(r.records.size(), 1u);  // the line before the failing one stays
        }
    }
}

TEST(Forcing, YearTurnsAndLeapDay) {
    ReadResult r = readLines(at(365, 23, 30) + "\n" + at(1, 0, 0) + "\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.records[1].interval, 1800);
    // day 366 closes a leap year and is followed by day 1
    r = readLines(at(365, 23, 0) + "\n" + at(366, 0, 0) + "\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.records[1].interval, 3600);
    r = readLines(at(366, 23, 30) + "\n" + at(1, 0, 0) + "\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.records[1].interval, 1800);
}

TEST(Forcing, DerivedValues) {
    const ReadResult r = readLines(at(100, 12, 0) + ", 7.5\n");
    ASSERT_TRUE(r.ok);
    const ForcingRecord& f = r.records[0];
    const double es = 0.611 * std::exp(17.502 * 20 / (20 + 240.97));
    EXPECT_NEAR(es, 2.3365, 1e-4);
    EXPECT_NEAR(f.airDensity, 1.18834, 1e-5);
    EXPECT_NEAR(f.airTemperatureK, 293.15, 1e-12);
    EXPECT_NEAR(f.vapourPressure, es - 1, 1e-12);
    EXPECT_NEAR(f.relativeHumidity, (es - 1) / es, 1e-12);
    EXPECT_NEAR(f.specificHumidity, 0.622 * (es - 1) / 100, 1e-12);
    EXPECT_NEAR(f.observedFlux, 7.5, 1e-12);
    // 3.6 mm in an hour is 0.001 kg m-2 s-1
    const ReadResult rain = readLines(at(100, 12, 0, " 20, 1, 2, 500, 300, 3.6, 100, 400") + "\n");
    EXPECT_NEAR(rain.records[0].precipitationRate, 0.001, 1e-15);
    EXPECT_EQ(r.records.size(), 1u);
}

TEST(Forcing, DeficitLimits) {
    // a deficit of 0 is stored as 1e-5; one above saturation gives the floor humidity
    ReadResult r = readLines(at(100, 12, 0, " 20, 0, 2, 500, 300, 0, 100, 400") + "\n" +
                             at(100, 13, 0, " 20, 5, 2, 500, 300, 0, 100, 400") + "\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records[0].vpd, 1e-5);
    EXPECT_NEAR(r.records[0].relativeHumidity, 1 - 1e-5 / 2.3365, 1e-9);
    EXPECT_EQ(r.records[1].relativeHumidity, 0.01);
    EXPECT_EQ(r.records[1].vapourPressure, 1e-5);
    EXPECT_EQ(r.records[1].observedFlux, kNoObservation);
}

TEST(Forcing, LineForms) {
    // CRLF lines with a blank CRLF line and comments read as plain lines
    ReadResult r = readLines("# comment\r\n" + at(100, 12, 0) + "\r\n\r\n   \t\r\n" + at(100, 12, 30) + "\r\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1].interval, 1800);
    EXPECT_EQ(r.records[1].co2, 400);
    // a line with too few values is named, not dropped
    r = readLines(at(100, 12, 0) + "\n100, 13, 0, 20, 1\n" + at(100, 14, 0) + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Too few values at line 2: 100  13  0  20  1");
    // a column-name line that does not start with "#" reads its day as 0
    r = readLines("day hour minute t vpd u gsr lw prec p co2\n");
    EXPECT_EQ(r.error.rfind("Bad day of year value at ", 0), 0u);
    // blanks instead of commas, and tokens past the twelfth are ignored
    r = readLines("100 12 0 20 1 2 500 300 0 100 400 3.5 99 98\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records[0].observedFlux, 3.5);
    r = readLines(at(100, 12, 0));  // no final newline
    EXPECT_EQ(r.records.size(), 1u);
}

TEST(Forcing, ValuesThatAreNoFiniteNumber) {
    // Each value column in turn holds a bad token; the line after a good
    // first line is refused with the column named, and the good line stays.
    const char* names[] = {"air temperature", "vapour pressure deficit", "wind speed",
                           "global radiation", "long-wave radiation", "precipitation",
                           "air pressure", "CO2 concentration", "observed net flux"};
    const char* badTokens[] = {"nan", "-nan", "NaN", "inf", "-Infinity", "1e999", "abc", "20x", "5e", "--1"};
    const std::string good[] = {"20", "1", "2", "500", "300", "0", "100", "400", "3.5"};
    for (std::size_t column = 0; column < 9; ++column) {
        for (const char* bad : badTokens) {
            std::string values;
            for (std::size_t k = 0; k < 9; ++k) values += " " + (k == column ? std::string(bad) : good[k]);
            const std::string line = "100 12 30" + values;
            const ReadResult r = readLines(at(100, 12, 0) + "\n" + line + "\n");
            EXPECT_FALSE(r.ok) << line;
            EXPECT_EQ(r.error, std::string("Bad ") + names[column] + " value at line 2, column " +
                                  std::to_string(column + 4) + ": " + line);
            EXPECT_EQ(r.records.size(), 1u);
        }
    }
    // time columns that are no number are refused by their own checks,
    // not read as 0 (hour 0 and minute 0 would pass)
    struct Case {
        std::string line;
        std::string error;
    };
    const Case times[] = {
        {"nan 12 0" + std::string(kValues), "Bad day of year value at "},
        {"100 x 0" + std::string(kValues), "Bad hour value at "},
        {"100 inf 0" + std::string(kValues), "Bad hour value at "},
        {"100 12 nan" + std::string(kValues), "Bad minute value at "},
        {"100 12 -" + std::string(kValues), "Bad minute value at "},
    };
    for (const Case& c : times) {
        const ReadResult r = readLines(c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
        EXPECT_TRUE(r.records.empty());
    }
    // finite numbers in every written form still read, the absent mark too
    ReadResult r = readLines("100 12 0 +2e1 1.0 .5 5E2 300. -0 1e2 400 -9999.9\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.records[0].airTemperature, 20);
    EXPECT_EQ(r.records[0].windSpeed, 0.5);
    EXPECT_EQ(r.records[0].globalRadiation, 500);
    EXPECT_EQ(r.records[0].airPressure, 100);
    EXPECT_EQ(r.records[0].observedFlux, kNoObservation);
    // a 13th token is ignored whatever it holds
    r = readLines("100 12 0 20 1 2 500 300 0 100 400 3.5 nan\n");
    EXPECT_TRUE(r.ok) << r.error;
}

TEST(Forcing, InputRefusesANotANumberLine) {
    // the refusal is what the script's input call returns
    const std::string dir = freshFolder("forcingnan");
    writeText(dir + "f.txt", at(100, 12, 0) + "\n" + at(100, 12, 30, " 20, 1, 2, nan, 300, 0, 100, 400") + "\n");
    Site site;
    EXPECT_FALSE(site.input(dir + "f.txt"));
    EXPECT_EQ(site.error, "Bad global radiation value at line 2, column 7: 100  12  30  20  1  2  nan  300  0  100  400");
}

TEST(Forcing, ImpossibleValues) {
    // Finite values no forcing can hold are refused with the line and the
    // column named; the values at the edge of the possible are read.
    struct Case {
        std::size_t column;  // 0-based among the value columns
        const char* value;
        bool ok;
    };
    const char* names[] = {"air temperature", "vapour pressure deficit", "wind speed",
                           "global radiation", "long-wave radiation", "precipitation",
                           "air pressure", "CO2 concentration"};
    const Case cases[] = {
        {0, "-300", false},   {0, "-273.16", false}, {0, "-273.15", true}, {2, "-0.1", false},
        {2, "0", true},       {3, "-1.5", false},    {3, "-1", true},      {3, "-0.4", true},
        {4, "-1", false},     {5, "-0.1", false},    {5, "0", true},       {6, "0", false},
        {6, "-100", false},   {6, "1e-3", true},
        // the stomata's conductance divides by the CO2
        {7, "0", false},      {7, "-400", false},    {7, "0.4", true},     {7, "1e-300", true},
    };
    const std::string good[] = {"20", "1", "2", "500", "300", "0", "100", "400"};
    for (const Case& c : cases) {
        std::string values;
        for (std::size_t k = 0; k < 8; ++k) values += " " + (k == c.column ? std::string(c.value) : good[k]);
        const std::string line = "100 12 30" + values;
        const ReadResult r = readLines(at(100, 12, 0) + "\n" + line + "\n");
        EXPECT_EQ(r.ok, c.ok) << line << " " << r.error;
        if (!c.ok)
            EXPECT_EQ(r.error, std::string("Bad ") + names[c.column] + " value at line 2, column " +
                                   std::to_string(c.column + 4) + ": " + line);
    }
}

TEST(Forcing, RefusedLineIsQuotedShortAndPrintable) {
    // An 8 MB line of binary bytes is named by its number and an excerpt of
    // at most 80 printable characters.
    std::string huge = "100 12 30 20 1 2 500 300 0 100 400 ";
    huge += std::string(8 << 20, '\x01');
    huge[40] = '\x7f';
    const ReadResult r = readLines(at(100, 12, 0) + "\n# comment\n" + huge + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Bad observed net flux value at line 3, column 12: 100 12 30", 0), 0u) << r.error.size();
    EXPECT_LE(r.error.size(), 160u);
    for (char ch : r.error) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7e) << int(ch);
    EXPECT_EQ(r.error.substr(r.error.size() - 3), "...");
}

TEST(Forcing, MissingFile) {
    Site site;
    EXPECT_FALSE(readForcing(site, "/nonexistent/forcing.txt"));
    EXPECT_EQ(site.error, "Failed to open /nonexistent/forcing.txt");
    // a folder opens on this system but is no file, and the message says so
    const std::string dir = freshFolder("forcingfolder");
    EXPECT_FALSE(readForcing(site, dir));
    EXPECT_EQ(site.error, "Failed to open " + dir + ": Is a directory");
}

}  // namespace
}  // namespace ecfx
