// Time-step sections 10 and 11: water of the two soil layers and soil heat
// with the ground heat flux.
#include <algorithm>
#include <cmath>

#include "SlvxModel.h"

void SlvxModel::stepSoilWater() {
    SlvxStepTerms& s = terms;
    const double b = coef_b;

    theta_g = w_g / (1000 * thick_g);
    theta_d = w_d / (1000 * thick_d);
    const double sg = theta_g / phi, sd = theta_d / phi;  // relative saturations

    const double pg = std::exp(-b * std::log(sg)), pd = std::exp(-b * std::log(sd));  // sg^-b, sd^-b
    const double psi_g = psie * pg;  // suction (mm)
    const double psi_d = psie * pd;
    const double Kg = 0.0032 * sg * sg * sg / (pg * pg);  // hydraulic conductivity (mm/s), 0.0032 sg^(2b+3)
    const double Kd = 0.0032 * sd * sd * sd / (pd * pd);

    // exchange from the top to the deep layer (mm/s): gravity over the
    // distance between the layers' middles, (thick_g + thick_d) / 2, plus the
    // pull of the drier layer's greater suction, through both half layers
    double Q = (1000 * (thick_d + thick_g) + 2 * (psi_d - psi_g)) /
               (1000 * thick_g / Kg + 1000 * thick_d / Kd);

    const double Fi = 0.0032 * (psi_grad * sg + 1 - psi_grad);  // infiltration capacity (mm/s)
    const double Pin = s.Du + s.Pg + s.Ds;

    // what the soil cannot take runs off (mm)
    double lost = (Pin - std::min(Fi, Pin)) * dt;
    double W = w_g + (std::min(Fi, Pin) - s.Eg) * dt;
    // Over a long step or into a thin layer the exchange of the step's start
    // would overshoot: it gives at most what the giving layer holds above its
    // wilting point.
    Q = std::min(Q, std::max(0.0, W - wwilt_g) / dt);
    Q = std::max(Q, -std::max(0.0, w_d - s.Tr2 * dt - wwilt_d) / dt);
    W -= Q * dt;
    if (W > wsat_g) {
        const double excess = W - wsat_g;
        const double room = std::max(0.0, wsat_d - w_d);
        w_d += std::min(excess, room);
        lost += excess - std::min(excess, room);
        W = wsat_g;
    }
    // The top layer is held at its wilting point with water from the deep
    // layer, as far as the deep layer holds any; a deficit it cannot cover
    // stays in the top layer, which then lies below its wilting point.
    double a = 0;
    if (W < wwilt_g) {
        a = std::max(W - wwilt_g, -std::max(0.0, w_d + (Q - s.Tr2) * dt));
        W -= a;
    }

    // The deep layer drains what the conductivity of the step before lets
    // through, but never below its wilting point: a layer that lies there
    // keeps its water, and one below it gains none it was not given.
    double Z = w_d + (a / dt + Q - s.Tr2) * dt;
    s.drainage = std::min(drain, std::max(0.0, (Z - wwilt_d) / dt));  // mm/s
    Z -= s.drainage * dt;
    if (Z > wsat_d) {
        const double excess = Z - wsat_d;
        const double room = wsat_g - W;
        W += std::min(excess, room);
        lost += excess - std::min(excess, room);
        Z = wsat_d;
    }

    w_g = W;
    w_d = Z;
    s.runoff = lost / dt;
    drain = Kd;  // for the next step
    left_theta_g = theta_g;
    left_theta_d = theta_d;
    left_thick_g = thick_g;
    left_thick_d = thick_d;

    beta_g = std::min(1.0, (W - wwilt_g) / (wfc_g - wwilt_g));
    beta_d = std::min(1.0, (Z - wwilt_d) / (wfc_d - wwilt_d));

    air_d = porosity - theta_d;
    air_g = porosity - theta_g;
    updateSoilThermalProperties();
}

void SlvxModel::stepSoilHeat() {
    SlvxStepTerms& s = terms;
    // the deep layer receives what the energy balance conducted down from the
    // ground, through the same conductance over the step (W/m2/K), which
    // keeps kgd dt / cap_d below 1
    const double t_d_before = t_d;
    t_d = t_d + (t_g - t_d) * s.kgd * dt / cap_d;

    // positive when the soil gives off heat (W/m2), with the ground's heat
    // capacity of the energy balance
    s.G = (t_d_before - t_d) * cap_d / dt + (s.Tg0 - t_g) * s.capG / dt;
}
