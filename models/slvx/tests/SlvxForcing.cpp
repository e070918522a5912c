/*
 * Builds weather from sines of the hour index, with no random numbers, so equal lengths give equal
 * records, and turns such records into input text. Both functions share one flat layout, 11
 * doubles per hour in the order of the header line; a change of that order has to be made in both.
 * Numbers are printed with 17 significant digits, enough for a double to survive the trip through
 * text unchanged.
 */
#include "SlvxForcing.h"

#include <cmath>
#include <cstdio>

std::vector<double> makeSlvxForcing(std::size_t hours) {
    const double pi = 3.14159265358979;
    std::vector<double> r;
    r.reserve(hours * 11);
    for (std::size_t i = 0; i < hours; ++i) {
        // Integer arithmetic: record 8759 is day 365, and record 8760 is day 1 again while the
        // year moves on to 2002, so years have 365 days throughout.
        const double day = static_cast<double>(i / 24 % 365) + 1;
        const double hour = static_cast<double>(i % 24);
        const double season = std::sin(2 * pi * (day - 105) / 365);       // -1 winter .. 1 summer
        const double diurnal = std::sin(2 * pi * (hour - 9) / 24);        // peaks mid-afternoon
        const double tAir = 285 + 10 * season + 5 * diurnal;              // K
        const double tC = tAir - 273.16;
        const double eSat = 610.78 * std::pow(10.0, 7.5 * tC / (tC + 237.3));
        const double pressure = 97585.13 + 300 * std::sin(2 * pi * static_cast<double>(i) / 200);
        const double qSat = 0.622 * eSat / (pressure - 0.378 * eSat);
        // Relative humidity swings from 0.80 at midnight to 0.30 at noon, so the air stays below
        // saturation.
        const double humidity = (0.55 + 0.25 * std::cos(2 * pi * hour / 24)) * qSat;
        const double sunHeight = std::sin(pi * (hour - 6) / 12);          // daylight 6..18 h
        const double shortwave = sunHeight > 0 ? (550 + 300 * season) * sunHeight : 0;
        const double longwave = 5.67e-8 * std::pow(tAir, 4) * (0.8 + 0.05 * season);
        const double wind = 2.5 + 1.5 * std::sin(2 * pi * static_cast<double>(i) / 37);
        // a rainy spell of five hours every fourth day, strongest in the middle
        const bool rainyDay = static_cast<std::size_t>(day) % 4 == 0;
        // Hours 10 to 14 give 0.5, 3, 5.5, 3 and 0.5, together 12.5 mm a spell.
        const double rain = rainyDay && hour >= 10 && hour < 15 ? 0.5 + 2.5 * (2 - std::fabs(hour - 12)) : 0;
        const double co2 = 380 + 10 * std::sin(2 * pi * day / 365);
        const double year = 2001 + static_cast<double>(i / 8760);
        const double fields[11] = {year, day, hour, tAir, humidity, wind, shortwave,
                                   longwave, rain, pressure, co2};
        r.insert(r.end(), fields, fields + 11);
    }
    return r;
}

std::string slvxForcingText(const std::vector<double>& records) {
    std::string text =
        "year,doy,hour,tair,q,wind,swin,lwin,prec,pres,co2\n";
    char line[512];
    // A tail shorter than 11 values is left out.
    for (std::size_t i = 0; i + 11 <= records.size(); i += 11) {
        std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
                      records[i], records[i + 1], records[i + 2], records[i + 3], records[i + 4],
                      records[i + 5], records[i + 6], records[i + 7], records[i + 8],
                      records[i + 9], records[i + 10]);
        text += line;
    }
    return text;
}
