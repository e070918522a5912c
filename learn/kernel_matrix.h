// A dense n x n matrix whose rows are allocated one by one and reached
// through a table of row pointers: the general matrix of the single-system
// solve. Training keeps its symmetric kernel matrix in half the room
// (symmetric_kernel_matrix.h).
#ifndef KV_LEARN_KERNEL_MATRIX_H
#define KV_LEARN_KERNEL_MATRIX_H

#include <cstddef>

namespace kvlearn {

class KernelMatrix {
public:
  // Throws std::bad_alloc when n * n doubles cannot be had (including when
  // they would exceed the machine's physical memory, where the allocation
  // itself might still succeed and the fill would be killed later).
  explicit KernelMatrix(std::size_t n);
  ~KernelMatrix();
  KernelMatrix(const KernelMatrix&) = delete;
  KernelMatrix& operator=(const KernelMatrix&) = delete;
  KernelMatrix(KernelMatrix&& other) noexcept : n_(other.n_), rows_(other.rows_) {
    other.n_ = 0;
    other.rows_ = nullptr;
  }

  std::size_t size() const { return n_; }
  double* operator[](std::size_t i) { return rows_[i]; }
  const double* operator[](std::size_t i) const { return rows_[i]; }

private:
  void release();

  std::size_t n_ = 0;
  double** rows_ = nullptr;
};

}  // namespace kvlearn

#endif
