// The site model: a tree and a shrub layer over a layered soil with two
// root pools, driven by forcing records cut into sub-steps of _dt seconds.
// It knows nothing of the script engine: events and parameter queries go
// to a SiteCallback.
#ifndef ECFX_SITE_H
#define ECFX_SITE_H

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Forcing.h"
#include "ParameterFile.h"
#include "Plant.h"
#include "Soil.h"

namespace ecfx {

// Where the site sends its events and asks for parameter values.
class SiteCallback {
public:
    virtual ~SiteCallback() = default;
    // A parameter line read: true with `replacement` set to use another value text.
    virtual bool parameter(const std::string& file, const std::string& key, const std::string& value,
                           const std::string& remark, std::string& replacement) = 0;
    virtual void observed(double* values, int count) = 0;  // "nee"
    virtual void day(int dayOfYear) = 0;                   // "day"
    virtual void correlation(double r2) = 0;               // "r2"
    virtual void modelled(double* values, int count) = 0;  // "yf"
};

class Site {
public:
    Site();

    Plant tree;
    Plant shrub;
    Soil soil;
    std::unique_ptr<SiteCallback> callback;
    std::ofstream outputFile;
    std::vector<ForcingRecord> records;
    std::string error;
    std::string directory;
    int _dt = 10;        // sub-step length (s)
    int _restart = 0;    // non-zero: restart from the last lines of the output files
    int _type = 0;       // 1 runs the shrub layer
    double _zref = 30;   // reference height of the measurements (m)
    // record accumulators, summed over sub-steps (umol m-2 s-1, W m-2)
    double sumGpp = 0, sumRespiration = 0, sumH = 0, sumLE = 0;
    bool initialized = false;
    // The operation (input, initialize or model) under way, or null. The
    // callback runs inside each of them; a call back into the same site
    // would reallocate the records or reopen the files under it.
    const char* running = nullptr;

    void setError(const std::string& text) { error = text; }
    bool input(const std::string& path);
    bool initialize(const std::string& dir);
    bool model();
    bool readParameters(const std::string& path);
    bool writeParameters(const std::string& path);
    std::string queryParameter(const std::string& path, const Tokens& tokens);
    // Whether the forcing holds day 366 (a leap year).
    bool hasLeapDay() const;
};

}  // namespace ecfx

#endif
