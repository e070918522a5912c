// The soil's energy and water steps in each sub-step.
#include <algorithm>
#include <cmath>

#include "EcfxConstants.h"
#include "Forcing.h"
#include "Site.h"
#include "Soil.h"

namespace ecfx {

bool Soil::surfaceBalance(const ForcingRecord& r, Site& site) {
    const bool withShrub = site._type == 1;
    const Plant& above = withShrub ? site.shrub : site.tree;
    const double dt = site._dt;
    const double V = above.radiation.visibleOutBottom;   // W m-2
    const double L = above.radiation.longWaveOutBottom;  // W m-2
    const double Pw = above.water.down[1];               // kg m-2 s-1
    const double airBelowCanopy = above.canopyTemperature;  // K
    const double qAir = above.canopyHumidity;               // kg kg-1
    double u = site.tree.aero.uBottom;                      // m s-1
    if (withShrub) u = aero.zref > site.shrub._zbot ? site.shrub.aero.uExchange : site.shrub.aero.uBottom;
    const double rho = r.airDensity;
    const double P = r.airPressure;  // kPa
    const double arriving = dt * Pw;  // kg m-2
    const double wetness = W[0] / (dz[0] * _porosity * 1000);

    surfaceTemperature = (T[0] + T[1]) / 2;
    // One conductance each for heat and vapour, the boundary layer's of
    // elements of the roughness length's size, as the foliage and stems
    // have theirs: the canopy air above mixes with the surface through the
    // same ones (its step reads them), so the heat and water the surface
    // gives are what the air receives.
    heatConductance = ecfx::heatConductance(aero, _rgh);
    const double airVapour = ecfx::vapourConductance(aero, _rgh);  // m s-1

    // Rain that enters the top layer in this sub-step; the rest runs off.
    const double full = dz[0] * _porosity * 1000;  // kg m-2
    const double infiltrated = arriving > 0 ? std::max(0.0, std::min(arriving, full - W[0])) : 0.0;
    // The most the top layer can give: what it holds above its floor.
    const double floor0 = 0.05 * full;
    const double mostEvaporation = std::max(0.0, W[0] + infiltrated - floor0) / dt;  // kg m-2 s-1
    // The air in the surface's pores is in equilibrium with the water's
    // matric potential psi (Philip 1957): relative humidity exp(psi Mw /
    // (R T)) at the top layer's temperature T, 0.9993 at 0.6 of the
    // porosity, 0.37 at 0.2, nil at the floor. Rain wets the surface
    // itself.
    double poreHumidity = 1;
    if (arriving <= 0) {
        const double s = std::min(W[0] / full, 1.0);
        poreHumidity = s > 0 ? std::exp(_psie * std::pow(s, -_b) * kMolarMassWater / (kGasConstant * T[0])) : 0.0;
    }

    // What the surface exchanges at a temperature Ts (K). Evaporation
    // leaves the top layer through the surface's resistance, in series with
    // the air's, which grows as the layer dries: a surface counted
    // saturated at any wetness evaporated at the potential rate, 50 W m-2
    // through summer nights under the canopy. Dew (the surface colder than
    // the air's dew point) forms on the surface and enters the layer
    // through the air's conductance alone. A frozen surface exchanges no
    // vapour, and a dry one takes none from the air: evaporation stops at
    // the pores' humidity and at the layer's floor.
    struct Exchange {
        double Rn, H, q, g, E, dE;  // W m-2, W m-2, kg kg-1, m s-1, kg m-2 s-1, kg m-2 s-1 K-1
    };
    auto exchangeAt = [&](double Ts) {
        Exchange x;
        x.Rn = (1 - _refl) * V + L - kSigma * (Ts * Ts) * (Ts * Ts);
        x.H = rho * kCpAir * heatConductance * (Ts - airBelowCanopy);
        const double saturated = saturationPressureK(Ts) * kMolarRatio / P;
        const bool dew = saturated <= qAir;
        x.q = dew ? saturated : poreHumidity * saturated;
        x.g = dew ? airVapour : 1 / (1 / airVapour + soilSurfaceResistance(wetness));
        x.E = 0;
        x.dE = 0;
        if (Ts - kZeroCelsius > 0 && (dew || x.q > qAir)) {
            x.E = (x.q - qAir) * x.g * rho;
            x.dE = x.g * rho * x.q * saturationGrowth(Ts);
            if (x.E > mostEvaporation) {
                x.E = mostEvaporation;
                x.dE = 0;
            }
        }
        // the humidity at which the air receives what the surface gives
        if (!dew) x.q = qAir + x.E / (x.g * rho);
        return x;
    };
    // The surface holds no heat: its temperature is the one at which its
    // net radiation less H and LE is what conducts into the top layer
    // through the layer's upper half, found by two Newton steps from the
    // layer's temperature (one left some 5 % of the flux in strong sun).
    // Exchanging at the top layers' mean temperature instead, the surface
    // kept the warmth of 10 cm down through the night and evaporated into
    // the cooled canopy air as by day.
    double capacity = 0, conductivity = 0;
    layerHeatProperties(0, capacity, conductivity);
    const double conduction = conductivity / (dz[0] / 2);  // W m-2 K-1
    skinTemperature = T[0];
    for (int newton = 0; newton < 2; ++newton) {
        const double Ts = skinTemperature;
        const Exchange e = exchangeAt(Ts);
        const double vapourSlope = kLatentHeat * e.dE;
        const double coupling =
            4 * kSigma * Ts * Ts * Ts + rho * kCpAir * heatConductance + vapourSlope + conduction;  // W m-2 K-1
        skinTemperature = Ts + (e.Rn - e.H - kLatentHeat * e.E - conduction * (Ts - T[0])) / coupling;
    }
    const Exchange x = exchangeAt(skinTemperature);

    netRadiation = x.Rn;
    sensibleHeat = x.H;
    surfaceHumidity = x.q;
    vapourConductance = x.g;
    evaporation = x.E;
    aeroConductance(aero, rho, sensibleHeat, airBelowCanopy, u, 1.0, _rgh);
    // The water that evaporates takes its latent heat from the surface;
    // what the surface does not give the air enters the top layer.
    latentHeat = kLatentHeat * evaporation;
    dW[0] = -evaporation * dt;
    surfaceFlux = netRadiation - sensibleHeat - latentHeat;
    G[0] = surfaceFlux;
    W[0] += infiltrated;
    runoff = arriving - infiltrated;
    return true;
}

void Soil::moveWater(double dt) {
    const std::size_t N = layers();
    for (std::vector<double>& v : work)
        if (v.size() != N) v.resize(N);
    std::vector<double>& D = work[0];       // drainage out of each layer (kg m-2)
    std::vector<double>& Q = work[1];       // flow from the layer above (kg m-2)
    std::vector<double>& factor = work[2];  // share of its outflows a layer can give
    double psiAbove = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const double theta = W[i] / 1000 / dz[i];  // m3 m-3
        const double s = theta / _porosity;
        if (i == 1) moistureFactor = std::pow(theta, _pw) / (std::pow(theta, _pw) + _kw);
        const double psi = _psie * std::pow(s, -_b);     // J kg-1
        const double K = _ks * std::pow(s, 2 * _b + 3);  // kg s m-3
        // drainage out of the layer; flow from the layer above, by the
        // lower layer's conductivity
        D[i] = W[i] > floorWater(i) ? dt * K * 9.8 : 0.0;
        Q[i] = i > 0 ? -(psi - psiAbove) * K * dt / ((dz[i - 1] + dz[i]) / 2) : 0.0;
        psiAbove = psi;
    }
    // A free layer gives no more than it holds above its floor (less what
    // the surface evaporates from the top one): its outflows shrink
    // together. The deepest layer is a fixed store.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const double out = D[i] + std::max(Q[i + 1], 0.0) + std::max(-Q[i], 0.0);
        const double room = std::max(W[i] - floorWater(i) + (i == 0 ? dW[0] : 0.0), 0.0);
        factor[i] = out > room ? room / out : 1.0;
    }
    factor[N - 1] = 1.0;
    for (std::size_t i = 0; i < N; ++i) {
        D[i] *= factor[i];
        if (i > 0) Q[i] *= Q[i] > 0 ? factor[i - 1] : factor[i];
    }
    // dW[0] holds the vapour term; the others are set afresh. What the
    // roots may take in the sub-step is each free layer's water above its
    // floor once the flows are applied, of the layers that hold roots.
    uptakeLeft = 0;
    for (std::size_t i = 0; i < N; ++i) {
        dW[i] = (i == 0 ? dW[0] : D[i - 1] + Q[i]) - D[i] - (i + 1 < N ? Q[i + 1] : 0.0);
        uptakeRoom[i] = rooted(i) ? std::max(0.0, W[i] + dW[i] - floorWater(i)) : 0.0;
        uptakeLeft += uptakeRoom[i];
    }
    // The deepest layer keeps its water: what flows into it (not what would
    // drain out of it) leaves the column.
    bottomOutflow = dW[N - 1] + D[N - 1];
}

double Soil::rootSupply() const {
    double water = 0;
    for (std::size_t i = 0; i < layers(); ++i)
        if (rooted(i)) water += std::max(0.0, W[i] - floorWater(i));
    return water;
}

namespace {

// Apparent heat capacity (J m-3 K-1) and thermal conductivity (W m-1 K-1)
// of a layer of water fraction theta, root volume fraction vr and root
// water fraction vrw (m3 m-3), porosity `porosity` and structural factors
// fcv and fgh.
inline void heatProperties(double theta, double vr, double vrw, double porosity, double fcv, double fgh,
                           double& capacity, double& conductivity) {
    const double vw = theta + vrw;
    const double vm = 1 - porosity - vr - vrw;
    const double va = porosity - theta;
    capacity = fcv * (4.18e6 * vw + 2.496e6 * vr + 2.2525e6 * vm) / (vw + vr + vm);
    conductivity = fgh * (0.92 * 0.56 * vw + 0.54 * 2.5 * vm + 1.75 * 0.024 * va) / (0.92 * vw + 0.54 * vm + 1.75 * va);
}

}  // namespace

void Soil::layerHeatProperties(std::size_t i, double& capacity, double& conductivity) const {
    const double M = 2 * (fine._life + fine._dead + coarse._life + coarse._dead);  // root dry matter (kg m-2)
    const double Mw = (1 - coarse._dmc) * M / coarse._dmc;                          // root water (kg m-2)
    heatProperties(W[i] / 1000 / dz[i], rootFraction[i] * M / dz[i] / 1300, rootFraction[i] * Mw / dz[i] / 1000,
                   _porosity, _fcv, _fgh, capacity, conductivity);
}

void Soil::conductHeat() {
    const std::size_t N = layers();
    const double M = 2 * (fine._life + fine._dead + coarse._life + coarse._dead);  // root dry matter (kg m-2)
    const double Mw = (1 - coarse._dmc) * M / coarse._dmc;                          // root water (kg m-2)
    double lambdaAbove = 0;
    for (std::size_t i = 0; i < N; ++i) {
        double lambda = 0;  // W m-1 K-1
        heatProperties(W[i] / 1000 / dz[i], rootFraction[i] * M / dz[i] / 1300, rootFraction[i] * Mw / dz[i] / 1000,
                       _porosity, _fcv, _fgh, C[i], lambda);
        if (i > 0) {
            const double F = (T[i - 1] - T[i]) / (dz[i - 1] / 2 / lambdaAbove + dz[i] / 2 / lambda);  // W m-2
            G[i - 1] -= F;
            G[i] = F;
        }
        lambdaAbove = lambda;
    }
}

bool Soil::energyStep(const ForcingRecord& r, Site& site) {
    if (!surfaceBalance(r, site)) return false;
    moveWater(site._dt);
    conductHeat();
    if (!fine.computeFluxes(site)) return false;
    return coarse.computeFluxes(site);
}

bool Soil::waterStep(const ForcingRecord&, Site& site) {
    const std::size_t N = layers();
    const double dt = site._dt;
    // root water uptake: the transpiration of the active layers (kg m-2 s-1),
    // which the layers' steps kept within what the free layers hold above
    // their floors (uptakeLeft)
    double U = site.tree.water.transpiration;
    if (site._type == 1) U += site.shrub.water.transpiration;
    // Each free layer gives its root share of it, the deepest layer's share
    // too (it gives only through the flow), a layer short of its share
    // giving what it has and the others the rest, in proportion to their
    // roots.
    std::vector<double>& take = work[3];
    take.assign(N, 0.0);
    double wanted = U * dt;  // kg m-2
    for (std::size_t round = 0; round + 1 < N && wanted > 0; ++round) {
        double roots = 0;  // of the layers with water left to give
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (uptakeRoom[i] > take[i]) roots += rootFraction[i];
        if (!(roots > 0)) break;
        const double perRoot = wanted / roots;
        wanted = 0;
        for (std::size_t i = 0; i + 1 < N; ++i) {
            const double room = uptakeRoom[i] - take[i];
            if (!(room > 0)) continue;
            const double t = perRoot * rootFraction[i];
            if (t > room) wanted += t - room;
            take[i] += std::min(t, room);
        }
    }
    for (std::size_t i = 0; i + 1 < N; ++i) {
        W[i] += dW[i] - take[i];
        const double Wmax = _porosity * dz[i] * 1000, Wmin = 0.05 * Wmax;
        // A surplus passes down; the last free layer's goes to the fixed
        // deepest one. The flows, evaporation and uptake leave every layer
        // at or above its floor; a shortfall of rounding is made up from
        // below.
        if (W[i] > Wmax) {
            if (i + 2 < N) W[i + 1] += W[i] - Wmax;
            else bottomOutflow += W[i] - Wmax;
            W[i] = Wmax;
        } else if (W[i] < Wmin) {
            if (i + 2 < N) W[i + 1] -= Wmin - W[i];
            else bottomOutflow -= Wmin - W[i];
            W[i] = Wmin;
        }
        // the heat flux (W m-2) over the layer's heat capacity per area
        T[i] += dt * G[i] / (C[i] * dz[i]);
        sumT[i] += T[i] - kZeroCelsius;
        sumW[i] += W[i];
    }
    sumT[N - 1] += T[N - 1] - kZeroCelsius;
    sumW[N - 1] += W[N - 1];
    // what enters at the surface, not what the top layer keeps of it
    fluxSum += surfaceFlux;
    sumH += sensibleHeat;
    sumLE += latentHeat;
    if (!fine.carbonStep(site)) return false;
    return coarse.carbonStep(site);
}

}  // namespace ecfx
