#include "symmetric_kernel_matrix.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "gaussian_kernel.h"
#include "memory_limit.h"

namespace kvlearn {

namespace {

// Tiles of at most 256 rows: a tile's slices of the two vectors and of its
// column sums (4 KB each) stay in the first-level cache while the tile
// streams past once. Rows are a multiple of 4 for the unrolled loops.
constexpr std::size_t kMaxTileRows = 256;

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kCacheLine = 64;

// Both vectors' elements i, side by side, as one 16-byte value.
typedef double Pair __attribute__((vector_size(16)));

inline Pair loadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void storePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

inline Pair both(double a) { return Pair{a, a}; }

// u = A PJ over the B rows of a tile, and, off the diagonal, v = A^T PI over
// its B columns: one pass over the tile serves both triangles and both vectors.
void tileProduct(const double* a, std::size_t B, const double* PI, const double* PJ, double* u, double* v,
                 bool diagonal) {
  if (!diagonal) std::fill(v, v + 2 * B, 0.0);
  for (std::size_t i = 0; i < B; ++i) {
    const double* row = a + i * B;
    const Pair pi = loadPair(PI + 2 * i);
    Pair s0 = both(0.0), s1 = both(0.0);
    if (diagonal) {
      for (std::size_t j = 0; j < B; j += 2) {
        s0 += both(row[j]) * loadPair(PJ + 2 * j);
        s1 += both(row[j + 1]) * loadPair(PJ + 2 * j + 2);
      }
    } else {
      for (std::size_t j = 0; j < B; j += 2) {
        const Pair a0 = both(row[j]), a1 = both(row[j + 1]);
        s0 += a0 * loadPair(PJ + 2 * j);
        s1 += a1 * loadPair(PJ + 2 * j + 2);
        storePair(v + 2 * j, loadPair(v + 2 * j) + a0 * pi);
        storePair(v + 2 * j + 2, loadPair(v + 2 * j + 2) + a1 * pi);
      }
    }
    storePair(u + 2 * i, s0 + s1);
  }
}

// The (I, J) of every stored tile, in storage order.
std::vector<std::pair<std::size_t, std::size_t>> storedTiles(std::size_t T) {
  std::vector<std::pair<std::size_t, std::size_t>> tiles;
  tiles.reserve(T * (T + 1) / 2);
  for (std::size_t I = 0; I < T; ++I)
    for (std::size_t J = I; J < T; ++J) tiles.emplace_back(I, J);
  return tiles;
}

}  // namespace

SymmetricKernelMatrix::SymmetricKernelMatrix(std::size_t n) {
  if (n == 0) return;
  const std::size_t T = (n + kMaxTileRows - 1) / kMaxTileRows;
  const std::size_t B = ((n + T - 1) / T + 3) / 4 * 4;
  // T(T+1)/2 tiles of B * B doubles, checked against wrap-around and memory.
  std::size_t tiles = 0, rows = 0;
  if (__builtin_mul_overflow(T, T + 1, &tiles) || __builtin_mul_overflow(tiles / 2, B * B, &rows) ||
      !fitsInPhysicalMemory(rows, 1))
    throw std::bad_alloc();
  // A large matrix takes whole 2 MB pages, offered to the kernel as huge
  // pages: a product then streams it through a few hundred page-table
  // entries instead of 65,000 at n = 8,000 (measured 5-15% faster), and the
  // fill takes a few hundred page faults instead of tens of thousands.
  const bool huge = rows * sizeof(double) >= kHugePage;
  const std::size_t alignment = huge ? kHugePage : kCacheLine;
  const std::size_t bytes = (rows * sizeof(double) + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, bytes);
  if (!memory) throw std::bad_alloc();
  if (huge) madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: without it, ordinary pages
  values_.reset(static_cast<double*>(memory));
  n_ = n;
  tileSize_ = B;
  tileCount_ = T;
}

void SymmetricKernelMatrix::Release::operator()(double* values) const { std::free(values); }

double SymmetricKernelMatrix::at(std::size_t i, std::size_t j) const {
  const std::size_t B = tileSize_;
  if (i / B > j / B) std::swap(i, j);
  return tile(i / B, j / B)[(i % B) * B + j % B];
}

void fillKernelMatrix(SymmetricKernelMatrix& A, const double* x, std::size_t stride, std::size_t features,
                      double c, double g) {
  const std::size_t n = A.size(), B = A.tileSize();
  const auto tiles = storedTiles(A.tileCount());
  const long count = static_cast<long>(tiles.size());
#pragma omp parallel for schedule(static, 1)
  for (long t = 0; t < count; ++t) {
    const std::size_t I = tiles[t].first, J = tiles[t].second;
    double* a = A.tile(I, J);
    for (std::size_t i = 0; i < B; ++i) {
      const std::size_t gi = I * B + i;
      // A diagonal tile computes its upper half and mirrors it.
      const std::size_t from = I == J ? i : 0;
      for (std::size_t j = from; j < B; ++j) {
        const std::size_t gj = J * B + j;
        double v = 0.0;
        if (gi < n && gj < n) {
          v = gaussianKernel(x + gi * stride, x + gj * stride, features, c);
          if (gi == gj) v += g;
        }
        a[i * B + j] = v;
        if (I == J) a[j * B + i] = v;
      }
    }
  }
}

void productPair(const SymmetricKernelMatrix& A, const double* P, double* Y, std::vector<double>& partials) {
  const std::size_t T = A.tileCount(), B = A.tileSize();
  const auto tiles = storedTiles(T);
  const long count = static_cast<long>(tiles.size());
  // Per tile: its row sums (2B, for block I) then its column sums (2B, for block J).
  partials.resize(tiles.size() * 4 * B);
  double* parts = partials.data();
  // Handed out a few tiles at a time: on a machine shared with other work, a
  // thread that loses its processor leaves its tiles to the others instead
  // of holding up the step. Each tile's sums have their own place, so the
  // result does not depend on which thread took it.
#pragma omp parallel for schedule(dynamic, 4) if (count > 1)
  for (long t = 0; t < count; ++t) {
    const std::size_t I = tiles[t].first, J = tiles[t].second;
    double* u = parts + static_cast<std::size_t>(t) * 4 * B;
    tileProduct(A.tile(I, J), B, P + 2 * I * B, P + 2 * J * B, u, u + 2 * B, I == J);
  }
  const long blocks = static_cast<long>(T);
#pragma omp parallel for schedule(static) if (blocks > 1)
  for (long I = 0; I < blocks; ++I) {
    double* y = Y + 2 * static_cast<std::size_t>(I) * B;
    std::fill(y, y + 2 * B, 0.0);
    for (std::size_t J = 0; J < T; ++J) {
      const std::size_t own = static_cast<std::size_t>(I);
      const double* part = J < own ? parts + A.tileIndex(J, own) * 4 * B + 2 * B
                                   : parts + A.tileIndex(own, J) * 4 * B;
      for (std::size_t r = 0; r < 2 * B; ++r) y[r] += part[r];
    }
  }
}

}  // namespace kvlearn
