/*
 * Checks the conversions between calendar dates and serial days in three ways: against GNU date,
 * against fixed values and by converting there and back. Serial day 0 is 1899-12-30, so earlier
 * days are negative, and the fraction of a serial day is the time of day. The comparisons with
 * date run one command per value and parse its output.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "SerialDay.h"
#include "TestData.h"

// Serial day of a date computed by GNU date: Unix days + 25569 (1970-01-01).
static long gnuSerialDay(int y, int m, int d)
{
    // With -u the date means midnight UTC, so its seconds are a multiple of 86400 and the division
    // is exact before 1970 too: 1899-12-30 gives -25569 days, hence serial day 0.
    char cmd[96];
    std::snprintf(cmd, sizeof(cmd), "date -u -d '%04d-%02d-%02d' +%%s", y, m, d);
    return std::stol(commandOutput(cmd)) / 86400 + 25569;
}

TEST(Calendar, SerialDayMatchesGnuDate)
{
    const int dates[][3] = {{1899, 12, 30}, {1900, 1, 1}, {1900, 3, 1}, {2000, 1, 1}, {2000, 2, 29}, {2000, 3, 1},
                            {2007, 1, 2},   {2007, 1, 31}, {2007, 2, 1}, {2100, 3, 1}, {2024, 12, 31}, {1970, 1, 1}};
    for (const auto& d : dates) EXPECT_EQ(serialDay(d[0], d[1], d[2]), gnuSerialDay(d[0], d[1], d[2])) << d[0] << "-" << d[1] << "-" << d[2];
    EXPECT_EQ(serialDay(1899, 12, 30), 0);
    EXPECT_EQ(serialDay(1900, 1, 1), 2);
    EXPECT_EQ(serialDay(2000, 1, 1), 36526);
}

TEST(Calendar, SplitSerialDayTable)
{
    // The split must cut down to the minute and yet forgive binary rounding: a hair under 1.0 is
    // still 23:59 of day 0, while a sum that may be stored just under 13:00 must not read as
    // 12:59.
    struct Case {
        double x;
        int y, mo, d, h, mi;
    } cases[] = {
        {36526.75, 2000, 1, 1, 18, 0},
        {36526.4375, 2000, 1, 1, 10, 30},
        {1.0 - 1e-12, 1899, 12, 30, 23, 59},
        {0.0, 1899, 12, 30, 0, 0},
        {39084.5, 2007, 1, 2, 12, 0},
        {39084 + 13 / 24.0, 2007, 1, 2, 13, 0},  // 13/24 is not exact in binary
        {39084 + 23 / 24.0 + 59 / 1440.0, 2007, 1, 2, 23, 59},
    };
    for (const Case& c : cases) {
        const CalendarTime t = splitSerialDay(c.x);
        EXPECT_EQ(t.year, c.y) << c.x;
        EXPECT_EQ(t.month, c.mo) << c.x;
        EXPECT_EQ(t.day, c.d) << c.x;
        EXPECT_EQ(t.hour, c.h) << c.x;
        EXPECT_EQ(t.minute, c.mi) << c.x;
    }
}

TEST(Calendar, SplitSerialDayMatchesGnuDateOnWholeMinutes)
{
    // Whole minutes over two centuries, checked against GNU date.
    for (long minutes = 60L * 24 * 1000 + 7; minutes < 60L * 24 * 80000; minutes += 60L * 24 * 2711 + 617) {
        // The step also moves the clock by 617 minutes, so the samples run 00:07, 10:24, 20:41 and
        // on through the hours.
        const double x = minutes / 1440.0;
        const long unixSeconds = (minutes - 25569L * 1440) * 60;
        char cmd[96];
        std::snprintf(cmd, sizeof(cmd), "date -u -d @%ld '+%%Y %%m %%d %%H %%M'", unixSeconds);
        int y, mo, d, h, mi;
        // A failed parse has to end the test here, or the comparisons below would read unset
        // integers.
        ASSERT_EQ(std::sscanf(commandOutput(cmd).c_str(), "%d %d %d %d %d", &y, &mo, &d, &h, &mi), 5);
        const CalendarTime t = splitSerialDay(x);
        EXPECT_EQ(t.year, y);
        EXPECT_EQ(t.month, mo);
        EXPECT_EQ(t.day, d);
        EXPECT_EQ(t.hour, h) << x;
        EXPECT_EQ(t.minute, mi) << x;
    }
}

TEST(Calendar, DateOfIntegerDayRoundTrips)
{
    for (int serial = -1000; serial < 80000; serial += 37) {
        int y, m, d;
        serialDayToDate(serial, y, m, d);
        EXPECT_EQ(serialDay(y, m, d), serial);
    }
}

TEST(Calendar, SerialDayOfExtremeDatesDoesNotOverflow)
{
    // Any year, month and day a script passes: the 400-year cycle of 146097
    // days holds at both ends of the 32-bit range, and months and days
    // outside their ranges roll over into the neighbouring ones.
    EXPECT_EQ(serialDay(INT_MAX, 1, 1) - serialDay(INT_MAX - 400, 1, 1), 146097);
    EXPECT_GT(serialDay(INT_MAX, 1, 1), serialDay(9999, 12, 31));
    EXPECT_EQ(serialDay(INT_MIN + 400, 1, 1) - serialDay(INT_MIN, 1, 1), 146097);
    EXPECT_LT(serialDay(INT_MIN, 1, 1), serialDay(1, 1, 1));
    EXPECT_EQ(serialDay(2007, 13, 1), serialDay(2008, 1, 1));
    EXPECT_EQ(serialDay(2007, 1, 32), serialDay(2007, 2, 1));
    // Neighbouring days at the limit must still differ by one, which a sum wrapped between them
    // would break.
    EXPECT_EQ(serialDay(2007, 1, INT_MAX) - serialDay(2007, 1, INT_MAX - 1), 1);
    EXPECT_GT(serialDay(2007, INT_MAX, 1), serialDay(2007, INT_MAX - 12, 1));
    EXPECT_LT(serialDay(2007, INT_MIN, 1), serialDay(2007, INT_MIN + 12, 1));
}
