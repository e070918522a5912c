// The one place where the least-squares support vector machine refuses its
// settings or data.
#include <cmath>

#include "lssvm_model.h"
#include "model_checks.h"

namespace kvlearn {

namespace {

// Rows of no columns make every kernel value 1: the fit is the mean of the
// targets whatever the data, which no caller means.
std::string columnsMessage(uint64_t ncols) {
  return ncols > 0 ? std::string() : "ncols must be > 0, got 0";
}

}  // namespace

std::string LssvmModel::checkTraining() const {
  for (const std::string& why : {columnsMessage(ncols), positiveMessage("sigma", sigma), positiveMessage("gamma", gamma),
                                 toleranceMessage(tolerance),
                                 nonFiniteMessage("data contains", data, rowCount, ncols, ncols),
                                 nonFiniteMessage("targets contain", targets, rowCount, 1, 1)})
    if (!why.empty()) return why;
  return std::string();
}

std::string LssvmModel::checkPrediction() const {
  for (const std::string& why :
       {columnsMessage(ncols), positiveMessage("sigma", sigma), nonFiniteMessage("new data contains", data, rowCount, ncols, ncols),
        nonFiniteMessage("weights contain", weights, trainingRowCount, 1, 1),
        nonFiniteMessage("training data contains", trainingData, trainingRowCount, ncols, ncols)})
    if (!why.empty()) return why;
  if (!std::isfinite(bias)) return "bias must be a finite number";
  return std::string();
}

}  // namespace kvlearn
