// Feed-forward network with one hidden layer of sigmoid neurons and one
// sigmoid output, trained by damped Gauss-Newton epochs.
#ifndef KV_NNET_FEED_FORWARD_NET_H
#define KV_NNET_FEED_FORWARD_NET_H

#include <cstdint>
#include <string>
#include <vector>

#include "kvlib.h"
#include "lent_values.h"
#include "neuron.h"

namespace kvlearn {

class FeedForwardNet {
public:
  FeedForwardNet(EngineContext ctx, ScriptFunction fn) : context(ctx), callback(fn) {}
  ~FeedForwardNet();

  EngineContext context = nullptr;
  ScriptFunction callback = nullptr;
  std::vector<double> normalMatrix;  // N, nw x nw row-major
  std::vector<double> jacobianRow;   // J, nw
  std::vector<double> gradient;      // g, nw
  const double* inputs = nullptr;    // X, nrows x ninputs row-major
  uint64_t nrows = 0;
  uint64_t ninputs = 0;
  Neuron outputNeuron;
  double* targets = nullptr;  // y, nrows; predict writes into it
  double squaredErrorSum = 0.0;
  double meanSquaredError = 0.0;
  double error = 0.0;
  std::vector<Neuron> hidden;  // empty until made
  uint64_t nhidden = 0;
  // The neurons' weights lent to the reports; declared 0 when the net dies.
  // Members are destroyed last to first, so this goes before the neurons.
  LentValues lentWeights;
  ScriptValue heldInputs = nullptr;
  ScriptValue heldTargets = nullptr;

  // Points the network at the script's buffers; refuses new input widths
  // once the neurons exist, since their weights are sized for the old one.
  void setData(const double* x, double* y, uint64_t rows, uint64_t inputsPerRow);
  // Keeps the script's buffers x and y alive for later calls (a buffer made
  // in the call has no other holder), in place of those held before.
  void holdData(ScriptValue x, ScriptValue y);
  // Points the network at the held buffers again, checking that they still
  // span the rows: memory lent by a module may have been withdrawn since.
  void reloadData();
  // Makes hiddenCount neurons if there are none; refuses a different count.
  void prepareNeurons(int64_t hiddenCount);
  // Loads one neuron: the hidden neuron `index`, or the output neuron for any
  // other index. weights holds ninputs or nhidden doubles accordingly.
  void loadNeuron(uint64_t index, double bias, const double* weights);
  // Why training with these settings on the current buffers cannot work, or
  // an empty text: NaN or inf in the data would otherwise surface as a
  // "singular system" of the normal equations.
  std::string checkTraining(int64_t epochs, double mu, double step) const;
  void train(int64_t epochs, int64_t hiddenCount, double mu, double step);
  void predict();

  // Network output for data row r; sets the neurons' outputs.
  double forward(uint64_t r);

private:
  uint64_t parameterCount() const { return (ninputs + 2) * nhidden + 1; }
  void makeNeurons(uint64_t hiddenCount);
  void accumulate(uint64_t r);
  void update(double mu, double step);
  void reportTraining(int64_t epoch);
  void reportNeurons();

  bool training_ = false;  // a callback must not start another train on this net
};

}  // namespace kvlearn

#endif
