// Shared pieces of the site-model tests: a fresh folder per test,
// generated forcing files and a callback that records what it is sent.
#ifndef ECFX_TESTS_SITE_FIXTURE_H
#define ECFX_TESTS_SITE_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "Site.h"

namespace ecfx::test {

// A new empty folder under the system's temporary folder, ending in "/".
std::string freshFolder(const std::string& name);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
std::vector<std::string> dataLines(const std::string& path);   // lines not starting with "#"
std::vector<std::string> titleLines(const std::string& path);  // lines starting with "#"
// The data lines of an output file as numbers, a row per line (commas
// read as blanks).
std::vector<std::vector<double>> dataValues(const std::string& path);

// Forcing of `days` days from `firstDay` 00:00 at `step` seconds: a
// sinusoidal day of temperature, radiation and deficit, a rain spell from
// 10:00 to 14:00 on the second day, and an observed flux column.
struct ForcingSpec {
    int days = 2;
    int step = 3600;
    int firstDay = 180;
    bool observed = true;
    double rain = 3;  // mm per hour during the spell
};
std::string forcingText(const ForcingSpec& spec);

// Hourly forcing of `days` days from day 1 00:00: seasonal and daily cycles
// of temperature, radiation and deficit, sky long-wave following the air
// temperature, and a morning of rain every fifth day.
std::string yearForcingText(int days);

// Records the events; answers parameter queries from `answers` (file/key).
class RecordingCallback : public SiteCallback {
public:
    std::map<std::string, std::string> answers;  // "site.par/_dt" -> "20"
    std::map<std::string, int> queriesPerFile;
    std::vector<std::vector<std::string>> queries;
    std::vector<double> observedValues, modelledValues;
    std::vector<int> days;
    std::vector<double> r2;

    bool parameter(const std::string& file, const std::string& key, const std::string& value,
                   const std::string& remark, std::string& replacement) override;
    void observed(double* values, int count) override { observedValues.assign(values, values + count); }
    void day(int dayOfYear) override { days.push_back(dayOfYear); }
    void correlation(double value) override { r2.push_back(value); }
    void modelled(double* values, int count) override { modelledValues.assign(values, values + count); }
};

// A site with a recording callback, its forcing read from a generated file.
struct TestSite {
    std::string dir;
    Site site;
    RecordingCallback* calls;
    explicit TestSite(const std::string& name, const ForcingSpec& spec = ForcingSpec());
};

}  // namespace ecfx::test

#endif
