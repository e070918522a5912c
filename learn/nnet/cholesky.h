// Cholesky factorisation and solve of a dense symmetric positive definite
// matrix stored row-major.
#ifndef KV_NNET_CHOLESKY_H
#define KV_NNET_CHOLESKY_H

#include <cstddef>

namespace kvlearn {

// Overwrites the lower triangle of the n x n matrix a with L, a = L L^T.
// Returns false when a pivot is not positive, not finite, or no more than
// 1e-14 of its diagonal element: the matrix is singular or indefinite and L
// would hold NaN or noise.
bool choleskyFactor(double* a, std::size_t n);

// Solves L L^T x = b in place of b, with L in the lower triangle of l.
void choleskySolve(const double* l, std::size_t n, double* b);

}  // namespace kvlearn

#endif
