// The one place where the kernel regression refuses its settings or data.
#include <cmath>

#include "krg_model.h"
#include "model_checks.h"

namespace kvlearn {

// The list is built in full before the loop looks at it, so the data is scanned even when sigma is
// already refused; the order of the list decides which message is returned.
std::string KrgModel::checkTraining() const {
  for (const std::string& why : {positiveMessage("sigma", sigma), positiveMessage("gamma", gamma),
                                 toleranceMessage(tolerance),
                                 nonFiniteMessage("data contains", trainingData, rows, cols, cols)})
    if (!why.empty()) return why;
  return std::string();
}

std::string KrgModel::checkPrediction() const {
  // Weights are checked as rows of one value. New rows are checked over their first cols - 1
  // values only, because predict() reads no further into a stride.
  for (const std::string& why : {positiveMessage("sigma", sigma),
                                 nonFiniteMessage("data contains", trainingData, rows, cols, cols),
                                 nonFiniteMessage("weights contain", predictionWeights, rows, 1, 1),
                                 nonFiniteMessage("new data contains", newData, newRowCount, stride, cols - 1)})
    if (!why.empty()) return why;
  if (!std::isfinite(bias)) return "bias must be a finite number";
  return std::string();
}

}  // namespace kvlearn
