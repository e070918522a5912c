/*
 * Prepares the soil column and handles its files: the parameters, the restart from the last output
 * line, and the means written for each record. During initialize, readParameters gathers the layer
 * thicknesses in dz and then has setupLayers size and fill the vectors that run parallel to it;
 * openOutput may replace the starting temperatures and water with those of an earlier run. The
 * energy and water steps then change the layers and add to the sums that output averages.
 */
#include "Soil.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "EcfxConstants.h"
#include "Forcing.h"
#include "OutputLines.h"
#include "ParameterFile.h"
#include "Site.h"

namespace ecfx {

Soil::Soil() = default;

// Rebuilds the layer vectors from dz. The surface temperature, _Td, _W0, _Wd, _zr and _porosity
// must be set before, since the starting profiles come from them.
void Soil::setupLayers() {
    // A file without layer lines gets eight layers, each twice as thick as the one above, 12.75 m
    // in all.
    if (dz.empty()) dz = {0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4};
    const std::size_t N = dz.size();
    for (std::vector<double>* v : {&T, &C, &dW, &G, &W, &rootFraction, &sumT, &sumW, &uptakeRoom}) v->assign(N, 0.0);
    // Root density falls as exp(-k z), with k chosen so that 1 % of the surface density is left at
    // _zr: for 3 m, k = 4.605 / 3 = 1.535 m-1.
    const double k = -std::log(0.01) / _zr;  // m-1
    const double T0 = surfaceTemperature;
    // One less than the number of layers, so the last one lands on the deep values. A single layer
    // would divide by zero here, as its refusal comes only after this call.
    const double steps = N > 1 ? static_cast<double>(N - 1) : 1.0;
    double z = 0, total = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const double d = dz[i];
        // Integral of the density over the layer. With _zr at 3 m, the top 0.05 m gives 0.048 of a
        // total of 0.651, a share of about 7 %.
        rootFraction[i] = (std::exp(-k * z) - std::exp(-k * (z + d))) / k;
        total += rootFraction[i];
        // Both profiles are linear in the layer's index, not in its depth. With 0.32 at the top
        // and 0.45 at the bottom of eight layers, the second starts at 0.32 + 0.13 / 7 = 0.339;
        // the factor 1000 d turns this into kg m-2.
        T[i] = T0 - i * (T0 - _Td) / steps;
        // a fraction given at the floor or the porosity starts there exactly
        W[i] = withinLimits(i, (1000 * _W0 - i * (1000 * _W0 - 1000 * _Wd) / steps) * d);
        z += d;
    }
    for (double& r : rootFraction) r /= total;
}

bool Soil::initialize(const ForcingRecord& first, Site& site) {
    name = site.directory + "soil";
    // Set before the parameters are read, because setupLayers starts the temperature profile from
    // it.
    surfaceTemperature = first.airTemperatureK;
    moistureFactor = 1;
    fluxSum = sumH = sumLE = 0;
    // The layer lines are appended to dz, so a second initialize would otherwise stack a new
    // column under the old one.
    dz.clear();
    if (!readParameters(site, name + ".par")) return false;
    if (!openOutput(site, name + ".csv")) return false;

    double zref = site.tree._zbot;
    // With a shrub the height is at least 0.1 m and twice the roughness length. Where this lifts
    // it above the shrub's _zbot, surfaceBalance takes the shrub's uExchange as its wind instead
    // of uBottom.
    if (site._type == 1) zref = std::max(std::max(site.shrub._zbot, 0.1), 2 * _rgh);
    aero.zref = zref;
    aero.top = _rgh;
    aero.bottom = 0;
    aero.d = 0.77 * _rgh;
    aero.z0 = 0.13 * _rgh;
    aero.z0h = 0.2 * aero.z0;
    aero.z12 = aero.d + aero.z0;
    aero.density = first.airDensity;
    // The first surfaceBalance computes its conductances from aero before it calls
    // aeroConductance, so it works with these starting values.
    aero.ustar = 0.1;
    aero.ga = 0.1;
    aero.gav = 0.1 * kMolarRatio;
    aero.uExchange = 1;

    if (!fine.initialize(site)) return false;
    if (!coarse.initialize(site)) return false;
    // Taken again from the layers, which a restart may have replaced. T[1] exists because
    // readParameters refuses a single layer.
    surfaceTemperature = (T[0] + T[1]) / 2;
    skinTemperature = T[0];
    return true;
}

bool Soil::readParameters(Site& site, const std::string& path) {
    const std::vector<ParameterKey> keys = {
        {"_refl", nullptr, &_refl, isOpenFraction, ": Bad _refl value."},
        {"_rgh", nullptr, &_rgh, isPositive, ": Bad _rgh value."},
        {"_fcv", nullptr, &_fcv, isPositive, ": Bad _fcv value."},
        {"_fgh", nullptr, &_fgh, isPositive, ": Bad _fgh value."},
        {"_b", nullptr, &_b, isPositive, ": Bad _b value."},
        {"_psie", nullptr, &_psie, [](double v) { return v < 0; }, ": Bad _psie value."},
        {"_ks", nullptr, &_ks, isPositive, ": Bad _ks value."},
        // the rest of the layer is mineral
        {"_porosity", nullptr, &_porosity, isOpenFraction, ": Bad _porosity value (above 0 and below 1)."},
        {"_Td", nullptr, &_Td, isPositive, ": Bad _Td value.", kZeroCelsius},
        // checked against the porosity once the whole file is read
        {"_Wd", nullptr, &_Wd, nullptr, ""},
        {"_W0", nullptr, &_W0, nullptr, ""},
        {"_kw", nullptr, &_kw, isNonNegative, ": Bad _kw value."},
        {"_pw", nullptr, &_pw, isNonNegative, ": Bad _pw value."},
        {"_zr", nullptr, &_zr, isPositive, ": Bad _zr value."},
    };
    // Layer lines, top-down in the order of the file. A layer without
    // thickness would hold water at an infinite fraction: refused.
    auto layerKey = [&](const Tokens& tokens) {
        // Anything with "_dz" in its key counts as a layer, whatever number follows; 0 tells that
        // the line is not one.
        if (tokens[0].find("_dz") == std::string::npos) return 0;
        const double d = toDouble(site.queryParameter(path, tokens));
        // Written as a negation so that a value that is not a number is refused too.
        if (!(d > 0)) {
            site.setError(path + ": Bad _dz value.");
            return -1;
        }
        dz.push_back(d);
        return 1;
    };
    // setupLayers fills an empty dz, so the written file lists the default layers. Clearing dz
    // afterwards keeps them from being counted twice if layer lines are read next.
    auto writeMissing = [&] {
        setupLayers();
        const bool written = writeParameters(site, path);
        dz.clear();
        return written;
    };
    // What depends on several keys, whatever the order of their lines. The
    // surface temperature is the mean of the first two layers.
    auto finish = [&] {
        for (const auto& [key, value] : {std::pair{"_W0", _W0}, std::pair{"_Wd", _Wd}})
            if (!isWaterFraction(value)) {
                site.setError(path + ": Bad " + key + " value (from 0.05 _porosity to _porosity).");
                return false;
            }
        // Comes before the count, because an empty dz only now receives its default layers; what
        // the count refuses is a file with a single layer line.
        setupLayers();
        if (layers() < 2) {
            site.setError(path + ": At least two soil layers are needed.");
            return false;
        }
        return true;
    };
    return readParameterFile(site, path, ParameterForm{true, true}, keys, writeMissing, layerKey, finish);
}

bool Soil::isWaterFraction(double theta) const {
    // The floor and the porosity themselves are accepted, as written with
    // six digits (0.05 x 0.53 is a little above 0.0265 in binary).
    constexpr double kWritten = 5e-6;
    // At a porosity of 0.53 this accepts from just under 0.0265 to just over 0.53; withinLimits
    // brings such a value back onto the limit when the water is set.
    return theta >= 0.05 * _porosity * (1 - kWritten) && theta <= _porosity * (1 + kWritten);
}

bool Soil::writeParameters(Site& site, const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(site, out, path, "", "Parameters:")) return false;
    auto line = [&](const std::string& field, double v, const char* remark) { writeParameterLine(out, field, v, remark); };
    line("_refl\t    ", _refl, "    ->surface reflectivity for PAR");
    line("_rgh\t    ", _rgh, "    ->surface roughness length (m)");
    line(padded("_fcv", 12), _fcv, "    ->structural factor for apparent heat capacity");
    line(padded("_fgh", 12), _fgh, "    ->structural factor for apparent thermal conductivity");
    line(padded("_b", 12), _b, "    ->exponent coeficient of water flow between layers");
    line(padded("_psie", 12), _psie, "    ->air entry water potential (J kg-1)");
    line(padded("_ks", 12), _ks, "    ->saturation hydraulic conductivity (kg s m-3)");
    line(padded("_porosity", 12), _porosity, "    ->volumetric porosity (m3 m-3)");
    line(padded("_zr", 12), _zr, "    ->depth of root distribution (m)");
    line(padded("_kw", 12), _kw, "    ->moisture coeffcient of decomposition");
    line(padded("_pw", 12), _pw, "    ->moisture power coeffcient of decomposition");
    line(padded("_W0", 12), _W0, "    ->initial water fraction in the surface layer (m3 m-3)");
    line(padded("_Wd", 12), _Wd, "    ->permanent water fraction in the deepest layer (m3 m-3)");
    // Kelvin inside, Celsius in the file: 279.15 is written as 6, and the offset in the key table
    // adds the difference back on reading.
    line(padded("_Td", 12), _Td - kZeroCelsius, "    ->permanent temperature in the deepest layer (C)");
    for (std::size_t i = 0; i < dz.size(); ++i)
        out << "_dz" << i + 1 << "        " << formatNumber(dz[i]) << "    ->thickness of layer " << i + 1 << " (m)\n";
    return finishParameterFile(site, out, path);
}

bool Soil::openOutput(Site& site, const std::string& path) {
    const std::size_t N = layers();
    if (site._restart != 0) {
        // A line of another number of layers would put temperatures and
        // fluxes in the place of water: the count must be this soil's, and
        // the water it gives back must lie between floor and porosity.
        const Tokens t = readLastLine(path);
        // Three time columns, the surface flux, N temperatures, N water fractions and two heat
        // fluxes: 22 values for eight layers, with the temperatures from index 4 and the water
        // from index 12.
        const std::size_t expected = 2 * N + 6;
        auto fail = [&](const std::string& why) {
            site.setError("Soil: failed to restart from " + path + ": " + why + ".");
            return false;
        };
        if (t.empty()) return fail("it holds no data line");
        if (t.size() != expected)
            return fail("its last line holds " + std::to_string(t.size()) + " values, " + std::to_string(expected) +
                        " for " + std::to_string(N) + " layers");
        for (std::size_t i = 0; i < N; ++i) {
            const double theta = toDouble(t[4 + N + i]);
            if (!isWaterFraction(theta))
                return fail("layer " + std::to_string(i + 1) + " water fraction " + formatNumber(theta) +
                            " lies outside " + formatNumber(0.05 * _porosity) + " to " + formatNumber(_porosity));
            // The line holds means over its record, so a restart resumes from these and not from
            // the state at the record's end.
            T[i] = toDouble(t[4 + i]) + kZeroCelsius;
            // within the limits, which the written digits may round past
            W[i] = withinLimits(i, theta * 1000 * dz[i]);
        }
    }
    // Comes after the last line has been read, as both use the same path.
    return openOutputFile(site, outputFile, path, site._restart != 0,
                          {"Day of year", "Hour", "Minute", "Net surface energy flux (W m-2)",
                           std::to_string(N) + " columns of temperature (C)",
                           std::to_string(N) + " columns of water content (m3 m-3)",
                           "Sensible heat flux of the surface (W m-2)", "Latent heat flux of the surface (W m-2)"});
}

bool Soil::output(const ForcingRecord& r, Site& site) {
    const int n = r.subSteps;
    // The site's fluxes include the surface's own.
    site.sumH += sumH;
    site.sumLE += sumLE;
    std::vector<double> values = recordMeans({&fluxSum}, n);
    // Taken by reference, so each sum is cleared for the next record once its mean is stored.
    for (double& s : sumT) {
        values.push_back(s / n);
        s = 0;
    }
    for (std::size_t i = 0; i < layers(); ++i) {
        // From summed kg m-2 to a mean fraction: 2880 over 180 sub-steps is 16 kg m-2, which in a
        // layer of 0.05 m gives 0.32.
        values.push_back(sumW[i] / (n * dz[i]) / 1000);
        sumW[i] = 0;
    }
    // after the layers, so a restart finds them where it always did
    for (double v : recordMeans({&sumH, &sumLE}, n)) values.push_back(v);
    if (!writeDataLine(site, outputFile, name + ".csv", r, values)) return false;
    return fine.output(r, site) && coarse.output(r, site);
}

}  // namespace ecfx
