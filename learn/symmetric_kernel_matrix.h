// The kernel matrix K + I/gamma kept as its upper triangle of square tiles,
// and its product with two vectors at once.
#ifndef KV_LEARN_SYMMETRIC_KERNEL_MATRIX_H
#define KV_LEARN_SYMMETRIC_KERNEL_MATRIX_H

#include <cstddef>
#include <memory>
#include <vector>

namespace kvlearn {

// A symmetric n x n matrix stored as the tiles (I, J), I <= J, of a grid of
// tileCount x tileCount square tiles of tileSize rows: about n^2 / 2 doubles
// instead of n^2. Each tile is one contiguous row-major block, so a product
// streams every stored value exactly once. Rows and columns past n (up to
// tileCount * tileSize) hold zeros. The tiling depends on n only, never on
// the thread count, so products give the same bits on any number of threads.
class SymmetricKernelMatrix {
public:
  // Throws std::bad_alloc when the tiles do not fit in physical memory.
  explicit SymmetricKernelMatrix(std::size_t n);

  std::size_t size() const { return n_; }
  std::size_t tileSize() const { return tileSize_; }
  std::size_t tileCount() const { return tileCount_; }
  std::size_t paddedSize() const { return tileSize_ * tileCount_; }
  // Tile (I, J) of the upper triangle, I <= J: tileSize rows of tileSize.
  double* tile(std::size_t I, std::size_t J) { return values_.get() + tileOffset(I, J); }
  const double* tile(std::size_t I, std::size_t J) const { return values_.get() + tileOffset(I, J); }
  // Entry (i, j) of the whole matrix, from whichever triangle holds it.
  double at(std::size_t i, std::size_t j) const;
  // Position of tile (I, J), I <= J, in the order the tiles are stored.
  std::size_t tileIndex(std::size_t I, std::size_t J) const { return I * tileCount_ - I * (I - 1) / 2 + (J - I); }
  std::size_t storedTiles() const { return tileCount_ * (tileCount_ + 1) / 2; }

private:
  std::size_t tileOffset(std::size_t I, std::size_t J) const { return tileIndex(I, J) * tileSize_ * tileSize_; }

  std::size_t n_ = 0;
  std::size_t tileSize_ = 0;
  std::size_t tileCount_ = 0;
  struct Release {
    void operator()(double* values) const;
  };
  std::unique_ptr<double[], Release> values_;
};

// Fills A with K + I/gamma over n rows of x: K[i][j] = gaussianKernel of the
// first `features` values of rows i and j (rows `stride` values apart),
// c = 1/(2 sigma^2), g = 1/gamma on the diagonal. Tiles are filled in
// parallel, each by one thread.
void fillKernelMatrix(SymmetricKernelMatrix& A, const double* x, std::size_t stride, std::size_t features,
                      double c, double g);

// Y = A P for two vectors at once, stored interleaved: P[2i + k] is element i
// of vector k, for i < paddedSize (the padding of P must be zero). Every tile
// is read once for both vectors and both of its triangles; its two partial
// products are summed into Y in a fixed order afterwards, so the result
// does not depend on the thread count. `partials` is the caller's scratch,
// kept across products (sized here).
void productPair(const SymmetricKernelMatrix& A, const double* P, double* Y, std::vector<double>& partials);

}  // namespace kvlearn

#endif
