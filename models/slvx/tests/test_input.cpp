// Reading the forcing file: the first line is dropped, every further line
// is a record of exactly 11 finite decimal numbers (commas count as blanks),
// and anything else is refused with a message naming the line.
#include <gtest/gtest.h>
#include <array>
#include <initializer_list>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "SlvxInput.h"

namespace {

const char* const kGoodLine = "2001,1,0,293.15,0.012,2,0,300,0,97000,380\n";

// For input that should be accepted: a refusal fails the test with the input text shown, but the
// records are still returned, which is why callers assert the count before they index.
SlvxRecords read(const std::string& text) {
    std::istringstream in(text);
    SlvxRecords records;
    const std::string failure = readSlvxRecords(in, records);
    EXPECT_EQ(failure, "") << text;
    return records;
}

std::string failureOf(const std::string& text) {
    std::istringstream in(text);
    SlvxRecords records;
    return readSlvxRecords(in, records);
}

TEST(SlvxInput, DropsTheFirstLineEvenWhenItIsARecord) {
    const auto r = read("1,2,3,4,5,6,7,8,9,10,11\n12,13,14,15,16,17,18,19,20,21,22\n");
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(r.values[0], 12);
    EXPECT_EQ(r.values[10], 22);
    EXPECT_EQ(r.lines[0], 2u);
}

TEST(SlvxInput, SeparatorsBlankLinesAndLineEnds) {
    const std::string text =
        "header\n"
        "\n"                                                   // a blank line carries no data
        "2001 , 1 , 1 , 293.15 , 0.012 , 2 , 0 , 300 , 0 , 97000 , 380\n"
        "   \t\r\n"
        "2001\t1\t2  293.15,0.012,,2,0,300,0,97000,380\r\n"   // tabs, doubled commas, CRLF
        "2001,1,3,293.15,0.012,2,0,300,0,97000,380";          // no final newline
    const auto r = read(text);
    ASSERT_EQ(r.count(), 3u);
    EXPECT_EQ(r.lines, (std::vector<std::size_t>{3, 5, 6}));
    EXPECT_EQ(r.values[2], 1);
    // Values lie flat, 11 a record, so index 13 is 11 + 2, the hour of the second record, and 24
    // is 22 + 2, the hour of the third.
    EXPECT_EQ(r.values[13], 2);
    EXPECT_EQ(r.values[24], 3);
    EXPECT_EQ(r.values[3], 293.15);
    EXPECT_EQ(r.values[4], 0.012);
    EXPECT_EQ(r.values[15], 0.012);
    EXPECT_EQ(r.values[32], 380);
}

// Each of these lines used to be dropped in silence, or to read a missing
// value as 0 (a temperature of "NA" became 0 K).
TEST(SlvxInput, ALineThatIsNotARecordIsNamed) {
    // The count is checked before the numbers: the line of units holds no number at all, yet is
    // refused for its 8 values. A semicolon separates nothing, so the line with semicolons and
    // decimal commas splits at its two commas into 3 values. The decimal comma hint comes with the
    // lines of 12 values here, not with those that are short.
    const struct {
        const char* line;
        const char* failure;
    } cases[] = {
        {"2001,1,0,293.15,0.012,2,0,300,0,97000", "Line 3 holds 10 values, not the 11 of a record."},
        {"2001,1,0,293.15,0.012,2,0,300,0,97000,380,7",
         "Line 3 holds 12 values, not the 11 of a record (a decimal comma?)."},
        {"2001;1;0;293,15;0,012;2;0;300;0;97000;380", "Line 3 holds 3 values, not the 11 of a record."},
        {"2001,1,0,293,15,0.012,2,0,300,0,97000,380",
         "Line 3 holds 12 values, not the 11 of a record (a decimal comma?)."},
        {" , , , K, kg/kg, m/s, W/m2, W/m2, mm, Pa, ppm", "Line 3 holds 8 values, not the 11 of a record."},
        {"2001;1;0;293.15;0.012;2;0;300;0;97000;380", "Line 3 holds 1 value, not the 11 of a record."},
        {"2001,1,0,NA,0.012,2,0,300,0,97000,380",
         "Line 3, column 4 (air temperature): \"NA\" is not a finite number."},
        {"2001,1,0,abc,0.012,2,0,300,0,97000,380",
         "Line 3, column 4 (air temperature): \"abc\" is not a finite number."},
        {"2001,1,0,nan,0.012,2,0,300,0,97000,380",
         "Line 3, column 4 (air temperature): \"nan\" is not a finite number."},
        {"2001,1,0,293.15,0.012,2,0,300,0,97000,-inf",
         "Line 3, column 11 (CO2 concentration): \"-inf\" is not a finite number."},
        {"2001,1,0,293.15,0.012,2,0,300,0,1e999,380",
         "Line 3, column 10 (air pressure): \"1e999\" is not a finite number."},
        {"2001,1,0,293.15,12abc,2,0,300,0,97000,380",
         "Line 3, column 5 (specific humidity): \"12abc\" is not a finite number."},
        {"2001,1,0,293.15,0.012,0x10,0,300,0,97000,380",
         "Line 3, column 6 (wind speed): \"0x10\" is not a finite number."},
        {"2001,1,0,293.15,0.012,2,-,300,0,97000,380",
         "Line 3, column 7 (incoming shortwave radiation): \"-\" is not a finite number."},
        {"2001,1,0,293.15,0.012,2,0,300,2.5e+,97000,380",
         "Line 3, column 9 (precipitation): \"2.5e+\" is not a finite number."},
    };
    for (const auto& c : cases) {
        // A good record after the tested line shows that the reader does not pass over the bad one
        // and carry on.
        EXPECT_EQ(failureOf(std::string("header\n") + kGoodLine + c.line + "\n" + kGoodLine), c.failure) << c.line;
    }
}

// Values too small for a double read as 0, values too large are refused. Digits and exponent have
// to be weighed together: tiny alone is 1e-401 and reads as 0, but with e402 it is 10, so a reader
// that judged the digits first would get it wrong.
TEST(SlvxInput, ReadsEveryFormOfADecimalNumber) {
    const std::string huge = "1" + std::string(400, '0');         // 1e400
    const std::string tiny = "0." + std::string(400, '0') + "1";  // 1e-401
    const struct {
        std::string token;
        double value;
    } cases[] = {
        {"293.15", 293.15}, {"0.012", 0.012}, {"-1.5e2", -150}, {"+7", 7},        {".5", 0.5},
        {"5.", 5},          {"1e3", 1000},    {"-.25E-1", -0.025}, {"1e-999", 0}, {"-1e-999", 0},
        {"0.000001e-320", 0}, {tiny, 0},      {tiny + "e402", 10},
    };
    for (const auto& c : cases) {
        const auto r = read("header\n" + c.token + ",0,0,0,0,0,0,0,0,0,0\n");
        ASSERT_EQ(r.count(), 1u) << c.token;
        EXPECT_DOUBLE_EQ(r.values[0], c.value) << c.token;
    }
    for (const std::string& token : {huge, std::string("123456e305"), std::string("-1e999")})
        EXPECT_NE(failureOf("header\n" + token + ",0,0,0,0,0,0,0,0,0,0\n"), "") << token;
}

// A host may run under a locale whose decimal mark is a comma; the forcing
// file's fractions must read the same there.
TEST(SlvxInput, FractionsReadTheSameUnderACommaDecimalLocale) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/slvx-locale-XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    // Builds the locale in a folder of the test's own, so it need not be installed on the machine;
    // where localedef is missing or fails, the test is skipped further down.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    const char* oldLocPath = std::getenv("LOCPATH");
    // Copied because setenv below may invalidate the pointer that getenv returned.
    const std::string savedLocPath = oldLocPath ? oldLocPath : "";
    // glibc looks for locales in LOCPATH, so it has to be set before setlocale is called.
    setenv("LOCPATH", dir.c_str(), 1);
    const bool switched = made && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::vector<double> r;
    if (switched) {
        r = read("header\n2001,1,0,293.15,0.012,2.5,100.5,300.25,0.5,97585.13,380.5\n").values;
        // Back to the C locale before the asserts, so that a failing one cannot leave later tests
        // in the same process under a decimal comma.
        std::setlocale(LC_ALL, "C");
    }
    if (oldLocPath) setenv("LOCPATH", savedLocPath.c_str(), 1); else unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    // GTEST_SKIP returns from the test, so the environment is restored and the folder removed
    // above it.
    if (!switched) GTEST_SKIP() << "no comma-decimal locale could be made here";
    ASSERT_EQ(r.size(), 11u);
    const double expected[11] = {2001, 1, 0, 293.15, 0.012, 2.5, 100.5, 300.25, 0.5, 97585.13, 380.5};
    // Exact equality: the fractions must give the same doubles as the compiler's literals, with no
    // tolerance.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r[i], expected[i]) << i;
}

TEST(SlvxInput, AnInputWithoutDataLinesHoldsNoRecords) {
    // The last text is a valid record, but as the first line it is dropped like a header, which
    // leaves nothing to read.
    for (const char* text : {"", "only a header\n", "header\n\n  \n", "1,2,3,4,5,6,7,8,9,10,11\n"})
        EXPECT_EQ(failureOf(text), "Input holds no records.") << text;
}

}  // namespace

namespace {

// Records as the reader holds them, from (year, day, hour) triples; the
// other fields do not matter to the spacing.
SlvxRecords timedRecords(std::initializer_list<std::array<double, 3>> times) {
    SlvxRecords records;
    std::size_t line = 2;
    for (const auto& t : times) {
        const double fields[kSlvxInputFields] = {t[0], t[1], t[2], 290, 0.006, 2, 0, 320, 0, 97500, 380};
        records.values.insert(records.values.end(), fields, fields + kSlvxInputFields);
        records.lines.push_back(line++);
    }
    return records;
}

// Records follow each other by one step of dt: within a day, across days,
// across the turn of a year after day 365 (any year) or day 366 (a leap
// year), with hours counted 0-23 or 1-24; a missing, repeated or misspaced
// record is refused by its line.
TEST(SlvxInput, RecordsMustFollowOneStepApart) {
    // dt is in seconds, and an empty failure means accepted. With hours 1 to 24, hour 24 of day
    // 365 is the same instant as hour 0 of the next day 1, so hour 1 of 2002 follows it by 3600 s.
    // Hour 23 of day 365 and hour 0 of day 366 in 2001 would also lie an hour apart, yet the day
    // range refuses them. The 1900 case has a single record, so the range is checked without a
    // predecessor.
    const struct {
        const char* name;
        double dt;
        SlvxRecords records;
        const char* failure;
    } cases[] = {
        {"hours", 3600, timedRecords({{2001, 1, 22}, {2001, 1, 23}, {2001, 2, 0}}), ""},
        {"turn of a year", 3600, timedRecords({{2001, 365, 23}, {2002, 1, 0}}), ""},
        {"turn of a leap year", 3600, timedRecords({{2004, 366, 22}, {2004, 366, 23}, {2005, 1, 0}}), ""},
        {"leap year of 365 days", 3600, timedRecords({{2004, 365, 23}, {2005, 1, 0}}), ""},
        {"leap day", 3600, timedRecords({{2000, 59, 23}, {2000, 60, 0}, {2000, 60, 1}}), ""},
        {"hours 1 to 24", 3600, timedRecords({{2001, 365, 23}, {2001, 365, 24}, {2002, 1, 1}}), ""},
        {"half hours", 1800, timedRecords({{2001, 1, 23}, {2001, 1, 23.5}, {2001, 2, 0}}), ""},
        {"three hours", 10800, timedRecords({{2001, 365, 21}, {2002, 1, 0}}), ""},
        {"missing hour", 3600, timedRecords({{2001, 1, 0}, {2001, 1, 1}, {2001, 1, 3}}),
         "Line 4 (2001, day 1, hour 3) does not follow the record before (2001, day 1, hour 1) by one step of "
         "3600 s."},
        {"repeated hour", 3600, timedRecords({{2001, 1, 0}, {2001, 1, 0}}),
         "Line 3 (2001, day 1, hour 0) does not follow the record before (2001, day 1, hour 0) by one step of "
         "3600 s."},
        {"hours at half-hour steps", 1800, timedRecords({{2001, 1, 0}, {2001, 1, 1}}),
         "Line 3 (2001, day 1, hour 1) does not follow the record before (2001, day 1, hour 0) by one step of "
         "1800 s."},
        {"a year left out", 3600, timedRecords({{2001, 365, 23}, {2003, 1, 0}}),
         "Line 3 (2003, day 1, hour 0) does not follow the record before (2001, day 365, hour 23) by one step of "
         "3600 s."},
        {"a year's last day left out", 3600, timedRecords({{2001, 364, 23}, {2002, 1, 0}}),
         "Line 3 (2002, day 1, hour 0) does not follow the record before (2001, day 364, hour 23) by one step of "
         "3600 s."},
        {"backwards", 3600, timedRecords({{2002, 1, 0}, {2001, 365, 23}}),
         "Line 3 (2001, day 365, hour 23) does not follow the record before (2002, day 1, hour 0) by one step of "
         "3600 s."},
        {"day 366 of a common year", 3600, timedRecords({{2001, 365, 23}, {2001, 366, 0}}),
         "Line 3, column 2 (day of year): 366 lies outside 1 to 366 (365 in 2001, not a leap year)."},
        {"day 366 of 1900", 3600, timedRecords({{1900, 366, 0}}),
         "Line 2, column 2 (day of year): 366 lies outside 1 to 366 (365 in 1900, not a leap year)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkSlvxSpacing(c.records, c.dt), c.failure);
    }
}

}  // namespace
