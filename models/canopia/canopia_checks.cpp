/*
 * Turns parameters and drivers into one string: empty when they pass, else the message for the
 * first failure. The driver checks test the raw inputs first, then have the shared term functions
 * compute the intermediate values and walk these as a table of Term rows in order. Parameters are
 * not tested again there, so checkCanopiaParams has to pass first. Terms used only in the light
 * are left out when the result is marked dark. No state is kept between calls.
 */
#include "canopia_checks.h"

#include <cmath>
#include <cstdio>

#include "canopia_terms.h"

namespace {

std::string valueText(double value) {
    if (std::isnan(value)) return "nan";  // whatever its sign bit
    // The longest result has 17 characters, such as -1.234567891e-100, so 32 bytes also hold the
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// `where` follows the value directly, so a caller that passes one supplies its leading space.
std::string finiteMessage(const char* name, double value, const std::string& where) {
    if (std::isfinite(value)) return std::string();
    return std::string(name) + " must be a finite number, got " + valueText(value) + where;
}

// Arrhenius terms divide by the temperature in kelvin, T + 273.
std::string temperatureMessage(double T, const std::string& where) {
    // The bound is strict because T = -273 makes the divisor T + 273 zero. NaN fails the
    // comparison too, but positive infinity is caught only by isfinite.
    if (std::isfinite(T) && T > -273) return std::string();
    return "temperature must be a finite number above -273 C, got " + valueText(T) + where;
}

// A parameter or driver that a term is computed from, named in a refusal.
struct Source {
    // Aggregate initialization zeroes the unused entries of Term::from, so a row with fewer than
    // four sources ends in a null name without writing one.
    const char* name;  // null: no source
    double value;
    // Dereferenced for every source printed, so a quantity without a unit needs "" and not null.
    const char* unit;  // empty: none
};

// The enumerators index needText in termMessage, so both must keep the same order.
enum class Need { finite, positive, squarable };

// A term the model divides by, takes the square of, or carries into its
// result. Nothing is formatted unless it fails.
struct Term {
    const char* what;
    double value;
    Need need;
    Source from[4];
};

// NaN and infinity fail all three needs. Squarable accepts zero and negative values but limits the
// magnitude to about 6.7e153: 1e154 doubles to 2e154, whose square overflows.
bool holds(const Term& term) {
    switch (term.need) {
        case Need::finite: return std::isfinite(term.value);
        case Need::positive: return std::isfinite(term.value) && term.value > 0;
        // the square of its sum with another such term is finite too
        case Need::squarable: return std::isfinite((2 * term.value) * (2 * term.value));
    }
    return false;
}

// "the CO2 compensation point must be finite and positive, got 0 from
// temperature -272.9 C"
std::string termMessage(const Term& term, const std::string& where) {
    static const char* const needText[] = {"finite", "finite and positive", "finite and small enough to square"};
    std::string text = std::string(term.what) + " must be " + needText[static_cast<int>(term.need)] + ", got " +
                       valueText(term.value) + " from ";
    // The bound is tested before the entry is read, since a row with four sources has no null name
    // to stop at.
    int count = 0;
    while (count < 4 && term.from[count].name != nullptr) ++count;
    for (int k = 0; k < count; ++k) {
        // Two sources read "a and b", three read "a, b and c": only the last one is joined by
        // "and".
        if (k > 0) text += k + 1 == count ? " and " : ", ";
        text += std::string(term.from[k].name) + " " + valueText(term.from[k].value);
        if (*term.from[k].unit != '\0') text += std::string(" ") + term.from[k].unit;
    }
    return text + where;
}

// The first term that fails, as a message; empty when all hold.
template <size_t N>
std::string firstFailingTerm(const Term (&terms)[N], const std::string& where) {
    // Row order decides which failure is reported when several terms fail, so causes belong before
    // the terms that build on them.
    for (const Term& term : terms)
        if (!holds(term)) return termMessage(term, where);
    return std::string();
}

const char* const kEnergy = "kJ mol-1";  // the unit the formulas read energies in
const char* const kRate = "umol m-2 s-1";

}  // namespace

std::string checkCanopiaParams(const CanopiaParams& params) {
    double value = 0;
    // Finiteness comes first, so the range tests below compare ordinary numbers and their messages
    // never have to explain a NaN.
    if (const char* name = firstNonFiniteParameter(params, &value)) return finiteMessage(name, value, "");
    // Both ends are accepted: LAI 0 and LAI 50 pass.
    if (!(params.LAI >= 0 && params.LAI <= kCanopiaMaxLAI))
        return "LAI must lie between 0 and " + valueText(kCanopiaMaxLAI) + " m2 m-2, got " + valueText(params.LAI);
    // Stomatal conductance divides by it, and Ci starts from 0.7 of it.
    if (!(params.CO2 > 0)) return "CO2 must be above 0 umol mol-1, got " + valueText(params.CO2);
    return std::string();
}

std::string checkCanopiaLightDrivers(const CanopiaParams& p, double T, double PAR, const std::string& where) {
    std::string why = temperatureMessage(T, where);
    if (why.empty()) why = finiteMessage("PAR", PAR, where);
    if (!why.empty()) return why;
    // Computed only once T and PAR have passed, so the division by T + 273 is never by zero.
    const CanopiaLightTerms t = canopiaLightTerms(p, T, PAR);
    const Source temperature{"temperature", T, "C"};
    const Term always[] = {
        {"the temperature factor of non-leaf respiration", t.nonLeafRespirationFactor, Need::positive,
         {{"ee", p.ee, kEnergy}, temperature}},
        {"the respiration", t.Re, Need::finite,
         {{"re25", p.re25, kRate}, {"fre", p.fre, kRate}, {"LAI", p.LAI, "m2 m-2"}, temperature}},
    };
    why = firstFailingTerm(always, where);
    // In the dark lightResponseExchange returns -Re alone, so J is not tested and `why` is
    // returned empty.
    if (!why.empty() || t.dark) return why;
    const Term inTheLight[] = {
        {"the electron transport rate", t.J, Need::finite,
         {{"jmax", p.jmax, kRate}, {"qn", p.qn, ""}, {"ext", p.ext, ""}, {"PAR", PAR, kRate}}},
    };
    return firstFailingTerm(inTheLight, where);
}

std::string checkCanopiaDrivers(const CanopiaParams& p, double T, double PAR, double VPD, double wind,
                                const std::string& where) {
    std::string why = temperatureMessage(T, where);
    if (why.empty()) why = finiteMessage("PAR", PAR, where);
    if (why.empty()) why = finiteMessage("VPD", VPD, where);
    if (why.empty()) why = finiteMessage("wind", wind, where);
    if (!why.empty()) return why;
    // VPD is not an input of these terms. It is tested for finiteness only, and netExchange treats
    // a negative value as 0.
    const CanopiaTerms t = canopiaTerms(p, T, PAR, wind);
    const Source temperature{"temperature", T, "C"};
    // Rd and Re are tested as a sum because netExchange returns -Rd - Re in the dark: two finite
    // values can still overflow together, and a sum that is finite proves both parts finite.
    const Term always[] = {
        {"the temperature factor of leaf respiration", t.leafRespirationFactor, Need::positive,
         {{"ed", p.ed, kEnergy}, temperature}},
        {"the temperature factor of non-leaf respiration", t.nonLeafRespirationFactor, Need::positive,
         {{"ee", p.ee, kEnergy}, temperature}},
        {"the respiration of leaves and non-leaf material", t.Rd + t.Re, Need::finite,
         {{"rd25", p.rd25, kRate}, {"LAI", p.LAI, "m2 m-2"}, {"re25", p.re25, kRate}, temperature}},
    };
    why = firstFailingTerm(always, where);
    if (!why.empty() || t.dark) return why;
    // These rows guard the arithmetic of netExchange: es divides the relative humidity, and
    // positive gammaStar and Kx keep the denominators Ci + 2 * gammaStar and Kx + Ci above zero.
    // Vc and J need no sign, only room for the square of their sum.
    const Term inTheLight[] = {
        {"the CO2 compensation point", t.gammaStar, Need::positive, {temperature}},
        {"the saturation vapour pressure", t.es, Need::positive, {temperature}},
        {"the temperature response of vmax", t.carboxylationFactor, Need::positive,
         {{"ep", p.ep, kEnergy}, {"ea", p.ea, kEnergy}, {"opt", p.opt, "C"}, temperature}},
        // the co-limitation of carboxylation and electron transport squares them
        {"the carboxylation capacity", t.Vc, Need::squarable,
         {{"vmax", p.vmax, kRate}, {"LAI", p.LAI, "m2 m-2"}, temperature}},
        {"the electron transport rate", t.J, Need::squarable,
         {{"jmax", p.jmax, kRate}, {"qn", p.qn, ""}, {"abs", p.abs, ""}, {"PAR", PAR, kRate}}},
        {"the light reduction of leaf respiration", t.lightReduction, Need::positive,
         {{"abs", p.abs, ""}, {"PAR", PAR, kRate}}},
        {"the respiration of leaves in the light and of non-leaf material", t.RdLight + t.Re, Need::finite,
         {{"rd25", p.rd25, kRate}, {"abs", p.abs, ""}, {"re25", p.re25, kRate}, {"PAR", PAR, kRate}}},
        {"the boundary-layer conductance of a leaf", t.leafConductance, Need::positive,
         {{"dim", p.dim, "m"}, {"wind", wind, "m s-1"}}},
        {"the Michaelis constant Kx", t.Kx, Need::positive, {{"O2", p.O2, "mmol mol-1"}, temperature}},
    };
    return firstFailingTerm(inTheLight, where);
}
