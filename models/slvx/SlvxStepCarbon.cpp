// Time-step sections 12 and 13: net primary production, the eight carbon
// pools and the output row.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "SlvxConstants.h"
#include "SlvxModel.h"

using namespace slvx;

namespace {
constexpr double kMolPerKgC = 83.33333333333333;
constexpr double kPerYear003 = 9.512937595129376e-10;  // 0.03 per year of 31536000 s (1/s)
constexpr double kPerYear3 = 9.512937595129376e-8;     // 3 per year (1/s)

double limitUnit(double v) { return std::max(std::min(v, 1.0), 0.0); }
}  // namespace

void SlvxModel::stepCarbon() {
    SlvxStepTerms& s = terms;
    const double fr = std::exp((0.0034702942809550245 - 2 / (t_g + t_d)) * 3500);  // roots
    const double fst = std::exp((0.00347 - 1 / t_s) * 3500);                       // stems

    // net of maintenance respiration (mol/m2/s); growth respiration takes the
    // share fr_loss of growth only, never of a loss
    const double net = s.An - fst * c_s * kMolPerKgC * kPerYear003 * lambda -
                       c_f * kMolPerKgC * kPerYear3 * fr - c_r * kMolPerKgC * kPerYear003 * fr * lambda;
    s.NPP = (net > 0 ? net * (1 - fr_loss) : net) * 0.012;  // kg C/m2/s

    const double q10_g = std::exp2((t_g - kFreezing - 10) / 10);
    const double q10_d = std::exp2((t_d - kFreezing - 10) / 10);
    const double mg = limitUnit(0.75 * w_g / wsat_g + 0.25);
    const double md = limitUnit(0.75 * w_d / wsat_d + 0.25);

    // The living pools gain their shares of NPP and pass X / tau to litter.
    // A loss a pool cannot cover leaves it at 0 and is taken from the other
    // living pools in proportion to their carbon; what none can cover is not
    // respired (NPP rises by it). No pool goes below 0, and a stand that
    // loses its leaves goes on leafless.
    c_u += (afr_u * s.NPP - c_u / tau_u) * dt;
    c_s += (afr_s * s.NPP - c_s / tau_s) * dt;
    c_f += (afr_f * s.NPP - c_f / tau_f) * dt;
    c_r += (afr_r * s.NPP - c_r / tau_r) * dt;
    if (c_u < 0 || c_s < 0 || c_f < 0 || c_r < 0) {
        double* const living[4] = {&c_u, &c_s, &c_f, &c_r};
        double uncovered = 0;  // kg C/m2
        for (double* X : living)
            if (*X < 0) {
                uncovered -= *X;
                *X = 0;
            }
        const double left = c_u + c_s + c_f + c_r;
        if (left > uncovered) {
            const double keep = 1 - uncovered / left;
            for (double* X : living) *X *= keep;
        } else {
            for (double* X : living) *X = 0;
            s.NPP += (uncovered - left) / dt;
        }
    }
    lai = sla * c_u;

    s.ku = mg * q10_g * resp_u;
    s.ks = mg * q10_g * resp_s;
    s.kf = (md + mg) * (q10_d + q10_g) * 0.25 * resp_f;
    s.kr = (md + mg) * (q10_d + q10_g) * 0.25 * resp_r;
    // Litter decays implicitly, L' = L + (X / tau - k L') dt: stable and
    // never negative at any rate, and k L' is exactly what it respires.
    c_lu = (c_lu + c_u / tau_u * dt) / (1 + s.ku * dt);
    c_ls = (c_ls + c_s / tau_s * dt) / (1 + s.ks * dt);
    c_lf = (c_lf + c_f / tau_f * dt) / (1 + s.kf * dt);
    c_lr = (c_lr + c_r / tau_r * dt) / (1 + s.kr * dt);

    // kg C/ha per step
    s.NEE = (s.ku * c_lu + s.ks * c_ls + s.kf * c_lf + s.kr * c_lr - s.NPP) * dt * 10000;
}

void SlvxModelValues::outputRow(double (&row)[13]) const {
    const SlvxStepTerms& s = terms;
    const double values[13] = {
        year,
        day_of_year,
        hour,
        s.Rn,                         // W/m2
        s.PAR * 10 / 2.35,            // umol/m2/s
        s.G,                          // W/m2
        shf_total,                    // W/m2
        s.LE,                         // W/m2
        s.NEE,                        // kg C/ha per step
        s.NPP * dt * 10000,           // kg C/ha per step
        s.Ag * 12 * dt,               // g C/m2 per step
        fr_par * s.leafShare * s.PAR * dt / 1e6,  // MJ/m2 per step
        lai,                          // m2/m2
    };
    std::copy(values, values + 13, row);
}

void SlvxModel::writeOutputRow() {
    double row[13];
    outputRow(row);
    for (int i = 0; i < 13; ++i) {
        if (i > 0) output << ", ";
        output << row[i];
    }
    output << '\n';
    output.flush();
}
