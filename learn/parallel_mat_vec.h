// Product of a stored kernel matrix with a vector, rows in parallel.
#ifndef KV_LEARN_PARALLEL_MAT_VEC_H
#define KV_LEARN_PARALLEL_MAT_VEC_H

#include <cstddef>
#include <vector>

#include "kernel_matrix.h"

namespace kvlearn {

// Sum of row[j] * x[j] for j < n. Four interleaved partial sums let the
// compiler use vector registers; the order is fixed, so the result does not
// depend on which thread computes the row.
double rowDot(const double* row, const double* x, std::size_t n);

// y[i] = sum_j matrix[i][j] * x[j]; y gets the length of x.
std::vector<double> parallelMatVec(const KernelMatrix& matrix, const std::vector<double>& x);

// The same product written into an existing vector (resized to the length of x).
void parallelMatVecInto(const KernelMatrix& matrix, const std::vector<double>& x,
                        std::vector<double>& y);

}  // namespace kvlearn

#endif
