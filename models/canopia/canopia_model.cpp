#include "canopia_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "canopia_root.h"

namespace {

// Gas constant times the reference temperature, R * 298 K, in kJ mol-1.
constexpr double kRTref = 2.477572;
constexpr double kGasConstant = 0.008314;  // kJ mol-1 K-1
constexpr double kKelvin = 273;            // C to K, as the model was calibrated
constexpr int kMaxIterations = 100;
constexpr double kCiTolerance = 1;         // umol mol-1
constexpr double kCiRootTolerance = 1e-9;  // umol mol-1
constexpr int kMaxWidenings = 30;

// Arrhenius exponent for an activation energy E (kJ mol-1) at Tk (K),
// relative to 298 K.
double arrheniusExponent(double E, double Tk) {
    return E * (Tk - 298) / (Tk * kRTref);
}

// Saturating light response: J = jmax I / sqrt((qn jmax)^2 + I^2).
double lightLimitedRate(double jmax, double qn, double I) {
    return jmax * I / std::sqrt((qn * jmax) * (qn * jmax) + I * I);
}

// A root of the Ci balance g (umol mol-1) from its lower end lo, where g is
// never positive (supply is at least lo), up to an upper end that is found by
// widening from `start`; false when no bracket holds or the root is a jump
// of g across 0 rather than a zero of it.
bool solveCiBalance(const std::function<double(double)>& g, double lo, double start, double* root) {
    double hi = std::max(start, lo) + 1;
    for (int widen = 0; !(g(hi) > 0); ++widen) {
        if (widen == kMaxWidenings) return false;
        hi = lo + 2 * (hi - lo);
    }
    if (!brentRoot(g, lo, hi, kCiRootTolerance, root)) return false;
    return std::fabs(g(*root)) <= kCiTolerance;
}

}  // namespace

double netExchange(const CanopiaParams& p, double T, double PAR, double VPD, double wind) {
    const double Tk = T + kKelvin;
    const double Rd = p.rd25 * p.LAI * std::exp(arrheniusExponent(p.ed, Tk));  // leaf respiration
    const double Re = p.re25 * std::exp(arrheniusExponent(p.ee, Tk));          // non-leaf respiration
    if (PAR < 1) return -Rd - Re;

    const double I = p.abs * PAR;  // absorbed light
    const double D = std::max(0.0, VPD);
    const double es = 0.611 * std::exp(17.502 * T / (T + 240.97));  // kPa
    const double h = std::max(0.0, es - D) / es;                     // relative humidity

    const double gammaStar = 105000 / (2904.12 * std::exp(arrheniusExponent(-29, Tk)));
    const double J = lightLimitedRate(p.jmax, p.qn, I);

    // Peaked (Boltzmann) temperature response of the carboxylation capacity.
    const double To = p.opt + kKelvin;
    const double y = (Tk - To) / (kGasConstant * To * Tk);
    const double Vc = p.vmax * p.LAI * p.ep * std::exp(p.ea * y) / (p.ep - p.ea * (1 - std::exp(p.ep * y)));

    const double RdLight = Rd / (1 + 0.001 * I);
    const double gb = std::max(0.5, 0.147 * std::sqrt(std::max(0.1, wind) / (0.72 * p.dim)));
    const double Kx = 274.6 * std::exp(arrheniusExponent(80.5, Tk)) *
                      (1 + p.O2 / (419.8 * std::exp(arrheniusExponent(14.5, Tk))));

    // Fixed point on the intercellular CO2 Ci: assimilation A(Ci) sets the
    // stomatal conductance gs, and the diffusion through gs and gb sets Ci.
    const double f = p.vpd > 0 ? p.g1 / (p.vpd * D + 1) : p.g1 * h;  // humidity response of gs
    auto assimilation = [&](double Ci) {
        const double Aj = J * (Ci - gammaStar) / (Ci + 2 * gammaStar);
        if (!(p.vmax > 0)) return Aj;
        const double Ac = Vc * (Ci - gammaStar) / (Kx + Ci);
        const double s = (Ac + Aj) * (Ac + Aj) - 3.8 * Ac * Aj;
        return s < 0 ? std::min(Ac, Aj) : (Ac + Aj - std::sqrt(s)) / 1.9;
    };
    auto supplyCi = [&](double A) {  // the Ci that diffusion at assimilation A leaves
        const double gs = p.g0 + f * A / p.CO2;
        return std::max(1.1 * gammaStar, p.CO2 - (1 / gs + 1 / gb) * A);
    };

    double Ci = 0.7 * p.CO2;
    double previousCi = 1e9;
    double A = gb;
    int n = 0;
    while (std::fabs(previousCi - Ci) > kCiTolerance && n < kMaxIterations) {
        A = assimilation(Ci);
        ++n;
        previousCi = Ci;
        Ci = supplyCi(A);
    }
    if (n >= kMaxIterations && std::fabs(previousCi - Ci) > kCiTolerance) {
        // The iteration can fall into a cycle (bright, dry light) while the
        // fixed point itself exists: find it as the root of Ci - supply(A(Ci)).
        double root = 0;
        if (solveCiBalance([&](double c) { return c - supplyCi(assimilation(c)); }, 1.1 * gammaStar,
                           p.CO2, &root)) {
            A = assimilation(root);
        } else {
            std::fputs("Iterate() failed to converge.\n", stdout);
            std::fflush(stdout);
        }
    }
    return A - RdLight - Re;
}

double lightResponseExchange(const CanopiaParams& p, double T, double PAR) {
    const double Tk = T + kKelvin;
    const double Re = std::exp(arrheniusExponent(p.ee, Tk)) * (p.fre * p.LAI + p.re25);
    if (PAR < 1 || p.LAI < 0.01) return -Re;
    const double I = (1 - std::exp(-p.ext * p.LAI)) * PAR;  // light absorbed by the canopy
    return lightLimitedRate(p.jmax, p.qn, I) - Re;
}
