#include "canopia_checks.h"

#include <cmath>
#include <cstdio>

namespace {

std::string valueText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string finiteMessage(const char* name, double value, const std::string& where) {
    if (std::isfinite(value)) return std::string();
    return std::string(name) + " must be a finite number, got " + valueText(value) + where;
}

// Arrhenius terms divide by the temperature in kelvin, T + 273.
std::string temperatureMessage(double T, const std::string& where) {
    if (std::isfinite(T) && T > -273) return std::string();
    return "temperature must be a finite number above -273 C, got " + valueText(T) + where;
}

}  // namespace

std::string checkCanopiaParams(const CanopiaParams& params) {
    double value = 0;
    if (const char* name = firstNonFiniteParameter(params, &value)) return finiteMessage(name, value, "");
    if (!(params.LAI >= 0 && params.LAI <= kCanopiaMaxLAI))
        return "LAI must lie between 0 and " + valueText(kCanopiaMaxLAI) + " m2 m-2, got " + valueText(params.LAI);
    return std::string();
}

std::string checkCanopiaLightDrivers(double T, double PAR, const std::string& where) {
    std::string why = temperatureMessage(T, where);
    if (why.empty()) why = finiteMessage("PAR", PAR, where);
    return why;
}

std::string checkCanopiaDrivers(double T, double PAR, double VPD, double wind, const std::string& where) {
    std::string why = checkCanopiaLightDrivers(T, PAR, where);
    if (why.empty()) why = finiteMessage("VPD", VPD, where);
    if (why.empty()) why = finiteMessage("wind", wind, where);
    return why;
}
