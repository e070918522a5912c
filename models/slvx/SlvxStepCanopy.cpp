// Time-step sections 5, 6 and 9: photosynthesis and stomatal conductance,
// the water held on leaves and stems, and the surface fluxes.
#include <algorithm>
#include <cmath>

#include "SlvxConstants.h"
#include "SlvxModel.h"

using namespace slvx;

namespace {

// ci and the CO2 used by the rates are kept within [1.05 Gamma, 0.002].
double limitCO2(double c, double Gamma) { return std::max(std::min(c, 0.002), 1.05 * Gamma); }

// The store w (kg/m2) loses the evaporation E (kg/m2/s, dew when negative),
// drips what lies above its capacity, or else a share dt / t_drip, and drips
// the rest when it is left below a tenth of its capacity; returns the drip
// (kg/m2/s).
double dripAfterEvaporation(double& w, double E, double capacity, double t_drip, double dt) {
    w -= E * dt;
    // a store drips at most all it holds in a step
    double drip = w > capacity ? (w - capacity) / dt : w / std::max(t_drip, dt);
    w -= drip * dt;
    if (w < 0.1 * capacity) {
        drip += w / dt;
        w = 0;
    }
    return drip;
}

// What the store w (kg/m2) keeps of its water after the drip of a step
// without evaporation (that of dripAfterEvaporation): its capacity when it
// holds more, else all but the share dripShare = dt / t_drip, and nothing
// when that leaves it below a tenth of its capacity.
double keptAfterDrip(double w, double capacity, double dripShare) {
    const double kept = w > capacity ? capacity : w - w * std::min(1.0, dripShare);
    return kept < 0.1 * capacity ? 0 : kept;
}

}  // namespace

void SlvxModel::stepPhotosynthesis() {
    SlvxStepTerms& s = terms;
    const double Tl = std::max(1e-5, t_u - kFreezing);  // degrees Celsius, for the low and high limits
    // Arrhenius term about 1 / 0.00347 K (15 degrees Celsius), in kelvin as the
    // respiration factors have it
    const double x = 0.00347 - 1 / t_u;

    // water stress (1 - exp(stress beta)) / (1 - exp(stress)), written for
    // a positive stress so that no exponential overflows; its limit beta at
    // a stress of 0. A deep
    // layer set below its wilting point (beta_d < 0 before its first step)
    // gives no capacity, never a negative one.
    const double beta = std::max(0.0, beta_d);
    double fw = beta;
    if (stress < 0)
        fw = (1 - std::exp(stress * beta)) / (1 - std::exp(stress));
    else if (stress > 0)
        fw = std::exp(stress * (beta - 1)) * std::expm1(-stress * beta) / std::expm1(-stress);
    // exp(500 x) and exp(0.4 Tl) give the factors exp(3500 x), exp(-5000 x),
    // exp(6000 x), exp(0.4 (5 - Tl)) and exp(0.4 (Tl - 50)) as their powers
    const double e500 = std::exp(500 * x), e1000 = e500 * e500, e2000 = e1000 * e1000;
    const double e3500 = e2000 * e1000 * e500, e5000 = e2000 * e2000 * e1000, e6000 = e5000 * e1000;
    const double eTl = std::exp(0.4 * Tl);
    // the canopy's capacity and the PAR it absorbs follow its leaves' share
    // of the light (1 for the stand of the defaults, 0 without leaves)
    s.Vm = 8.5e-5 * e3500 / ((1 + 7.38905609893065 / eTl) * (1 + eTl * 2.061153622438558e-9)) * fw *
           s.leafShare;

    s.Gamma = o2 / (2 * tau15 / e5000);
    const double Kc = kc15 * e6000;
    const double Ko = ko15 * std::exp(1400 * x);

    const double lowCO2 = 1.05 * s.Gamma;
    const double highCO2 = std::max(0.002, lowCO2);
    const double quantum = s.PAR > 0 ? fr_par * s.leafShare * s.PAR * 4.59e-6 * 0.06 : 0;  // mol/m2/s
    const double KcO = Kc * (1 + o2 / Ko);
    const double gmin = 0.01 * fw;
    const double gsFloor = std::max(gmin, 1e-5);  // mol/m2/s
    const double gsBefore = gs_u;
    // The assimilation at the intercellular CO2 c (mol/mol), with the
    // leaf-surface CO2 that carries it across the boundary layers of all the
    // leaves and the stomatal conductance that responds to it (halfway from
    // its last value, as stomata follow in an hour).
    struct Exchange {
        double c, Ag, An, cs, gs;
        double dAn, dcs, dgs;    // their changes with c
        double residual, slope;  // c - the target, and its change with c
    };
    const double drawdown = lai > 0 ? 1 / (lai * s.gbc) : 0;  // (mol/mol) / (mol/m2/s)
    const double respiration = gamma_u * s.Vm;
    const double kStomata = coef_stomatal * rh_c, gOld = gmin + gsBefore;
    // ci is where the stomata carry the assimilation it allows: the target
    // c = cs - 1.6 An / gs, kept within [1.05 Gamma, 0.002]. The explicit
    // update from the last step's ci overshoots when the rates are steep in c
    // (its slope falls below -1 in the heat) and alternates from hour to
    // hour; the step solves for it instead. exchange(c) gives the rates at
    // c, the residual c - target and its slope for Newton's method.
    auto exchange = [&](double c) {
        Exchange e;
        e.c = c;
        // min(Je, Jc) with one division: Je = quantum (c - Gamma) / (c + 2 Gamma),
        // Jc = Vm (c - Gamma) / (Kc (1 + o2 / Ko) + c), c - Gamma and both
        // denominators positive
        const double lightDen = c + 2 * s.Gamma, rubiscoDen = KcO + c;
        const bool lightLimited = quantum * rubiscoDen <= s.Vm * lightDen;
        const double J = lightLimited ? quantum : s.Vm;
        const double K = lightLimited ? 2 * s.Gamma : KcO;
        const double inverse = 1 / (lightLimited ? lightDen : rubiscoDen);
        e.Ag = J * (c - s.Gamma) * inverse;
        const double dAn = J * (K + s.Gamma) * inverse * inverse;
        e.An = e.Ag - respiration;
        e.cs = co2_a - e.An * drawdown;
        double dcs = -dAn * drawdown;
        if (!(e.cs > lowCO2)) {
            e.cs = lowCO2;
            dcs = 0;
        }
        const double inverseCs = 1 / e.cs;
        e.gs = (kStomata * e.An * inverseCs + gOld) / 2;
        double dgs = kStomata * (dAn - e.An * inverseCs * dcs) * inverseCs / 2;
        if (!(e.gs > gsFloor)) {
            e.gs = gsFloor;
            dgs = 0;
        }
        const double inverseGs = 1 / e.gs;
        const double target = e.cs - 1.6 * e.An * inverseGs;
        double dTarget = dcs - 1.6 * (dAn - e.An * inverseGs * dgs) * inverseGs;
        if (!(target > lowCO2 && target < 0.002)) dTarget = 0;
        e.residual = c - limitCO2(target, s.Gamma);
        e.slope = 1 - dTarget;
        e.dAn = dAn;
        e.dcs = dcs;
        e.dgs = dgs;
        return e;
    };
    Exchange last{};  // the last one evaluated
    double c = lowCO2;
    if (quantum == 0 && s.Vm >= 0) {
        // in the dark An = -gamma_u Vm whatever c, and so are cs and gs: ci
        // is their target
        last.Ag = 0;
        last.An = -respiration;
        last.cs = std::max(lowCO2, co2_a + respiration * drawdown);
        last.gs = std::max(gsFloor, (gOld - kStomata * respiration / last.cs) / 2);
        c = last.c = limitCO2(last.cs + 1.6 * respiration / last.gs, s.Gamma);
    } else {
        // The residual is <= 0 at lowCO2 and >= 0 at highCO2 (the limits
        // keep the target within them), so [a, b] brackets a root without
        // evaluating its ends. From the last step's ci, Newton steps that
        // stay inside the bracket, else bisection. A step below 1e-7 mol/mol
        // (a tenth of a ppm) is the last: it moves ci and the rates along
        // their slopes, which leaves an error of the order of its square
        // over ci, below 1e-10 mol/mol.
        constexpr double kTolerance = 1e-7;  // mol/mol
        double a = lowCO2, b = highCO2;
        c = std::min(std::max(ci, a), b);
        for (int iteration = 0; iteration < 100; ++iteration) {
            last = exchange(c);
            if (last.residual == 0) break;
            if (last.residual < 0)
                a = c;
            else
                b = c;
            const double step = last.residual / last.slope;
            double next = c - step;
            if (std::fabs(step) < kTolerance && next > a && next < b) {
                c = last.c = next;
                last.Ag -= last.dAn * step;
                last.An -= last.dAn * step;
                last.cs -= last.dcs * step;
                last.gs -= last.dgs * step;
                break;
            }
            if (b - a < kTolerance) break;
            if (!(next > a && next < b)) next = (a + b) / 2;
            c = next;
        }
    }

    const Exchange e = last.c == c ? last : exchange(c);
    s.Ag = e.Ag;
    s.An = e.An;
    cs = e.cs;
    gs_u = e.gs;  // mol/m2/s
    ci = c;
}

void SlvxModel::stepCanopyWater() {
    SlvxStepTerms& s = terms;
    const double P = prec;  // kg/m2/s
    s.qu = qsat(t_u, s.dqu);
    s.qs = qsat(t_s, s.dqs);
    const double theta_rel = theta_g / phi;
    s.hg = std::min(1.0, (1 - std::exp(-theta_rel * theta_rel)) / (1 - std::exp(-1.0)));
    s.qg = s.hg * qsat(t_g, s.dqg);
    s.dqg *= s.hg;

    // gs_u is the canopy's stomatal conductance, in series with the boundary
    // layers of all the leaves (s/m)
    s.rst = s.rho / (0.029 * gs_u) + 1 / (lai * s.gvu);  // infinite without leaves

    // interception and throughfall
    s.Iu = (1 - std::exp(-0.5 * lai)) * P;
    s.Is = (1 - std::exp(-0.5 * sai)) * (P - s.Iu);
    s.Pg = P - s.Iu - s.Is;

    // the stores hold the rain they caught; they lose the evaporation of the
    // second pass and drip once the surface fluxes are known
    w_u += s.Iu * dt;
    w_s += s.Is * dt;
    // The heat capacity of the stores counts the water they keep through
    // the step, not what drips off in it: the water that drips away takes
    // no heat out of the balance, so it must not hold any in it.
    s.keptU = keptAfterDrip(w_u, 0.1 * lai, dt / t_drip);
    s.keptS = keptAfterDrip(w_s, wcap_s, dt / t_drip);
    // a stand without leaves or stems holds no water on them
    s.fu = lai > 0 ? std::min(0.8, w_u / (0.1 * lai)) : 0;
    s.fs = wcap_s > 0 ? std::min(0.8, w_s / wcap_s) : 0;
}

void SlvxModel::stepSurfaceFluxes() {
    SlvxStepTerms& s = terms;
    const double rhoCp = s.rho * kCpAir;
    // what the ground, and both sides of leaves and stems, give the canopy air
    // (W/m2): as much leaves it through the air above
    shf_ground = (t_g - t_c) * s.gg * rhoCp;
    shf_total = (t_u - t_c) * 2 * s.ghu * rhoCp * lai + (t_s - t_c) * 2 * s.ghs * rhoCp * sai + shf_ground;
    s.LE = kLatentHeat * (s.Eg + s.Eu2 + s.Tr2 + s.Es2);

    // the stores lose what the second pass evaporated, then drip
    s.Du = dripAfterEvaporation(w_u, s.Eu2, 0.1 * lai, t_drip, dt);
    s.Ds = dripAfterEvaporation(w_s, s.Es2, wcap_s, t_drip, dt);
}
