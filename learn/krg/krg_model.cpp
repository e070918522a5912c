// Training and prediction of the kernel regression.
#include "krg_model.h"

#include <cmath>
#include <cstdio>

#include "conjugate_gradient.h"
#include "conjugate_gradient_pair.h"
#include "gaussian_kernel.h"
#include "symmetric_kernel_matrix.h"

namespace kvlearn {

namespace {

// Only Breakdown stops the training. Any other status lets the x of that solve be used, so this is
// no test of convergence.
void requireSolved(const CgResult& solve) {
  if (solve.status == CgStatus::Breakdown)
    throw KrgError("singular system");
}

}  // namespace

void KrgModel::trainStored(const std::vector<double>& z, std::vector<double>& eta,
                           std::vector<double>& nu, const std::vector<double>& ones,
                           const std::vector<double>& y) {
  // A smaller sigma makes the kernel fall off faster: the default 0.06 gives c = 0.5 / 0.0036,
  // about 138.9.
  const double c = 0.5 / (sigma * sigma);
  const double g = 1.0 / gamma;
  const uint64_t features = cols - 1;
  SymmetricKernelMatrix A(rows);
  fillKernelMatrix(A, z.data(), cols, features, c, g);

  std::printf("solving...\n");
  ConsoleProgress progress;
  // One progress object can serve both sides because their reports arrive one solve after the
  // other, never interleaved.
  CgPairResult solved = solveConjugateGradientPair(A, ones, y, tolerance, progress, progress);
  // The first side has to be tested first: when it breaks down the pair solve ends early and the
  // second result means nothing.
  requireSolved(solved.first);
  requireSolved(solved.second);
  std::printf("\n");
  eta.swap(solved.first.x);
  nu.swap(solved.second.x);
}

// Trades time for memory: no matrix is stored, but each product evaluates all n * n kernel entries
// again, without using the symmetry. The results take the same roles as in trainStored, so train()
// can use either.
void KrgModel::trainInline(const std::vector<double>& z, std::vector<double>& eta,
                           std::vector<double>& nu, const std::vector<double>& ones,
                           const std::vector<double>& y) {
  const double c = 0.5 / (sigma * sigma);
  const double g = 1.0 / gamma;
  const uint64_t features = cols - 1;
  const long n = static_cast<long>(rows);
  const double* zs = z.data();

  // u = (K + I/gamma) v with every kernel entry computed afresh.
  auto inlineMatVec = [&](const std::vector<double>& v, std::vector<double>& u) {
    const double* vs = v.data();
    double* us = u.data();
#pragma omp parallel for schedule(static) if (n >= 64)
    // Each pass writes only us[i] and keeps its own sum, so the threads need no locking.
    for (long i = 0; i < n; ++i) {
      const double* zi = zs + static_cast<uint64_t>(i) * cols;
      double sum = 0.0;
      for (long j = 0; j < n; ++j) {
        double k = gaussianKernel(zi, zs + static_cast<uint64_t>(j) * cols, features, c);
        // A row compared with itself has kernel value exp(0) = 1, so the diagonal becomes 1 +
        // 1/gamma, or 1.1 with the default gamma of 10.
        if (j == i) k += g;
        sum += k * vs[j];
      }
      us[i] = sum;
    }
  };

  std::printf("solving inline...\n");
  ConsoleProgress progress(true, verbose == 0);
  CgResult first = conjugateGradient(inlineMatVec, ones, tolerance, progress);
  requireSolved(first);
  CgResult second = conjugateGradient(inlineMatVec, y, tolerance, progress);
  requireSolved(second);
  std::printf("\n");
  eta.swap(first.x);
  nu.swap(second.x);
}

// Needs columnStatistics() to have run on the same training rows, because normalisedRows() reads
// the minima and maxima it leaves. Solves one system for eta (right-hand side all ones) and one
// for nu (the targets), then combines the two into bias and weights.
void KrgModel::train() {
  std::printf("sample rows: %llu\n", static_cast<unsigned long long>(rows));
  std::printf("sample cols: %llu\n", static_cast<unsigned long long>(cols));
  std::printf("sigma: %g\n", sigma);
  std::printf("gamma: %g\n", gamma);
  std::printf("tolerance: %g\n", tolerance);
  std::printf("training preparation...\n");

  const std::vector<double> z = normalisedRows(trainingData, rows, cols, cols);
  const std::vector<double> ones(rows, 1.0);
  std::vector<double> y(rows);
  // The target is the last value of its row: with cols = 3, row 1 has it at index 1 * 3 + 2 = 5.
  // It is normalised too, so weights and bias are in normalised units.
  for (uint64_t i = 0; i < rows; ++i) y[i] = z[i * cols + cols - 1];

  std::vector<double> eta, nu;
  if (inlineFlag == 0)
    trainStored(z, eta, nu, ones, y);
  else
    trainInline(z, eta, nu, ones, y);

  double sumNu = 0.0, sumEta = 0.0;
  for (uint64_t i = 0; i < rows; ++i) {
    sumNu += nu[i];
    sumEta += eta[i];
  }
  // This choice makes the weights sum to zero, up to rounding: sum(nu - eta * bias) = sumNu -
  // sumEta * bias. With sumNu = 1 and sumEta = 4 the bias is 0.25.
  bias = sumNu / sumEta;
  // A solve that did not move (a tolerance of 1 or more) leaves eta at 0.
  if (!std::isfinite(bias)) throw KrgError("singular system");
  std::vector<double> weights(rows);
  for (uint64_t i = 0; i < rows; ++i) weights[i] = nu[i] - eta[i] * bias;
  // assign keeps the storage when the size is unchanged, so a buffer handed
  // out by an earlier run keeps pointing at live memory.
  results.assign(weights.begin(), weights.end());
  std::printf("Train completed.\n");
  std::fflush(stdout);
}

// Needs columnStatistics() of the rows the weights were trained on, since the same scaling must be
// applied here and then undone for the target.
void KrgModel::predict() {
  if (verbose) std::printf("predicting...\n");
  const double c = 0.5 / (sigma * sigma);
  const uint64_t features = cols - 1;
  // Index features, which is cols - 1, is the target column.
  const double yMin = columnMinima[features];
  const double yRange = columnRange(features);

  // Everything the loop reads is gathered before results and distances are
  // rewritten: the weights, training rows or new rows may be buffers this
  // model handed out itself.
  const std::vector<double> weights(predictionWeights, predictionWeights + rows);
  // Here the width leaves out the target, so rows lie features apart, not cols apart as in
  // train().
  const std::vector<double> zTrain = normalisedRows(trainingData, rows, cols, features);
  // New rows are scaled by the training extremes, so a value outside the training range lands
  // outside 0 to 1.
  const std::vector<double> zNew = normalisedRows(newData, newRowCount, stride, features);
  std::vector<double> predictions(newRowCount), newDistances(newRowCount);

  const long n = static_cast<long>(newRowCount);
  const long trainingRows = static_cast<long>(rows);
  const double* zt = zTrain.data();
  const double* zn = zNew.data();
  const double* w = weights.data();
  const double* raw = newData;
  const double* means = columnMeans.data();
  const double* deviations = columnDeviations.data();
  double* out = predictions.data();
  double* dist = newDistances.data();
  const double b = bias;
#pragma omp parallel for schedule(static)
  for (long i = 0; i < n; ++i) {
    const double* x = raw + static_cast<uint64_t>(i) * stride;
    double distance = 0.0;
    // Works on the raw values, not the normalised ones: a row 1 deviation off the mean in one
    // feature and 2 in another gets distance 3.
    for (uint64_t j = 0; j < features; ++j) distance += std::fabs(x[j] - means[j]) / deviations[j];
    const double* zi = zn + static_cast<uint64_t>(i) * features;
    double m = b;
    for (long t = 0; t < trainingRows; ++t)
      m += gaussianKernel(zi, zt + static_cast<uint64_t>(t) * features, features, c) * w[t];
    dist[i] = distance;
    // Undoes the target's scaling: with a minimum of 10 and a maximum of 30, m = 0.25 gives 20 *
    // 0.25 + 10 = 15.
    out[i] = yRange * m + yMin;
  }
  results.assign(predictions.begin(), predictions.end());
  distances.assign(newDistances.begin(), newDistances.end());
  if (verbose) std::printf("Prediction completed.\n");
  std::fflush(stdout);
}

}  // namespace kvlearn
