// A bracketing root finder for one equation in one unknown.
#pragma once

#include <functional>

// Brent's method: a root of g in [lo, hi], where g(lo) and g(hi) differ in
// sign (or one of them is 0), to within `tolerance` in the unknown. Writes
// the root and returns true; returns false when the ends do not bracket a
// root or the method does not settle within its iteration limit.
bool brentRoot(const std::function<double(double)>& g, double lo, double hi, double tolerance, double* root);
