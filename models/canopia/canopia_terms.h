// The terms of the big-leaf exchange that the parameters and the air fix
// before the intercellular CO2 is solved for. The model computes from them
// and the checks test them, so a refusal speaks of the very numbers the
// model would have used.
#pragma once

#include "canopia_params.h"

// Arrhenius factor of an activation energy E (kJ mol-1) at air temperature T
// (C): exp(x(E)) with x(E) = E (Tk - 298) / (R 298 Tk), 1 at 25 C.
double arrheniusFactor(double E, double T);

// Saturating light response (umol m-2 s-1): J = jmax I / sqrt((qn jmax)^2 + I^2),
// with absorbed light I.
double lightLimitedRate(double jmax, double qn, double I);

struct CanopiaTerms {
    double leafRespirationFactor;     // exp(x(ed)): leaf respiration relative to 25 C
    double nonLeafRespirationFactor;  // exp(x(ee)): non-leaf respiration relative to 25 C
    double Rd;                        // leaf respiration rd25 LAI exp(x(ed)) (umol m-2 s-1)
    double Re;                        // non-leaf respiration re25 exp(x(ee)) (umol m-2 s-1)
    bool dark;                        // PAR < 1: the exchange is respiration alone and
                                      // the terms below are not computed
    double I;                         // absorbed light (umol m-2 s-1)
    double es;                        // saturation vapour pressure (kPa)
    double gammaStar;                 // CO2 compensation point (umol mol-1)
    double J;                         // electron transport rate (umol m-2 s-1)
    double carboxylationFactor;       // peaked temperature response of vmax, 1 at opt
    double Vc;                        // carboxylation capacity vmax LAI carboxylationFactor
                                      // (umol m-2 s-1)
    double lightReduction;            // 1 + 0.001 I, which divides leaf respiration in the light
    double RdLight;                   // leaf respiration in the light, Rd / lightReduction
    double leafConductance;           // boundary-layer conductance of a leaf before its
                                      // floor of 0.5 (mol m-2 s-1)
    double Kx;                        // Michaelis constant of carboxylation with O2 (umol mol-1)
};

// The terms at air temperature T (C), PAR and wind (m s-1).
CanopiaTerms canopiaTerms(const CanopiaParams& p, double T, double PAR, double wind);

// The terms of the light response: the respiration always, and the electron
// transport rate of the canopy's absorbed light unless it is dark (PAR < 1)
// or has hardly any leaves (LAI < 0.01).
struct CanopiaLightTerms {
    double nonLeafRespirationFactor;  // exp(x(ee))
    double Re;                        // respiration exp(x(ee)) (fre LAI + re25) (umol m-2 s-1)
    bool dark;                        // PAR < 1 or LAI < 0.01: respiration alone
    double I;                         // light absorbed by the canopy (umol m-2 s-1)
    double J;                         // electron transport rate (umol m-2 s-1)
};

CanopiaLightTerms canopiaLightTerms(const CanopiaParams& p, double T, double PAR);
