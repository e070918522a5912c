// The aerodynamic record of a plant layer or of the soil surface, and the
// stability-corrected conductance and in-canopy wind profile.
#ifndef ECFX_AERODYNAMICS_H
#define ECFX_AERODYNAMICS_H

namespace ecfx {

struct AeroState {
    double d = 0;            // displacement height (m)
    double z0 = 0;           // roughness length for momentum (m)
    double z0h = 0;          // roughness length for heat (m)
    double z12 = 0;          // exchange height (m)
    double top = 0;          // top height h (m)
    double bottom = 0;       // lower height (m)
    double zref = 0;         // reference height (m)
    double ga = 0;           // aerodynamic conductance (m s-1)
    double gav = 0;          // vapour conductance 0.622 ga (m s-1)
    double uExchange = 0;    // wind speed at z12 (m s-1)
    double uTop = 0;         // wind speed at the top (m s-1)
    double uBottom = 0;      // wind speed at the lower height (m s-1)
    double ustar = 0;        // friction velocity (m s-1)
    double density = 0;      // air density of the last call (kg m-3)
    double mixingLength = 0; // m
};

// Fills the conductance, winds, friction velocity, density and mixing
// length of `a` from its heights. rho air density (kg m-3), H sensible heat
// flux upward (W m-2), T air temperature (K), U wind above (m s-1), n
// element density index, w element size (m).
void aeroConductance(AeroState& a, double rho, double H, double T, double U, double n, double w);

// Boundary-layer conductances (m s-1, at least 0.01) for heat and water
// vapour of elements of size `size` (m) in the exchange wind and air
// density of `a`.
double heatConductance(const AeroState& a, double size);
double vapourConductance(const AeroState& a, double size);

}  // namespace ecfx

#endif
