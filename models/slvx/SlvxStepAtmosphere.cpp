// Time-step sections 1 to 4: precipitation rate, radiation, stability,
// winds and conductances.
#include <algorithm>
#include <cmath>

#include "SlvxConstants.h"
#include "SlvxModel.h"

using namespace slvx;

void SlvxModel::stepPrecipitationAndAbsorptivity() {
    prec = prec / dt;  // mm per step to kg/m2/s
    eps_u = 1 - std::exp(-lai / (2 * diffuse_depth));
}

void SlvxModel::stepRadiation() {
    SlvxStepTerms& s = terms;
    const double Tu4 = t_u * t_u * (t_u * t_u), Ts4 = t_s * t_s * (t_s * t_s), Tg4 = t_g * t_g * (t_g * t_g);

    // longwave (W/m2)
    s.Lnet = lw_in - eps_u * kSigma * Tu4 - (1 - eps_u) * eps_s * kSigma * Ts4 -
             (1 - eps_s) * (1 - eps_u) * kSigma * Tg4;
    s.Ls = eps_u * eps_s * kSigma * Tu4 + eps_s * kSigma * Tg4 + eps_s * (1 - eps_u) * lw_in -
           2 * eps_s * kSigma * Ts4;
    s.Lg = (1 - eps_s) * eps_u * kSigma * Tu4 + (1 - eps_s) * (1 - eps_u) * lw_in +
           eps_s * kSigma * Ts4 - kSigma * Tg4;
    s.Lu = (1 - eps_s) * eps_u * kSigma * Tg4 + eps_s * eps_u * kSigma * Ts4 + eps_u * lw_in -
           2 * eps_u * kSigma * Tu4;

    // shortwave (W/m2): leaves and stems absorb the shares of the parameters
    // in the stand of the defaults (LAI 4.68, sai 1) and in a denser one; a
    // thinner one absorbs them times its long-wave emissivity over that of
    // the stand of the defaults, so nothing without leaves or stems, and the
    // ground receives the rest of what the stand does not reflect
    s.leafShare = std::min(1.0, eps_u * inv_eps_u_ref);
    const double stemShare = std::min(1.0, eps_s * inv_eps_s_ref);
    if (sw_in > 0) {
        s.Su = (1 - reflectivity - transm_u) * sw_in * s.leafShare;
        s.Ss = transm_u * (1 - transm_s) * sw_in * stemShare;
        s.Sg = (1 - reflectivity) * sw_in - s.Su - s.Ss;
        s.Sc = s.Su + s.Ss;
        s.PAR = 0.4432 * sw_in;
    } else {
        s.Su = s.Ss = s.Sg = s.Sc = s.PAR = 0;
    }
    // all the column absorbs: the canopy's and the ground's short-wave and the net long-wave
    s.Rn = s.Sc + s.Sg + s.Lnet;
}

void SlvxModel::stepStabilityAndWinds() {
    SlvxStepTerms& s = terms;
    s.rho = p_air / (287.04 * t_c);

    s.L1 = ln_obs;
    s.zeta1 = aboveCanopyStability(shf_total);
    // below the canopy, at the ground's roughness length
    s.zeta2 = rough_g * kVonKarman * kGravity * shf_ground /
              (ustar_2g * ustar_2g * ustar_2g * ((t_c + t_g) / 2) * (-s.rho * kCpAir));
    const SlvxStability ground = stabilityCorrections(s.zeta2);
    s.psih2 = ground.psih;
    s.psim2 = ground.psim;

    // wind at the canopy top and its extinction through the canopy (m/s)
    s.utop = std::max(0.1, (ln_top + s.psim1) * ustar_a1 / kVonKarman);
    s.aw = lai > 0 ? std::sqrt(0.2 * lai * z_1 /
                               std::pow(6 * leaf_width * leaf_width * z_1 / (3.141593 * lai), 0.333333))
                   : 0;  // no leaves, no extinction
    u_c = std::max(0.1, s.utop * std::exp((z_c / z_1 - 1) * s.aw));
    s.ub = std::max(0.1, s.utop * std::exp((z_2 / z_1 - 1) * s.aw));

    ustar_2g = kVonKarman * s.ub / (ln_z2 + s.psim2);
}

double SlvxModel::aboveCanopyStability(double H, double excess) {
    SlvxStepTerms& s = terms;
    // zeta = z / L with the Obukhov length L = -rho cp T ustar^3 / (k g H)
    // of the sensible heat H (W/m2) and the friction velocity as they stand
    const double T = (t_air + t_c) / 2;  // K
    const double zeta = z_c * kVonKarman * kGravity * H / (ustar_a1 * ustar_a1 * ustar_a1 * T * (-s.rho * kCpAir));
    // The profile is integrated from the roughness length, where zeta is
    // smaller by the heights' ratio, to the reference height: the corrected
    // logarithm stays positive however unstable the air.
    const SlvxStability above = stabilityCorrections(zeta);
    const SlvxStability atRoughness = stabilityCorrections(zeta * rough_u / (z_obs - d_0));
    s.psih1 = above.psih - atRoughness.psih;
    s.psim1 = above.psim - atRoughness.psim;
    double D1 = (s.L1 + s.psih1) * (s.L1 + s.psim1);
    if (D1 == 0) D1 = 0.1;

    // Free convection: the wind is joined by the convective velocity scale
    // w* = (g zi H / (rho cp T))^(1/3) of the sensible heat (m/s). With the
    // canopy air `excess` K warmer than the air above, free convection alone
    // carries at least the flux of its own w*, rho cp k^2 beta w* excess / D1,
    // which gives w* = sqrt(g zi k^2 beta excess / (D1 T)): the bound for an
    // H that lags behind the weather (a calm morning after a stable night).
    constexpr double kBuoyancy = kGravity * kMixedLayerHeight;  // g zi (m2/s2)
    const double wStarCubed = H > 0 ? kBuoyancy * H / (s.rho * kCpAir * T) : 0;  // of H (m3/s3)
    double wStar = 0;
    if (excess > 0 && D1 > 0)
        wStar = std::sqrt(kBuoyancy * kVonKarman * kVonKarman * kGustFactor * excess / (D1 * T));
    if (wStarCubed > wStar * wStar * wStar) wStar = std::cbrt(wStarCubed);
    const double wind = std::max(u_air, kMinWind);
    s.wind = wStar > 0 ? std::sqrt(wind * wind + kGustFactor * kGustFactor * wStar * wStar) : wind;
    ustar_a1 = kVonKarman * s.wind / (s.L1 + s.psim1);
    s.ga = kVonKarman * kVonKarman * s.wind / D1;  // m/s
    // turbulence carries vapour as it carries heat
    s.gaw = s.ga;
    return zeta;
}

void SlvxModel::stepConductances() {
    SlvxStepTerms& s = terms;
    const double k2 = kVonKarman * kVonKarman;

    const double L2 = ln_zc;
    const double D2 = (L2 + s.psim2) * (L2 + s.psih2);
    s.gg = k2 * u_c / D2;
    s.ggw = s.gg;

    // leaf and stem boundary layers, from mol/m2/s to m/s with the molar
    // volume of air 0.029 / rho (m3/mol), as the stomata use
    const double molarVolume = 0.029 / s.rho;
    const double ru = std::sqrt(u_c / dim_u);
    s.ghu = std::max(0.159, 0.135 * ru) * molarVolume;
    s.gvu = std::max(0.173, 0.147 * ru) * molarVolume;

    const double rs = std::sqrt(u_c / dim_s);
    s.ghs = std::max(0.159, 0.135 * rs) * molarVolume;
    s.gvs = std::max(0.173, 0.147 * rs) * molarVolume;

    s.gbc = std::min(10.0, std::max(0.1, 0.11 * ru));  // one leaf's, mol/m2/s
}
