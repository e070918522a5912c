// Physical constants of the forest model.
#ifndef SLVX_CONSTANTS_H
#define SLVX_CONSTANTS_H

namespace slvx {
constexpr double kSigma = 5.67e-8;            // Stefan-Boltzmann (W/m2/K4)
constexpr double kVonKarman = 0.41;
constexpr double kGravity = 9.80616;          // m/s2
constexpr double kCpAir = 1004.64;            // specific heat of air (J/kg/K)
constexpr double kLatentHeat = 2510400.0;     // latent heat of vaporisation (J/kg)
constexpr double kCpWater = 4180.0;           // specific heat of water (J/kg/K)
constexpr double kFreezing = 273.16;          // freezing point (K)
// Winds below this (m/s) count as this: a calm hour still mixes the canopy
// air with the air above, as the winds in and below the canopy do.
constexpr double kMinWind = 0.1;
// Free convection: the exchange above the canopy uses the wind together with
// the convective velocity scale w* = (g zi H / (rho cp T))^(1/3) of the
// surface's buoyancy flux, sqrt(u^2 + (beta w*)^2) (Beljaars 1995), with
// the height of the mixed layer zi and beta as in that form.
constexpr double kMixedLayerHeight = 1000.0;  // m
constexpr double kGustFactor = 1.0;
// The stand the short-wave shares of the parameters describe: the default
// leaf area index (sla 13 x c_u 0.36) and stem area index. A thinner stand
// absorbs less, as its long-wave emissivity is less, and passes the rest on.
constexpr double kReferenceLai = 4.68;
constexpr double kReferenceSai = 1.0;
}  // namespace slvx

#endif
