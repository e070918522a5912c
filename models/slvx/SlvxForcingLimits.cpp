// The one place where forcing values that no weather has are refused, before
// any of them reaches the step: the step would turn them into finite numbers
// that look like a result.
#include <string>

#include "SlvxInput.h"

namespace {

// Specific humidity (kg/kg): the most humid air on Earth holds about 0.035.
constexpr double kMaxSpecificHumidity = 0.1;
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

const FieldLimit kLimits[] = {
    {kSpecificHumidity, 0, kMaxSpecificHumidity, false, "kg/kg"},
    {kPrecipitation, 0, kMaxPrecipitationPerHour, true, "mm"},
};

}  // namespace

std::string checkSlvxRecords(const SlvxRecords& records, double dt) {
    for (std::size_t i = 0; i < records.count(); ++i) {
        const double* record = records.record(i);
        for (const FieldLimit& limit : kLimits) {
            const double highest = limit.perHour ? limit.highest * dt / 3600 : limit.highest;
            const double value = record[limit.field];
            if (value >= limit.lowest && value <= highest) continue;
            std::string text = slvxValuePlace(records.lines[i], limit.field) + ": " + slvxNumberText(value) +
                               " lies outside " + slvxNumberText(limit.lowest) + " to " + slvxNumberText(highest) +
                               " " + limit.unit;
            if (limit.perHour)
                text += " (" + slvxNumberText(limit.highest) + " " + limit.unit + " an hour over a step of " +
                        slvxNumberText(dt) + " s)";
            return text + ".";
        }
    }
    return "";
}
