/*
 * Turns a layer's heights and the air above it into friction velocity, in-canopy winds and
 * conductances, all kept in one AeroState. aeroConductance must run before heatConductance and
 * vapourConductance, which read the exchange wind and density it stores. Its stability term uses
 * the friction velocity left by the previous call, so repeated calls on one record build on each
 * other.
 */
#include "Aerodynamics.h"

#include <algorithm>
#include <cmath>

#include "EcfxConstants.h"

namespace ecfx {

void aeroConductance(AeroState& a, double rho, double H, double T, double U, double n, double w) {
    a.density = rho;
    // Keeps the divisor of the mixing length above zero when n is 0 or negative.
    const double nd = std::max(n, 0.1);
    // -0.4 * 9.8: von Karman's constant times gravity
    const double zeta = -3.92 * a.z12 * H / (a.ustar * a.ustar * a.ustar * rho * kCpAir * T);
    double phiH = 0, phiM = 0;
    if (zeta >= 0) {
        phiH = phiM = 6.0 * std::log(1.0 + zeta);
    } else {
        const double x = std::sqrt(1.0 - 16.0 * zeta);
        phiH = -2.0 * std::log((1.0 + x) / 2.0);
        phiM = 0.6 * phiH;
    }
    const double Lm = std::log((a.zref - a.d) / a.z0) + phiM;
    // A log sum of 0 (or NaN) would give an infinite friction velocity: the
    // lower limit stands for it.
    const double ustar = 0.4 * U / Lm;
    a.ustar = std::isfinite(ustar) ? std::max(0.1, ustar) : 0.1;
    const double uh = a.ustar / 0.4 * (std::log((a.top - a.d) / a.z0) + phiM);
    a.uTop = std::isfinite(uh) ? std::max(0.1, uh) : 0.1;
    const double lm = std::pow(6.0 * w * w * a.top / (3.1415926 * nd), 0.333333);
    a.mixingLength = std::isfinite(lm) ? std::max(0.1, lm) : 0.1;
    const double alpha = std::sqrt(0.2 * nd * a.top / a.mixingLength);
    a.uExchange = std::max(0.1, a.uTop * std::exp(alpha * (a.z12 / a.top - 1.0)));
    a.uBottom = std::max(0.1, a.uTop * std::exp(alpha * (a.bottom / a.top - 1.0)));
    // With the floor as first argument, std::max gives 0.1 for a NaN product too, since the
    // comparison is then false.
    const double D = std::max(0.1, (std::log((a.zref - a.d) / a.z0h) + phiH) * Lm);
    a.ga = std::max(0.1, 0.16 * a.uExchange / D);
    a.gav = kMolarRatio * a.ga;
}

double heatConductance(const AeroState& a, double size) {
    return std::max(0.01, molarToSpeed(0.135 * std::sqrt(a.uExchange / size), a.density));
}

double vapourConductance(const AeroState& a, double size) {
    return std::max(0.01, molarToSpeed(0.147 * std::sqrt(a.uExchange / size), a.density));
}

}  // namespace ecfx
