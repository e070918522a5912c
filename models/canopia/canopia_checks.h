// The one place where canopia refuses parameters and drivers that no canopy
// has: each refusal names the value, and nothing is computed from it.
#pragma once

#include <string>

#include "canopia_params.h"

// Upper bound of the leaf area index (m2 m-2): the densest canopies
// measured stay below a third of it, and beyond it the respiration terms
// overflow long before 1e308.
constexpr double kCanopiaMaxLAI = 50;

// Empty when every parameter is finite and LAI lies in [0, kCanopiaMaxLAI];
// else the message ("vmax must be a finite number, got nan").
std::string checkCanopiaParams(const CanopiaParams& params);

// Empty when the drivers can be used: temperature (C) finite and above
// -273, PAR, VPD and wind finite. `where` is appended to the message
// (" at element 3"), or empty.
std::string checkCanopiaDrivers(double T, double PAR, double VPD, double wind, const std::string& where);

// The same for the light response, which reads temperature and PAR only.
std::string checkCanopiaLightDrivers(double T, double PAR, const std::string& where);
