// The one place where the least-squares support vector machine refuses its
// settings or data.
#include <cmath>

#include "lssvm_model.h"
#include "model_checks.h"

namespace kvlearn {

std::string LssvmModel::checkTraining() const {
  for (const std::string& why : {positiveMessage("sigma", sigma), positiveMessage("gamma", gamma),
                                 toleranceMessage(tolerance),
                                 nonFiniteMessage("data contains", data, rowCount, ncols, ncols),
                                 nonFiniteMessage("targets contain", targets, rowCount, 1, 1)})
    if (!why.empty()) return why;
  return std::string();
}

std::string LssvmModel::checkPrediction() const {
  for (const std::string& why :
       {positiveMessage("sigma", sigma), nonFiniteMessage("new data contains", data, rowCount, ncols, ncols),
        nonFiniteMessage("weights contain", weights, trainingRowCount, 1, 1),
        nonFiniteMessage("training data contains", trainingData, trainingRowCount, ncols, ncols)})
    if (!why.empty()) return why;
  if (!std::isfinite(bias)) return "bias must be a finite number";
  return std::string();
}

}  // namespace kvlearn
