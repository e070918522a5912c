#include "cholesky.h"

#include <cmath>

namespace kvlearn {

namespace {
constexpr double kSingularPivot = 1e-14;
}  // namespace

bool choleskyFactor(double* a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    double* li = a + i * n;
    for (std::size_t j = 0; j <= i; ++j) {
      const double* lj = a + j * n;
      double s = li[j];
      for (std::size_t k = 0; k < j; ++k) s -= li[k] * lj[k];
      if (j < i) {
        li[j] = s / lj[j];
      } else {
        // A pivot that elimination reduced to rounding noise of its own
        // diagonal means a (numerically) singular matrix: its root would
        // give weights of arbitrary size rather than an error.
        if (!(s > kSingularPivot * li[i]) || !std::isfinite(s)) return false;
        li[i] = std::sqrt(s);
      }
    }
  }
  return true;
}

void choleskySolve(const double* l, std::size_t n, double* b) {
  // L z = b
  for (std::size_t i = 0; i < n; ++i) {
    const double* li = l + i * n;
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= li[k] * b[k];
    b[i] = s / li[i];
  }
  // L^T x = z
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= l[k * n + i] * b[k];
    b[i] = s / l[i * n + i];
  }
}

}  // namespace kvlearn
