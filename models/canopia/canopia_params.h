// CanopiaParams: the 20 named parameters of the big-leaf canopy model.
#pragma once

#include <string>

struct CanopiaParams {
    // Storage order is part of the model's identity; defaults as documented.
    double jmax = 90;    // electron transport rate at optimal temperature (umol m-2 s-1)
    double qn = 8.5;     // quantum yield coefficient
    double ext = 0.7;    // extinction coefficient
    double vmax = 75;    // carboxylation rate at optimal temperature (umol m-2 s-1)
    double opt = 38;     // optimal temperature of the Boltzmann function (C)
    double ep = 220;     // enthalpy term of the Boltzmann function (kJ mol-1)
    double ea = 55;      // activation energy of the Boltzmann function (kJ mol-1)
    double rd25 = 1;     // dark respiration rate at 25 C (umol m-2 s-1)
    double ed = 50;      // activation energy of dark respiration (kJ mol-1)
    double re25 = 1;     // respiration rate of non-leaf material at 25 C (umol m-2 s-1)
    double ee = 50;      // activation energy of re25 (kJ mol-1)
    double g0 = 0.003;   // minimum stomatal conductance of water vapour (mol m-2 s-1)
    double g1 = 5.6;     // stomatal sensitivity coefficient
    double vpd = 1;      // stomatal sensitivity to vapour pressure deficit
    double dim = 0.1;    // leaf size (m)
    double abs = 0.8;    // absorptivity
    double fre = 0.1;    // factor from LAI to non-leaf respiration (umol m-2 s-1)
    double LAI = 6;      // leaf area index (m2 m-2)
    double O2 = 210;     // O2 concentration (mmol mol-1)
    double CO2 = 380;    // CO2 concentration (umol mol-1)
};

// The member of `params` called `name` (exact, case-sensitive), or null.
double* findParameter(CanopiaParams& params, const char* name);

// "Valid names for parameters:\n" and one "name: description\n" per parameter.
const std::string& parameterHelpText();

// Writes the help text to the standard output, unchanged.
void printParameterHelp();

// The name of the first parameter, in help-text order, whose value is NaN or
// infinite, with that value in *value; null when all are finite.
const char* firstNonFiniteParameter(const CanopiaParams& params, double* value);
