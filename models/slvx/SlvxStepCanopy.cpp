// Time-step sections 5 to 9: photosynthesis and stomatal conductance, the
// water held on leaves and stems, the two-pass energy balance and the
// surface fluxes.
#include <algorithm>
#include <cmath>

#include "SlvxConstants.h"
#include "SlvxModel.h"

using namespace slvx;

namespace {

// Evaporation (or, when the air is moister than saturation at the surface,
// dew) of a wetted surface (kg/m2/s): wet fraction f, vapour conductance gv,
// surface saturation humidity qsurf, area index area, held water w, capacity.
double surfaceEvaporation(double qcanopy, double qsurf, double f, double gv, double area,
                          double rho, double w, double capacity, double dt) {
    if (qcanopy <= qsurf) return std::min(f * gv * (qsurf - qcanopy) * area * rho, 0.98 * w / dt);
    return std::max(gv * (qsurf - qcanopy) * area * rho, (w - capacity) / dt);
}

// ci and the CO2 used by the rates are kept within [1.05 Gamma, 0.002].
double limitCO2(double c, double Gamma) { return std::max(std::min(c, 0.002), 1.05 * Gamma); }

double clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

}  // namespace

void SlvxModel::stepPhotosynthesis() {
    SlvxStepTerms& s = terms;
    const double Tl = std::max(1e-5, t_u - kFreezing);  // degrees Celsius
    const double x = std::max(0.0, 0.00347 - 1 / Tl);

    const double fw = (1 - std::exp(stress * beta_d)) / (1 - std::exp(stress));
    s.Vm = 8.5e-5 * std::exp(3500 * x) /
           ((1 + std::exp(0.4 * (5 - Tl))) * (1 + std::exp(0.4 * (Tl - 50)))) * fw;

    s.Gamma = o2 / (2 * tau15 * std::exp(-5000 * x));
    const double Kc = kc15 * std::exp(6000 * x);
    const double Ko = ko15 * std::exp(1400 * x);

    const double c = limitCO2(ci, s.Gamma);
    const double Je =
        s.PAR > 0 ? fr_par * s.PAR * 4.59e-6 * 0.06 * (c - s.Gamma) / (c + 2 * s.Gamma) : 0;
    const double Jc = s.Vm * (c - s.Gamma) / (Kc * (1 + o2 / Ko) + c);

    s.Ag = std::min(Je, Jc);
    s.An = s.Ag - gamma_u * s.Vm;

    cs = std::max(1.05 * s.Gamma, (co2_a + cs - s.An / s.gbc) / 2);
    const double gmin = 0.01 * fw;
    gs_u = std::max(gmin, (coef_stomatal * s.An * rh_c / cs + gmin + gs_u) / 2);
    gs_u = std::max(gs_u, 1e-5);  // mol/m2/s
    ci = limitCO2((cs + c - 1.6 * s.An / gs_u) / 2, s.Gamma);
}

void SlvxModel::stepCanopyWater() {
    SlvxStepTerms& s = terms;
    const double P = prec;  // kg/m2/s
    s.qu = qsat(t_u);
    s.qs = qsat(t_s);
    const double theta_rel = theta_g / phi;
    s.qg = std::min(1.0, (1 - std::exp(-theta_rel * theta_rel)) / (1 - std::exp(-1.0))) * qsat(t_g);

    const double leafCapacity = 0.1 * lai;  // kg/m2
    const double fu = std::min(0.8, w_u / leafCapacity);
    const double fs = std::min(0.8, w_s / wcap_s);

    s.rst = s.rho / (0.029 * gs_u) + 1 / s.gvu;
    s.Tr1 = beta_d * std::max(0.0, (s.qu - q_c) * lai * s.rho * (1 - fu) / s.rst);
    s.Eu1 = surfaceEvaporation(q_c, s.qu, fu, s.gvu, lai, s.rho, w_u, leafCapacity, dt);
    s.Es1 = surfaceEvaporation(q_c, s.qs, fs, s.gvs, sai, s.rho, w_s, wcap_s, dt);

    // interception and throughfall
    s.Iu = (1 - std::exp(-0.5 * lai)) * P;
    s.Is = (1 - std::exp(-0.5 * sai)) * (P - s.Iu);
    s.Pg = P - s.Iu - s.Is;

    // leaf and stem stores, and their drip
    w_u += (s.Iu - s.Eu1) * dt;
    s.Du = w_u > leafCapacity ? (w_u - leafCapacity) / dt : w_u / t_drip;
    w_u -= s.Du * dt;
    w_s += (s.Is - s.Es1) * dt;
    s.Ds = w_s > wcap_s ? (w_s - wcap_s) / dt : w_s / t_drip;
    w_s -= s.Ds * dt;

    // a store left below a tenth of its capacity drips off entirely
    s.fu = std::min(0.8, w_u / leafCapacity);
    s.fs = std::min(0.8, w_s / wcap_s);
    if (s.fu < 0.1) {
        s.Du = w_u / dt;
        w_u = 0;
        s.fu = 0;
    }
    if (s.fs < 0.1) {
        s.Ds = w_s / dt;
        w_s = 0;
        s.fs = 0;
    }
}

void SlvxModel::stepEnergyBalance() {
    SlvxStepTerms& s = terms;
    const double rho = s.rho;

    // coefficients of the implicit balance of leaves, stems, canopy air and ground
    const double bu = 2 * lai * s.ghu;
    const double bs = 2 * sai * s.ghs;
    const double k = (s.ga - s.gg - bu - bs) / bu;
    const double Cu = w_u * kCpWater + cp_u;  // J/m2/K
    const double Cs = w_s * kCpWater + cp_s;
    const double au = 1 + 2 * rho * kCpAir * s.ghu * lai * dt / Cu;
    const double ju = -2 * rho * kCpAir * s.ghu * lai * dt / (Cu * au);
    const double as = 1 + 2 * rho * kCpAir * s.ghs * sai * dt / Cs;
    const double js = -2 * rho * kCpAir * s.ghs * sai * dt / (Cs * as);
    double m0 = (k - ju) * bu / bs - js;
    if (m0 == 0) m0 = 0.1;
    const double kg = s.gg * rho;
    const double ng = -kg * kCpAir * dt / cap_g;
    const double cq = -kg * kLatentHeat * dt / cap_g;
    const double Gg = (kg * kCpAir * dt / cap_g + 1 + dt * lambda_g / cap_g) / ng;
    const double Qg = cq / ng;
    const double Ba = t_air * s.ga / bu;
    const double den = (s.gg / bs) / m0 - Gg;

    struct PassResult {
        double qc, Tg, Tc, Ts, Tu;
    };
    auto pass = [&](double Tu0, double Ts0, double Tg0, double Eu, double Es) {
        PassResult r;
        const double Xu = ((s.Su + s.Lu - Eu * kLatentHeat) * dt / Cu + Tu0) / au;
        const double Xs = ((s.Ss + s.Ls - Es * kLatentHeat) * dt / Cs + Ts0) / as;
        const double Xg =
            ((s.Sg + s.Lg - kg * kLatentHeat * s.qg + t_d * lambda_g) * dt / cap_g + Tg0) / ng;

        r.qc = (Eu + Es + s.ggw * s.qg + s.gaw * q_air) / (s.ggw + s.gaw);
        if (r.qc - q_air > 0.003)
            r.qc = q_air + 0.003;
        else if (r.qc < q_air)
            r.qc = q_air;

        r.Tg = (((Ba - Xu) * bu / bs - Xs) / m0 - Xg) / den + r.qc * cq / (den * ng);
        r.Tg = clamp(r.Tg, t_air - 2.5, t_air + 2.5);
        r.Tc = clamp(Xg - r.Tg * Gg - r.qc * Qg, t_air - 1, t_air + 1);
        r.Ts = clamp(Xs - r.Tc * js, t_air - 2.5, t_air + 2.5);
        r.Tu = clamp(Xu - r.Tc * ju, t_air - 2.5, t_air + 2.5);
        return r;
    };

    // first pass, from the start-of-step temperatures and vapour fluxes
    s.Tg0 = t_g;
    const PassResult first = pass(t_u, t_s, t_g, s.Eu1 + s.Tr1, s.Es1);
    t_g = first.Tg;
    const double qc1 = std::min(first.qc, qsat(first.Tc));

    // second pass, with the canopy humidity of the first and the wet fractions after drip
    s.Tr2 = beta_d * std::max(0.0, lai * (s.qu - qc1) * rho * (1 - s.fu) / s.rst);
    s.Eu2 = surfaceEvaporation(qc1, s.qu, s.fu, s.gvu, lai, rho, w_u, 0.1 * lai, dt);
    s.Es2 = surfaceEvaporation(qc1, s.qs, s.fs, s.gvs, sai, rho, w_s, wcap_s, dt);
    const PassResult second = pass(first.Tu, first.Ts, t_g, s.Eu2 + s.Tr2, s.Es2);
    q_c = second.qc;
    t_g = second.Tg;
    t_c = second.Tc;
    t_s = second.Ts;
    t_u = second.Tu;

    const double qsc = qsat(t_c);
    rh_c = std::max(0.3, q_c / qsc);
    if (q_c > qsc) {
        q_c = qsc;
        rh_c = 1;
    }
}

void SlvxModel::stepSurfaceFluxes() {
    SlvxStepTerms& s = terms;
    const double rcp = s.rho * kCpAir;
    shf_ground = (t_g - t_c) * s.gg * rcp;
    // one side of leaves and stems here, while the energy balance uses two
    shf_total = (t_u - t_c) * s.ghu * rcp * lai + (t_s - t_c) * s.ghs * rcp * sai + shf_ground;
    if (shf_total < -50) {
        t_s -= (shf_total + 50) * dt / cp_s;
        shf_total = -50;
    }
    s.Eg = s.ggw * s.rho * (s.qg - q_c) * beta_g;
    s.LE = kLatentHeat * (s.Eg + s.Eu2 + s.Tr2 + s.Es2);
}
