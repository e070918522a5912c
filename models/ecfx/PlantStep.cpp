// The energy and water steps of a plant layer in each sub-step.
#include <algorithm>
#include <cmath>

#include "EcfxConstants.h"
#include "Forcing.h"
#include "Plant.h"
#include "Site.h"

namespace ecfx {

bool Plant::energyStep(const ForcingRecord& r, Site& site) {
    const bool tree = kind == 0;
    const bool withShrub = site._type == 1;
    const Plant& other = tree ? site.shrub : site.tree;
    const Soil& soil = site.soil;
    const double soilEmission = kSigma * std::pow(soil.surfaceTemperature, 4);  // W m-2

    // 1. radiation arriving at the layer
    if (tree) {
        radiation.visibleTop = 0.46 * r.globalRadiation;
        radiation.longWaveTop = 0.54 * r.globalRadiation + r.longWave;
        radiation.visibleBelow = withShrub ? other.radiation.visibleOutTop : soil._refl * radiation.visibleOutBottom;
        radiation.longWaveBelow = withShrub ? other.radiation.longWaveOutTop : soilEmission;
    } else {
        radiation.visibleTop = other.radiation.visibleOutBottom;
        radiation.longWaveTop = other.radiation.longWaveOutBottom;
        radiation.visibleBelow = soil._refl * radiation.visibleOutBottom;
        radiation.longWaveBelow = soilEmission;
    }

    // 2. sensible heat from the layer's air to the air above (W m-2)
    const double airAbove = tree ? r.airTemperatureK : other.canopyTemperature;  // K
    sensibleHeat = r.airDensity * kCpAir * aero.ga * (canopyTemperature - airAbove);
    sumH += sensibleHeat;

    // 3. aerodynamics
    const double f = densityFactor();
    const double windAbove = tree ? r.windSpeed : other.aero.uBottom;  // m s-1
    aeroConductance(aero, r.airDensity, sensibleHeat, canopyTemperature, windAbove, f, elementSize());

    // 4. radiation budget
    radiationStep();

    // 5. water on foliage and stems; the share 1 - f falls through gaps
    const double P = tree ? r.precipitationRate : other.water.down[1];  // kg m-2 s-1
    surfaceWater(0, f * P, r, site);
    surfaceWater(1, water.down[0], r, site);
    water.down[1] += (1 - f) * P;

    // 6. a foliage emptied of carbon starts again from the day's table value
    if (foliage.carbon <= 0) foliage.carbon = foliage.laiOfDay(r.day) / foliage._sla;

    // 7. leaf: shaded pass, then sunlit
    if (!foliage.leaf.iterate(r, site, *this, 1)) return false;
    if (!foliage.leaf.iterate(r, site, *this, 0)) return false;

    // 8. foliage carbon
    const double dt = site._dt;
    const double Ts = soil.surfaceTemperature;  // K
    foliage.decomposition = foliage._litter * foliage._rd25 * rateFactor(Ts, foliage._erd) * soil.moistureFactor;
    if (foliage._dynamic == 0) {
        foliage.carbon = foliage.laiOfDay(r.day) / foliage._sla;
    } else {
        const Leaf& leaf = foliage.leaf;
        foliage._litter -= foliage.decomposition * dt * kCarbonPerUmol;
        foliage.carbon += (leaf.grossAssimilation - leaf.darkRespiration) * _alloc1 * dt * kCarbonPerUmol / allocationSum();
        // day 1 follows day 365; day 366 has day 365's value, so no change
        const double change = foliage.laiOfDay(r.day) - foliage.laiOfDay(r.day == 1 ? Foliage::kDays : r.day - 1);
        if (change < 0) {
            // 99 % of the foliage would fall within _rt days
            const double fallen = (1 - std::exp(-std::log(100.0) * dt / (foliage._rt * 86400.0))) * foliage.carbon;
            foliage.carbon -= fallen;
            foliage._litter += fallen;
        }
    }

    // 9. stem carbon
    stem.carbonStep(*this, site);
    return true;
}

bool Plant::waterStep(const ForcingRecord& r, Site& site) {
    const bool tree = kind == 0;
    const Plant& other = tree ? site.shrub : site.tree;
    const Soil& soil = site.soil;
    const double L = lai(), S = sai();
    const double gHf = heatConductance(aero, foliage._dim), gVf = vapourConductance(aero, foliage._dim);
    const double gHs = heatConductance(aero, stem._dim), gVs = vapourConductance(aero, stem._dim);
    const double wf = water.wetFraction[0], ws = water.wetFraction[1];
    const double gs = foliage.leaf.stomatalConductance;  // m s-1
    const double P = r.airPressure;                      // kPa

    // 1. canopy air: conductance-weighted means of four sources (m s-1, K, kPa)
    const double heatF = 2 * gHf * L;
    const double vapF = 2 * (1 - wf) * L / (1 / gVf + 1 / gs) + 2 * gVf * wf * L;
    const double heatS = 2 * gHs * S;
    const double vapS = 2 * gVs * ws * S;
    const double heatA = aero.ga, vapA = kMolarRatio * aero.ga;
    const double tAbove = tree ? r.airTemperatureK : other.canopyTemperature;
    const double eAbove = tree ? r.vapourPressure : P * other.canopyHumidity / kMolarRatio;
    double heatB = 0, vapB = 0, tBelow = 0, eBelow = 0;
    if (tree && site._type == 1) {
        heatB = other.aero.ga;
        vapB = kMolarRatio * other.aero.ga;
        tBelow = other.canopyTemperature;
        eBelow = P * other.canopyHumidity / kMolarRatio;
    } else {
        heatB = heatConductance(soil.aero, soil._rgh);
        vapB = vapourConductance(soil.aero, soil._rgh);
        tBelow = soil.surfaceTemperature;
        eBelow = P * soil.surfaceHumidity / kMolarRatio;
    }
    const double Tf = foliage.temperature, Tst = stem.temperature;
    const double newT = nearAir((heatF * Tf + heatS * Tst + heatA * tAbove + heatB * tBelow) / (heatF + heatS + heatA + heatB),
                                r.airTemperatureK);
    const double newE = (vapF * saturationPressureK(Tf) + vapS * saturationPressureK(Tst) + vapA * eAbove + vapB * eBelow) /
                        (vapF + vapS + vapA + vapB);

    // 2. intercepted water
    interception(site, 0);
    interception(site, 1);

    const double dt = site._dt;
    const double rho = r.airDensity;
    // 3. foliage temperature
    if (foliage.carbon <= 0) {
        foliage.temperature = r.airTemperatureK;
        foliage.sumT += foliage.temperature - kZeroCelsius;
    } else {
        const double C = foliage.carbon;
        const double Hf = 2 * L * rho * kCpAir * gHf * (Tf - canopyTemperature);                    // W m-2
        const double LEf = kLatentHeat * (water.evaporation[0] + water.transpiration);              // W m-2
        const double Cf = kCpWater * (2 * C * (1 - foliage._dmc) / foliage._dmc + L * wf) + kCpDryMatter * 2 * C;  // J m-2 K-1
        const double Rnf = radiation.netFoliage;
        foliage.temperature = nearAir(Tf + (Rnf - Hf - LEf) * dt / Cf, r.airTemperatureK);
        foliage.sumT += foliage.temperature - kZeroCelsius;
        foliage.sumCarbon += C;
        foliage.sumLitter += foliage._litter;
        foliage.sumDecomposition += foliage.decomposition;
        foliage.sumEvaporation += water.evaporation[0];
        foliage.sumTranspiration += water.transpiration;
        foliage.sumRn += Rnf;
        foliage.sumH += Hf;
        foliage.sumLE += LEf;
    }

    // 4. stem temperature
    {
        const double C = stem._carbon;
        const double Hs = 2 * S * rho * kCpAir * gHs * (Tst - canopyTemperature);
        const double LEs = kLatentHeat * water.evaporation[1];
        const double Cs = kCpWater * (2 * C * (1 - stem._dmc) / stem._dmc + S * ws) + kCpDryMatter * 2 * C;
        const double Rns = radiation.netStem;
        // A dynamic stem that lost all its carbon has no heat capacity left
        // and takes the air's temperature.
        stem.temperature = Cs > 0 ? nearAir(Tst + (Rns - Hs - LEs) * dt / Cs, r.airTemperatureK) : r.airTemperatureK;
        stem.sumT += stem.temperature - kZeroCelsius;
        stem.sumCarbon += C;
        stem.sumLitter += stem._litter;
        stem.sumRespiration += stem.respiration;
        stem.sumDecomposition += stem.decomposition;
        stem.sumEvaporation += water.evaporation[1];
        stem.sumRn += Rns;
        stem.sumH += Hs;
        stem.sumLE += LEs;
    }

    // 5. the new canopy air
    canopyTemperature = newT;
    canopyHumidity = kMolarRatio * newE / P;
    sumCanopyT += canopyTemperature - kZeroCelsius;
    sumCanopyQ += canopyHumidity;
    sumVisDown += radiation.visibleOutBottom;
    sumVisUp += radiation.visibleOutTop;
    sumLwDown += radiation.longWaveOutBottom;
    sumLwUp += radiation.longWaveOutTop;
    return true;
}

}  // namespace ecfx
