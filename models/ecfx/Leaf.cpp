#include "Leaf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EcfxConstants.h"
#include "Forcing.h"
#include "OutputLines.h"
#include "ParameterFile.h"
#include "Plant.h"
#include "Site.h"

namespace ecfx {

namespace {

// The CO2 balance f(Ci) = A - g (Ca - Ci) of a pass at Ci, with its slope,
// for stomata that pass gs = a A + c of CO2 (a = 0: a fixed conductance) in
// series with the boundary layer gbCO2.
struct Balance {
    double Ac, Aj, A, gs, g, f, slope;
};

Balance balanceAt(const LeafPass& p, double Ca, double gbCO2, double a, double c, double Ci) {
    Balance b;
    b.Aj = p.J * (Ci - p.gammaStar) / (Ci + 2.0 * p.gammaStar);
    b.Ac = p.Vm * (Ci - p.gammaStar) / (Ci + p.Km);
    const double dAj = 3.0 * p.J * p.gammaStar / ((Ci + 2.0 * p.gammaStar) * (Ci + 2.0 * p.gammaStar));
    const double dAc = p.Vm * (p.Km + p.gammaStar) / ((Ci + p.Km) * (Ci + p.Km));
    const double sum = b.Ac + b.Aj;
    const double disc = sum * sum - 3.8 * b.Ac * b.Aj;
    double dA = 0;
    if (disc > 0) {
        // smaller root of 0.95 A^2 - (Ac + Aj) A + Ac Aj = 0, and its
        // derivative from differentiating that equation
        const double root = std::sqrt(disc);
        b.A = (sum - root) / 1.9;
        dA = ((b.Aj - b.A) * dAc + (b.Ac - b.A) * dAj) / root;
    } else {
        b.A = std::min(b.Ac, b.Aj);
        dA = b.Ac <= b.Aj ? dAc : dAj;
    }
    b.gs = a * b.A + c;
    const double s = b.gs + gbCO2;
    b.g = gbCO2 > 0 ? b.gs * gbCO2 / s : 0.0;  // stomata and boundary layer in series
    const double dg = gbCO2 > 0 ? a * dA * (gbCO2 * gbCO2) / (s * s) : 0.0;
    b.f = b.A - b.g * (Ca - Ci);
    b.slope = dA - dg * (Ca - Ci) + b.g;
    return b;
}

// The balance solved for Ci between `lo` and Ca: the last evaluation, Ci
// after the last step, that step's size and the number of steps.
struct Solution {
    Balance b;
    double Ci, change;
    int steps;
};

// A and g grow with Ci, so f is negative at the compensation point (A = 0)
// and positive at Ca (no supply), and a root lies between. Newton steps on
// the true slope stay inside that bracket, which every evaluation narrows;
// a step that would leave it, or that does not halve |f|, is a bisection
// instead. (The slope with (J - Aj) / (Ci + Km) for dAj/dCi, a quarter of
// the true one near the compensation point in weak light, swung around the
// root for hundreds of steps.) At or below the compensation point there
// is no root: nothing is assimilated, Ci is Ca and the stomata keep their
// least conductance c.
Solution solveBalance(const LeafPass& p, double Ca, double gbCO2, double a, double c, double lo, double tolerance) {
    Solution s{};
    double hi = Ca;
    if (!(lo < hi)) {
        s.b = balanceAt(p, Ca, gbCO2, a, c, Ca);
        s.b.A = 0;
        s.b.gs = c;
        s.Ci = Ca;
        return s;
    }
    double Ci = std::min(std::max(0.7 * Ca, lo), hi);
    s.change = 1e9;
    double lastF = HUGE_VAL;
    while (std::fabs(s.change) > tolerance && s.steps < 100) {
        ++s.steps;
        s.b = balanceAt(p, Ca, gbCO2, a, c, Ci);
        if (s.b.f < 0) lo = Ci;
        else hi = Ci;
        double next = Ci - s.b.f / s.b.slope;
        if (!(next > lo && next < hi) || !(std::fabs(s.b.f) <= 0.5 * lastF)) next = 0.5 * (lo + hi);
        lastF = std::fabs(s.b.f);
        s.change = next - Ci;
        Ci = next;
    }
    s.Ci = Ci;
    return s;
}

// A and gs as the last repetition computed them, Ci after its step.
void keepSolution(LeafPass& p, const Solution& s, double Ca, double gbCO2) {
    p.A = s.b.A;
    p.gs = s.b.gs;
    p.Ci = s.Ci;
    p.Cs = gbCO2 > 0 ? std::max(Ca - p.A / gbCO2, 0.5 * Ca) : Ca;
    p.iterations = s.steps;
}

// An activation energy in kJ mol-1: one of 1000 or more is a value in J
// mol-1.
bool isActivationEnergy(double value) { return value > 0 && value <= 1000; }

}  // namespace

Leaf::Leaf() = default;

bool Leaf::initialize(Site& site, const Plant& layer) {
    name = site.directory + (layer.kind == 0 ? "tree" : "shrub") + ".leaf";
    if (!readParameters(site, name + ".par")) return false;
    grossAssimilation = 0;
    darkRespiration = 0;
    shadedConductance = 0;
    stomatalConductance = molarToSpeed(_g0, layer.aero.density);
    sumA = sumRd = sumVm = sumJ = sumKm = sumCs = sumCi = sumGamma = sumGs = sumGb = sumAbsorbedRatio = 0;
    // The leaf keeps no state worth restarting: a restart only appends.
    return openOutput(site, name + ".csv", site._restart != 0);
}

bool Leaf::readParameters(Site& site, const std::string& path) {
    const std::vector<ParameterKey> keys = {
        {"_vmax", nullptr, &_vmax, isNonNegative, ": Bad leaf _vmax value."},
        {"_jmax", nullptr, &_jmax, isPositive, ": Bad leaf _jmax value."},
        {"_topt", nullptr, &_topt, isPositive, ": Bad _topt value."},
        // energies in kJ mol-1: one entered in J mol-1 gives no carboxylation
        {"_ep", nullptr, &_ep, isActivationEnergy, ": Bad leaf _ep value (above 0, at most 1000 kJ mol-1)."},
        {"_ea", nullptr, &_ea, isActivationEnergy, ": Bad leaf _ea value (above 0, at most 1000 kJ mol-1)."},
        {"_qn", nullptr, &_qn, isPositive, ": Bad leaf _qn value."},
        {"_rd25", nullptr, &_rd25, isNonNegative, ": Bad _rd25 value."},
        {"_erd", nullptr, &_erd, isPositive, ": Bad _erd value."},
        {"_g0", nullptr, &_g0, isPositive, ": Bad leaf _g0 value."},
        {"_g1", nullptr, &_g1, isPositive, ": Bad leaf _g1 value."},
        {"_gd", nullptr, &_gd, isPositive, ": Bad leaf _gd value."},
        {"_vpd", &_vpd, nullptr, nullptr, ""},
        {"_stress", nullptr, &_stress, isPositive, ": Bad leaf _stress value."},
    };
    // With _ep at or below _ea the carboxylation rate's denominator crosses
    // 0 on leaves cooler than _topt; above it, it stays above _ep - _ea.
    auto finish = [&] {
        if (_ep > _ea) return true;
        site.setError(path + ": Bad leaf _ep value (must be above _ea).");
        return false;
    };
    return readParameterFile(site, path, ParameterForm{false, false}, keys,
                             [&] { return writeParameters(site, path); }, nullptr, finish);
}

bool Leaf::writeParameters(Site& site, const std::string& path) {
    std::ofstream out;
    if (!startParameterFile(site, out, path, ".")) return false;
    auto line = [&](const char* key, double v, const char* remark) { writeParameterLine(out, padded(key, 9), v, remark); };
    line("_vmax", _vmax, "\t->carboxylation rate at optimal temperature (umol m-2 s-1)");
    line("_jmax", _jmax, "\t->electron transport rate at optimal temperature (umol m-2 s-1)");
    line("_topt", _topt, "\t->optimal temperature (C)");
    line("_ep", _ep, "    ->enthalpy term of the Boltzmann function (kJ mol-1)");
    line("_ea", _ea, "    ->activation energy of the Boltzmann function (kJ mol-1)");
    line("_qn", _qn, "    ->quantum yield coefficient");
    line("_rd25", _rd25, "    ->dark respiration rate at T=25C (umol m-2 s-1)");
    line("_erd", _erd, "    ->activation energy of dark respiration (KJ mol-1)");
    line("_g0", _g0, "    ->minimum stomatal conductance of water vapor (mol m-2 s-1)");
    line("_g1", _g1, "    ->sensitivity coefficient");
    line("_gd", _gd, "    ->VPD coefficient ");
    writeParameterLine(out, padded("_vpd", 9), std::to_string(_vpd),
                       "    ->use VPD (_vpd=1) or RH (_vpd=0) in surface conductivity calculation");
    line("_stress", _stress, "    ->coefficient of soil moisture stress");
    return finishParameterFile(site, out, path);
}

bool Leaf::openOutput(Site& site, const std::string& path, bool append) {
    return openOutputFile(site, outputFile, path, append,
                          {"Day of year", "Hour", "Minute", "Gross production (umol m-2 s-1)",
                           "Dark respiration (umol m-2 -s)", "Carboxylation rate of sunlit leaf Vm (umol m-2 s-1)",
                           "Electron transport rate of sunlit leaf Jm (umol m-2 s-1)",
                           "Cv of Av=Vm*(Ci-Gamma)/(Ci+Cv) (umol mol-1)", "Cs of sunlit leaf (umol mol-1)",
                           "Ci of sunlit leaf (umol mol-1)", "Gamma of sunlit lesf (umol mol-1)",
                           "Stomato conductance (mol m-2 s-1)", "Leaf surface conductance (mol m-2 s-1)",
                           "Ratio of absorbed VIS to GSR"});
}

bool Leaf::iterate(const ForcingRecord& r, Site& site, const Plant& layer, int pass) {
    LeafPass p;
    const double lai = layer.lai();
    const double T = layer.foliage.temperature;  // K
    const double dT = T - 298.0;
    const double RT = T * kRT298;
    p.Kc = 274.6 * std::exp(80.5 * dT / RT);
    p.Ko = 419.8 * std::exp(14.5 * dT / RT);
    p.tau = 2904.12 * std::exp(-29.0 * dT / RT);
    p.gammaStar = 105000.0 / p.tau;  // half of 210000 umol mol-1 of O2 over the specificity
    p.Rd = lai * _rd25 * std::exp(_erd * dT / RT);
    darkRespiration = p.Rd;
    const double absorbed = pass == 0 ? layer.radiation.absorbedDown : layer.radiation.absorbedUp;  // W m-2
    p.Q = 4.6 * absorbed;
    p.J = _jmax * p.Q / std::sqrt((_jmax * _qn) * (_jmax * _qn) + p.Q * p.Q);
    const double To = _topt + 273.0;
    const double x = (T - To) / (0.008314 * To * T);
    // Each pass stands for half the leaves (the two add up), so each has
    // half the layer's carboxylation capacity: the leaf area counts once.
    p.Vm = 0.5 * lai * _vmax * _ep * std::exp(_ea * x) / (_ep - _ea * (1.0 - std::exp(_ep * x)));
    p.Km = p.Kc * (1.0 + 210.0 / p.Ko);

    if (r.globalRadiation < 1.0) {
        grossAssimilation = 0;
        if (pass == 1) {
            last = p;
            return true;
        }
        sumRd += p.Rd;
        // the layer's minimum, what the two passes' halves add up to by day
        stomatalConductance = molarToSpeed(_g0, r.airDensity);
        last = p;
        return true;
    }

    const double Ca = r.co2;
    if (!(Ca > 0)) {
        site.setError("Leaf: CO2 concentration must be above 0 (day " + std::to_string(r.day) + ").");
        return false;
    }
    p.Rd = p.Rd / (1.0 + 0.001 * p.Q);
    darkRespiration = p.Rd;
    // The boundary layer the vapour passes on both sides of this pass's
    // leaves (half the layer's), per ground area as A and gs are: the one
    // the canopy air's vapour balance uses, in mol m-2 s-1 through the
    // volume of a mole of air. CO2 passes it 1.37 times more slowly.
    const double gVleaf = vapourConductance(layer.aero, layer.foliage._dim) * r.airDensity / kMolarMassAir;
    p.gb = 2.0 * gVleaf * (0.5 * lai);
    const double gbCO2 = p.gb / kBoundaryVapourRatio;
    const double h = _vpd != 0 ? 1.0 / (1.0 + _gd * r.vpd) : r.relativeHumidity;
    // gs is the stomata's conductance to CO2, water vapour passes 1.6 times
    // it. _g0 is the layer's least conductance to water vapour, shared by
    // the two passes, so each takes half of it over 1.6 here.
    const double g0 = 0.5 * _g0 / kStomatalVapourRatio;

    const Solution s = solveBalance(p, Ca, gbCO2, h * _g1 / Ca, g0, 1.01 * p.gammaStar, 0.1);
    // A and gs as the last repetition computed them, Ci after its step
    keepSolution(p, s, Ca, gbCO2);
    last = p;
    // Parameters that give no finite rate end here.
    if (!(std::fabs(s.change) <= 0.1) || !std::isfinite(p.A) || !std::isfinite(p.gs)) {
        char when[64];
        std::snprintf(when, sizeof when, "day %d %d:%02d", r.day, r.hour, r.minute);
        site.setError(std::string("Leaf iterate method failed to converge: ") + (layer.kind == 0 ? "tree" : "shrub") +
                      " layer, " + (pass == 0 ? "sunlit" : "shaded") + " pass, " + when + ".");
        return false;
    }
    if (pass == 1) {
        grossAssimilation = p.A;
        shadedConductance = p.gs;
        shaded = p;
        return true;
    }
    grossAssimilation += p.A;
    sumA += grossAssimilation;
    sumRd += p.Rd;
    sumVm += p.Vm;
    sumJ += p.J;
    sumKm += p.Km;
    sumCs += p.Cs;
    sumCi += p.Ci;
    sumGamma += p.gammaStar;
    sumGs += p.gs;
    sumGb += p.gb;
    sumAbsorbedRatio += (layer.radiation.absorbedDown + layer.radiation.absorbedUp) / r.globalRadiation;
    // both halves of the leaves transpire, as both take up CO2, through
    // 1.6 times their conductance to CO2
    stomatalConductance = molarToSpeed(kStomatalVapourRatio * (shadedConductance + p.gs), r.airDensity);
    return true;
}

void Leaf::holdConductance(const ForcingRecord& r, double share) {
    const double Ca = r.co2;
    const double grossBefore = grossAssimilation, CsBefore = last.Cs, CiBefore = last.Ci, gsBefore = last.gs;
    // Each pass's stomata close by the same share; A is what then crosses
    // them, from the CO2 balance at that conductance, Ci falling towards
    // the compensation point as they close.
    for (LeafPass* p : {&shaded, &last}) {
        const double gbCO2 = p->gb / kBoundaryVapourRatio;
        const double gs = share * p->gs;
        if (gs > 0) {
            // tight, so that A is g (Ca - Ci) however small g is
            keepSolution(*p, solveBalance(*p, Ca, gbCO2, 0.0, gs, p->gammaStar, 1e-6), Ca, gbCO2);
        } else {
            p->A = 0;
            p->gs = 0;
            p->Ci = std::min(p->gammaStar, Ca);
            p->Cs = Ca;
        }
    }
    shadedConductance = shaded.gs;
    grossAssimilation = shaded.A + last.A;
    stomatalConductance *= share;
    // the sunlit pass's terms of this sub-step, as now solved
    sumA += grossAssimilation - grossBefore;
    sumCs += last.Cs - CsBefore;
    sumCi += last.Ci - CiBefore;
    sumGs += last.gs - gsBefore;
}

bool Leaf::writeLine(const ForcingRecord& r, Site& site) {
    return writeDataLine(site, outputFile, name + ".csv", r,
                         recordMeans({&sumA, &sumRd, &sumVm, &sumJ, &sumKm, &sumCs, &sumCi, &sumGamma, &sumGs, &sumGb,
                                      &sumAbsorbedRatio},
                                     r.subSteps));
}

}  // namespace ecfx
