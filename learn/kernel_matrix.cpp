#include "kernel_matrix.h"

#include <new>

#include "gaussian_kernel.h"
#include "memory_limit.h"

namespace kvlearn {

KernelMatrix::KernelMatrix(std::size_t n) {
  if (n == 0) return;
  if (!fitsInPhysicalMemory(n, n)) throw std::bad_alloc();
  rows_ = new double*[n]();
  n_ = n;
  try {
    for (std::size_t i = 0; i < n; ++i) rows_[i] = new double[n];
  } catch (...) {
    release();
    throw;
  }
}

KernelMatrix::~KernelMatrix() { release(); }

void KernelMatrix::release() {
  if (rows_ != nullptr) {
    for (std::size_t i = 0; i < n_; ++i) delete[] rows_[i];
    delete[] rows_;
  }
  rows_ = nullptr;
  n_ = 0;
}

void fillKernelMatrix(KernelMatrix& A, const double* x, std::size_t stride, std::size_t features, double c,
                      double g) {
  const long n = static_cast<long>(A.size());
#pragma omp parallel for schedule(static, 1)
  for (long i = 0; i < n; ++i) {
    const double* xi = x + static_cast<std::size_t>(i) * stride;
    double* Ai = A[i];
    for (long j = i; j < n; ++j) {
      double v = gaussianKernel(xi, x + static_cast<std::size_t>(j) * stride, features, c);
      if (j == i) v += g;
      Ai[j] = v;
    }
  }
#pragma omp parallel for schedule(static)
  for (long i = 0; i < n; ++i) {
    double* Ai = A[i];
    for (long j = 0; j < i; ++j) Ai[j] = A[j][i];
  }
}

}  // namespace kvlearn
