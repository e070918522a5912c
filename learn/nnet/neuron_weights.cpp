/*
 * Draws repeatable starting weights for a neuron from two combined multiply-with-carry style
 * sequences.
 */
#include <cmath>

#include "neuron.h"

namespace kvlearn {

void initNeuronWeights(Neuron& neuron, uint64_t count, uint64_t ninputs) {
  uint32_t c = 101;
  uint32_t d = 1001;
  const double scale = 2.0 * std::sqrt(static_cast<double>(ninputs));
  neuron.weights.assign(count, 0.0);
  for (uint64_t k = 0; k < count; ++k) {
    double w = 0.0;
    do {
      c = 36969u * ((c + 1u) & 0xFFFFu) + ((c + 1u) >> 16);
      d = 18000u * ((d + 1u) & 0xFFFFu) + ((d + 1u) >> 16);
      const uint32_t v = ((c << 16) + d) % 65535u;
      // With 4 inputs the scale is 4, so weights lie between -2 and 2. ninputs must be positive: a
      // scale of 0 would never leave the loop.
      w = ((v + 0.5) / 65535.0 - 0.5) * scale;
    } while (std::fabs(w) < 0.1);
    neuron.weights[k] = w;
  }
  neuron.bias = 0.0;
  neuron.output = 0.0;
  neuron.delta = 0.0;
}

}  // namespace kvlearn
