#include "SerialDay.h"

#include <cmath>

namespace {
// Julian day number of serial day 0 (1899-12-30).
constexpr long long kSerialDayEpoch = 2415019;
}

long long serialDay(int year, int month, int day)
{
    const long long a = (14 - static_cast<long long>(month)) / 12;
    const long long y = year + 4800LL - a;
    const long long m = month + 12 * a - 3;
    const long long julianDay = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return julianDay - kSerialDayEpoch;
}

void serialDayToDate(long long serial, int& year, int& month, int& dayOfMonth)
{
    // Standard integer conversion of a Julian day number to the Gregorian calendar.
    const long long julianDay = serial + kSerialDayEpoch;
    const long long a = julianDay + 32044;
    const long long b = (4 * a + 3) / 146097;
    const long long c = a - 146097 * b / 4;
    const long long d = (4 * c + 3) / 1461;
    const long long e = c - 1461 * d / 4;
    const long long m = (5 * e + 2) / 153;
    dayOfMonth = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

CalendarTime splitSerialDay(double x)
{
    CalendarTime t{};
    const double dayStart = std::floor(x);
    const long long julianDay = static_cast<long long>(dayStart + static_cast<double>(kSerialDayEpoch) + 0.5);
    serialDayToDate(julianDay - kSerialDayEpoch, t.year, t.month, t.day);
    double f = x - dayStart;
    // A nudge against times a hair below a full minute, unless it would
    // reach the next day.
    if (f + 1e-10 < 1.0) f += 1e-10;
    t.hour = static_cast<int>(24.0 * f);
    t.minute = static_cast<int>((24.0 * f - t.hour) * 60.0);
    return t;
}
