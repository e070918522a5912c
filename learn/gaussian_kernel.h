// Gaussian kernel and dot product shared by the learning modules.
#ifndef KV_LEARN_GAUSSIAN_KERNEL_H
#define KV_LEARN_GAUSSIAN_KERNEL_H

#include <cmath>
#include <cstddef>
#include <vector>

namespace kvlearn {

// exp(-c * |a - b|^2) over the first n elements of two rows; callers pass
// c = 0.5 / sigma^2.
inline double gaussianKernel(const double* a, const double* b, std::size_t n, double c) {
  double squaredDistance = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double difference = a[k] - b[k];
    squaredDistance += difference * difference;
  }
  return std::exp(-c * squaredDistance);
}

// Sum of u[k] * v[k] over the length of u (v must be at least as long); 0 for an empty u.
inline double dotProduct(const std::vector<double>& u, const std::vector<double>& v) {
  double sum = 0.0;
  for (std::size_t k = 0; k < u.size(); ++k) sum += u[k] * v[k];
  return sum;
}

}  // namespace kvlearn

#endif
