/*
 * Sets up a vegetation layer, records its results and saves its parameters. initialize reads the
 * parameter file, derives the aerodynamic heights, sets or restores the canopy air, and then
 * starts foliage and stem, whose areas give the first long-wave fluxes. At each record, output
 * writes the lines of layer, foliage, leaf and stem in turn and adds their sums to the site's
 * totals. The tree must be initialized before the shrub, which takes its upper limit and reference
 * height from the tree's foliage bottom.
 */
#include "Plant.h"

#include <algorithm>
#include <cmath>

#include "EcfxConstants.h"
#include "Forcing.h"
#include "OutputLines.h"
#include "ParameterFile.h"
#include "Site.h"

namespace ecfx {

Plant::Plant() = default;

double Plant::densityFactor() const {
    const double lad = lai() / (_ztop - _zbot);  // leaf area density (m2 m-3)
    if (_pai > lad) return _pai;
    return std::min(1.0, 0.8 * _pai + 0.2 * lad);
}

double Plant::elementSize() const {
    const double L = lai(), S = sai();
    // A layer with no area at all keeps the foliage's size.
    if (!(L + S > 0)) return foliage._dim;
    // Weighted by area: L = 3 of size 0.05 and S = 1 of size 0.25 give 0.4 / 4 = 0.1.
    return (L * foliage._dim + S * stem._dim) / (L + S);
}

bool Plant::initialize(const ForcingRecord& first, Site& site) {
    name = site.directory + (kind == 0 ? "tree" : "shrub");
    // The file is read before the heights are checked and the aerodynamic
    // heights set, so both follow the file's heights from the first run on.
    if (!readParameters(site, name + ".par")) return false;
    if (kind == 0) {
        if (_ztop > site._zref) {
            site.setError("Tree top above site reference height.");
            return false;
        }
        aero.zref = site._zref;
    } else {
        if (_ztop > site.tree._zbot) {
            site.setError("Shrub top above tree foliage bottem.");
            return false;
        }
        aero.zref = site.tree._zbot;
    }
    // Heights scale with the top: 20 m gives d = 15.4, z0 = 2.6, z0h = 0.52 and an exchange height
    // z12 of 18 m.
    aero.d = 0.77 * _ztop;
    aero.z0 = 0.13 * _ztop;
    aero.z0h = 0.2 * aero.z0;
    aero.z12 = aero.d + aero.z0;
    aero.top = _ztop;
    aero.bottom = _zbot;
    aero.ga = 0.1;
    aero.gav = kMolarRatio * aero.ga;
    aero.uExchange = 1.0;
    aero.ustar = 0.1;
    aero.density = first.airDensity;

    // Start values from the first forcing record. They must be set before openOutput, which
    // replaces them with the last recorded ones on a restart.
    canopyTemperature = first.airTemperatureK;
    canopyHumidity = first.specificHumidity;
    sumCanopyT = sumCanopyQ = sumH = sumVisDown = sumVisUp = sumLwDown = sumLwUp = 0;
    sensibleHeat = 0;
    // A shrub layer that takes no part in the run (site type 0) has no
    // data line to restart from.
    const bool restart = site._restart != 0 && (kind == 0 || site._type == 1);
    if (!openOutput(site, name + ".csv", restart)) return false;
    if (!foliage.initialize(first, site, *this, restart)) return false;
    if (!stem.initialize(first, site, *this, restart)) return false;

    // Long-wave seeds that the other layer reads before this one steps,
    // from the foliage and stem areas just set.
    const double f = densityFactor();
    // The temperature is in kelvin, as the fourth power needs. The foliage seeds the upward flux
    // and the stems the downward one; radiationStep later overwrites both.
    const double emitted = kSigma * std::pow(first.airTemperatureK, 4);
    radiation.longWaveOutTop = emitted * (1.0 - std::exp(-0.5 * f * lai()));
    radiation.longWaveOutBottom = emitted * (1.0 - std::exp(-0.5 * f * sai()));
    return true;
}

bool Plant::readParameters(Site& site, const std::string& path) {
    // Each check is written so that NaN fails it. A key absent from the file keeps the member's
    // present value.
    const std::vector<ParameterKey> keys = {
        {"_ztop", nullptr, &_ztop, [](double v) { return v >= 1.0; }, ": Bad _ztop value."},
        {"_zbot", nullptr, &_zbot, isNonNegative, ": Bad _zbot value."},
        {"_pai", nullptr, &_pai, [](double v) { return v > 0 && v <= 1; }, ": Bad _pai value."},
        {"_fpr", nullptr, &_fpr, isPositive, ": Bad _fpr value."},
        {"_fem", nullptr, &_fem, isPositive, ": Bad _fem value."},
        {"_alloc1", nullptr, &_alloc1, isNonNegative, ": Bad _alloc1 value."},
        {"_alloc2", nullptr, &_alloc2, isNonNegative, ": Bad _alloc2 value."},
        {"_alloc3", nullptr, &_alloc3, isNonNegative, ": Bad _alloc3 value."},
        {"_alloc4", nullptr, &_alloc4, isNonNegative, ": Bad _alloc4 value."},
    };
    // Runs after the last line, when both heights and all four allocations have their final
    // values.
    auto finish = [&] {
        if (!(_zbot < _ztop)) {
            site.setError("Bad plant height data (_zbot>=_ztop).");
            return false;
        }
        const double sum = allocationSum();
        if (!(sum > 0)) {
            site.setError("Bad allocation values.");
            return false;
        }
        // Scales the shares to add up to 1, so the file may give them in any proportion: 0.7, 0.5,
        // 0.7 and 0.1 add up to 2 and become 0.35, 0.25, 0.35 and 0.05.
        _alloc1 /= sum;
        _alloc2 /= sum;
        _alloc3 /= sum;
        _alloc4 /= sum;
        return true;
    };
    return readParameterFile(site, path, ParameterForm{false, false}, keys,
                             [&] { return writeParameters(site, path); }, nullptr, finish);
}

bool Plant::writeParameters(Site& site, const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(site, out, path, ".")) return false;
    // The widths leave at least two blanks after the key ("_alloc1" has 7 characters in a field of
    // 9), and each remark starts with blanks, so the reader gets key and value as separate tokens.
    auto line = [&](const char* key, std::size_t width, double v, const char* remark) {
        writeParameterLine(out, padded(key, width), v, remark);
    };
    line("_ztop", 8, _ztop, "    ->height of foliage top (m)");
    line("_zbot", 8, _zbot, "    ->height of foliage bottom (m)");
    line("_pai", 8, _pai, "    ->plant area index (patchness) in low growth season");
    line("_fpr", 8, _fpr, "    ->structural factor for rain interception");
    line("_fem", 8, _fem, "    ->structural factor for emissivity");
    line("_alloc1", 9, _alloc1, "    ->carbon allocation to folliage (fraction)");
    line("_alloc2", 9, _alloc2, "    ->carbon allocation to stem (fraction)");
    line("_alloc3", 9, _alloc3, "    ->carbon allocation to fine root (fraction)");
    line("_alloc4", 9, _alloc4, "    ->carbon allocation to coarse root (fraction)");
    return finishParameterFile(site, out, path);
}

bool Plant::openOutput(Site& site, const std::string& path, bool restart) {
    if (restart) {
        const Tokens t = readLastLine(path);
        // Day, hour and minute are tokens 0 to 2, so temperature and humidity need at least five.
        if (t.size() < 5) {
            site.setError("Plant: failed to restart.");
            return false;
        }
        // The file holds degrees Celsius and the model works in kelvin. The values restored are
        // the means of the last record.
        canopyTemperature = toDouble(t[3]) + kZeroCelsius;
        canopyHumidity = toDouble(t[4]);
    }
    // The titles must keep the order of the columns that output writes: three for the time, then
    // its seven means.
    return openOutputFile(site, outputFile, path, site._restart != 0,
                          {"Day of year", "Hour", "Minute", "Air temperature at z12 (C)",
                           "Specific humidity at z12 (kg kg-1)",
                           "Sensible heat flux between z12 and reference height (W m-2)",
                           "Transmitted down VIS (W m-2)", "Transmitted up VIS (W m-2)", "Transmitted down IR (W m-2)",
                           "Transmitted up IR (W m-2)"},
                          "Failed to open ", ".");
}

bool Plant::output(const ForcingRecord& r, Site& site) {
    const int n = r.subSteps;
    // The canopy air holds no heat: the site's sensible heat flux is what
    // the foliage and stems of each layer (and the soil, in its output)
    // give it, as its latent heat flux is what they evaporate.
    site.sumH += foliage.sumH + stem.sumH;
    // recordMeans sets the layer's sums to 0 before the line is checked, so they are cleared even
    // when it is refused.
    if (!writeDataLine(site, outputFile, name + ".csv", r,
                       recordMeans({&sumCanopyT, &sumCanopyQ, &sumH, &sumVisDown, &sumVisUp, &sumLwDown, &sumLwUp}, n)))
        return false;

    site.sumRespiration += foliage.sumDecomposition;
    site.sumLE += foliage.sumLE;
    if (!foliage.writeLine(r, site)) return false;

    // The site receives sums over the sub-steps, not means. A line that fails ends the method, and
    // the parts after it are then not added.
    site.sumGpp += foliage.leaf.sumA;
    site.sumRespiration += foliage.leaf.sumRd;
    if (!foliage.leaf.writeLine(r, site)) return false;

    site.sumLE += stem.sumLE;
    site.sumRespiration += stem.sumRespiration + stem.sumDecomposition;
    return stem.writeLine(r, site);
}

bool Plant::saveParameters(Site& site) {
    // All three files are attempted before the results are combined, so a failure in one does not
    // keep the others from being saved.
    const bool layerSaved = writeParameters(site, name + ".par");
    const bool foliageSaved = foliage.saveParameters(site);
    const bool stemSaved = stem.writeParameters(site, stem.name + ".par");
    return layerSaved && foliageSaved && stemSaved;
}

}  // namespace ecfx
