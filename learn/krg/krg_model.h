// Kernel regression: a least-squares kernel machine with a Gaussian kernel
// on min-max normalised columns; the last training column is the target.
#ifndef KV_KRG_MODEL_H
#define KV_KRG_MODEL_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvlearn {

// A failure found while training or predicting, reported by the handler.
class KrgError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class KrgModel {
public:
  double tolerance = 1e-9;
  double gamma = 10.0;
  double sigma = 0.06;
  double bias = 0.0;
  int32_t inlineFlag = 0;
  int32_t verbose = 1;
  int32_t seed = 101;

  std::vector<double> columnMinima, columnMaxima, columnMeans, columnDeviations;
  std::vector<double> results;    // weights after training, predictions after prediction
  std::vector<double> distances;  // one per predicted row

  const double* trainingData = nullptr;       // rows x cols, row-major, target last
  const double* predictionWeights = nullptr;  // one per training row
  uint64_t rows = 0;
  uint64_t cols = 0;
  const double* newData = nullptr;
  uint64_t newRowCount = 0;
  uint64_t stride = 0;

  // Why the settings or the data cannot be used, or an empty text when they
  // can. Every refusal is named here, before any work, so none surfaces
  // later as a solver failure. Prediction uses sigma of the settings, the
  // training rows, the weights, the bias and the new rows.
  std::string checkTraining() const;
  std::string checkPrediction() const;

  // Minimum, maximum, mean and standard deviation of every training column.
  void columnStatistics();
  // Fills results with the weights and sets bias. Throws KrgError when the
  // system cannot be solved and std::bad_alloc when the kernel matrix does
  // not fit in memory.
  void train();
  // Fills results with the predictions and distances with the distance of
  // each new row from the training data.
  void predict();

private:
  // max - min of column j, or 1 for a constant column (nothing to scale).
  double columnRange(uint64_t j) const;
  // The first `width` normalised columns of `count` rows spaced `rowStride` apart.
  std::vector<double> normalisedRows(const double* data, uint64_t count, uint64_t rowStride,
                                     uint64_t width) const;
  void trainStored(const std::vector<double>& z, std::vector<double>& eta,
                   std::vector<double>& nu, const std::vector<double>& ones,
                   const std::vector<double>& y);
  void trainInline(const std::vector<double>& z, std::vector<double>& eta,
                   std::vector<double>& nu, const std::vector<double>& ones,
                   const std::vector<double>& y);
};

}  // namespace kvlearn

#endif
