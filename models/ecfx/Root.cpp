/*
 * Carries the carbon of one root pool, fine or coarse, from its parameter file through the
 * sub-steps to the output records. In a sub-step computeFluxes has to come first: it derives
 * turnover, respiration and decomposition from the pools as they stand, and carbonStep then
 * applies them and adds to the sums that output writes as means. The two kinds are linked through
 * the soil, since fine turnover goes into the coarse root's _life.
 */
#include "Root.h"

#include "EcfxConstants.h"
#include "Forcing.h"
#include "OutputLines.h"
#include "ParameterFile.h"
#include "Site.h"

namespace ecfx {

bool Root::initialize(Site& site) {
    name = site.directory + "root" + (kind == 0 ? ".fine" : ".coarse");
    if (!readParameters(site, name + ".par")) return false;
    // The parameters have to be read before this, since on a restart openOutput replaces the _life
    // and _dead they gave.
    if (!openOutput(site, name + ".csv")) return false;
    turnover = respiration = decomposition = 0;
    sumLife = sumDead = sumRespiration = sumDecomposition = 0;
    return true;
}

bool Root::readParameters(Site& site, const std::string& path) {
    const std::vector<ParameterKey> keys = {
        {"_rt", nullptr, &_rt, isPositive, ": Bad _rt value."},
        {"_dmc", nullptr, &_dmc, isPositive, ": Bad _dmc value."},
        {"_re25", nullptr, &_re25, isNonNegative, ": Bad _re25 value."},
        {"_ere", nullptr, &_ere, isPositive, ": Bad _ere value."},
        {"_rd25", nullptr, &_rd25, isNonNegative, ": Bad _rd25 value."},
        {"_erd", nullptr, &_erd, isPositive, ": Bad _erd value."},
        {"_life", nullptr, &_life, isPositive, ": Bad _life value."},
        {"_dead", nullptr, &_dead, isNonNegative, ": Bad _dead value."},
        {"_dynamic", &_dynamic, nullptr, nullptr, ""},
    };
    return readParameterFile(site, path, ParameterForm{true, false}, keys, [&] { return writeParameters(site, path); });
}

// Writes the members as they stand, so saveParameters after a run stores the pools carbonStep
// left, and a later initialize reads them back as its start.
bool Root::writeParameters(Site& site, const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(site, out, path)) return false;
    auto line = [&](const char* key, double v, const char* remark) { writeParameterLine(out, padded(key, 10), v, remark); };
    writeCarbonModeLine(out, _dynamic);
    line("_life", _life, "    ->life root carbon storage (kgC m-2)");
    line("_dead", _dead, "    ->dead root carbon storage (kgC m-2)");
    line("_re25", _re25, "    ->respiration rate of life root at T=0C (kgC kgC-1 yr-1)");
    line("_ere", _ere, "    ->activation energy of _re25 (KJ mol-1)");
    line("_rd25", _rd25, "    ->decomposiion rate of dead root at T=0C (kgC kgC-1 yr-1)");
    line("_erd", _erd, "    ->activation energy of _rd25 (KJ mol-1)");
    line("_dmc", _dmc, "    ->dry matter content (kgDry kgWet-1)");
    line("_rt", _rt, "    ->residence time/life expectance (year)");
    return finishParameterFile(site, out, path);
}

bool Root::openOutput(Site& site, const std::string& path) {
    if (site._restart != 0) {
        const Tokens t = readLastLine(path);
        // Day, hour and minute take t[0] to t[2], so live and dead carbon are t[3] and t[4] and a
        // line needs at least five columns.
        if (t.size() < 5) {
            site.setError("Root: failed to restart.");
            return false;
        }
        _life = toDouble(t[3]);
        _dead = toDouble(t[4]);
    }
    return openOutputFile(site, outputFile, path, site._restart != 0,
                          {"Day of year", "Hour", "Minute", "Life root carbon (kgC m-2)", "Dead root carbon (kgC m-2)",
                           "Respiration (umol m-2 s-2)", "Decomposition (umol m-2 s-2)"});
}

bool Root::output(const ForcingRecord& r, Site& site) {
    // The site gets the plain sums over the sub-steps, added before recordMeans is handed their
    // addresses.
    site.sumRespiration += sumRespiration + sumDecomposition;
    return writeDataLine(site, outputFile, name + ".csv", r,
                         recordMeans({&sumLife, &sumDead, &sumRespiration, &sumDecomposition}, r.subSteps));
}

bool Root::computeFluxes(const Site& site) {
    const double Ts = site.soil.surfaceTemperature;  // K
    // An amount for the whole sub-step, so carbonStep moves it without dt, unlike the two rates
    // below. With _dynamic 0 it is zero, while the rates are still computed and summed.
    turnover = _dynamic != 0 ? turnoverShare(_rt * kSecondsPerYear, site._dt) * _life : 0;
    respiration = rateFactor(Ts, _ere) * _life * _re25;
    decomposition = rateFactor(Ts, _erd) * _dead * _rd25 * site.soil.moistureFactor;
    return true;
}

bool Root::carbonStep(Site& site) {
    if (_dynamic != 0) {
        const double dt = site._dt;
        const double c = kCarbonPerUmol;
        _life -= dt * respiration * c;
        _dead -= dt * decomposition * c;
        // this root's share of a layer's net gain (kgC m-2)
        auto supply = [&](const Plant& layer) {
            const Leaf& leaf = layer.foliage.leaf;
            const double share = kind == 0 ? layer._alloc3 : layer._alloc4;
            // Negative when dark respiration exceeds assimilation, and the root then loses carbon.
            // A share of 2 with allocationSum() at 8 passes on a quarter of the net gain.
            return dt * (leaf.grossAssimilation - leaf.darkRespiration) * share * c / layer.allocationSum();
        };
        if (kind == 0) {
            // fine roots turn over into the coarse live pool
            site.soil.coarse._life += turnover;
            _life -= turnover;
        } else {
            // coarse roots die into the dead pool: what enters it leaves the
            // live pool, so the carbon is kept
            _dead += turnover;
            _life -= turnover;
        }
        _life += supply(site.tree);
        if (site._type == 1) _life += supply(site.shrub);
    }
    // Summed after the update and in both modes, so the pools count as they stand at the end of
    // the sub-step.
    sumLife += _life;
    sumDead += _dead;
    sumRespiration += respiration;
    sumDecomposition += decomposition;
    return true;
}

}  // namespace ecfx
