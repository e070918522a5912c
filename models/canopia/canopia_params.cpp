/*
 * Connects parameter names to the members of CanopiaParams through one constant table. Lookup by
 * name, the help text and the search for non-finite values all walk that table, so a new row takes
 * effect in all three. A member without a row could be neither set by name nor caught as NaN or
 * infinite.
 */
#include "canopia_params.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct ParameterEntry {
    const char* name;
    // A pointer to member names a field without an object; params.*entry.member applies it to the
    // instance at hand.
    double CanopiaParams::*member;
    const char* description;
};

// In the order the help text lists them (not the storage order). The
// descriptions are the printed help text, which callers compare whole: the
// energies' "(J mol-1)" stays, though the formulas read them in kJ mol-1.
const ParameterEntry parameterTable[] = {
    {"vmax", &CanopiaParams::vmax, "Carboxylation rate at optimal temperature (umol m-2 s-1)"},
    {"jmax", &CanopiaParams::jmax, "Electron transport rate at optimal temperature (umol m-2 s-1)"},
    {"opt", &CanopiaParams::opt, "Optimal temperature the Boltzmann function (C)"},
    {"ep", &CanopiaParams::ep, "Enthalpy term of the Boltzmann function (J mol-1)"},
    {"ea", &CanopiaParams::ea, "Activation energy of the Boltzmann function (J mol-1)"},
    {"qn", &CanopiaParams::qn, "quantum yield coefficient"},
    {"rd25", &CanopiaParams::rd25, "Dark respiration rate at T=25C (umol m-2 s-1)"},
    {"ed", &CanopiaParams::ed, "Activation energy of dark tespiration (J mol-1)"},
    {"re25", &CanopiaParams::re25, "Respiration rate of non-leaf material at T=25C (umol m-2 s-1)"},
    {"ee", &CanopiaParams::ee, "Activation energy of re25 (J mol-1)"},
    {"g0", &CanopiaParams::g0, "Minimum stomatal conductance of water vapor (mol m-2 s-1)"},
    {"g1", &CanopiaParams::g1, "Sensitivity coefficient"},
    {"vpd", &CanopiaParams::vpd, "Sensitivity coefficient (VPD)"},
    {"dim", &CanopiaParams::dim, "leaf size (m)"},
    {"abs", &CanopiaParams::abs, "absorptivity"},
    {"ext", &CanopiaParams::ext, "extinction coefficient"},
    {"fre", &CanopiaParams::fre, "factor for LAI to RE (umol m-2 s-1)"},
    {"LAI", &CanopiaParams::LAI, "leaf area index (m2 m-2)"},
    {"O2", &CanopiaParams::O2, "O2 concentration (mmol mol-1)"},
    {"CO2", &CanopiaParams::CO2, "CO2 concentration (umol mol-1)"},
};

// Table order becomes line order here, and each line, the last included, ends in a newline.
std::string buildHelpText() {
    std::string text = "Valid names for parameters:\n";
    for (const ParameterEntry& entry : parameterTable) {
        text += entry.name;
        text += ": ";
        text += entry.description;
        text += '\n';
    }
    return text;
}

}  // namespace

// The result points into `params`, so it is valid only while that object lives. Values written
// through it are not checked here; checkCanopiaParams does that before a computation.
double* findParameter(CanopiaParams& params, const char* name) {
    // strcmp must not be given a null pointer.
    if (name == nullptr) return nullptr;
    for (const ParameterEntry& entry : parameterTable)
        if (std::strcmp(entry.name, name) == 0) return &(params.*entry.member);
    return nullptr;
}

const std::string& parameterHelpText() {
    // Built on the first call and then shared, so the returned reference stays valid after the
    // call.
    static const std::string text = buildHelpText();
    return text;
}

void printParameterHelp() {
    std::fputs(parameterHelpText().c_str(), stdout);
    // Flushed at once, so the text is out before the caller goes on to report its failure.
    std::fflush(stdout);
}

// *value is written only when a name is returned. The name is a string literal from the table and
// does not depend on the lifetime of `params`.
const char* firstNonFiniteParameter(const CanopiaParams& params, double* value) {
    for (const ParameterEntry& entry : parameterTable)
        if (!std::isfinite(params.*entry.member)) {
            *value = params.*entry.member;
            return entry.name;
        }
    return nullptr;
}
