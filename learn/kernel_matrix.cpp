/*
 * Allocates and frees the matrix row by row, giving back the rows already made when a later one
 * fails.
 */
#include "kernel_matrix.h"

#include <new>

#include "memory_limit.h"

namespace kvlearn {

KernelMatrix::KernelMatrix(std::size_t n) {
  if (n == 0) return;
  if (!fitsInPhysicalMemory(n, n)) throw std::bad_alloc();
  // Zeroed entries let release() run on a half-filled table, since delete[] ignores null.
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

}  // namespace kvlearn
