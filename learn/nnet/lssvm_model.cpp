#include "lssvm_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "callback_progress.h"
#include "conjugate_gradient_pair.h"
#include "gaussian_kernel.h"
#include "symmetric_kernel_matrix.h"
#include "lent_values.h"

namespace kvlearn {

void LssvmModel::train() {
  // Local copies: a callback may call train again and re-point the members.
  const uint64_t n = rowCount;
  const uint64_t columns = ncols;
  const double* x = data;
  const double c = 0.5 / (sigma * sigma);
  const double g = 1.0 / gamma;
  const std::vector<double> ones(n, 1.0);
  const std::vector<double> t(targets, targets + n);

  CgResult eta, nu;
  {
    std::string failure;
    SymmetricKernelMatrix* A = nullptr;
    try {
      A = new SymmetricKernelMatrix(n);
    } catch (const std::bad_alloc&) {
      failure = "not enough memory for the kernel matrix";
    }
    if (!failure.empty()) api_runtime_error(context, failure.c_str());
    std::unique_ptr<SymmetricKernelMatrix> owner(A);
    fillKernelMatrix(*A, x, columns, columns, c, g);
    CallbackProgress progress(context, callback);
    CgPairResult solved = solveConjugateGradientPair(*A, ones, t, tolerance, progress, progress);
    if (solved.first.status == CgStatus::Breakdown || solved.second.status == CgStatus::Breakdown)
      api_runtime_error(context, "singular system");
    eta = std::move(solved.first);
    nu = std::move(solved.second);
  }

  double sumNu = 0.0, sumEta = 0.0;
  for (uint64_t i = 0; i < n; ++i) {
    sumNu += nu.x[i];
    sumEta += eta.x[i];
  }
  const double b = sumNu / sumEta;
  // A solve that did not move (a tolerance of 1 or more) leaves eta at 0.
  if (!std::isfinite(b)) api_runtime_error(context, "singular system");
  std::vector<double> alpha(n);
  for (uint64_t i = 0; i < n; ++i) alpha[i] = nu.x[i] - b * eta.x[i];

  // alpha dies with this call: the lent value is withdrawn when `lent` goes,
  // so a script that kept it (or a view over it) past the report finds
  // nothing there instead of freed memory.
  LentValues lent;
  ScriptValue args[5] = {api_create_string(context, "output"), api_create_real(context, sigma),
                         api_create_real(context, gamma), api_create_real(context, b),
                         lent.lend(context, alpha.data(), n)};
  api_call_func(context, callback, 5, args);
}

void LssvmModel::predict() {
  const double c = 0.5 / (sigma * sigma);
  const long n = static_cast<long>(rowCount);
  const long trainingRows = static_cast<long>(trainingRowCount);
  const uint64_t columns = ncols;
  const double* x = data;
  const double* xt = trainingData;
  const double* alpha = weights;
  // Computed aside and copied out at the end, so an output buffer that is
  // also one of the inputs is not read while it is being written.
  std::vector<double> predictions(rowCount);
  double* out = predictions.data();
  const double b = bias;
#pragma omp parallel for schedule(static)
  for (long i = 0; i < n; ++i) {
    const double* xi = x + static_cast<uint64_t>(i) * columns;
    double sum = b;
    for (long k = 0; k < trainingRows; ++k)
      sum += gaussianKernel(xi, xt + static_cast<uint64_t>(k) * columns, columns, c) * alpha[k];
    out[i] = sum;
  }
  std::copy(predictions.begin(), predictions.end(), targets);
}

}  // namespace kvlearn
