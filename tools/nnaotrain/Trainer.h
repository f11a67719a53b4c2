#pragma once

#include <cstdint>
#include <vector>

#include "renderer/passes/NnaoNetwork.h"

namespace nnaotrain {

// One training pixel: its taps (features raw) and the reference occlusion (1 - AO).
struct Sample {
  std::array<pryden::NnaoTap, pryden::NnaoNetwork::kTaps> taps;
  float occlusion = 0.0f;
};

struct TrainingOptions {
  int epochs = 40;
  int batchSize = 256;
  float learningRate = 2e-3f;
  float filterDecay = 1e-5f;
  float filterSmoothness = 1e-3f;
  std::uint32_t seed = 1;
};

// Fits the network by mean squared error with Adam: first the feature and output statistics of the
// set, then every weight. Prints the loss per epoch.
pryden::NnaoNetwork train(const std::vector<Sample>& samples, const TrainingOptions& options);

}  // namespace nnaotrain
