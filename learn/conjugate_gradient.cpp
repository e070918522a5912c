/*
 * Lets the conjugate-gradient template run on a stored kernel matrix by wrapping
 * parallelMatVecInto as its product function; the iteration itself stays in the template.
 */
#include "conjugate_gradient.h"

#include "parallel_mat_vec.h"

namespace kvlearn {

CgResult solveConjugateGradient(const KernelMatrix& matrix, const std::vector<double>& b,
                                double tol, CgProgress& progress) {
  auto product = [&matrix](const std::vector<double>& p, std::vector<double>& Ap) {
    parallelMatVecInto(matrix, p, Ap);
  };
  return conjugateGradient(product, b, tol, progress);
}

}  // namespace kvlearn
