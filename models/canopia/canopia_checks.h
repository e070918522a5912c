// The one place where canopia refuses parameters and drivers that no canopy
// has, or that the model's arithmetic cannot carry: each refusal names the
// value, and nothing is computed from it.
#pragma once

#include <string>

#include "canopia_params.h"

// Upper bound of the leaf area index (m2 m-2): the densest canopies
// measured stay below a third of it, and beyond it the respiration terms
// overflow long before 1e308.
constexpr double kCanopiaMaxLAI = 50;

// Empty when every parameter is finite, LAI lies in [0, kCanopiaMaxLAI] and
// CO2 is above 0; else the message ("vmax must be a finite number, got nan").
std::string checkCanopiaParams(const CanopiaParams& params);

// Empty when the net exchange can be computed from these drivers with
// parameters that passed checkCanopiaParams: temperature (C) finite and
// above -273, PAR, VPD and wind finite, and every term the model computes
// before it solves for Ci (canopia_terms.h) finite, positive where the term
// is a temperature factor, a pressure, a compensation point, a conductance
// or a divisor, and small enough to square where the co-limitation squares
// it; else the message, which names the parameters and drivers the failing
// term comes from. Only terms the model computes on its way are tested: in
// the dark (PAR < 1) the respirations alone. `where` is appended to the
// message (" at element 3"), or empty.
std::string checkCanopiaDrivers(const CanopiaParams& params, double T, double PAR, double VPD, double wind,
                                const std::string& where);

// The same for the light response, which reads temperature and PAR only.
std::string checkCanopiaLightDrivers(const CanopiaParams& params, double T, double PAR, const std::string& where);
