// One line of the forcing file with the values derived from it, and the
// reader of the file.
#ifndef ECFX_FORCING_H
#define ECFX_FORCING_H

#include <string>

namespace ecfx {

class Site;

struct ForcingRecord {
    int day = 0;              // day of year, 1 to 366
    int hour = 0;             // 0 to 23
    int minute = 0;           // 0 to 59
    int subSteps = 0;         // sub-steps taken in this record by the time loop
    int interval = 0;         // s since the previous record; 0 for the first
    double airTemperature = 0;     // C
    double vpd = 0;                // vapour pressure deficit (kPa), at least 1e-5
    double windSpeed = 0;          // m s-1
    double globalRadiation = 0;    // W m-2
    double longWave = 0;           // downward long-wave (W m-2)
    double precipitation = 0;      // mm per hour
    double airPressure = 0;        // kPa
    double co2 = 0;                // umol mol-1
    double observedFlux = 0;       // umol m-2 s-1 (GPP - respiration); -9999.9 when absent
    double specificHumidity = 0;   // kg kg-1
    double vapourPressure = 0;     // kPa
    double relativeHumidity = 0;   // fraction, 0.01 to 1
    double precipitationRate = 0;  // kg m-2 s-1
    double airTemperatureK = 0;    // K
    double airDensity = 0;         // kg m-3
};

// Fills the derived values from the values read.
void deriveForcing(ForcingRecord& r);

// The record at weight w between `before` (w = 0) and `after` (w = 1): the
// time stamp, interval and observation are the later record's.
ForcingRecord interpolate(const ForcingRecord& before, const ForcingRecord& after, double w);

// Appends one record per line of the file to the site's records; false
// with the site's error text set on the first bad line.
bool readForcing(Site& site, const std::string& path);

}  // namespace ecfx

#endif
