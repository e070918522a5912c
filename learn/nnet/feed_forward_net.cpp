/*
 * Trains and runs a small sigmoid network over buffers that belong to the script. Data must be set
 * first; the neurons are then either loaded one by one or made by the first train. In an epoch
 * each row goes through forward and accumulate, which build up the normal equations, and update
 * solves them once to move the weights. Outputs, deltas, the current error, the matrix and the
 * gradient are shared members, so these steps rely on that order.
 */
#include "feed_forward_net.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "cholesky.h"
#include "memory_limit.h"
#include "model_checks.h"
#include "script_buffer.h"

namespace kvlearn {

namespace {

// Gives 0.5 at s = 0 and stays finite at the extremes: for a very negative s the exponential
// overflows to infinity and the quotient becomes 0.
double sigmoid(double s) { return 1.0 / (std::exp(-s) + 1.0); }

// Clears the busy mark however train leaves (errors unwind through here).
class TrainingMark {
public:
  explicit TrainingMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~TrainingMark() { flag_ = false; }
  // A copy would clear the flag when it died, while training was still running.
  TrainingMark(const TrainingMark&) = delete;
  TrainingMark& operator=(const TrainingMark&) = delete;

private:
  bool& flag_;
};

}  // namespace

void FeedForwardNet::setData(const double* x, double* y, uint64_t rows, uint64_t inputsPerRow) {
  if (!hidden.empty() && inputsPerRow != ninputs)
    api_runtime_error(context, "inputs do not match the neurons.");
  inputs = x;
  targets = y;
  nrows = rows;
  ninputs = inputsPerRow;
}

FeedForwardNet::~FeedForwardNet() {
  api_drop_value(heldInputs);
  api_drop_value(heldTargets);
}

void FeedForwardNet::holdData(ScriptValue x, ScriptValue y) {
  api_drop_value(heldInputs);
  api_drop_value(heldTargets);
  heldInputs = api_hold_value(x);
  heldTargets = api_hold_value(y);
}

void FeedForwardNet::reloadData() {
  if (heldInputs == nullptr) return;
  inputs = scriptDoubles(context, heldInputs, nrows * ninputs);
  targets = scriptDoubles(context, heldTargets, nrows);
}

void FeedForwardNet::makeNeurons(uint64_t hiddenCount) {
  hidden.assign(hiddenCount, Neuron());
  nhidden = hiddenCount;
  // Hidden neurons of one network start with equal weights, since the generator restarts for each;
  // they part in training where the output weights that scale their deltas differ.
  for (Neuron& neuron : hidden) initNeuronWeights(neuron, ninputs, ninputs);
  initNeuronWeights(outputNeuron, nhidden, ninputs);
}

void FeedForwardNet::prepareNeurons(int64_t hiddenCount) {
  if (hiddenCount < 2 || ninputs < 2 || nrows < ninputs) api_runtime_error(context, "No input.");
  if (hidden.empty()) {
    uint64_t nw = 0;
    // Only the parameter count is checked here, because loading neurons needs no nw x nw matrix;
    // train checks for that itself.
    if (!countProduct(ninputs + 2, static_cast<uint64_t>(hiddenCount), 1, nw) ||
        !fitsInPhysicalMemory(nw, 1))
      api_runtime_error(context, "not enough memory for the network");
    makeNeurons(static_cast<uint64_t>(hiddenCount));
  } else if (static_cast<uint64_t>(hiddenCount) != nhidden) {
    api_runtime_error(context, "_hidden.ne!=ne.");
  }
}

void FeedForwardNet::loadNeuron(uint64_t index, double bias, const double* weights) {
  Neuron& neuron = index < nhidden ? hidden[index] : outputNeuron;
  neuron.bias = bias;
  // Copied in place: the source may be the neuron's own lent weights.
  std::copy_n(weights, neuron.weights.size(), neuron.weights.data());
}

double FeedForwardNet::forward(uint64_t r) {
  const double* x = inputs + r * ninputs;
  for (Neuron& neuron : hidden) {
    double s = neuron.bias;
    for (uint64_t k = 0; k < ninputs; ++k) s += x[k] * neuron.weights[k];
    neuron.output = sigmoid(s);
  }
  double s = outputNeuron.bias;
  for (uint64_t i = 0; i < nhidden; ++i) s += hidden[i].output * outputNeuron.weights[i];
  outputNeuron.output = sigmoid(s);
  return outputNeuron.output;
}

// Adds row r's share to N (sum of J J^T) and g (sum of J * error). J is the derivative of error =
// target - output, hence the minus signs. Its order is output weights, output bias, then weights
// and bias of each hidden neuron; update reads the solution in the same order, so the two must
// change together. With 2 inputs and 3 hidden neurons that is 3 + 1 + 3 * (2 + 1) = 13 entries,
// matching parameterCount: (2 + 2) * 3 + 1.
void FeedForwardNet::accumulate(uint64_t r) {
  const uint64_t nw = parameterCount();
  const double* x = inputs + r * ninputs;
  const double deltaOut = outputNeuron.delta;
  double* J = jacobianRow.data();
  uint64_t a = 0;
  for (uint64_t i = 0; i < nhidden; ++i) J[a++] = -hidden[i].output * deltaOut;
  J[a++] = -deltaOut;
  for (const Neuron& neuron : hidden) {
    for (uint64_t l = 0; l < ninputs; ++l) J[a++] = -neuron.delta * x[l];
    J[a++] = -neuron.delta;
  }
  double* N = normalMatrix.data();
  double* g = gradient.data();
  for (uint64_t p = 0; p < nw; ++p) {
    g[p] += J[p] * error;
    double* Np = N + p * nw;
    const double Jp = J[p];
    for (uint64_t q = 0; q < nw; ++q) Np[q] += J[q] * Jp;
  }
}

void FeedForwardNet::update(double mu, double step) {
  const uint64_t nw = parameterCount();
  double* N = normalMatrix.data();
  // The damping shrinks as the fit improves: mu = 0.01 with a mean squared error of 0.04 adds
  // 0.0004 to each diagonal element, and mu = 0 leaves a plain Gauss-Newton step.
  for (uint64_t i = 0; i < nw; ++i) N[i * nw + i] += mu * meanSquaredError;
  // A failed factorisation raises its error before any weight is touched, so the neurons keep
  // their values from before this update.
  if (!choleskyFactor(N, nw)) api_runtime_error(context, "singular system");
  choleskySolve(N, nw, gradient.data());
  const double* d = gradient.data();
  uint64_t a = 0;
  for (uint64_t i = 0; i < nhidden; ++i) outputNeuron.weights[i] -= step * d[a++];
  outputNeuron.bias -= step * d[a++];
  for (Neuron& neuron : hidden) {
    for (uint64_t l = 0; l < ninputs; ++l) neuron.weights[l] -= step * d[a++];
    neuron.bias -= step * d[a++];
  }
}

void FeedForwardNet::reportTraining(int64_t epoch) {
  ScriptValue args[3] = {api_create_string(context, "training"),
                         api_create_integer(context, epoch),
                         api_create_real(context, meanSquaredError)};
  api_call_func(context, callback, 3, args);
}

// Sends one call per hidden neuron and a last one for the output neuron. The output is reported
// under index nhidden, which loadNeuron also maps to the output neuron, so a script can pass
// index, bias and weights back unchanged.
void FeedForwardNet::reportNeurons() {
  for (uint64_t j = 0; j < nhidden; ++j) {
    Neuron& neuron = hidden[j];
    ScriptValue args[5] = {api_create_string(context, "hidden"),
                           api_create_integer(context, static_cast<int64_t>(j)),
                           api_create_real(context, neuron.bias),
                           lentWeights.lend(context, neuron.weights.data(), ninputs),
                           api_create_integer(context, static_cast<int64_t>(ninputs))};
    api_call_func(context, callback, 5, args);
  }
  ScriptValue args[5] = {api_create_string(context, "output"),
                         api_create_integer(context, static_cast<int64_t>(nhidden)),
                         api_create_real(context, outputNeuron.bias),
                         lentWeights.lend(context, outputNeuron.weights.data(), nhidden),
                         api_create_integer(context, static_cast<int64_t>(nhidden))};
  api_call_func(context, callback, 5, args);
}

std::string FeedForwardNet::checkTraining(int64_t epochs, double mu, double step) const {
  if (epochs < 0) return "epochs must be >= 0, got " + std::to_string(epochs);
  if (!(mu >= 0.0) || !std::isfinite(mu)) return "mu must be a finite number >= 0";
  if (!std::isfinite(step)) return "step must be a finite number";
  // Non-finite targets have to be caught here: NaN compares false against both bounds and would
  // slip through the range test below.
  for (const std::string& why : {nonFiniteMessage("data contains", inputs, nrows, ninputs, ninputs),
                                 nonFiniteMessage("targets contain", targets, nrows, 1, 1)})
    if (!why.empty()) return why;
  // The output neuron is a sigmoid: a target beyond 0 to 1 can never be
  // met, and chasing it drives the weights without bound.
  for (uint64_t r = 0; r < nrows; ++r)
    if (targets[r] < 0.0 || targets[r] > 1.0) {
      char value[32];
      std::snprintf(value, sizeof value, "%.10g", targets[r]);
      return std::string("targets must lie between 0 and 1 (the output neuron's range), got ") + value +
             " at row " + std::to_string(r);
    }
  return std::string();
}

void FeedForwardNet::train(int64_t epochs, int64_t hiddenCount, double mu, double step) {
  // Tested before the mark is made; otherwise a refused nested call would clear the outer call's
  // flag as it unwound.
  if (training_) api_runtime_error(context, "training in progress.");
  TrainingMark mark(training_);
  reloadData();
  if (hiddenCount < 2 || ninputs < 2 || nrows < ninputs) api_runtime_error(context, "bad input");
  const std::string failure = checkTraining(epochs, mu, step);
  if (!failure.empty()) api_runtime_error(context, failure.c_str());
  if (hidden.empty()) {
    // (ninputs + 2) * nhidden + 1 parameters, and their square for N.
    uint64_t nw = 0;
    if (!countProduct(ninputs + 2, static_cast<uint64_t>(hiddenCount), 1, nw) ||
        !fitsInPhysicalMemory(nw, nw))
      api_runtime_error(context, "not enough memory for the network");
    makeNeurons(static_cast<uint64_t>(hiddenCount));
  } else if (static_cast<uint64_t>(hiddenCount) != nhidden) {
    api_runtime_error(context, "bad neuron settings.");
  }

  const uint64_t nw = parameterCount();
  // Neurons that were loaded rather than made above have not yet passed the nw x nw check.
  bool allocated = fitsInPhysicalMemory(nw, nw);
  if (allocated) {
    try {
      jacobianRow.assign(nw, 0.0);
      gradient.assign(nw, 0.0);
      normalMatrix.assign(nw * nw, 0.0);
    } catch (const std::bad_alloc&) {
      allocated = false;
    }
  }
  if (!allocated) api_runtime_error(context, "not enough memory for the network");

  for (int64_t epoch = 0; epoch < epochs; ++epoch) {
    // accumulate only adds, and the previous update left the Cholesky factor in normalMatrix and
    // the solved step in gradient, so both must start from zero.
    std::fill(gradient.begin(), gradient.end(), 0.0);
    std::fill(normalMatrix.begin(), normalMatrix.end(), 0.0);
    squaredErrorSum = 0.0;
    // The script may re-point the data from a callback; each epoch reads the
    // current buffers (their widths cannot change while neurons exist).
    for (uint64_t r = 0; r < nrows; ++r) {
      const double m = forward(r);
      error = targets[r] - m;
      squaredErrorSum += error * error;
      // Deltas are slopes of the output alone; the error enters later, in accumulate. With m = 0.5
      // the output delta is 0.25, and a hidden output of 0.5 behind a weight of 2 gets 0.25 * 0.25
      // * 2 = 0.125.
      outputNeuron.delta = (1.0 - m) * m;
      for (uint64_t k = 0; k < nhidden; ++k) {
        Neuron& neuron = hidden[k];
        neuron.delta = (1.0 - neuron.output) * neuron.output * outputNeuron.delta *
                       outputNeuron.weights[k];
      }
      accumulate(r);
    }
    meanSquaredError = squaredErrorSum / static_cast<double>(nrows);
    // The reported error belongs to the weights before this epoch's update, which also uses it for
    // damping; the effect of the last update is not reported.
    reportTraining(epoch);
    update(mu, step);
  }
  reportNeurons();
}

void FeedForwardNet::predict() {
  if (hidden.empty()) api_runtime_error(context, "neurons not set yet.");
  reloadData();
  const std::string failure = nonFiniteMessage("data contains", inputs, nrows, ninputs, ninputs);
  if (!failure.empty()) api_runtime_error(context, failure.c_str());
  // Overwrites the script's own target buffer, so the old targets are lost to a later train on the
  // same data.
  for (uint64_t r = 0; r < nrows; ++r) targets[r] = forward(r);
}

}  // namespace kvlearn
