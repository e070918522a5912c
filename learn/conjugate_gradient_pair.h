// The conjugate-gradient solve of A x = b for two right-hand sides at once,
// one product of the stored symmetric matrix per step for both.
#ifndef KV_LEARN_CONJUGATE_GRADIENT_PAIR_H
#define KV_LEARN_CONJUGATE_GRADIENT_PAIR_H

#include <vector>

#include "cg_progress.h"
#include "conjugate_gradient.h"
#include "symmetric_kernel_matrix.h"

namespace kvlearn {

struct CgPairResult {
  CgResult first;
  CgResult second;
};

// Each right-hand side follows exactly the iteration and stopping rule of
// conjugateGradient (its own rr, threshold, step lengths and iteration
// count); they only share the pass over the matrix that computes A p for
// both. A side that has stopped keeps its x while the other goes on.
// The reports come as two solves one after the other would give them: all
// of the first side's, then the second's (held back until the first ends).
// A breakdown of the first side ends both (the caller gives up on the
// training), with nothing of the second side reported.
CgPairResult solveConjugateGradientPair(const SymmetricKernelMatrix& A, const std::vector<double>& b1,
                                        const std::vector<double>& b2, double tol, CgProgress& progress1,
                                        CgProgress& progress2);

}  // namespace kvlearn

#endif
