#include "canopia_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "canopia_root.h"
#include "canopia_terms.h"

namespace {

constexpr int kMaxIterations = 100;
constexpr double kCiTolerance = 1;         // umol mol-1
constexpr double kCiRootTolerance = 1e-9;  // umol mol-1
constexpr int kMaxWidenings = 30;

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
    const CanopiaTerms t = canopiaTerms(p, T, PAR, wind);
    if (t.dark) return -t.Rd - t.Re;

    const double D = std::max(0.0, VPD);
    const double h = std::max(0.0, t.es - D) / t.es;  // relative humidity
    const double gammaStar = t.gammaStar, J = t.J, Vc = t.Vc, Kx = t.Kx;
    const double gb = std::max(0.5, t.leafConductance);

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
    return A - t.RdLight - t.Re;
}

double lightResponseExchange(const CanopiaParams& p, double T, double PAR) {
    const CanopiaLightTerms t = canopiaLightTerms(p, T, PAR);
    return t.dark ? -t.Re : t.J - t.Re;
}
