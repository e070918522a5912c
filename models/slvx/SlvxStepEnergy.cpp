// Time-step sections 7 and 8: the energy and vapour balance of leaves, stems,
// canopy air and ground, solved implicitly in two passes.
#include <algorithm>
#include <cmath>

#include "SlvxConstants.h"
#include "SlvxModel.h"

using namespace slvx;

namespace {

// Unknowns of a pass: the temperature changes of leaves, stems and ground
// (K), the canopy air temperature (K) and humidity (kg/kg).
enum { kLeaves, kStems, kGround, kAirT, kAirQ, kUnknowns };

// Solves A x = b (b in the last column) for a balance whose canopy-air rows
// couple to the bodies but not to each other (A[kAirT][kAirQ] and
// A[kAirQ][kAirT] are 0): the bodies' 3 x 3 block is inverted, and the
// canopy air's temperature and humidity follow from a 2 x 2 system. The
// block's diagonal holds each body's heat capacity and conductances, which
// outweigh the long-wave it exchanges with the others, so it is invertible.
void solveLinear(const double (&A)[kUnknowns][kUnknowns + 1], double (&x)[kUnknowns]) {
    const auto& B = A;
    const double c00 = B[1][1] * B[2][2] - B[1][2] * B[2][1];
    const double c01 = B[1][2] * B[2][0] - B[1][0] * B[2][2];
    const double c02 = B[1][0] * B[2][1] - B[1][1] * B[2][0];
    const double inverseDet = 1 / (B[0][0] * c00 + B[0][1] * c01 + B[0][2] * c02);
    const double inv[3][3] = {
        {c00 * inverseDet, (B[0][2] * B[2][1] - B[0][1] * B[2][2]) * inverseDet,
         (B[0][1] * B[1][2] - B[0][2] * B[1][1]) * inverseDet},
        {c01 * inverseDet, (B[0][0] * B[2][2] - B[0][2] * B[2][0]) * inverseDet,
         (B[0][2] * B[1][0] - B[0][0] * B[1][2]) * inverseDet},
        {c02 * inverseDet, (B[0][1] * B[2][0] - B[0][0] * B[2][1]) * inverseDet,
         (B[0][0] * B[1][1] - B[0][1] * B[1][0]) * inverseDet},
    };
    // the bodies' changes as y0 - yT Tc - yq qc
    double y0[3], yT[3], yq[3];
    for (int i = 0; i < 3; ++i) {
        y0[i] = yT[i] = yq[i] = 0;
        for (int j = 0; j < 3; ++j) {
            y0[i] += inv[i][j] * A[j][kUnknowns];
            yT[i] += inv[i][j] * A[j][kAirT];
            yq[i] += inv[i][j] * A[j][kAirQ];
        }
    }
    double a[2][3] = {{A[kAirT][kAirT], 0, A[kAirT][kUnknowns]}, {0, A[kAirQ][kAirQ], A[kAirQ][kUnknowns]}};
    const int rows[2] = {kAirT, kAirQ};
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) {
            a[r][0] -= A[rows[r]][j] * yT[j];
            a[r][1] -= A[rows[r]][j] * yq[j];
            a[r][2] -= A[rows[r]][j] * y0[j];
        }
    const double inverse2 = 1 / (a[0][0] * a[1][1] - a[0][1] * a[1][0]);
    x[kAirT] = (a[0][2] * a[1][1] - a[0][1] * a[1][2]) * inverse2;
    x[kAirQ] = (a[0][0] * a[1][2] - a[0][2] * a[1][0]) * inverse2;
    for (int i = 0; i < 3; ++i) x[i] = y0[i] - yT[i] * x[kAirT] - yq[i] * x[kAirQ];
}

// A vapour flux from a body to the canopy air (kg/m2/s): G (q0 + dq/dT dT - qc)
// with the conductance G (kg/m2/s per kg/kg) while it lies within [low, high];
// a flux that would leave them is held at the limit it crossed.
struct VapourFlux {
    int body;
    double G, q0, slope;
    double low, high;
    bool held = false;
    double heldValue = 0;
    double value(const double (&x)[kUnknowns]) const {
        return held ? heldValue : G * (q0 + slope * x[body] - x[kAirQ]);
    }
};

// Wet-surface evaporation (dew when negative) from a body's store w (kg/m2)
// with wet fraction f and vapour conductance gv (m/s) over area: dew wets the
// whole surface, evaporation only its wet part; at most 0.98 w leaves and at
// most capacity - w arrives in the step.
VapourFlux wetSurface(int body, double qref, double q0, double slope, double f, double gv, double area,
                      double rho, double w, double capacity, double dt) {
    const double G = (qref <= q0 ? f : 1.0) * gv * area * rho;
    return {body, G, q0, slope, std::min(0.0, (w - capacity) / dt), 0.98 * w / dt};
}

}  // namespace

void SlvxModel::stepEnergyBalance() {
    SlvxStepTerms& s = terms;
    const double rho = s.rho;
    const double rhoCp = rho * kCpAir;  // J/m3/K

    // Heat capacities (J/m2/K), with the water the stores keep, and the
    // conductances of heat to the canopy air
    // (W/m2/K): both sides of leaves and stems and the ground's surface; the
    // ground conducts to the deep layer through half of each layer's thickness.
    s.Cu = s.keptU * kCpWater + cp_u;
    s.Cs = s.keptS * kCpWater + cp_s;
    s.capG = cap_g;
    // The deep layer takes the heat implicitly too: over the step the ground
    // loses kgd (Tg' - Td') with Td' = Td + kgd (Tg' - Td') dt / cap_d, that
    // is kgd cap_d / (cap_d + kgd dt) (Tg' - Td), stable at any thickness.
    const double layers = 1 / (thick_g / (2 * lambda_g) + thick_d / (2 * lambda_d));
    s.kgd = layers * cap_d / (cap_d + layers * dt);
    const double T0[3] = {t_u, t_s, t_g};
    const double C[3] = {s.Cu, s.Cs, cap_g};
    const double k[3] = {rhoCp * 2 * lai * s.ghu, rhoCp * 2 * sai * s.ghs, rhoCp * s.gg};

    // The long-wave each body absorbs changes with the temperatures of all
    // three, dL_i / dT_j (W/m2/K) at the start of the step; with them the
    // balance is implicit in its emission, as a step of an hour needs.
    double d4[3];
    for (int i = 0; i < 3; ++i) d4[i] = 4 * kSigma * T0[i] * T0[i] * T0[i];
    const double dL[3][3] = {
        {-2 * eps_u * d4[0], eps_s * eps_u * d4[1], (1 - eps_s) * eps_u * d4[2]},  // leaves
        {eps_u * eps_s * d4[0], -2 * eps_s * d4[1], eps_s * d4[2]},                // stems
        {(1 - eps_s) * eps_u * d4[0], eps_s * d4[1], -d4[2]},                       // ground
    };
    const double L0[3] = {s.Lu, s.Ls, s.Lg};
    const double S[3] = {s.Su, s.Ss, s.Sg};

    // Surface humidities and their change with temperature (kg/kg, kg/kg/K),
    // so that evaporation cools the surface it leaves within the step.
    const double q0[3] = {s.qu, s.qs, s.qg};
    const double slope[3] = {s.dqu, s.dqs, s.dqg};

    struct PassResult {
        double x[kUnknowns];
        double Ew, Tr, Es, Eg;  // kg/m2/s
    };
    // One implicit pass from the start-of-step temperatures; qref, the canopy
    // humidity the pass starts from, tells evaporation from dew.
    auto pass = [&](double qref) {
        VapourFlux flux[4] = {
            wetSurface(kLeaves, qref, q0[0], slope[0], s.fu, s.gvu, lai, rho, w_u, 0.1 * lai, dt),
            // transpiration through the stomata, never back into the leaf,
            // and never more than the deep layer holds above its wilting point
            {kLeaves, lai > 0 ? std::max(0.0, beta_d) * rho * (1 - s.fu) / s.rst : 0, q0[0], slope[0], 0,
             std::max(0.0, w_d - wwilt_d) / dt},
            wetSurface(kStems, qref, q0[1], slope[1], s.fs, s.gvs, sai, rho, w_s, wcap_s, dt),
            // the ground's surface, as moist as its top layer lets it be
            {kGround, rho * s.ggw * beta_g, q0[2], slope[2], -INFINITY, INFINITY},
        };
        if (s.qu <= qref) flux[1].held = true;  // no transpiration into air as moist as the leaf
        const double ka = rhoCp * s.ga;
        PassResult r;
        // each solve again holds at least one more flux at its limit, so the loop ends
        for (int attempt = 0; attempt < 5; ++attempt) {
            // C_i dT_i / dt = S_i + L_i + sum_j dL_ij dT_j - Lv E_i - k_i (T_i - Tc)
            // (the ground also loses kgd (Tg - t_d)); the canopy air holds no
            // heat or vapour: sum_i k_i (T_i - Tc) = ka (Tc - t_air) and
            // sum E = rho ga (qc - q_air).
            double A[kUnknowns][kUnknowns + 1];
            for (int i = 0; i < 3; ++i) {
                A[i][kAirQ] = 0;
                A[kAirQ][i] = 0;
                for (int j = 0; j < 3; ++j) A[i][j] = -dL[i][j];
                A[i][i] += C[i] / dt + k[i];
                A[i][kAirT] = -k[i];
                A[i][kUnknowns] = S[i] + L0[i] - k[i] * T0[i];
                A[kAirT][i] = k[i];
            }
            A[kGround][kGround] += s.kgd;
            A[kGround][kUnknowns] -= s.kgd * (t_g - t_d);
            A[kAirT][kAirT] = -(k[0] + k[1] + k[2] + ka);
            A[kAirT][kUnknowns] = -(k[0] * T0[0] + k[1] * T0[1] + k[2] * T0[2] + ka * t_air);
            A[kAirT][kAirQ] = A[kAirQ][kAirT] = 0;
            A[kAirQ][kAirQ] = -rho * s.gaw;
            A[kAirQ][kUnknowns] = -rho * s.gaw * q_air;
            for (const VapourFlux& f : flux) {
                if (f.held) {
                    A[f.body][kUnknowns] -= kLatentHeat * f.heldValue;
                    A[kAirQ][kUnknowns] -= f.heldValue;
                    continue;
                }
                A[f.body][f.body] += kLatentHeat * f.G * f.slope;
                A[f.body][kAirQ] -= kLatentHeat * f.G;
                A[f.body][kUnknowns] -= kLatentHeat * f.G * f.q0;
                A[kAirQ][f.body] += f.G * f.slope;
                A[kAirQ][kAirQ] -= f.G;
                A[kAirQ][kUnknowns] -= f.G * f.q0;
            }
            solveLinear(A, r.x);

            bool changed = false;
            for (VapourFlux& f : flux) {
                if (f.held) continue;
                const double v = f.value(r.x);
                if (v < f.low || v > f.high) {
                    f.held = changed = true;
                    f.heldValue = v < f.low ? f.low : f.high;
                }
            }
            if (!changed) break;
        }
        r.Ew = flux[0].value(r.x);
        r.Tr = flux[1].held ? 0 : flux[1].value(r.x);
        r.Es = flux[2].value(r.x);
        r.Eg = flux[3].value(r.x);
        return r;
    };

    // first pass, from the canopy humidity of the last step
    s.Tg0 = t_g;
    const PassResult first = pass(q_c);
    s.Eu1 = first.Ew;
    s.Tr1 = first.Tr;
    s.Es1 = first.Es;
    s.qc1 = std::min(first.x[kAirQ], qsat(first.x[kAirT]));
    // second pass with the stability above the canopy of the first pass's
    // sensible heat, and the first pass's canopy humidity. The buoyancy of
    // the step before (shf_total, still the last step's) bounds it from
    // below: rain on warm leaves can make the first pass a hair cool, and
    // the turbulence of a sunny hour does not turn stable and calm on the
    // sign of one pass.
    const double firstH = rhoCp * s.ga * (first.x[kAirT] - t_air);  // W/m2
    aboveCanopyStability(std::max(firstH, shf_total), first.x[kAirT] - t_air);
    const PassResult second = pass(s.qc1);
    s.Eu2 = second.Ew;
    s.Tr2 = second.Tr;
    s.Es2 = second.Es;
    s.Eg = second.Eg;
    q_c = second.x[kAirQ];
    t_c = second.x[kAirT];
    t_u += second.x[kLeaves];
    t_s += second.x[kStems];
    t_g += second.x[kGround];

    // the long-wave as the balance absorbed it, at the end-of-step temperatures
    double* L[3] = {&s.Lu, &s.Ls, &s.Lg};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) *L[i] += dL[i][j] * second.x[j];
    s.Lnet = s.Lu + s.Ls + s.Lg;
    s.Rn = s.Sc + s.Sg + s.Lnet;

    const double qsc = qsat(t_c);
    rh_c = std::max(0.3, q_c / qsc);
    if (q_c > qsc) {
        q_c = qsc;
        rh_c = 1;
    }
}
