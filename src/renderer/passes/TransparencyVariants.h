#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace pryden {

// The feature variants of the transparency accumulation shader, in the order they are set on each
// featured shader: name and the definitions it adds (all empty except the extinction slot count).
struct TransparencyVariant {
  const char* name;
  std::vector<std::pair<std::string, std::string>> definitions;
};
const std::vector<TransparencyVariant>& transparencyVariants();

// The variant of the clustered path: by projection, whether volumetrics shade the surfaces and
// whether only the extinction of the extra extinction passes is drawn.
std::string selectTransparencyVariant(bool isOrthographic, bool hasVolumetrics, bool isExtinctionOnly);

// The definitions that leave out the light and shadow paths no light of the scene takes (the
// PrydenLightBuffer::ShadingPath bits it does take): "NO_AREA_LIGHTS", "NO_PARABOLOID_SHADOWS",
// "NO_VIRTUAL_CUBE_SHADOWS". A software rasteriser pays for every path a light of the list could
// take, under a mask, at every fragment.
std::vector<std::pair<std::string, std::string>> lightPathExclusions(std::uint32_t shadingPaths);
// The name of a variant built with those exclusions: the variant's own name when the scene takes
// every path.
std::string transparencyFeatureName(const std::string& variant, std::uint32_t shadingPaths);

// The flat colours the depth pre-passes write (golden-ratio hue steps), one per pass for the life
// of the process. The hue goes into the cosines unscaled, in radians.
class DebugColorSequence {
public:
  static DebugColorSequence& instance();
  glm::vec3 next();
  // The colour after the hue `hue`, without advancing the sequence.
  glm::vec3 colorOf(float hue) const;
  float getHue() const { return m_values[1]; }

private:
  DebugColorSequence() = default;
  // Hue step, hue, saturation, value.
  std::array<float, 4> m_values{0.618034f, 0.0f, 0.5f, 0.95f};
};

}  // namespace pryden
