/*
 * Runs a simulation in three calls that build on each other: input loads the forcing records,
 * initialize reads the parameters and prepares the layers from the first record, and model steps
 * through the records and writes the results. The calls share the records, the directory and the
 * flux sums. They return false on failure, and setError keeps only the latest text. Within model,
 * each record after the first is cut into sub-steps, whose sums become one output line.
 */
#include "Site.h"

#include <cmath>
#include <iostream>

#include "EcfxConstants.h"
#include "OutputLines.h"

namespace ecfx {

// The two root pools and the shrub get values that set them apart; the tree keeps the defaults of
// Plant.
Site::Site() {
    soil.fine.kind = 0;
    soil.fine._life = 1.5;
    soil.fine._dead = 0;
    soil.fine._rt = 1;
    soil.coarse.kind = 1;
    soil.coarse._rt = 25;
    soil.coarse._life = 1;
    soil.coarse._dead = 0.5;
    shrub.kind = 1;
    shrub._ztop = 1.5;
    shrub._zbot = 0.2;
}

bool Site::hasLeapDay() const {
    for (const ForcingRecord& r : records)
        if (r.day == 366) return true;
    return false;
}

namespace {

// Marks a site busy for the length of one operation, or refuses the
// operation (changing nothing but the error text) when another runs.
class RunningGuard {
public:
    // An initialize called from a day event of model is refused with "Error: initialize called
    // while model runs; ...". The site keeps the pointer itself, so the text must outlive the
    // guard; the callers pass literals.
    RunningGuard(Site& site, const char* operation) : site_(site) {
        if (site.running != nullptr) {
            site.setError(std::string("Error: ") + operation + " called while " + site.running +
                          " runs; input, initialize and model cannot be called from the site's callback.");
            return;
        }
        site.running = operation;
        // Only the guard that set the mark may clear it. A refused inner guard that cleared it
        // would open the site to another call while the outer operation still runs.
        owner_ = true;
    }
    ~RunningGuard() {
        if (owner_) site_.running = nullptr;
    }
    bool refused() const { return !owner_; }

private:
    Site& site_;
    bool owner_ = false;
};

}  // namespace

bool Site::input(const std::string& path) {
    const RunningGuard guard(*this, "input");
    if (guard.refused()) return false;
    records.clear();
    if (!readForcing(*this, path)) return false;
    std::vector<double> observed;
    // Starts at 1 and uses the same limit as model, so the observed values match the modelled ones
    // element by element. Record 0 only opens the first interpolation.
    for (std::size_t k = 1; k < records.size(); ++k)
        if (std::fabs(records[k].observedFlux) < kObservationLimit) observed.push_back(records[k].observedFlux);
    if (!observed.empty() && callback) callback->observed(observed.data(), static_cast<int>(observed.size()));
    return true;
}

bool Site::initialize(const std::string& dir) {
    const RunningGuard guard(*this, "initialize");
    if (guard.refused()) return false;
    // Cleared first, so that a failure in any later step keeps model from running on a
    // half-prepared site.
    initialized = false;
    if (records.empty()) {
        setError("Empty input data.");
        return false;
    }
    // An empty directory is the current one, never the file-system root.
    directory = dir.empty() ? "./" : dir;
    // File names are formed by plain concatenation, so "run" must become "run/"; either kind of
    // slash is accepted as the end.
    if (directory.back() != '/' && directory.back() != '\\') directory += '/';
    // Read before anything else is opened or set up: _restart decides how the output files are
    // opened, and _type decides the soil's reference height.
    if (!readParameters(directory + "site.par")) return false;
    const std::string path = directory + "site.csv";
    sumGpp = sumRespiration = sumH = sumLE = 0;
    if (!openOutputFile(*this, outputFile, path, _restart != 0,
                        {"Day of the year", "Hour", "Minute", "Gross primary production (umol m-2 s-1)",
                         "Total resperiation (umol m-2 s-1)", "Sensible heat flux (W m-2)",
                         "Letent heat flux (W m-2)"},
                        "Failed to open ", "", "#"))
        return false;
    const ForcingRecord& first = records.front();
    // The plants go before the soil, which takes its reference height from their _zbot. The shrub
    // is prepared even when _type is 0, since model saves its parameters in either case.
    if (!tree.initialize(first, *this)) return false;
    if (!shrub.initialize(first, *this)) return false;
    if (!soil.initialize(first, *this)) return false;
    initialized = true;
    return true;
}

bool Site::model() {
    const RunningGuard guard(*this, "model");
    if (guard.refused()) return false;
    if (!initialized) {
        setError("Error: model not initialized (call input and initialize first).");
        return false;
    }
    if (records.empty()) {
        setError("Empty input data.");
        return false;
    }
    // No day of the year is -1, so the first record stepped also sends its day event.
    int lastDay = -1;
    double so = 0, sy = 0, soo = 0, syy = 0, soy = 0;  // correlation sums
    std::vector<double> modelled;
    const bool withShrub = _type == 1;
    for (std::size_t k = 1; k < records.size(); ++k) {
        ForcingRecord& rec = records[k];
        if (rec.day != lastDay) {
            lastDay = rec.day;
            if (callback) callback->day(rec.day);
        }
        rec.subSteps = 0;
        // A record must hold a whole number of sub-steps: 1800 s at 10 s gives 180, while 1800 s
        // at 7 s leaves 1 and is refused. The lines of earlier records are written by then.
        if (rec.interval % _dt != 0) {
            setError("Error: data interval and dt not compatible.");
            return false;
        }
        for (int i = 0; i < rec.interval; i += _dt) {
            ++rec.subSteps;
            // Middle of the sub-step as a fraction of the record: for 1800 s at 10 s it runs from
            // 5/1800 to 1795/1800, so the forcing is taken neither at the start nor at the end of
            // a step.
            const double w = (0.5 * _dt + i) / rec.interval;
            ForcingRecord r = interpolate(records[k - 1], rec, w);
            r.subSteps = rec.subSteps;
            // The order matters. The soil's energy step reads the radiation, falling water and
            // canopy air of the layer above it and sets uptakeLeft; its water step then takes the
            // plants' transpiration out of the layers.
            if (!tree.energyStep(r, *this)) return false;
            if (withShrub && !shrub.energyStep(r, *this)) return false;
            if (!soil.energyStep(r, *this)) return false;
            if (!tree.waterStep(r, *this)) return false;
            if (withShrub && !shrub.waterStep(r, *this)) return false;
            if (!soil.waterStep(r, *this)) return false;
        }
        // The layers' output precedes the site's line, because soil.output adds the ground's own
        // heat fluxes to sumH and sumLE, which that line averages.
        if (!tree.output(rec, *this)) return false;
        if (withShrub && !shrub.output(rec, *this)) return false;
        if (!soil.output(rec, *this)) return false;
        const int n = rec.subSteps;
        // A record without a usable observation is still stepped and written, but takes no part in
        // the correlation or in the modelled series.
        if (std::fabs(rec.observedFlux) < kObservationLimit) {
            const double o = rec.observedFlux;
            // Mean net uptake over the sub-steps: sums of 1800 and 360 over 180 sub-steps give 10
            // - 2 = 8.
            const double y = (sumGpp - sumRespiration) / n;
            modelled.push_back(y);
            so += o;
            sy += y;
            soo += o * o;
            syy += y * y;
            soy += o * y;
        }
        if (!writeDataLine(*this, outputFile, directory + "site.csv", rec,
                           recordMeans({&sumGpp, &sumRespiration, &sumH, &sumLE}, n)))
            return false;
    }
    if (!modelled.empty()) {
        const double m = static_cast<double>(modelled.size());
        const double meanO = so / m, meanY = sy / m;
        const double varO = soo / m - meanO * meanO, varY = syy / m - meanY * meanY;
        // Covariance over the product of the standard deviations, defined only when both series
        // vary. The pairs (1, 2) and (3, 6) give variances 1 and 4 and covariance 2, so r = 2 / (1
        // * 2) = 1.
        const double r = (soy / m - meanO * meanY) / (std::sqrt(varO) * std::sqrt(varY));
        std::cout << "Correlation: " << r * r << std::endl;
        if (callback) {
            callback->correlation(r * r);
            callback->modelled(modelled.data(), static_cast<int>(modelled.size()));
        }
    }
    // Every file is rewritten even when one fails; the run then reports
    // the last failure.
    bool saved = writeParameters(directory + "site.par");
    // The call stands left of && so that it runs even when saved is already false.
    saved = tree.saveParameters(*this) && saved;
    saved = shrub.saveParameters(*this) && saved;
    saved = soil.writeParameters(*this, soil.name + ".par") && saved;
    saved = soil.fine.saveParameters(*this) && saved;
    saved = soil.coarse.saveParameters(*this) && saved;
    return saved;
}

bool Site::readParameters(const std::string& path) {
    const std::vector<ParameterKey> keys = {
        {"_type", &_type, nullptr, [](double v) { return v == 0 || v == 1; }, ": Bad site type."},
        {"_restart", &_restart, nullptr, nullptr, ""},
        // The foliage and stem temperatures are stable at any sub-step; the
        // soil's layers are stepped forward explicitly, and were found
        // stable up to this limit in every wind tried.
        {"_dt", &_dt, nullptr, [](double v) { return v >= 1 && v <= kMaxSubStep; }, ": Bad time step (1 to 300 s)."},
        {"_zref", nullptr, &_zref, [](double v) { return v >= 1.0; }, ": Bad site reference height."},
    };
    return readParameterFile(*this, path, ParameterForm{true, false}, keys, [&] { return writeParameters(path); });
}

// A key added to the table in readParameters needs its line here too, since model rewrites the
// file at the end of each completed run.
bool Site::writeParameters(const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(*this, out, path)) return false;
    writeParameterLine(out, padded("_type", 11), std::to_string(_type), "    ->site type (0: no shrub; 1: has shrub)");
    writeParameterLine(out, padded("_restart", 11), std::to_string(_restart),
                       "    ->restart (1) from previous run or new start (0)");
    writeParameterLine(out, padded("_dt", 11), std::to_string(_dt), "    ->time step (s) to run model");
    writeParameterLine(out, padded("_zref", 11), _zref, "    ->reference height of measurements above canopy (m)");
    return finishParameterFile(*this, out, path);
}

std::string Site::queryParameter(const std::string& path, const Tokens& tokens) {
    if (!callback) return tokens[1];
    // The prefix is cut by length, not compared, so path must begin with directory: "run/site.par"
    // under "run/" is passed on as "site.par".
    const std::string file = path.size() >= directory.size() ? path.substr(directory.size()) : path;
    std::string remark;
    // The remark is what follows key and value, joined again with single spaces. At least two
    // tokens are needed.
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (i > 2) remark += ' ';
        remark += tokens[i];
    }
    std::string replacement;
    if (callback->parameter(file, tokens[0], tokens[1], remark, replacement)) return replacement;
    return tokens[1];
}

}  // namespace ecfx
