/*
 * Multiplies a square matrix by a vector row by row, sharing the rows among OpenMP threads from 64
 * rows up.
 */
#include "parallel_mat_vec.h"

namespace kvlearn {

double rowDot(const double* row, const double* x, std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    s0 += row[j] * x[j];
    s1 += row[j + 1] * x[j + 1];
    s2 += row[j + 2] * x[j + 2];
    s3 += row[j + 3] * x[j + 3];
  }
  // Leftover elements join s0: with n = 10 the loop above covers 0 to 7 and this one 8 and 9.
  for (; j < n; ++j) s0 += row[j] * x[j];
  return (s0 + s1) + (s2 + s3);
}

void parallelMatVecInto(const KernelMatrix& matrix, const std::vector<double>& x,
                        std::vector<double>& y) {
  const long n = static_cast<long>(x.size());
  y.resize(x.size());
  const double* xs = x.data();
  double* ys = y.data();
#pragma omp parallel for schedule(static) if (n >= 64)
  // Each pass writes only its own ys[i], so no locking is needed; x and y must be different
  // vectors.
  for (long i = 0; i < n; ++i) ys[i] = rowDot(matrix[i], xs, static_cast<std::size_t>(n));
}

std::vector<double> parallelMatVec(const KernelMatrix& matrix, const std::vector<double>& x) {
  std::vector<double> y;
  parallelMatVecInto(matrix, x, y);
  return y;
}

}  // namespace kvlearn
