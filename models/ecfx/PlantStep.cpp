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
    const double soilEmission = kSigma * std::pow(soil.skinTemperature, 4);  // W m-2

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

    // 2-3. aerodynamics, its stability from the sensible heat the layer's
    // air gave the air above in the sub-step before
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
    holdToRootSupply(r, site);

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

void Plant::holdToRootSupply(const ForcingRecord& r, const Site& site) {
    const double L = lai();
    const double w = water.wetFraction[0], dq = water.deficit[0];
    Leaf& leaf = foliage.leaf;
    // Without light nothing is assimilated; leaves wet all over or in
    // saturated air transpire nothing.
    if (r.globalRadiation < 1.0 || !(L > 0) || !(w < 1) || !(dq > 0) || !(leaf.stomatalConductance > 0)) return;
    // What the roots can take in the sub-step: the water above the floors
    // of the layers they reach, the tree's roots first (kg m-2 s-1).
    double supply = site.soil.rootSupply() / site._dt;
    if (kind != 0) supply -= site.tree.water.transpiration;
    supply = std::max(supply, 0.0);
    // The transpiration the stomata just solved would pass, as the foliage's
    // water step takes it: through them and the leaves' boundary layers.
    const double boundary = 1 / (2 * L * vapourConductance(aero, foliage._dim));  // s m-1
    const double drive = (1 - w) * r.airDensity * dq;                              // kg m-3
    const double demand = drive / (1 / leaf.stomatalConductance + boundary);
    if (demand <= supply) return;
    // The stomata pass only what the roots supply: transpiration is the
    // supply, the conductance the one that passes it, and A what crosses
    // that conductance (water vapour 1.6 times as fast as CO2).
    const double conductance = supply > 0 ? 1 / (drive / supply - boundary) : 0.0;  // m s-1
    leaf.holdConductance(r, conductance / leaf.stomatalConductance);
    water.transpiration = supply;
}

namespace {

// A surface (foliage or stems) at the start of its temperature step: heat
// capacity C (J m-2 K-1), net radiation Rn (W m-2), heat exchange a
// (W m-2 K-1) with the canopy air, and water fluxes E and Tr (kg m-2 s-1)
// that grow by GE and GT (kg m-2 s-1 per kg kg-1) with its humidity
// deficit, which grows by `slope` (kg kg-1 K-1) with its temperature.
struct Surface {
    double T, C, Rn, a, E, GE, Tr, GT, slope;
    double Emax;   // the most the store can give (kg m-2 s-1)
    double Trmax;  // the most the soil's free layers can give the roots (kg m-2 s-1)
    // W m-2 K-1: the exchange and the latent heat's growth with temperature
    double coupling() const { return a + kLatentHeat * (GE + GT) * slope; }
};

// What a surface ends a sub-step with.
struct SurfaceStep {
    double temperature;    // K
    double H;              // sensible heat to the canopy air (W m-2)
    double evaporation;    // of intercepted water, dew negative (kg m-2 s-1)
    double transpiration;  // kg m-2 s-1
};

// The sensible and latent heat are taken at the end of the sub-step,
// linearised in the temperature, so the step is stable at any length; the
// radiation is that of its start. The new temperature is then
// alpha + beta Tc in the canopy air's new temperature Tc.
void responseToAir(const Surface& s, double dt, double& alpha, double& beta) {
    const double D = s.C + s.coupling() * dt;
    alpha = s.T + (s.Rn - kLatentHeat * (s.E + s.Tr) - s.a * s.T) * dt / D;
    beta = s.a * dt / D;
}

// The step with the canopy air at Tc (K). The water fluxes follow the new
// temperature (the evaporation within what the store can give), and the
// sensible heat is the rest of the balance, so the heat gained is
// Rn - H - LE exactly. That H is also a (Tn - Tc), what the canopy air
// receives: the temperature is not held near the air's, which the step
// needs no longer for stability, since a held temperature gave the air
// another H than the surface lost (1.5 W m-2 over a year; sunlit foliage
// and stems run up to 10 K above the air).
SurfaceStep stepSurface(const Surface& s, double Tc, double dt) {
    const double kE = s.GE * s.slope, kT = s.GT * s.slope;  // kg m-2 s-1 K-1
    double dT = (s.Rn - s.a * (s.T - Tc) - kLatentHeat * (s.E + s.Tr)) * dt / (s.C + s.coupling() * dt);
    double En = s.E + kE * dT, Trn = s.Tr + kT * dT;
    if (En > s.Emax || Trn < 0 || Trn > s.Trmax) {
        // a limit holds: the latent heat of the limited fluxes
        En = std::min(En, s.Emax);
        Trn = std::max(std::min(Trn, s.Trmax), 0.0);
        dT = (s.Rn - s.a * (s.T - Tc) - kLatentHeat * (En + Trn)) * dt / (s.C + s.a * dt);
    }
    const double Tn = s.T + dT;
    const double H = s.Rn - kLatentHeat * (En + Trn) - s.C * (Tn - s.T) / dt;
    return {Tn, H, En, Trn};
}

// A flux over the deficit that drives it: its growth with the deficit.
double perDeficit(double flux, double deficit) { return deficit != 0 ? flux / deficit : 0.0; }

// Heat capacity (J m-2 K-1) of a surface of `carbon` (kgC m-2) at dry
// matter content `dmc`, its area index `area` wet to the share `wet`.
double heatCapacity(double carbon, double dmc, double area, double wet) {
    return kCpWater * (2 * carbon * (1 - dmc) / dmc + area * wet) + kCpDryMatter * 2 * carbon;
}

}  // namespace

bool Plant::waterStep(const ForcingRecord& r, Site& site) {
    const bool tree = kind == 0;
    const Plant& other = tree ? site.shrub : site.tree;
    Soil& soil = site.soil;
    const double L = lai(), S = sai();
    const double gHf = heatConductance(aero, foliage._dim), gVf = vapourConductance(aero, foliage._dim);
    const double gHs = heatConductance(aero, stem._dim), gVs = vapourConductance(aero, stem._dim);
    const double wf = water.wetFraction[0], ws = water.wetFraction[1];
    const double gs = foliage.leaf.stomatalConductance;  // m s-1, per ground area
    const double P = r.airPressure;                      // kPa

    // 1. canopy air: conductance-weighted means of four sources (m s-1, K, kPa)
    const double heatF = 2 * gHf * L;
    const double vapF = L > 0 ? (1 - wf) / (1 / gs + 1 / (2 * gVf * L)) + 2 * gVf * wf * L : 0.0;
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
        // the conductances the soil's surface balance used
        heatB = soil.heatConductance;
        vapB = soil.vapourConductance;
        tBelow = soil.skinTemperature;
        eBelow = P * soil.surfaceHumidity / kMolarRatio;
    }
    const double Tf = foliage.temperature, Tst = stem.temperature;
    const double dt = site._dt;
    const double rho = r.airDensity;
    const double rhoCp = rho * kCpAir;  // J m-3 K-1
    // What a surface's store can give in the sub-step (kg m-2 s-1).
    auto evaporationLimit = [&](int s) { return water.store[s] / dt + water.interception[s] - water.drainage[s]; };

    // 2. the surfaces and the canopy air, solved together: the air's new
    // temperature is the conductance-weighted mean of its sources' new
    // temperatures, so the heat the surfaces give is what it passes on.
    const bool leaves = foliage.carbon > 0;
    const double C = foliage.carbon;
    const Surface f{Tf,
                    heatCapacity(C, foliage._dmc, L, wf),
                    radiation.netFoliage,
                    rhoCp * heatF,
                    water.evaporation[0],
                    perDeficit(water.evaporation[0], water.deficit[0]),
                    water.transpiration,
                    perDeficit(water.transpiration, water.deficit[0]),
                    saturationSlope(Tf, P),
                    evaporationLimit(0),
                    soil.uptakeLeft / dt};
    const double Cst = stem._carbon;
    const Surface st{Tst,
                     heatCapacity(Cst, stem._dmc, S, ws),
                     radiation.netStem,
                     rhoCp * heatS,
                     water.evaporation[1],
                     perDeficit(water.evaporation[1], water.deficit[1]),
                     0,
                     0,
                     saturationSlope(Tst, P),
                     evaporationLimit(1),
                     0};
    const bool woody = st.C > 0;
    double weight = heatA + heatB, sum = heatA * tAbove + heatB * tBelow;  // m s-1, m s-1 K
    double alpha = 0, beta = 0;
    if (leaves) {
        responseToAir(f, dt, alpha, beta);
        weight += heatF * (1 - beta);
        sum += heatF * alpha;
    }
    if (woody) {
        responseToAir(st, dt, alpha, beta);
        weight += heatS * (1 - beta);
        sum += heatS * alpha;
    }
    const double newT = sum / weight;

    // 3. foliage temperature
    heatStored = 0;
    double given = 0;  // sensible heat the foliage and stems give the canopy air (W m-2)
    if (!leaves) {
        foliage.temperature = r.airTemperatureK;
        foliage.sumT += foliage.temperature - kZeroCelsius;
    } else {
        const SurfaceStep step = stepSurface(f, newT, dt);
        heatStored = f.C * (step.temperature - Tf) / dt;
        foliage.temperature = step.temperature;
        water.evaporation[0] = step.evaporation;
        water.transpiration = step.transpiration;
        // the roots take it from the soil's free layers, which the next
        // layer's roots then share
        soil.uptakeLeft = std::max(0.0, soil.uptakeLeft - water.transpiration * dt);
        const double LEf = kLatentHeat * (step.evaporation + step.transpiration);  // W m-2
        foliage.sumT += foliage.temperature - kZeroCelsius;
        foliage.sumCarbon += C;
        foliage.sumLitter += foliage._litter;
        foliage.sumDecomposition += foliage.decomposition;
        foliage.sumEvaporation += water.evaporation[0];
        foliage.sumTranspiration += water.transpiration;
        foliage.sumRn += f.Rn;
        foliage.sumH += step.H;
        given += step.H;
        foliage.sumLE += LEf;
    }

    // 4. stem temperature
    {
        double Hs = 0;
        if (woody) {
            const SurfaceStep step = stepSurface(st, newT, dt);
            heatStored += st.C * (step.temperature - Tst) / dt;
            stem.temperature = step.temperature;
            water.evaporation[1] = step.evaporation;
            Hs = step.H;
        } else {
            // A dynamic stem that lost all its carbon has no heat capacity
            // left and takes the air's temperature.
            stem.temperature = r.airTemperatureK;
            Hs = st.Rn - kLatentHeat * water.evaporation[1];
        }
        const double LEs = kLatentHeat * water.evaporation[1];
        stem.sumT += stem.temperature - kZeroCelsius;
        stem.sumCarbon += Cst;
        stem.sumLitter += stem._litter;
        stem.sumRespiration += stem.respiration;
        stem.sumDecomposition += stem.decomposition;
        stem.sumEvaporation += water.evaporation[1];
        stem.sumRn += st.Rn;
        stem.sumH += Hs;
        given += Hs;
        stem.sumLE += LEs;
    }

    // 5. the canopy air's humidity from its sources' new temperatures
    const double newE = (vapF * saturationPressureK(foliage.temperature) + vapS * saturationPressureK(stem.temperature) +
                         vapA * eAbove + vapB * eBelow) /
                        (vapF + vapS + vapA + vapB);

    // 6. intercepted water, with the evaporation the temperatures left
    interception(site, 0);
    interception(site, 1);

    // 7. the new canopy air. It holds no heat: its temperature is the one
    // at which what it passes up and down is what the foliage and stems gave
    // it, the one solved above unless a store or the transpiration ran out.
    // The H it gives the air above (W m-2) follows.
    canopyTemperature = (heatA * tAbove + heatB * tBelow + given / rhoCp) / (heatA + heatB);
    sensibleHeat = rhoCp * heatA * (canopyTemperature - tAbove);
    sumH += sensibleHeat;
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
