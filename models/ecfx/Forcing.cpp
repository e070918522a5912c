#include "Forcing.h"

#include <fstream>
#include <limits>

#include "EcfxConstants.h"
#include "ParameterFile.h"
#include "Site.h"

namespace ecfx {

void deriveForcing(ForcingRecord& r) {
    const double T = r.airTemperature;  // C
    const double P = r.airPressure;     // kPa
    // mm h-1 to kg m-2 s-1: seconds per hour, mm per m, kg per m3 of water
    r.precipitationRate = r.precipitation / 3600.0 / 1000.0 * 1000.0;
    r.airTemperatureK = T + kZeroCelsius;
    r.airDensity = P / (r.airTemperatureK * 0.287058);
    const double es = saturationPressure(T);
    if (!(r.vpd >= 1e-5)) r.vpd = 1e-5;
    double e = es - r.vpd;
    r.relativeHumidity = e / es;
    if (r.relativeHumidity > 1) r.relativeHumidity = 1;
    if (r.relativeHumidity < 0.01) r.relativeHumidity = 0.01;
    if (e < 1e-5) e = 1e-5;
    r.vapourPressure = e;
    r.specificHumidity = kMolarRatio * e / P;
}

ForcingRecord interpolate(const ForcingRecord& before, const ForcingRecord& after, double w) {
    ForcingRecord r = after;
    auto mix = [w](double a, double b) { return w * b + (1 - w) * a; };
    r.airTemperature = mix(before.airTemperature, after.airTemperature);
    r.vpd = mix(before.vpd, after.vpd);
    r.windSpeed = mix(before.windSpeed, after.windSpeed);
    r.globalRadiation = mix(before.globalRadiation, after.globalRadiation);
    r.longWave = mix(before.longWave, after.longWave);
    r.precipitation = mix(before.precipitation, after.precipitation);
    r.airPressure = mix(before.airPressure, after.airPressure);
    r.co2 = mix(before.co2, after.co2);
    r.specificHumidity = mix(before.specificHumidity, after.specificHumidity);
    r.vapourPressure = mix(before.vapourPressure, after.vapourPressure);
    r.relativeHumidity = mix(before.relativeHumidity, after.relativeHumidity);
    r.precipitationRate = mix(before.precipitationRate, after.precipitationRate);
    r.airTemperatureK = mix(before.airTemperatureK, after.airTemperatureK);
    r.airDensity = mix(before.airDensity, after.airDensity);
    return r;
}

namespace {

// The value columns after day, hour and minute, in the file's order; the
// last (the observed net flux) may be absent.
struct ForcingColumn {
    const char* name;
    double ForcingRecord::*field;
    double least;  // the smallest physically possible value
};

constexpr double kAnyValue = -std::numeric_limits<double>::infinity();

// Global radiation a little below 0 is a pyranometer's night offset or
// rounding; anything further below is no radiation at all. The pressure
// must be above 0 (the air density divides by it), and so must the CO2
// (the stomata's conductance divides by it): the smallest positive double
// stands for "above 0".
constexpr ForcingColumn kValueColumns[] = {
    {"air temperature", &ForcingRecord::airTemperature, -kZeroCelsius},
    {"vapour pressure deficit", &ForcingRecord::vpd, kAnyValue},
    {"wind speed", &ForcingRecord::windSpeed, 0.0},
    {"global radiation", &ForcingRecord::globalRadiation, -kRadiationRounding},
    {"long-wave radiation", &ForcingRecord::longWave, 0.0},
    {"precipitation", &ForcingRecord::precipitation, 0.0},
    {"air pressure", &ForcingRecord::airPressure, std::numeric_limits<double>::denorm_min()},
    {"CO2 concentration", &ForcingRecord::co2, std::numeric_limits<double>::denorm_min()},
    {"observed net flux", &ForcingRecord::observedFlux, kAnyValue},
};

}  // namespace

bool readForcing(Site& site, const std::string& path) {
    std::ifstream in;
    std::string reason;
    if (!openForReading(in, path, &reason)) {
        site.setError("Failed to open " + path + reason);
        return false;
    }
    int previousDay = -1, previousHour = 0, previousMinute = 0;
    std::string line;
    long lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line[0] == '#') continue;
        for (char& ch : line)
            if (ch == ',') ch = ' ';
        const Tokens t = splitTokens(line);
        // A blank line (or one of white space only, as a CRLF file's empty
        // line is) is passed over; a line with some but too few values is
        // an error, since dropping it would leave a gap interpolated over.
        if (t.empty()) continue;
        // The line is named by its number and a short printable excerpt,
        // so a huge or binary line gives a message of bounded size.
        auto fail = [&](const std::string& message, std::size_t column = 0) {
            std::string where = "line " + std::to_string(lineNumber);
            if (column > 0) where += ", column " + std::to_string(column);
            site.setError(message + where + ": " + printableExcerpt(line));
            return false;
        };
        if (t.size() < 11) return fail("Too few values at ");
        ForcingRecord r;
        r.day = toInteger(t[0]);
        r.hour = toInteger(t[1]);
        r.minute = toInteger(t[2]);
        r.observedFlux = kNoObservation;
        // Day 366 closes a leap year. A time column that is no number at
        // all (a column-name line's "day") is refused as out of range
        // rather than read as 0.
        if (!(isFiniteNumber(t[0]) && r.day >= 1 && r.day <= 366)) return fail("Bad day of year value at ", 1);
        if (!(isFiniteNumber(t[1]) && r.hour >= 0 && r.hour <= 23)) return fail("Bad hour value at ", 2);
        if (!(isFiniteNumber(t[2]) && r.minute >= 0 && r.minute <= 59)) return fail("Bad minute value at ", 3);
        if (previousDay < 0) {
            r.interval = 0;
        } else {
            // a day before the previous one: the year has turned
            const long fromDay = r.day < previousDay ? 0 : previousDay;
            const long seconds = (((r.day - fromDay) * 24 - previousHour + r.hour) * 60 - previousMinute + r.minute) * 60L;
            if (!(seconds >= 1 && seconds <= 3600)) return fail("Bad time interval at ");
            r.interval = static_cast<int>(seconds);
        }
        // A value that is no finite number would run through the
        // interpolation into every output file.
        const std::size_t columns = t.size() > 11 ? 12 : 11;
        for (std::size_t i = 3; i < columns; ++i) {
            const ForcingColumn& column = kValueColumns[i - 3];
            const std::string bad = std::string("Bad ") + column.name + " value at ";
            if (!isFiniteNumber(t[i])) return fail(bad, i + 1);
            r.*column.field = toDouble(t[i]);
            // finite but impossible: it would run on as NaN through every step
            if (!(r.*column.field >= column.least)) return fail(bad, i + 1);
        }
        previousDay = r.day;
        previousHour = r.hour;
        previousMinute = r.minute;
        deriveForcing(r);
        site.records.push_back(r);
    }
    return true;
}

}  // namespace ecfx
