/*
 * Builds the refusal texts for the models' checks, where an empty string means nothing is wrong;
 * row numbers count from 0.
 */
#include "model_checks.h"

#include <cmath>

namespace kvlearn {

int64_t firstNonFiniteRow(const double* data, uint64_t rows, uint64_t stride, uint64_t width) {
  for (uint64_t i = 0; i < rows; ++i) {
    const double* row = data + i * stride;
    for (uint64_t j = 0; j < width; ++j)
      if (!std::isfinite(row[j])) return static_cast<int64_t>(i);
  }
  return -1;
}

std::string nonFiniteMessage(const char* subject, const double* data, uint64_t rows, uint64_t stride,
                             uint64_t width) {
  const int64_t row = firstNonFiniteRow(data, rows, stride, width);
  if (row < 0) return std::string();
  return std::string(subject) + " NaN or inf at row " + std::to_string(row);
}

std::string positiveMessage(const char* name, double value) {
  if (value > 0.0 && std::isfinite(value)) return std::string();
  // Only positive infinity gets here; zero, negatives and NaN fail the comparison and take the
  // last message.
  if (value > 0.0) return std::string(name) + " must be a finite number > 0";
  return std::string(name) + " must be > 0";
}

std::string toleranceMessage(double tolerance) {
  // NaN fails both comparisons and is refused too.
  if (tolerance > 0.0 && tolerance < 1.0) return std::string();
  return "tolerance must be between 0 and 1";
}

}  // namespace kvlearn
