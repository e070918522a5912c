// One sigmoid neuron of the feed-forward network.
#ifndef KV_NNET_NEURON_H
#define KV_NNET_NEURON_H

#include <cstdint>
#include <vector>

namespace kvlearn {

struct Neuron {
  std::vector<double> weights;  // ninputs for a hidden neuron, nhidden for the output
  double output = 0.0;
  double delta = 0.0;
  double bias = 0.0;
};

// Fills the weights of one neuron from a fresh generator (every neuron starts
// from the same state), scaled by 2 sqrt(ninputs), none smaller than 0.1.
void initNeuronWeights(Neuron& neuron, uint64_t count, uint64_t ninputs);

}  // namespace kvlearn

#endif
