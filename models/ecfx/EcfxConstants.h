// Physical constants of the site model and the formulas its components
// share: saturation vapour pressure, the limit on surface temperatures,
// the rate temperature response and the pool turnover.
#ifndef ECFX_CONSTANTS_H
#define ECFX_CONSTANTS_H

#include <algorithm>
#include <cmath>

namespace ecfx {

constexpr double kCpAir = 1010.0;             // specific heat of air (J kg-1 K-1)
constexpr double kMolarRatio = 0.622;         // molar mass of water over that of air
constexpr double kSigma = 5.6697e-8;          // Stefan-Boltzmann (W m-2 K-4)
constexpr double kZeroCelsius = 273.15;       // K at 0 C
constexpr double kLatentHeat = 2.2647e6;      // latent heat of vaporisation (J kg-1)
constexpr double kMolarMassWater = 0.018016;  // kg mol-1
constexpr double kMolarMassAir = 0.028964;    // kg mol-1
constexpr double kGasConstant = 8.314;        // J mol-1 K-1
// Water vapour diffuses this many times faster than CO2 through stomata,
// and through a leaf's boundary layer (the ratio of the diffusivities, and
// its 2/3 power for a laminar boundary layer).
constexpr double kStomatalVapourRatio = 1.6;
constexpr double kBoundaryVapourRatio = 1.37;
constexpr double kCpWater = 4180.0;           // specific heat of water (J kg-1 K-1)
constexpr double kCpDryMatter = 1920.0;       // specific heat of dry plant matter (J kg-1 K-1)
constexpr double kRT298 = 2.477572;           // gas constant times 298 K (kJ mol-1)
constexpr double kCarbonPerUmol = 1.2e-8;     // kgC per umol of CO2
constexpr double kSecondsPerYear = 3.1536e7;  // s
constexpr double kNoObservation = -9999.9;    // observed flux of a line without one
constexpr double kObservationLimit = 999.9;   // |observed| below this takes part in comparisons
constexpr int kMaxSubStep = 300;             // longest sub-step (s) the checks accept
constexpr double kRadiationRounding = 1.0;    // global radiation down to -this (W m-2) is read as measured
// The soil surface's resistance to evaporation, exp(a - b W) (s m-1) with W
// the top layer's water over its porosity (Sellers et al. 1992, J. Geophys.
// Res. 97(D17)): some 440 s m-1 half wet, 52 s m-1 saturated.
constexpr double kSoilResistanceLog = 8.206;    // ln(s m-1) at W = 0
constexpr double kSoilResistanceSlope = 4.255;  // ln(s m-1) per unit of W

// The soil surface's resistance (s m-1) to evaporation at relative wetness
// W of the top layer (0 dry to 1 saturated).
inline double soilSurfaceResistance(double wetness) {
    return std::exp(kSoilResistanceLog - kSoilResistanceSlope * std::min(std::max(wetness, 0.0), 1.0));
}

// A conductance of g mol m-2 s-1 as m s-1: times the volume of a mole of
// air, its molar mass over the density rho (kg m-3), whatever gas it passes.
inline double molarToSpeed(double g, double rho) { return g * kMolarMassAir / rho; }

// Saturation vapour pressure (kPa) at a temperature in C.
inline double saturationPressure(double celsius) {
    return 0.611 * std::exp(17.502 * celsius / (celsius + 240.97));
}

// Saturation vapour pressure (kPa) at a temperature in K.
inline double saturationPressureK(double kelvin) { return saturationPressure(kelvin - kZeroCelsius); }

// Relative growth of the saturation vapour pressure with temperature (K-1)
// at a temperature in K.
inline double saturationGrowth(double kelvin) {
    const double t = kelvin - kZeroCelsius + 240.97;
    return 17.502 * 240.97 / (t * t);
}

// Growth of the saturation specific humidity (kg kg-1 K-1) with
// temperature (K) at a pressure P (kPa).
inline double saturationSlope(double kelvin, double P) {
    return kMolarRatio / P * saturationPressureK(kelvin) * saturationGrowth(kelvin);
}

// Rate factor of activation energy E (kJ mol-1) at T (K): 1 at 298 K.
inline double rateFactor(double kelvin, double energy) {
    return std::exp((kelvin - 298.0) * energy / (kelvin * kRT298));
}

// Share of a pool with residence time t (s) lost in dt seconds, so that a
// pool left alone keeps 1 % after t.
inline double turnoverShare(double residenceSeconds, double dt) {
    const double k = -std::log(0.01) / residenceSeconds;
    return 1.0 - std::exp(-k * dt);
}

}  // namespace ecfx

#endif
