/*
 * Sets up a plant layer's foliage at the start of a run, answers leaf area lookups by day, and
 * writes the parameters and the per-record output. initialize runs first, because it builds the
 * path stem in name that saveParameters and writeLine later extend with .par and .csv. Values are
 * layered in order: the default seasonal curve, then the parameter file, then, on a restart, the
 * last line of the earlier output. The running sums start at 0 here and are filled elsewhere;
 * writeLine turns them into means. The layer's Leaf is set up and saved along with the foliage.
 */
#include "Foliage.h"

#include "EcfxConstants.h"
#include "Forcing.h"
#include "OutputLines.h"
#include "ParameterFile.h"
#include "Plant.h"
#include "Site.h"

namespace ecfx {

// Out-of-range days are clamped to the nearest end, so the index stays within 0 to 364.
double Foliage::laiOfDay(int day) const {
    if (day > kDays) day = kDays;
    if (day < 1) day = 1;
    return lai[day - 1];
}

// Winter holds 0.1, with linear ramps of 30 days on either side of the summer plateau. For a tree
// (m = 6) day 110 gives 0.1, day 139 gives 0.1 + 29 * 5.9 / 30 = 5.80 and day 140 the full 6; in
// autumn day 300 is still 6 and day 330 is back at 0.1.
void Foliage::setDefaultTable(int kind) {
    const double m = kind == 0 ? 6.0 : 3.0;  // summer maximum
    for (int d = 1; d <= kDays; ++d) {
        double v = 0.1;
        if (d >= 110 && d <= 139) v = 0.1 + (d - 110) * (m - 0.1) / 30.0;
        else if (d >= 140 && d <= 299) v = m;
        else if (d >= 300 && d <= 330) v = 0.1 + (330 - d) * (m - 0.1) / 30.0;
        lai[d - 1] = v;
    }
}

bool Foliage::initialize(const ForcingRecord& first, Site& site, const Plant& layer, bool restart) {
    name = site.directory + (layer.kind == 0 ? "tree.foliage" : "shrub.foliage");
    // Filled before the file is read, so a day the file does not name keeps its default.
    setDefaultTable(layer.kind);
    if (!readParameters(site, name + ".par")) return false;
    temperature = first.airTemperatureK;
    decomposition = 0;
    // Needs the table and _sla as read; the _sla check keeps the divisor above 0. A leaf area
    // index of 6 at 12 m2 kgC-1 gives 0.5 kgC m-2.
    carbon = laiOfDay(first.day) / _sla;
    sumT = sumCarbon = sumLitter = sumDecomposition = sumEvaporation = sumTranspiration = sumRn = sumH = sumLE = 0;
    // Comes after the starting values above, since a restart replaces temperature, carbon and
    // _litter with those of the earlier output.
    if (!openOutput(site, name + ".csv", restart)) return false;
    return leaf.initialize(site, layer);
}

bool Foliage::readParameters(Site& site, const std::string& path) {
    const std::vector<ParameterKey> keys = {
        {"_dynamic", &_dynamic, nullptr, nullptr, ""},
        {"_dim", nullptr, &_dim, isPositive, ": Bad _dim value."},
        {"_sla", nullptr, &_sla, isPositive, ": Bad _sla value."},
        {"_dmc", nullptr, &_dmc, isPositive, ": Bad _dmc value."},
        {"_abs", nullptr, &_abs, isOpenFraction, ": Bad _abs value."},
        {"_refl", nullptr, &_refl, isOpenFraction, ": Bad _refl value."},
        {"_litter", nullptr, &_litter, isPositive, ": Bad _litter value."},
        {"_rd25", nullptr, &_rd25, isNonNegative, ": Bad _rd25 value."},
        {"_erd", nullptr, &_erd, isPositive, ": Bad _erd value."},
        {"_rt", nullptr, &_rt, isPositive, ": Bad _rt value."},
    };
    // Returns 0 for a key that is no table day, 1 for a day accepted and -1 for one refused with
    // the error text set.
    auto dayKey = [&](const Tokens& tokens) {
        const std::string& key = tokens[0];
        const std::size_t at = key.find("_lai");
        if (at == std::string::npos) return 0;
        // The day is the text after "_lai" read as an integer, so "_lai12b"
        // is day 12. A day outside the year (no number reads as 0) would
        // write past the table: refused, with the key named. Day 366 of a
        // leap year is accepted and, as that day takes day 365's value,
        // stored nowhere.
        const int day = toInteger(key.substr(at + 4));
        const int lastDay = site.hasLeapDay() ? 366 : 365;
        if (day < 1 || day > lastDay) {
            site.setError(path + ": Bad day number in key " + printableExcerpt(key) + ".");
            return -1;
        }
        // The densest canopies measured hold a leaf area index near 15; the
        // radiation profile's cost grows with it.
        const double value = toDouble(site.queryParameter(path, tokens));
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(value >= 0 && value <= kMaxLai)) {
            site.setError(path + ": Bad _lai value (from 0 to 20).");
            return -1;
        }
        if (day <= kDays) lai[day - 1] = value;
        return 1;
    };
    // Tests the two shares against each other, which neither key's own range check can do.
    auto finish = [&] { return checkLightShares(site, path, _abs, _refl); };
    return readParameterFile(site, path, ParameterForm{true, false}, keys, [&] { return writeParameters(site, path); },
                             dayKey, finish);
}

bool Foliage::writeParameters(Site& site, const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(site, out, path)) return false;
    auto line = [&](const char* key, double v, const char* remark) { writeParameterLine(out, padded(key, 10), v, remark); };
    writeCarbonModeLine(out, _dynamic);
    line("_abs", _abs, "    ->absorptivity for PAR");
    line("_refl", _refl, "    ->reflectivity for PAR");
    line("_dim", _dim, "    ->typical leaf with (m)");
    line("_sla", _sla, "    ->specific leaf area (m2Leaf kgC-1)");
    line("_dmc", _dmc, "    ->dry matter content (kgDry kgWet-1)");
    line("_litter", _litter, "    ->litter carbon from foliage (kgC m-2)");
    line("_rd25", _rd25, "    ->litter decomposition rate at 25C (kgC kgC-1 yr-1)");
    line("_erd", _erd, "    ->activation energy of litter decomposition (KJ mol-1)");
    line("_rt", _rt, "    ->residence time/life expectance (day)");
    // Writes the whole table under the same keys that readParameters parses, so reading the file
    // back replaces every default day.
    for (int d = 1; d <= kDays; ++d)
        out << "_lai" << d << "     " << formatNumber(lai[d - 1]) << "    ->LAI on day " << d << '\n';
    return finishParameterFile(site, out, path);
}

bool Foliage::openOutput(Site& site, const std::string& path, bool restart) {
    if (restart) {
        // The line is read before the same path is opened for output. Its tokens 3, 4 and 5 follow
        // day, hour and minute, so the column order here, in the headings and in writeLine must
        // stay the same.
        const Tokens t = readLastLine(path);
        if (t.size() < 6) {
            site.setError("Foliage: failed to restart.");
            return false;
        }
        // The column is in C while the state is in K.
        temperature = toDouble(t[3]) + kZeroCelsius;
        carbon = toDouble(t[4]);
        _litter = toDouble(t[5]);
    }
    return openOutputFile(site, outputFile, path, site._restart != 0,
                          {"Day of year", "Hour", "Minute", "Temperature (C)", "Carbon (kgC m-2)",
                           "Leaf litter (kgC m-2)", "Leaf litter decomposition (umol m-2 -s)",
                           "Water evaporation (kg m-2 s-1)", "Water transpiration (kg m-2 s-1)",
                           "Net absorbed radiation (W m-2)", "Sensible heat flux (W m-2)",
                           "Latent heat flux (W m-2)"});
}

bool Foliage::saveParameters(Site& site) {
    // Both results are taken before they are combined, so a failure on the foliage file does not
    // keep the leaf file from being written.
    const bool foliageSaved = writeParameters(site, name + ".par");
    const bool leafSaved = leaf.writeParameters(site, leaf.name + ".par");
    return foliageSaved && leafSaved;
}

bool Foliage::writeLine(const ForcingRecord& r, Site& site) {
    // The sums are listed in the order of the headings in openOutput and averaged over the
    // record's sub-steps.
    return writeDataLine(site, outputFile, name + ".csv", r,
                         recordMeans({&sumT, &sumCarbon, &sumLitter, &sumDecomposition, &sumEvaporation,
                                      &sumTranspiration, &sumRn, &sumH, &sumLE},
                                     r.subSteps));
}

}  // namespace ecfx
