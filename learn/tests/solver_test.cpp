// Unit tests of the Gaussian kernel, the products and the conjugate-gradient
// solve, against closed-form results.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "cg_progress.h"
#include "conjugate_gradient.h"
#include "conjugate_gradient_pair.h"
#include "gaussian_kernel.h"
#include "kernel_matrix.h"
#include "memory_limit.h"
#include "parallel_mat_vec.h"
#include "symmetric_kernel_matrix.h"

using namespace kvlearn;

namespace {

// Records every progress call.
class RecordingProgress : public CgProgress {
public:
  // One entry per iteration() call in call order, so the size counts the reports and the front is
  // the first step reported.
  std::vector<int> iterations;
  // Stays at -1 until finished() is called, which no step count can equal.
  int finishedAt = -1;
  // Starts true, so a false seen by a test can only have come from finished().
  bool converged = true;
  void iteration(int j, double, double) override { iterations.push_back(j); }
  void finished(int j, double, double, bool ok) override {
    finishedAt = j;
    converged = ok;
  }
};

// The eigenvalues of such a matrix are its diagonal entries, so a test picks the spectrum
// directly. Off-diagonal zeros are written out, so nothing depends on what a new KernelMatrix
// holds.
KernelMatrix diagonalMatrix(const std::vector<double>& diagonal) {
  KernelMatrix a(diagonal.size());
  for (std::size_t i = 0; i < diagonal.size(); ++i)
    for (std::size_t j = 0; j < diagonal.size(); ++j) a[i][j] = i == j ? diagonal[i] : 0.0;
  return a;
}

}  // namespace

TEST(GaussianKernel, MatchesClosedForm) {
  const double a[] = {0.0, 0.0, 7.0};
  const double b[] = {3.0, 4.0, -7.0};
  const double sigma = 2.0;
  // With sigma = 2 this is 0.5 / 4 = 0.125. The first two elements differ by 3 and 4, so the
  // exponent is -0.125 * 25 = -25/8.
  const double c = 0.5 / (sigma * sigma);
  EXPECT_DOUBLE_EQ(gaussianKernel(a, b, 2, c), std::exp(-25.0 / 8.0));  // third element ignored
  EXPECT_DOUBLE_EQ(gaussianKernel(a, a, 3, c), 1.0);
  // With no features the squared distance is an empty sum, so the kernel is exp(0) = 1 even for
  // different points.
  EXPECT_DOUBLE_EQ(gaussianKernel(a, b, 0, c), 1.0);
  // Taking in the third element adds (7 - (-7))^2 = 196 to the squared distance.
  EXPECT_DOUBLE_EQ(gaussianKernel(a, b, 3, c), std::exp(-c * (9.0 + 16.0 + 196.0)));
}

// The first argument sets the length: 1*3 + 2*4 = 11, and the 100 in the longer second vector must
// not enter the sum.
TEST(DotProduct, EmptyAndLengthOfFirst) {
  EXPECT_EQ(dotProduct({}, {1.0, 2.0}), 0.0);
  EXPECT_EQ(dotProduct({1.0, 2.0}, {3.0, 4.0, 100.0}), 11.0);
}

TEST(ParallelMatVec, ProductOfAllSizes) {
  // Row lengths around the four-way unrolling, every thread count.
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 33u}) {
    KernelMatrix a(n);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = 1.0 + 0.5 * static_cast<double>(i);
      // Starting at -3 mixes signs within a row: for n = 2 the entries are -3, -2, -1, 0.
      for (std::size_t j = 0; j < n; ++j) a[i][j] = static_cast<double>(i * n + j) - 3.0;
    }
    const std::vector<double> y = parallelMatVec(a, x);
    ASSERT_EQ(y.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      double want = 0.0;
      for (std::size_t j = 0; j < n; ++j) want += a[i][j] * x[j];
      // The reference sums left to right while rowDot adds interleaved partial sums, so the two
      // may differ in rounding. The absolute term keeps the limit above zero when the expected
      // value is near zero.
      EXPECT_NEAR(y[i], want, 1e-12 * std::fabs(want) + 1e-12) << "n=" << n << " i=" << i;
    }
  }
}

// The square of 2^33 is 2^66 and that of 2^40 is 2^80. Both wrap to 0 in 64 bits, so an unchecked
// size would look like a tiny allocation instead of failing.
TEST(KernelMatrix, RefusesMoreThanMemory) {
  EXPECT_THROW(KernelMatrix(std::size_t(1) << 40), std::bad_alloc);
  EXPECT_THROW(KernelMatrix(std::size_t(1) << 33), std::bad_alloc);  // n*n*8 overflows
  EXPECT_FALSE(fitsInPhysicalMemory(~0ull, 2));
  EXPECT_TRUE(fitsInPhysicalMemory(1000, 1000));
  KernelMatrix empty(0);
  EXPECT_EQ(empty.size(), 0u);
}

// For b = 0 the vector x = 0 is already exact, so no iteration is reported and the closing line is
// the whole output.
TEST(ConjugateGradient, ZeroRightHandSidePrintsFinalLineOnly) {
  KernelMatrix a = diagonalMatrix({2.0, 3.0});
  ConsoleProgress progress;
  testing::internal::CaptureStdout();
  CgResult result = solveConjugateGradient(a, {0.0, 0.0}, 1e-9, progress);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "0 0 0\n");
  EXPECT_EQ(result.status, CgStatus::Converged);
  EXPECT_EQ(result.x, (std::vector<double>{0.0, 0.0}));
}

// A system without unknowns counts as solved: the result is an empty x with the status Converged,
// not an error.
TEST(ConjugateGradient, EmptySystem) {
  KernelMatrix a(0);
  RecordingProgress progress;
  CgResult result = solveConjugateGradient(a, {}, 1e-9, progress);
  EXPECT_TRUE(result.x.empty());
  EXPECT_EQ(result.status, CgStatus::Converged);
}

TEST(ConjugateGradient, SolvesSymmetricSystem) {
  // A = [[4,1,0],[1,3,1],[0,1,2]], x* = (1,-2,3) -> b = A x*.
  KernelMatrix a(3);
  const double values[3][3] = {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = values[i][j];
  RecordingProgress progress;
  // The tolerance applies to squared norms, so 1e-30 asks for a residual of about 1e-15 relative
  // to b. The right-hand side is 4-2 = 2, 1-6+3 = -2 and -2+6 = 4.
  CgResult result = solveConjugateGradient(a, {2.0, -2.0, 4.0}, 1e-30, progress);
  ASSERT_EQ(result.status, CgStatus::Converged);
  EXPECT_NEAR(result.x[0], 1.0, 1e-12);
  EXPECT_NEAR(result.x[1], -2.0, 1e-12);
  EXPECT_NEAR(result.x[2], 3.0, 1e-12);
  // Three steps suffice for three unknowns without rounding; the fourth is allowance for it.
  EXPECT_LE(result.iterations, 4);  // n steps in exact arithmetic
  EXPECT_EQ(progress.iterations.front(), 0);
}

TEST(ConjugateGradient, ReportsEveryHundredthIterationOnConsole) {
  // A diagonal with widely spread eigenvalues takes several hundred steps.
  std::vector<double> diagonal(600);
  // The entries run from 1 to 1 + 0.01 * 599^2 = 3589.01, and that ratio is what makes the solve
  // slow enough to print several lines.
  for (std::size_t i = 0; i < diagonal.size(); ++i) diagonal[i] = 1.0 + 1e-2 * double(i * i);
  KernelMatrix a = diagonalMatrix(diagonal);
  std::vector<double> b(diagonal.size(), 1.0);
  ConsoleProgress console;
  RecordingProgress recording;
  testing::internal::CaptureStdout();
  CgResult result = solveConjugateGradient(a, b, 1e-9, console);
  const std::string out = testing::internal::GetCapturedStdout();
  // The same system is solved again with the recording observer, so that the number of reports can
  // be compared with the count the console run printed.
  solveConjugateGradient(a, b, 1e-9, recording);
  ASSERT_EQ(result.status, CgStatus::Converged);
  ASSERT_GT(result.iterations, 200);
  // Lines: 0, 100, 200, ... then the final count.
  std::vector<int> printed;
  std::size_t at = 0;
  // Each turn reads the integer that opens a line, since stoi stops at the first character after
  // it, then jumps past the newline. The loop relies on the output ending in a newline: without
  // one, npos + 1 is 0 and the scan would start over.
  while (at < out.size()) {
    printed.push_back(std::stoi(out.substr(at)));
    at = out.find('\n', at) + 1;
  }
  // Counts the multiples of 100 among steps 0 to iterations - 1. For 250 iterations that is 249 /
  // 100 + 1 = 3 (0, 100, 200), and the closing line makes four. For 300 it is still 3, because 300
  // appears only as the closing count.
  const int hundreds = (result.iterations - 1) / 100 + 1;
  ASSERT_EQ(printed.size(), std::size_t(hundreds + 1));
  for (int k = 0; k < hundreds; ++k) EXPECT_EQ(printed[k], 100 * k);
  EXPECT_EQ(printed.back(), result.iterations);
  // Steps 0 to iterations - 1 are reported once each; the final count goes to finished() alone.
  EXPECT_EQ(int(recording.iterations.size()), result.iterations);
  // Residual rule: the true residual is small relative to b.
  double rr = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double r = b[i] - diagonal[i] * result.x[i];
    rr += r * r;
    bb += b[i] * b[i];
  }
  // Both sides are squared norms, as in the solver's tolerance. The extra 1 percent covers
  // rounding between the residual the solver stopped on and the one recomputed here from x.
  EXPECT_LE(rr, 1e-9 * bb * 1.01);
}

// Conjugate gradients divide by p.Ap. Starting from p = b = (1, 1) this is 1 - 1 = 0, so no step
// length exists.
TEST(ConjugateGradient, IndefiniteSystemIsABreakdown) {
  KernelMatrix a = diagonalMatrix({1.0, -1.0});
  RecordingProgress progress;
  CgResult result = solveConjugateGradient(a, {1.0, 1.0}, 1e-9, progress);
  EXPECT_EQ(result.status, CgStatus::Breakdown);
  // A NaN in b spreads into each dot product it takes part in, and the solve must report that as a
  // breakdown rather than as convergence or a spent iteration limit.
  CgResult nan = solveConjugateGradient(diagonalMatrix({1.0, 1.0}), {NAN, 1.0}, 1e-9, progress);
  EXPECT_EQ(nan.status, CgStatus::Breakdown);
}

TEST(ConjugateGradient, StopsAfterOneHundredThousandIterations) {
  // A non-symmetric matrix with a positive symmetric part: p.Ap stays
  // positive, but the iteration has no reason to converge. One thread: a
  // 2 x 2 product gains nothing from more, and 100000 joins cost time.
  omp_set_num_threads(1);
  KernelMatrix a(2);
  // The off-diagonal terms 10*p0*p1 and -10*p0*p1 cancel in p.Ap, leaving p0^2 + p1^2. The
  // breakdown test therefore does not fire and only the iteration limit ends the solve.
  a[0][0] = 1.0; a[0][1] = 10.0;
  a[1][0] = -10.0; a[1][1] = 1.0;
  RecordingProgress recording;
  CgResult result = solveConjugateGradient(a, {1.0, 0.5}, 1e-12, recording);
  ASSERT_EQ(result.status, CgStatus::NotConverged);
  EXPECT_EQ(result.iterations, kMaxCgIterations);
  EXPECT_FALSE(recording.converged);
  EXPECT_EQ(recording.finishedAt, kMaxCgIterations);

  ConsoleProgress console;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  solveConjugateGradient(a, {1.0, 0.5}, 1e-12, console);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  // The text spells out the limit, so a change of kMaxCgIterations has to be carried over to these
  // strings.
  EXPECT_EQ(err, "Failed to converge in 100000 loops.\n");
  EXPECT_EQ(out.substr(0, 2), "0 ");
  // 99900 is the last multiple of 100 below the limit; the line for 100000 is the closing one.
  EXPECT_NE(out.find("\n99900 "), std::string::npos);
  EXPECT_NE(out.find("\n100000 "), std::string::npos);
}

TEST(ConjugateGradient, SilentInlineFormStillReportsFailure) {
  // The setting outlasts this test, so a test whose outcome or running time depends on the thread
  // count sets its own.
  omp_set_num_threads(1);
  KernelMatrix a(2);
  a[0][0] = 1.0; a[0][1] = 10.0;
  a[1][0] = -10.0; a[1][1] = 1.0;
  // With both flags set, standard output stays empty even for the step lines and the closing line,
  // while the failure message still reaches standard error.
  ConsoleProgress silent(true, true);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  solveConjugateGradient(a, {1.0, 0.5}, 1e-12, silent);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to converge in 100000 loops.\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ConjugateGradient, SameBitsOnOneAndManyThreads) {
  // 301 is 4 * 75 + 1, so each row also has an element left over after the four-way unrolled part.
  const std::size_t n = 301;
  std::vector<double> points(n);
  for (std::size_t i = 0; i < n; ++i) points[i] = std::sin(double(i) * 0.37) * 3.0;
  KernelMatrix a(n);
  // A Gaussian kernel matrix has no negative eigenvalues, so adding 0.1 on the diagonal keeps them
  // all at 0.1 or more and the solve converges.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      a[i][j] = gaussianKernel(&points[i], &points[j], 1, 2.0) + (i == j ? 0.1 : 0.0);
  std::vector<double> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = std::cos(double(i));
  RecordingProgress progress;
  omp_set_num_threads(1);
  const CgResult one = solveConjugateGradient(a, b, 1e-12, progress);
  omp_set_num_threads(8);
  const CgResult eight = solveConjugateGradient(a, b, 1e-12, progress);
  // Equal counts come first: if one run stopped a step earlier, comparing the solutions bit by bit
  // would say nothing about the products.
  ASSERT_EQ(one.iterations, eight.iterations);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(one.x[i], eight.x[i]) << i;  // bitwise
}

namespace {

// Points on a curve in the plane, two features each.
std::vector<double> curvePoints(std::size_t n) {
  // Point i lies at 2i and 2i + 1, which is why the tests pass a stride of 2 to fillKernelMatrix.
  std::vector<double> points(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    points[2 * i] = std::sin(double(i) * 0.37);
    points[2 * i + 1] = std::cos(double(i) * 0.11) * 0.5;
  }
  return points;
}

// Sizes around the tile boundaries: one tile, several, and uneven last ones;
// 700 is past 2 MB of tiles, so its matrix lies on huge pages.
const std::size_t kTileSizes[] = {1, 2, 3, 5, 255, 256, 257, 300, 513, 700};

// The order in which the reports of two sides reach one console.
class SideLog : public CgProgress {
public:
  // Both sides append to one shared vector, so it shows their order relative to each other.
  // Entries look like "a0" for a step and "aend12" for the end.
  SideLog(std::vector<std::string>& log, const char* side) : log_(log), side_(side) {}
  void iteration(int j, double, double) override { log_.push_back(side_ + std::to_string(j)); }
  void finished(int j, double, double, bool) override { log_.push_back(side_ + "end" + std::to_string(j)); }

private:
  // Held by reference: the vector must outlive both observers.
  std::vector<std::string>& log_;
  std::string side_;
};

}  // namespace

TEST(SymmetricKernelMatrix, HoldsEveryEntryOfTheKernelOnce) {
  const double c = 2.0, g = 0.1;
  for (std::size_t n : kTileSizes) {
    const std::vector<double> x = curvePoints(n);
    SymmetricKernelMatrix a(n);
    ASSERT_GE(a.paddedSize(), n);
    // The tile size is n / T rounded up, then up again to a multiple of 4, which adds less than 4
    // rows per tile. For n = 257 there are 2 tiles of 129, raised to 132, so 264 rows and a
    // padding of 7, below 8.
    ASSERT_LT(a.paddedSize() - n, 4 * a.tileCount());  // padding stays small
    fillKernelMatrix(a, x.data(), 2, 2, c, g);
    for (std::size_t i = 0; i < a.paddedSize(); ++i)
      for (std::size_t j = 0; j < a.paddedSize(); ++j) {
        // The condition guards the indexing as well: x has only n points, so it must not be read
        // for padding rows or columns.
        const double want =
            i < n && j < n ? gaussianKernel(&x[2 * i], &x[2 * j], 2, c) + (i == j ? g : 0.0) : 0.0;
        // Exact equality is meant. Below the diagonal the stored value was computed with the two
        // points swapped, so the kernel has to be symmetric to the last bit.
        ASSERT_EQ(a.at(i, j), want) << "n=" << n << " i=" << i << " j=" << j;
      }
  }
  // 2^40 rows make T = 2^32 tiles a side, and T * (T + 1) = 2^64 + 2^32 already overflows, so the
  // constructor throws before it allocates.
  EXPECT_THROW(SymmetricKernelMatrix(std::size_t(1) << 40), std::bad_alloc);
  EXPECT_EQ(SymmetricKernelMatrix(0).size(), 0u);
}

TEST(SymmetricKernelMatrix, ProductOfTwoVectorsOnAnyThreadCount) {
  for (std::size_t n : kTileSizes) {
    const std::vector<double> x = curvePoints(n);
    SymmetricKernelMatrix a(n);
    fillKernelMatrix(a, x.data(), 2, 2, 1.5, 0.25);
    // Tiles are read at full width, so P needs paddedSize entries per vector, with zeros past n.
    std::vector<double> p(2 * a.paddedSize(), 0.0), partials;
    for (std::size_t i = 0; i < n; ++i) {
      // The two interleaved vectors differ, so a product that mixed them up would not match.
      p[2 * i] = 1.0 + 0.5 * double(i % 7);
      p[2 * i + 1] = std::sin(double(i));
    }
    // The results need the padded length too, because productPair writes whole blocks.
    std::vector<double> one(p.size()), many(p.size());
    omp_set_num_threads(1);
    productPair(a, p.data(), one.data(), partials);
    omp_set_num_threads(8);
    productPair(a, p.data(), many.data(), partials);
    for (std::size_t i = 0; i < n; ++i)
      for (int k = 0; k < 2; ++k) {
        double want = 0.0;
        for (std::size_t j = 0; j < n; ++j) want += a.at(i, j) * p[2 * j + k];
        EXPECT_NEAR(one[2 * i + k], want, 1e-12 * (1.0 + std::fabs(want))) << "n=" << n << " i=" << i;
        // The direct sum above is matched within rounding only, but the two thread counts must
        // agree exactly, because the partial sums are added in a fixed order.
        ASSERT_EQ(one[2 * i + k], many[2 * i + k]) << "n=" << n << " i=" << i;  // bitwise
      }
  }
}

TEST(ConjugateGradientPair, EachSideFollowsItsOwnSolve) {
  const std::size_t n = 300;
  const std::vector<double> x = curvePoints(n);
  SymmetricKernelMatrix packed(n);
  fillKernelMatrix(packed, x.data(), 2, 2, 2.0, 0.1);
  KernelMatrix full(n);
  // The full matrix is copied from the packed one, so both solvers work on identical entries and
  // differ only in how they sum.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) full[i][j] = packed.at(i, j);
  std::vector<double> ones(n, 1.0), y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = std::cos(double(i));
  std::vector<std::string> log;
  SideLog first(log, "a"), second(log, "b");
  const CgPairResult pair = solveConjugateGradientPair(packed, ones, y, 1e-12, first, second);
  RecordingProgress quiet;
  const CgResult alone[2] = {solveConjugateGradient(full, ones, 1e-12, quiet),
                             solveConjugateGradient(full, y, 1e-12, quiet)};
  const CgResult* sides[2] = {&pair.first, &pair.second};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(sides[k]->status, CgStatus::Converged);
    EXPECT_EQ(sides[k]->iterations, alone[k].iterations) << k;
    // The products sum in another order, so the two iterates part by rounding only.
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(sides[k]->x[i], alone[k].x[i], 1e-6) << k;
  }
  // Every report of the first side, then every report of the second.
  std::vector<std::string> want;
  // A side with k iterations leaves k step entries, 0 to k - 1, and one end entry carrying k.
  for (int j = 0; j < pair.first.iterations; ++j) want.push_back("a" + std::to_string(j));
  want.push_back("aend" + std::to_string(pair.first.iterations));
  for (int j = 0; j < pair.second.iterations; ++j) want.push_back("b" + std::to_string(j));
  want.push_back("bend" + std::to_string(pair.second.iterations));
  // The order matters as much as the content: a log running a0, b0, a1 would fail.
  EXPECT_EQ(log, want);
}

TEST(ConjugateGradientPair, ZeroSideStopsAtOnceAndTheOtherGoesOn) {
  const std::size_t n = 40;
  const std::vector<double> x = curvePoints(n);
  SymmetricKernelMatrix a(n);
  fillKernelMatrix(a, x.data(), 2, 2, 2.0, 0.5);
  std::vector<std::string> log;
  SideLog first(log, "a"), second(log, "b");
  const CgPairResult pair = solveConjugateGradientPair(a, std::vector<double>(n, 0.0),
                                                       std::vector<double>(n, 1.0), 1e-9, first, second);
  EXPECT_EQ(pair.first.iterations, 0);
  for (double v : pair.first.x) EXPECT_EQ(v, 0.0);
  EXPECT_GT(pair.second.iterations, 0);
  // The least possible log is the first side's end, one step of the second side and its end. The
  // assertion also guards the indexing below.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "aend0");
  EXPECT_EQ(log[1], "b0");
  // A side that breaks down ends the pair when it is the first.
  std::vector<double> bad(n, 1.0);
  bad[3] = NAN;
  // The observers are reused, so the log keeps growing here; its entries were checked before this
  // call.
  const CgPairResult broken = solveConjugateGradientPair(a, bad, std::vector<double>(n, 1.0), 1e-9, first, second);
  EXPECT_EQ(broken.first.status, CgStatus::Breakdown);
}
