// Least-squares support vector machine for regression with a Gaussian
// kernel on the raw columns.
#ifndef KV_NNET_LSSVM_MODEL_H
#define KV_NNET_LSSVM_MODEL_H

#include <cstdint>
#include <string>

#include "kvlib.h"

namespace kvlearn {

class LssvmModel {
public:
  LssvmModel(EngineContext ctx, ScriptFunction fn) : context(ctx), callback(fn) {}

  EngineContext context = nullptr;
  ScriptFunction callback = nullptr;
  double tolerance = 1e-12;
  double gamma = 100.0;
  double sigma = 0.1;
  double bias = 0.0;
  const double* weights = nullptr;       // alpha, one per training row
  const double* trainingData = nullptr;  // training rows x ncols
  const double* data = nullptr;          // rows to train on, or new rows
  double* targets = nullptr;             // y for training, output of prediction
  uint64_t rowCount = 0;
  uint64_t ncols = 0;
  uint64_t trainingRowCount = 0;

  // Why the settings or the buffers of the last call cannot be used, or an
  // empty text when they can: every refusal is named here, before any work,
  // so none surfaces later as a solver failure.
  std::string checkTraining() const;
  std::string checkPrediction() const;

  // Solves the two kernel systems and reports ("output", sigma, gamma, b,
  // alpha) to the callback. Errors go through the engine and do not return.
  void train();
  // output[i] = b + sum_k K(new row i, training row k) alpha_k.
  void predict();
};

}  // namespace kvlearn

#endif
