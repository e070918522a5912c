/*
 * Keeps the wood and litter carbon of one plant layer and turns them into respiration and
 * decomposition fluxes. Setup runs in a fixed order: presets by layer kind, then the parameter
 * file over them, then the output file, whose last line replaces the temperature and both pools on
 * a restart. In each step the fluxes are worked out from the pools, which then change only in
 * dynamic mode. The record line is built from the running sums, and its column order is also what
 * a restart reads back.
 */
#include "Stem.h"

#include "EcfxConstants.h"
#include "Forcing.h"
#include "OutputLines.h"
#include "ParameterFile.h"
#include "Plant.h"
#include "Site.h"

namespace ecfx {

bool Stem::initialize(const ForcingRecord& first, Site& site, const Plant& layer, bool restart) {
    // A layer of kind 0 keeps the member defaults, 10 for _carbon and 0.1 for _ssa. Other kinds
    // get their own presets here, before the parameters are read, because the keys point at these
    // members and writeParameters puts out whatever they hold at that moment.
    if (layer.kind == 0) {
        name = site.directory + "tree.stem";
    } else {
        name = site.directory + "shrub.stem";
        _carbon = 1.5;
        _ssa = 2.0 / 3.0;
    }
    if (!readParameters(site, name + ".par")) return false;
    temperature = first.airTemperatureK;
    respiration = decomposition = 0;
    sumT = sumCarbon = sumLitter = sumRespiration = sumDecomposition = sumEvaporation = sumRn = sumH = sumLE = 0;
    // Must come last: on a restart it overwrites the temperature taken from the forcing and the
    // pools taken from the parameter file.
    return openOutput(site, name + ".csv", restart);
}

bool Stem::readParameters(Site& site, const std::string& path) {
    // Each entry ties a key to the member it fills, through the first pointer for an int and the
    // second for a double, with the test a value must pass and the message for a bad one. A new
    // parameter also needs its line in writeParameters under the same key.
    const std::vector<ParameterKey> keys = {
        {"_dim", nullptr, &_dim, isPositive, ": Bad _dim value."},
        {"_dmc", nullptr, &_dmc, isPositive, ": Bad _dmc value."},
        {"_carbon", nullptr, &_carbon, isPositive, ": Bad _carbon value."},
        {"_ssa", nullptr, &_ssa, isPositive, ": Bad _ssa value."},
        {"_rt", nullptr, &_rt, isPositive, ": Bad _rt value."},
        {"_re25", nullptr, &_re25, isNonNegative, ": Bad _re25 value."},
        {"_ere", nullptr, &_ere, isPositive, ": Bad _ere value."},
        {"_litter", nullptr, &_litter, isPositive, ": Bad _litter value."},
        {"_rd25", nullptr, &_rd25, isNonNegative, ": Bad _rd25 value."},
        {"_erd", nullptr, &_erd, isPositive, ": Bad _erd value."},
        {"_abs", nullptr, &_abs, isOpenFraction, ": Bad _abs value."},
        {"_refl", nullptr, &_refl, isOpenFraction, ": Bad _refl value."},
        {"_dynamic", &_dynamic, nullptr, nullptr, ""},
    };
    // The two light fractions are tested one by one in the table; this check takes them together,
    // so it can't be a table entry.
    auto finish = [&] { return checkLightShares(site, path, _abs, _refl); };
    return readParameterFile(site, path, ParameterForm{true, false}, keys, [&] { return writeParameters(site, path); },
                             nullptr, finish);
}

bool Stem::writeParameters(Site& site, const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(site, out, path)) return false;
    auto line = [&](const char* key, double v, const char* remark) { writeParameterLine(out, padded(key, 10), v, remark); };
    writeCarbonModeLine(out, _dynamic);
    line("_abs", _abs, "    ->absorptivity of PAR");
    line("_refl", _refl, "    ->reflectivity of PAR");
    line("_dim", _dim, "    ->typical branch dimension (diameter) (m)");
    line("_dmc", _dmc, "    ->dry matter content (kgDry kgWet-1)");
    line("_carbon", _carbon, "    ->carbon (kg m-2)");
    line("_ssa", _ssa, "    ->specific stem area (m2 kg-1)");
    line("_re25", _re25, "    ->respiration rate at T=0C (kgC kgC-1 yr-1)");
    line("_ere", _ere, "    ->activation energy of _re25 (KJ mol-1)");
    line("_litter", _litter, "    ->litter carbon (kgC m-2)");
    line("_rd25", _rd25, "    ->decomposiion rate of stem litter at T=0C (kgC kgC-1 yr-1)");
    line("_erd", _erd, "    ->activation energy of _rd25 (KJ mol-1)");
    line("_rt", _rt, "    ->residence time/life expectance (yr)");
    return finishParameterFile(site, out, path);
}

bool Stem::openOutput(Site& site, const std::string& path, bool restart) {
    if (restart) {
        // Read before openOutputFile gets the same path. Fields 0 to 2 are day, hour and minute,
        // so 3, 4 and 5 are temperature, carbon and litter; fewer than six fields can't restore
        // the state and fail the start.
        const Tokens t = readLastLine(path);
        if (t.size() < 6) {
            site.setError("Stem: failed restart.");
            return false;
        }
        // The file holds degrees Celsius, the member kelvin.
        temperature = toDouble(t[3]) + kZeroCelsius;
        _carbon = toDouble(t[4]);
        _litter = toDouble(t[5]);
    }
    // One radiation column, the net absorbed radiation, between the
    // evaporation and the sensible heat flux.
    return openOutputFile(site, outputFile, path, site._restart != 0,
                          {"Day of year", "Hour", "Minute", "Temperature (C)", "Carbon (kgC m-2)", "Litter (kgC m-2)",
                           "Stem respiration (umol m-2 -s)", "Stem litter decomposition (umol m-2 -s)",
                           "Water evaporation (kg m-2 s-1)", "Net absorbed radiation (W m-2)",
                           "Sensible heat flux (W m-2)", "latent heat flux (W m-2)"},
                          "Stem: Failed to open ");
}

void Stem::carbonStep(const Plant& layer, const Site& site) {
    const double dt = site._dt;  // s
    const double c = kCarbonPerUmol;
    // Both fluxes use the pools as they stand at the start of the step and are set even when the
    // pools are fixed, so they can be reported in either mode. Only decomposition is scaled by
    // soil moisture.
    respiration = rateFactor(temperature, _ere) * _carbon * _re25;
    decomposition = rateFactor(temperature, _erd) * _litter * _rd25 * site.soil.moistureFactor;
    if (_dynamic == 0) return;
    _litter -= dt * decomposition * c;
    _carbon -= dt * respiration * c;
    const Leaf& leaf = layer.foliage.leaf;
    // The stem takes its part of the leaf's net assimilation. Dividing by the sum makes _alloc2 a
    // relative weight: 1 out of a sum of 4 gives a quarter. When dark respiration exceeds
    // assimilation the term is negative and draws the pool down.
    _carbon += dt * (leaf.grossAssimilation - leaf.darkRespiration) * layer._alloc2 * c / layer.allocationSum();
    // _rt is in years and dt in seconds, hence the conversion. The share applies to the carbon
    // left after respiration and gain, and the same amount leaves one pool and enters the other,
    // so turnover itself neither makes nor loses carbon.
    const double turnover = turnoverShare(_rt * kSecondsPerYear, dt) * _carbon;  // kgC m-2
    _carbon -= turnover;
    _litter += turnover;
}

bool Stem::writeLine(const ForcingRecord& r, Site& site) {
    // The nine sums must follow the titles given in openOutput after the three time columns.
    // Moving any of the first three would make a restart load the wrong quantity.
    return writeDataLine(site, outputFile, name + ".csv", r,
                         recordMeans({&sumT, &sumCarbon, &sumLitter, &sumRespiration, &sumDecomposition,
                                      &sumEvaporation, &sumRn, &sumH, &sumLE},
                                     r.subSteps));
}

}  // namespace ecfx
