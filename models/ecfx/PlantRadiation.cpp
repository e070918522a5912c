// Radiation transfer through a layer's foliage and stems, and the water on
// their surfaces.
#include <algorithm>
#include <cmath>

#include "EcfxConstants.h"
#include "Forcing.h"
#include "Plant.h"
#include "Site.h"

namespace ecfx {

namespace {
constexpr int kMaxSublayers = 1000;
}  // namespace

void Plant::radiationProfile() {
    PlantRadiation& R = radiation;
    if (R.visibleTop < 0.1) {
        R.visibleOutBottom = 0;
        R.visibleOutTop = 0;
        return;
    }
    const double L = lai(), S = sai();
    // Sublayers of at most 0.1 of area index, and never more than
    // kMaxSublayers, so no area (a stem carbon read as 1e6) can stall a run.
    const int N = std::max(10, static_cast<int>(std::min(std::max(L, S) / 0.1 + 1, double(kMaxSublayers))));
    const double f = densityFactor();
    // the share 1 - f passes through gaps
    R.visibleOutBottom = (1 - f) * R.visibleTop;
    R.visibleOutTop = (1 - f) * R.visibleBelow;
    double down = f * R.visibleTop, up = f * R.visibleBelow;  // W m-2
    // A sublayer takes at most all of the stream crossing it (an area
    // index past kMaxSublayers / 10).
    auto share = [N](double area, double a, double r, double& absorbed, double& reflected) {
        const double scale = std::min(1.0, 1.0 / (area / N * (a + r)));
        absorbed = area / N * a * scale;
        reflected = area / N * r * scale;
    };
    double af = 0, rf = 0, as = 0, rs = 0;
    share(L, foliage._abs, foliage._refl, af, rf);
    share(S, stem._abs, stem._refl, as, rs);
    // N thin sublayers of one kind: each absorbs the share a of the stream
    // crossing it (added to total, and to also when given) and sends the
    // share r back into the other stream.
    auto cross = [N](double& stream, double& back, double a, double r, double& total, double* also) {
        for (int i = 0; i < N; ++i) {
            const double absorbed = stream * a, reflected = stream * r;
            total += absorbed;
            if (also != nullptr) *also += absorbed;
            back += reflected;
            stream -= absorbed + reflected;
        }
    };
    cross(down, up, af, rf, R.absorbedDown, &R.netFoliage);  // foliage, downward stream
    cross(down, up, as, rs, R.netStem, nullptr);             // stems, downward stream
    cross(up, down, as, rs, R.netStem, nullptr);             // stems, upward stream
    cross(up, down, af, rf, R.absorbedUp, &R.netFoliage);    // foliage, upward stream
    R.visibleTop = down;
    R.visibleBelow = up;
    R.visibleOutBottom += down;
    R.visibleOutTop += up;
}

void Plant::radiationStep() {
    PlantRadiation& R = radiation;
    R.absorbedDown = R.absorbedUp = R.netFoliage = R.netStem = 0;
    radiationProfile();
    const double f = densityFactor();
    const double ef = (1 - std::exp(-0.5 * _fem * lai())) * f;  // foliage emissivity of the covered share
    const double es = (1 - std::exp(-0.5 * _fem * sai())) * f;  // stem emissivity
    const double Lf = kSigma * std::pow(foliage.temperature, 4) * ef;  // emitted by each side (W m-2)
    const double Ls = kSigma * std::pow(stem.temperature, 4) * es;
    const double R5 = R.longWaveTop, R6 = R.longWaveBelow;
    // The foliage lies above the stems. Its downward emission crosses the
    // stems and the stems' upward emission crosses the foliage, so what the
    // other does not absorb leaves the layer: an isothermal layer between
    // black bodies at its own temperature then passes sigma T^4 both ways.
    R.longWaveOutTop = (1 - es) * (1 - ef) * R6 + Lf + (1 - ef) * Ls;
    R.longWaveOutBottom = (1 - ef) * (1 - es) * R5 + Ls + (1 - es) * Lf;
    R.netFoliage += ef * R5 + (1 - es) * ef * R6 + ef * Ls - 2 * Lf;
    R.netStem += es * R6 + (1 - ef) * es * R5 + es * Lf - 2 * Ls;
}

void Plant::surfaceWater(int s, double input, const ForcingRecord& r, const Site& site) {
    SurfaceWater& W = water;
    const double area = s == 0 ? lai() : sai();
    if (area == 0) {
        W.wetFraction[s] = W.store[s] = W.drainage[s] = W.interception[s] = W.evaporation[s] = 0;
        if (s == 0) W.transpiration = 0;
        // No surface to hold it: the water falls on through the layer.
        W.down[s] = input;
        return;
    }
    const double dt = site._dt;
    const double T = s == 0 ? foliage.temperature : stem.temperature;  // K
    const double gV = vapourConductance(aero, s == 0 ? foliage._dim : stem._dim);  // m s-1
    const double rho = r.airDensity;
    const double S = W.store[s];  // kg m-2
    // A store above the capacity (after the area shrank under it) wets the
    // whole surface, no more.
    const double w = std::min(1.0, S / (2 * area));
    W.wetFraction[s] = w;
    const double dq = kMolarRatio * saturationPressureK(T) / r.airPressure - canopyHumidity;  // kg kg-1
    W.deficit[s] = dq;
    double E = 0;
    if (dq >= 0) {
        E = std::min(2 * w * area * gV * dq * rho, S / (2 * dt));
        if (s == 0) {
            // The stomatal conductance is the canopy's, per ground area; the
            // leaves' boundary layers (both sides of each) are in series.
            const double gs = foliage.leaf.stomatalConductance;
            W.transpiration = (1 - w) * rho * dq / (1 / gs + 1 / (2 * area * gV));
        }
    } else {
        E = std::max(2 * (1 - w) * area * gV * dq * rho, -(2 * area - S) / (2 * dt));
        if (s == 0) W.transpiration = 0;
    }
    W.evaporation[s] = E;
    const double D = std::max(0.0, (S - dt * E) / 43200.0);  // 12-hour drainage
    W.drainage[s] = D;
    const double I = std::min((1 - std::exp(-0.5 * densityFactor() * area)) * _fpr * input, (area - S) / dt);
    W.interception[s] = I;
    W.down[s] = input - I + D;
}

void Plant::interception(const Site& site, int s) {
    SurfaceWater& W = water;
    const double dt = site._dt;
    // Dew adds to the store, empty or not; drainage and evaporation are
    // limited to what it holds (the temperature step keeps evaporation
    // within it), so the store gains exactly what its fluxes give it.
    const double next = W.store[s] + (W.interception[s] - W.drainage[s] - W.evaporation[s]) * dt;
    W.store[s] = std::max(0.0, next);
}

}  // namespace ecfx
