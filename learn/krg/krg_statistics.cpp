// Column statistics and normalisation of the kernel regression.
#include <cmath>

#include "krg_model.h"

namespace kvlearn {

void KrgModel::columnStatistics() {
  columnMinima.assign(cols, 0.0);
  columnMaxima.assign(cols, 0.0);
  columnMeans.assign(cols, 0.0);
  columnDeviations.assign(cols, 0.0);
  for (uint64_t j = 0; j < cols; ++j) {
    // Start from the first row so that any finite column, however large its
    // values, gets its own extremes.
    double minimum = trainingData[j];
    double maximum = trainingData[j];
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (uint64_t i = 0; i < rows; ++i) {
      const double x = trainingData[i * cols + j];
      if (x < minimum) minimum = x;
      if (x > maximum) maximum = x;
      sum += x;
      sumOfSquares += x * x;
    }
    const double mean = sum / static_cast<double>(rows);
    const double meanSquare = sumOfSquares / static_cast<double>(rows);
    double deviation = meanSquare < mean * mean ? 1e-9 : std::sqrt(meanSquare - mean * mean);
    // A constant column has no spread to divide by: scale it by 1, as common
    // scalers do, instead of by a rounding residue.
    if (minimum == maximum) deviation = 1.0;
    columnMinima[j] = minimum;
    columnMaxima[j] = maximum;
    columnMeans[j] = mean;
    columnDeviations[j] = deviation;
  }
}

double KrgModel::columnRange(uint64_t j) const {
  const double range = columnMaxima[j] - columnMinima[j];
  return range == 0.0 ? 1.0 : range;
}

std::vector<double> KrgModel::normalisedRows(const double* data, uint64_t count,
                                             uint64_t rowStride, uint64_t width) const {
  std::vector<double> z(count * width);
  double* out = z.data();
  const long n = static_cast<long>(count);
#pragma omp parallel for schedule(static)
  for (long i = 0; i < n; ++i) {
    const double* row = data + static_cast<uint64_t>(i) * rowStride;
    double* zi = out + static_cast<uint64_t>(i) * width;
    for (uint64_t j = 0; j < width; ++j) zi[j] = (row[j] - columnMinima[j]) / columnRange(j);
  }
  return z;
}

}  // namespace kvlearn
