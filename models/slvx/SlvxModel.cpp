// Construction, run set-up and first-record initialisation of the forest model.
#include "SlvxModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "SlvxConstants.h"
#include "SlvxParameterTable.h"

using namespace slvx;

SlvxModel::SlvxModel() {
    reserved = 0;
    for (std::size_t i = 0; i < SlvxParameterTable::size(); ++i) {
        const SlvxParameter& p = SlvxParameterTable::entries()[i];
        this->*(p.member) = p.defaultValue;
    }
}

namespace {
constexpr double kLn10 = 2.302585092994046;
}

double SlvxModel::qsat(double T) const {
    const double tC = T - kFreezing;
    const double e = 610.78 * std::exp(kLn10 * 7.5 * tC / (tC + 237.3));  // Pa
    return 0.622 * e / (p_air - 0.378 * e);
}

double SlvxModel::qsat(double T, double& slope) const {
    const double tC = T - kFreezing;
    const double e = 610.78 * std::exp(kLn10 * 7.5 * tC / (tC + 237.3));  // Pa
    const double dedT = e * kLn10 * 7.5 * 237.3 / ((tC + 237.3) * (tC + 237.3));
    const double d = p_air - 0.378 * e;
    slope = 0.622 * p_air / (d * d) * dedT;
    return 0.622 * e / d;
}

void SlvxModel::updateSoilThermalProperties() {
    cap_d = soil_density * thick_d * frac_solid * cp_sm + w_d * kCpWater;
    cap_g = fr_org * 2 * (c_ls + c_lu) * cp_org + soil_density * thick_g * frac_solid * cp_sm +
            w_g * kCpWater;
    // conductivity of a layer from its water, air and mineral fractions (W/m/K)
    auto conductivity = [this](double theta, double air) {
        return (0.025 * f_air * air + 0.596 * f_water * theta + 2.5 * f_soil * frac_solid) /
               (f_soil * frac_solid + f_air * air + f_water * theta);
    };
    lambda_g = conductivity(theta_g, air_g);
    lambda_d = conductivity(theta_d, air_d);
}

void SlvxModel::setUp() {
    rough_u = 0.1 * z_1;
    d_0 = 0.7 * z_1;
    z_c = rough_u + d_0;
    ln_obs = std::log((z_obs - d_0) / rough_u);
    ln_top = std::log((z_1 - d_0) / rough_u);
    ln_z2 = std::log(z_2 / rough_g);
    ln_zc = std::log(z_c / rough_g);

    eps_s = 1 - std::exp(-sai / (2 * diffuse_depth));
    inv_eps_u_ref = 1 / (1 - std::exp(-kReferenceLai / (2 * diffuse_depth)));
    inv_eps_s_ref = 1 / (1 - std::exp(-kReferenceSai / (2 * diffuse_depth)));
    wcap_s = 0.1 * sai;
    lai = sla * c_u;
    phi = porosity;

    air_g = porosity - theta_g;
    air_d = porosity - theta_d;
    frac_solid = 1 - porosity;

    // soil water stores (mm)
    wfc_g = theta_fc * thick_g * 1000;
    wfc_d = theta_fc * thick_d * 1000;
    wsat_g = thick_g * porosity * 1000;
    wsat_d = thick_d * porosity * 1000;
    wwilt_g = theta_wilt * thick_g * 1000;
    wwilt_d = theta_wilt * thick_d * 1000;
    // A further run starts from the water the last one left; the fractions
    // serve only a new object, or one whose fractions or layers were set.
    const bool keepWater = theta_g == left_theta_g && theta_d == left_theta_d && thick_g == left_thick_g &&
                           thick_d == left_thick_d && w_g <= wsat_g && w_d <= wsat_d;
    if (!keepWater) {
        w_g = theta_g * thick_g * 1000;
        w_d = theta_d * thick_d * 1000;
        drain = 1e-6;
    }

    beta_g = std::min(1.0, (w_g - wwilt_g) / (wfc_g - wwilt_g));
    beta_d = std::min(1.0, (w_d - wwilt_d) / (wfc_d - wwilt_d));

    psi_grad = psie * coef_b / (-1000 * thick_g);

    updateSoilThermalProperties();
}

void SlvxModel::initFirstRecord() {
    t_c = t_s = t_u = t_g = t_d = t_air;
    const double qs = qsat(t_air);
    rh_c = std::max(0.3, q_c / qs);
    if (q_c > qs) {
        q_c = qs;
        rh_c = 1;
    }
    ci = cs = co2_a;
    u_c = u_air;
}

void SlvxModel::copyRecord(const double* r) {
    year = r[0];
    day_of_year = r[1];
    hour = r[2];
    t_air = r[3];
    q_air = r[4];
    u_air = r[5];
    sw_in = r[6];
    lw_in = r[7];
    prec = r[8];
    p_air = r[9];
    co2_a = r[10] * 1e-6;  // ppm to mol/mol
}

SlvxStability stabilityCorrections(double zeta) {
    double z = std::min(zeta, 3.0);
    if (z < -3) z = -3;
    SlvxStability s;
    if (z >= 0) {
        s.psih = s.psim = 6 * std::log(1 + z);
    } else {
        s.psih = -2 * std::log((1 + std::sqrt(1 - 16 * z)) / 2);
        s.psim = 0.6 * s.psih;
    }
    return s;
}

void SlvxModel::advance() {
    stepPrecipitationAndAbsorptivity();
    stepRadiation();
    stepStabilityAndWinds();
    stepConductances();
    stepPhotosynthesis();
    stepCanopyWater();
    stepEnergyBalance();
    stepSurfaceFluxes();
    stepSoilWater();
    stepSoilHeat();
    stepCarbon();
}

bool SlvxModel::step() {
    advance();
    // A NaN or an infinity would pass into every later step and run: the
    // step that makes one writes nothing, and the run reports it.
    if (!allFinite()) return false;
    if (spinup <= 0) writeOutputRow();
    return true;
}

bool SlvxModelValues::allFinite() const {
    // The parameter and state blocks hold doubles and nothing else, up to the
    // terms, so they read as one array of them. v - v is 0 for every finite v
    // and NaN for a NaN or an infinity, so the sum of those differences is 0
    // exactly when all are finite; four partial sums, read four doubles at a
    // time, let the loop run on vector registers.
    static_assert(std::is_trivially_copyable<SlvxModelValues>::value, "plain numbers only");
    constexpr std::size_t kBlockSize = offsetof(SlvxModelValues, terms);
    static_assert(kBlockSize % sizeof(double) == 0, "doubles only");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(this);
    double z0 = 0, z1 = 0, z2 = 0, z3 = 0;
    std::size_t at = 0;
    for (; at + 4 * sizeof(double) <= kBlockSize; at += 4 * sizeof(double)) {
        double v[4];
        std::memcpy(v, bytes + at, sizeof v);
        z0 += v[0] - v[0];
        z1 += v[1] - v[1];
        z2 += v[2] - v[2];
        z3 += v[3] - v[3];
    }
    for (; at < kBlockSize; at += sizeof(double)) {
        double v;
        std::memcpy(&v, bytes + at, sizeof v);
        z0 += v - v;
    }
    double row[13];
    outputRow(row);
    for (double v : row) z1 += v - v;
    return z0 + z1 + z2 + z3 == 0;
}
