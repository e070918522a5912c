// The one place where forcing values that no weather has are refused, before
// any of them reaches the step: the step would turn them into finite numbers
// that look like a result. Records that do not follow each other by one step
// are refused here too.
#include <cmath>
#include <string>

#include "SlvxInput.h"

namespace {

// Precipitation (mm an hour): far above the heaviest hour ever measured
// (about 305 mm); a record holds it over its step of dt seconds.
constexpr double kMaxPrecipitationPerHour = 500;

struct FieldLimit {
    int field;
    double lowest;
    double highest;
    bool perHour;  // an amount over the step: the highest is per hour of it
    const char* unit;
};

// What the weather near the ground has held, with room to spare: air from
// -93 to 62 degrees Celsius (the records are -89 and 57), humidity to 0.1
// (the most humid air holds about 0.035), winds to 120 m/s (the strongest
// gust measured was 113), no more short-wave than reaches the top of the
// atmosphere (the solar constant, 1361 W/m2), long-wave to 800 W/m2 (an
// overcast sky at 62 degrees gives about 730), pressure from 30,000 Pa
// (above the highest summit) to 110,000 Pa (the highest measured is
// 108,480), CO2 from 100 ppm (below the 180 of the ice ages, and above the
// CO2 compensation point of the leaves) to 10,000 ppm.
const FieldLimit kLimits[] = {
    {kDayOfYear, 1, 366, false, ""},
    {kHour, 0, 24, false, "h"},
    {kAirTemperature, 180, 335, false, "K"},
    {kSpecificHumidity, 0, 0.1, false, "kg/kg"},
    {kWindSpeed, 0, 120, false, "m/s"},
    {kShortwaveIn, 0, 1361, false, "W/m2"},
    {kLongwaveIn, 0, 800, false, "W/m2"},
    {kPrecipitation, 0, kMaxPrecipitationPerHour, true, "mm"},
    {kAirPressure, 30000, 110000, false, "Pa"},
    {kCO2, 100, 10000, false, "ppm"},
};

bool leapYear(double year) {
    const double y = std::floor(year);
    return std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
}

// "2001, day 59, hour 23"
std::string timeText(const double* record) {
    return slvxNumberText(record[kYear]) + ", day " + slvxNumberText(record[kDayOfYear]) + ", hour " +
           slvxNumberText(record[kHour]);
}

}  // namespace

std::string checkSlvxRecords(const SlvxRecords& records, double dt) {
    for (std::size_t i = 0; i < records.count(); ++i) {
        const double* record = records.record(i);
        for (const FieldLimit& limit : kLimits) {
            const double highest = limit.perHour ? limit.highest * dt / 3600 : limit.highest;
            const double value = record[limit.field];
            if (value >= limit.lowest && value <= highest) continue;
            std::string text = slvxValuePlace(records.lines[i], limit.field) + ": " + slvxNumberText(value) +
                               " lies outside " + slvxNumberText(limit.lowest) + " to " + slvxNumberText(highest);
            if (*limit.unit != '\0') text += std::string(" ") + limit.unit;
            if (limit.perHour)
                text += " (" + slvxNumberText(limit.highest) + " " + limit.unit + " an hour over a step of " +
                        slvxNumberText(dt) + " s)";
            return text + ".";
        }
    }
    return "";
}

std::string checkSlvxSpacing(const SlvxRecords& records, double dt) {
    const double step = dt / 3600;         // h
    const double tolerance = 1e-3 * step;  // h: hours written to a few digits
    for (std::size_t i = 0; i < records.count(); ++i) {
        const double* record = records.record(i);
        if (record[kDayOfYear] >= 366 && !leapYear(record[kYear]))
            return slvxValuePlace(records.lines[i], kDayOfYear) + ": " + slvxNumberText(record[kDayOfYear]) +
                   " lies outside 1 to 366 (365 in " + slvxNumberText(record[kYear]) + ", not a leap year).";
        if (i == 0) continue;
        const double* before = records.record(i - 1);
        // hours from the start of the year before's record
        const double start = (before[kDayOfYear] - 1) * 24 + before[kHour];
        const double at = (record[kDayOfYear] - 1) * 24 + record[kHour];
        bool follows = false;
        if (record[kYear] == before[kYear]) {
            follows = std::fabs(at - start - step) <= tolerance;
        } else if (record[kYear] == before[kYear] + 1) {
            // the turn of a year: after day 365, or after day 366 of a leap year
            follows = std::fabs(at + 365 * 24 - start - step) <= tolerance ||
                      (leapYear(before[kYear]) && std::fabs(at + 366 * 24 - start - step) <= tolerance);
        }
        if (!follows)
            return "Line " + std::to_string(records.lines[i]) + " (" + timeText(record) +
                   ") does not follow the record before (" + timeText(before) + ") by one step of " +
                   slvxNumberText(dt) + " s.";
    }
    return "";
}
