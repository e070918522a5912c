// Runs the site model over a generated year of hourly forcing and reports
// the time per sub-step and the share spent writing the output files.
//   ecfx_year <folder> <dt> <shrub 0|1> [days]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Site.h"
#include "YearForcing.h"

namespace {

// A callback that sets the sub-step, the layers and dynamic pools.
class Settings : public ecfx::SiteCallback {
public:
    Settings(std::string dt, std::string type) : dt_(std::move(dt)), type_(std::move(type)) {}
    bool parameter(const std::string& file, const std::string& key, const std::string&, const std::string&,
                   std::string& replacement) override {
        // The site.par keys are matched by file and key, _dynamic by its key in whichever file
        // asks; false leaves replacement untouched.
        if (file == "site.par" && key == "_dt") replacement = dt_;
        else if (file == "site.par" && key == "_type") replacement = type_;
        else if (key == "_dynamic") replacement = "1";
        else return false;
        return true;
    }
    void observed(double*, int) override {}
    void day(int) override {}
    void correlation(double) override {}
    void modelled(double*, int) override {}

private:
    std::string dt_, type_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ecfx_year <folder> <dt> <shrub 0|1> [days]\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const int days = argc > 4 ? std::atoi(argv[4]) : 365;
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so the file is complete before input
    // reads it.
    std::ofstream(dir + "forcing.txt") << ecfx::yearForcingText(days, true);

    ecfx::Site site;
    site.callback = std::make_unique<Settings>(argv[2], argv[3]);
    if (!site.input(dir + "forcing.txt") || !site.initialize(dir)) {
        std::fprintf(stderr, "%s\n", site.error.c_str());
        return 1;
    }
    // The clock starts after input and initialisation, so neither counts in the time per sub-step.
    const auto start = std::chrono::steady_clock::now();
    if (!site.model()) {
        std::fprintf(stderr, "%s\n", site.error.c_str());
        return 1;
    }
    const double whole = secondsSince(start);
    long subSteps = 0;
    for (const ecfx::ForcingRecord& r : site.records) subSteps += r.subSteps;

    // The same sub-steps again without writing a line: the rest is output.
    const auto bare = std::chrono::steady_clock::now();
    const bool shrub = site._type == 1;
    // Starts at 1 because each record is interpolated from the one before. Nothing is initialised
    // again here, so the replay goes on from the state model() left.
    for (std::size_t k = 1; k < site.records.size(); ++k) {
        const ecfx::ForcingRecord& rec = site.records[k];
        for (int i = 0; i < rec.interval; i += site._dt) {
            // Forcing is taken at the middle of the sub-step: with _dt 600 and an interval of
            // 3600, i = 0 gives 300 / 3600 = 0.083 and i = 3000 gives 0.917.
            const ecfx::ForcingRecord r = ecfx::interpolate(site.records[k - 1], rec, (0.5 * site._dt + i) / rec.interval);
            // The energy steps all come before the first water step, and && stops at the first
            // failure; without a shrub its two steps count as passed.
            bool ok = site.tree.energyStep(r, site) && (!shrub || site.shrub.energyStep(r, site)) &&
                      site.soil.energyStep(r, site) && site.tree.waterStep(r, site) &&
                      (!shrub || site.shrub.waterStep(r, site)) && site.soil.waterStep(r, site);
            if (!ok) return 1;
        }
    }
    const double steps = secondsSince(bare);
    // The replay stands for the cost of computing: a model run of 2.0 s and a replay of 1.5 s give
    // an output share of 25 %. The floor of 0 covers a replay that happens to take longer.
    std::printf("records %zu, sub-steps %ld, model %.3f s, %.3f us per sub-step, output share %.1f %%\n",
                site.records.size() - 1, subSteps, whole, whole / subSteps * 1e6,
                100 * std::max(0.0, whole - steps) / whole);
    return 0;
}
