#include "canopia_terms.h"

#include <algorithm>
#include <cmath>

namespace {

// Gas constant times the reference temperature, R * 298 K, in kJ mol-1.
constexpr double kRTref = 2.477572;
constexpr double kGasConstant = 0.008314;  // kJ mol-1 K-1
constexpr double kKelvin = 273;            // C to K, as the model was calibrated

}  // namespace

double arrheniusFactor(double E, double T) {
    const double Tk = T + kKelvin;
    return std::exp(E * (Tk - 298) / (Tk * kRTref));
}

double lightLimitedRate(double jmax, double qn, double I) {
    // hypot neither overflows nor underflows where the squares would
    return jmax * I / std::hypot(qn * jmax, I);
}

CanopiaTerms canopiaTerms(const CanopiaParams& p, double T, double PAR, double wind) {
    CanopiaTerms t{};
    t.leafRespirationFactor = arrheniusFactor(p.ed, T);
    t.nonLeafRespirationFactor = arrheniusFactor(p.ee, T);
    t.Rd = p.rd25 * p.LAI * t.leafRespirationFactor;
    t.Re = p.re25 * t.nonLeafRespirationFactor;
    t.dark = PAR < 1;
    if (t.dark) return t;

    t.I = p.abs * PAR;
    t.es = 0.611 * std::exp(17.502 * T / (T + 240.97));
    t.gammaStar = 105000 / (2904.12 * arrheniusFactor(-29, T));
    t.J = lightLimitedRate(p.jmax, p.qn, t.I);

    // Peaked (Boltzmann) temperature response of the carboxylation capacity:
    // ep exp(ea y) / (ep - ea (1 - exp(ep y))), with y in mol kJ-1.
    const double Tk = T + kKelvin;
    const double To = p.opt + kKelvin;
    const double y = (Tk - To) / (kGasConstant * To * Tk);
    t.carboxylationFactor = p.ep * std::exp(p.ea * y) / (p.ep - p.ea * (1 - std::exp(p.ep * y)));
    t.Vc = p.vmax * p.LAI * t.carboxylationFactor;

    t.lightReduction = 1 + 0.001 * t.I;
    t.RdLight = t.Rd / t.lightReduction;
    t.leafConductance = 0.147 * std::sqrt(std::max(0.1, wind) / (0.72 * p.dim));
    t.Kx = 274.6 * arrheniusFactor(80.5, T) * (1 + p.O2 / (419.8 * arrheniusFactor(14.5, T)));
    return t;
}

CanopiaLightTerms canopiaLightTerms(const CanopiaParams& p, double T, double PAR) {
    CanopiaLightTerms t{};
    t.nonLeafRespirationFactor = arrheniusFactor(p.ee, T);
    t.Re = t.nonLeafRespirationFactor * (p.fre * p.LAI + p.re25);
    t.dark = PAR < 1 || p.LAI < 0.01;
    if (t.dark) return t;
    t.I = (1 - std::exp(-p.ext * p.LAI)) * PAR;
    t.J = lightLimitedRate(p.jmax, p.qn, t.I);
    return t;
}
