/*
 * Turns the super-sampling settings into the sub-pixel samples a frame renders and their common
 * weight, and scales one sample into a projection offset.
 */
#include "renderer/core/FrameSampling.h"

#include <algorithm>

#include "base/cg/SampleGenerator2d.h"
#include "logging/Log.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

FrameSampleSet buildFrameSampleSet(const shared::RenderSettings* settings, const std::string& generator) {
  FrameSampleSet set;
  set.samples = {glm::vec2(0.0f)};
  if (settings == nullptr || !settings->superSamplingEnabled) {
    return set;
  }
  // Converted through float as the settings' editors store it; raised to at least one sample.
  const float passes = std::max(static_cast<float>(settings->superSamplingPasses), 1.0f);
  set.requestedCount = static_cast<std::int32_t>(passes);
  auto samples = quillo::cg::SampleGenerator2d::getSamples(generator, set.requestedCount);
  if (samples.empty()) {
    LOG(WARNING) << "[FrameSampling] generator \"" << generator << "\" gave no sample for " << set.requestedCount
                 << " passes; rendering the centre sample";
  } else {
    set.samples = std::move(samples);
  }
  // Divides by the samples actually returned, not by requestedCount, so the weights add up to 1
  // even if the two differ; 8 samples give 0.125 each.
  set.weight = 1.0f / static_cast<float>(set.samples.size());
  return set;
}

glm::vec2 sampleJitter(const glm::vec2& sample, std::int32_t width, std::int32_t height, float filterSize) {
  // Normalised device units span 2 across the target, hence the factor 2: sample.x 0.5 at width
  // 1000 and filterSize 1 gives 0.001, half a pixel.
  const float x = width > 0 ? sample.x / static_cast<float>(width) * 2.0f * filterSize : 0.0f;
  const float y = height > 0 ? sample.y / static_cast<float>(height) * 2.0f * filterSize : 0.0f;
  return {x, y};
}

}  // namespace pryden
