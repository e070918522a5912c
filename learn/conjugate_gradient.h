// Conjugate-gradient solve of A x = b for a symmetric positive definite A,
// given either as a stored kernel matrix or as a product function.
#ifndef KV_LEARN_CONJUGATE_GRADIENT_H
#define KV_LEARN_CONJUGATE_GRADIENT_H

#include <cmath>
#include <vector>

#include "cg_progress.h"
#include "gaussian_kernel.h"
#include "kernel_matrix.h"

namespace kvlearn {

constexpr int kMaxCgIterations = 100000;
constexpr long kMinParallelElements = 4096;

enum class CgStatus {
  Converged,     // r.r fell to tol times its starting value
  NotConverged,  // the iteration limit stopped the loop; x is the last iterate
  Breakdown      // p.Ap was not positive or a value was not finite: A is
                 // singular or indefinite (or the data held NaN/inf)
};

struct CgResult {
  std::vector<double> x;
  CgStatus status = CgStatus::Converged;
  int iterations = 0;
  double rr = 0.0;
};

// The iteration itself. product(p, Ap) writes A p into Ap (sized like p);
// it may run parallel loops, which end before it returns. Progress calls
// happen on the calling thread between parallel loops.
template <class Product>
CgResult conjugateGradient(Product&& product, const std::vector<double>& b, double tol,
                           CgProgress& progress) {
  const long n = static_cast<long>(b.size());
  // Element-wise loops below this length cost more to share out than to run;
  // each element is computed the same way either way.
  const bool shareElements = n >= kMinParallelElements;
  CgResult result;
  std::vector<double>& x = result.x;
  x.resize(b.size());
  std::vector<double> r(b.size()), p(b.size()), Ap(b.size());
  double* xs = x.data();
  double* rs = r.data();
  double* ps = p.data();
  const double* bs = b.data();
#pragma omp parallel for schedule(static) if (shareElements)
  for (long i = 0; i < n; ++i) {
    xs[i] = 0.0;
    rs[i] = bs[i];
    ps[i] = bs[i];
  }

  double rr = dotProduct(r, r);
  const double threshold = rr * tol;
  if (!std::isfinite(rr)) {
    result.status = CgStatus::Breakdown;
    result.rr = rr;
    return result;
  }
  int j = 0;
  bool limitReached = false;
  // rr == 0 means x is exact; with a negative tolerance the loop would
  // otherwise go on to divide 0 by 0.
  while (rr > threshold && rr > 0.0) {
    progress.iteration(j, rr, threshold);
    product(p, Ap);
    double pAp = 0.0;
    for (long k = 0; k < n; ++k) pAp += Ap[k] * p[k];
    if (!(pAp > 0.0) || !std::isfinite(pAp)) {
      result.status = CgStatus::Breakdown;
      result.iterations = j;
      result.rr = rr;
      return result;
    }
    const double alpha = rr / pAp;
    const double* Aps = Ap.data();
#pragma omp parallel for schedule(static) if (shareElements)
    for (long i = 0; i < n; ++i) {
      xs[i] += alpha * ps[i];
      rs[i] -= alpha * Aps[i];
    }
    const double rrNext = dotProduct(r, r);
    if (!std::isfinite(rrNext)) {
      result.status = CgStatus::Breakdown;
      result.iterations = j;
      result.rr = rrNext;
      return result;
    }
    const double beta = rrNext / rr;
#pragma omp parallel for schedule(static) if (shareElements)
    for (long i = 0; i < n; ++i) ps[i] = rs[i] + beta * ps[i];
    ++j;
    rr = rrNext;
    if (j > kMaxCgIterations - 1) {
      limitReached = true;
      break;
    }
  }
  const bool converged = !(limitReached && rr > threshold);
  progress.finished(j, rr, threshold, converged);
  result.status = converged ? CgStatus::Converged : CgStatus::NotConverged;
  result.iterations = j;
  result.rr = rr;
  return result;
}

// The solve with a stored matrix.
CgResult solveConjugateGradient(const KernelMatrix& matrix, const std::vector<double>& b,
                                double tol, CgProgress& progress);

}  // namespace kvlearn

#endif
