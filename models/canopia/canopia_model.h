// The big-leaf canopy CO2 exchange: net exchange with a coupled
// photosynthesis / stomatal conductance solution, and a light response.
#pragma once

#include "canopia_params.h"

// Net canopy CO2 exchange (umol m-2 s-1; uptake positive) at air temperature
// T (C), photosynthetically active radiation PAR, vapour pressure deficit VPD
// (kPa) and wind speed (m s-1).
double netExchange(const CanopiaParams& p, double T, double PAR, double VPD, double wind);

// Light-response exchange (umol m-2 s-1): a saturating canopy light response
// minus the respiration of leaves and non-leaf material.
double lightResponseExchange(const CanopiaParams& p, double T, double PAR);
