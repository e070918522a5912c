// The calibration cost of the canopy model, a plain C export for outside
// callers (no script host needed).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Mean absolute error of the net exchange against observed rows.
// data: rows x nvars doubles, each row {observed, T (C), PAR, VPD, wind};
// names/values: nnames parameter names and their values, applied in order
// over the defaults; out: null, or rows doubles that receive the model.
// Returns 1e32 for an unknown name, no rows or nvars != 5, a parameter or
// a driver of a row with an observation that no canopy has (after printing
// the reason), and for null data, names or values that it would have to
// read; NaN when no row has an observation (|observed| < 999.9).
__attribute__((visibility("default"))) double abc(const double* data, int rows, int nvars, const char* const* names,
                                                  const double* values, int nnames, double* out);

#ifdef __cplusplus
}
#endif
