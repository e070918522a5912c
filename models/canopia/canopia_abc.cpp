#include "canopia_abc.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "canopia_checks.h"
#include "canopia_model.h"
#include "canopia_params.h"

namespace {
constexpr double kFailureCost = 1e32;
constexpr int kVariablesPerRow = 5;
constexpr double kMissingObservation = 999.9;  // |observed| at or above marks a gap

// A refusal is printed, as the other failures are, and costs kFailureCost.
double refused(const std::string& why) {
    std::printf("%s\n", why.c_str());
    std::fflush(stdout);
    return kFailureCost;
}
}  // namespace

extern "C" double abc(const double* data, int rows, int nvars, const char* const* names, const double* values,
                      int nnames, double* out) {
    CanopiaParams params;
    if (nnames > 0 && (names == nullptr || values == nullptr)) return kFailureCost;  // nothing to read
    for (int k = 0; k < nnames; ++k) {
        double* slot = findParameter(params, names[k]);
        if (slot == nullptr) {
            printParameterHelp();
            return kFailureCost;
        }
        *slot = values[k];
    }
    if (rows <= 0) return kFailureCost;
    if (nvars != kVariablesPerRow) {
        std::printf("Model requires 5 variable data but got %d\n", nvars);
        std::fflush(stdout);
        return kFailureCost;
    }
    if (data == nullptr) return kFailureCost;
    const std::string badParameter = checkCanopiaParams(params);
    if (!badParameter.empty()) return refused(badParameter);
    // Drivers are checked where an observation makes the row count; a gap
    // row may carry gaps in its drivers too, and adds nothing to the cost.
    for (int row = 0; row < rows; ++row) {
        const double* r = data + static_cast<long>(row) * kVariablesPerRow;
        if (!(std::fabs(r[0]) < kMissingObservation)) continue;
        // the row is named only once a check fails
        const std::string badDriver = checkCanopiaDrivers(params, r[1], r[2], r[3], r[4], "");
        if (!badDriver.empty()) return refused(badDriver + " at row " + std::to_string(row));
    }

    double sumAbsoluteError = 0;
    int usableRows = 0;
    for (int row = 0; row < rows; ++row) {
        const double* r = data + static_cast<long>(row) * kVariablesPerRow;
        const double observed = r[0];
        const double model = netExchange(params, r[1], r[2], r[3], r[4]);
        if (out != nullptr) out[row] = model;
        if (std::fabs(observed) < kMissingObservation) {
            sumAbsoluteError += std::fabs(observed - model);
            ++usableRows;
        }
    }
    return sumAbsoluteError / usableRows;  // 0/0 (NaN) when no row is usable
}
