#pragma once

// The super-sampling loop's arithmetic: which sub-pixel samples a frame renders, how much each adds
// to the accumulated image and how far each shifts the projection. No GL.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

// The generator the renderer registers for its sample pattern.
inline constexpr const char* kAntialiasingGenerator = "antialiasing";

struct FrameSampleSet {
  // Offsets in [-1, 1] sample units; never empty.
  std::vector<glm::vec2> samples;
  // The count asked for (written into the frame record), at least 1.
  std::int32_t requestedCount = 1;
  // What each sample adds to the accumulation target.
  float weight = 1.0f;
};

// One sample at (0, 0) unless "SuperSamplingEnabled" is on; then the named generator's pattern for
// "Passes" raised to at least 1. A generator that answers with no sample (unknown name, refused
// count) falls back to the single centre sample, so the frame always has an image to post-process.
FrameSampleSet buildFrameSampleSet(const shared::RenderSettings* settings,
                                   const std::string& generator = kAntialiasingGenerator);

// The sample's projection offset in normalised device units: sample / size * 2 * filterSize. A
// render size of 0 gives no offset instead of an infinite one.
glm::vec2 sampleJitter(const glm::vec2& sample, std::int32_t width, std::int32_t height, float filterSize);

}  // namespace pryden
