/*
 * Supplies the preprocessor definitions and names that tell the builds of the transparency shader
 * apart, and the colours of the depth pre-passes. A frame picks a base variant by name, and the
 * shading-path bits of the scene then add definitions that cut unused light paths and shadow
 * slots. The definitions and the extended name come from the same table and the same bits, so two
 * different sets of exclusions never share a name. The colour sequence is separate and holds the
 * only state that changes between calls.
 */
#include "renderer/passes/TransparencyVariants.h"

#include <array>
#include <cmath>

#include "renderer/lights/PrydenLightBuffer.h"

namespace pryden {

namespace {

using Definitions = std::vector<std::pair<std::string, std::string>>;

// Starts from the three shadow definitions common to all variants and appends the given names in
// order.
Definitions withShadowFeatures(std::initializer_list<const char*> names) {
  Definitions definitions{{"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                          {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                          {"FEATURE_BIND_ALL_SHADOW_MAPS", ""}};
  for (const char* name : names) {
    // The std::string makes this a comparison of text; comparing the two char pointers would
    // compare addresses.
    definitions.emplace_back(name, std::string(name) == "NUM_EXTINCTION_MAP_SLOTS" ? "1" : "");
  }
  return definitions;
}

}  // namespace

// Built on the first call and kept until exit, so references to it stay valid. The names are
// lookup keys: each string selectTransparencyVariant returns must match one here letter for
// letter.
const std::vector<TransparencyVariant>& transparencyVariants() {
  static const std::vector<TransparencyVariant> variants{
      {"No Clustering", withShadowFeatures({})},
      {"Perspective Clustering", withShadowFeatures({"USE_CLUSTERED_LIGHTS"})},
      {"Perspective Volumetrics",
       withShadowFeatures({"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "NUM_EXTINCTION_MAP_SLOTS"})},
      {"Perspective Volumetrics Only Extinction",
       withShadowFeatures({"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "ONLY_VOLUMETRIC_EXTINCTION",
                           "NUM_EXTINCTION_MAP_SLOTS"})},
      {"Orthographic Clustering", withShadowFeatures({"ORTHOGRAPHIC_PROJECTION", "USE_CLUSTERED_LIGHTS"})},
      {"Orthographic Clustering with Volumetrics",
       withShadowFeatures(
           {"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "ORTHOGRAPHIC_PROJECTION", "NUM_EXTINCTION_MAP_SLOTS"})},
      {"Orthographic Volumetrics Only Extinction",
       withShadowFeatures({"USE_CLUSTERED_LIGHTS", "FEATURE_VOLUMETRICS", "ORTHOGRAPHIC_PROJECTION",
                           "ONLY_VOLUMETRIC_EXTINCTION", "NUM_EXTINCTION_MAP_SLOTS"})},
  };
  return variants;
}

// The extinction flag counts only together with volumetrics: (true, false, true) still gives
// "Orthographic Clustering". "No Clustering" is never returned from here.
std::string selectTransparencyVariant(bool isOrthographic, bool hasVolumetrics, bool isExtinctionOnly) {
  if (isOrthographic) {
    if (!hasVolumetrics) {
      return "Orthographic Clustering";
    }
    return isExtinctionOnly ? "Orthographic Volumetrics Only Extinction" : "Orthographic Clustering with Volumetrics";
  }
  if (!hasVolumetrics) {
    return "Perspective Clustering";
  }
  return isExtinctionOnly ? "Perspective Volumetrics Only Extinction" : "Perspective Volumetrics";
}

namespace {

// Ties one shading-path bit to the definition that removes the path and to the wording used for it
// in the variant name.
struct PathExclusion {
  std::uint32_t path;
  const char* definition;
  const char* label;
};
constexpr std::array<PathExclusion, 3> kPathExclusions{{
    {PrydenLightBuffer::kAreaLightPath, "NO_AREA_LIGHTS", "area lights"},
    {PrydenLightBuffer::kParaboloidShadowPath, "NO_PARABOLOID_SHADOWS", "paraboloid shadows"},
    {PrydenLightBuffer::kVirtualCubeShadowPath, "NO_VIRTUAL_CUBE_SHADOWS", "virtual-cube shadows"},
}};

// The sampler slots the shadowed lights read, as a mask from bit 0; the lowest (0 without any) is
// the one the lookups read for any other index.
std::uint32_t shadowSlotsOf(std::uint32_t shadingPaths) {
  return (shadingPaths & PrydenLightBuffer::kAllShadowSlots) >> PrydenLightBuffer::kFirstShadowSlotBit;
}

std::uint32_t defaultShadowSlot(std::uint32_t slots) {
  for (std::uint32_t slot = 0; slot < PrydenLightBuffer::kShadowSlotCount; ++slot) {
    if ((slots & (1u << slot)) != 0) {
      return slot;
    }
  }
  return 0;
}

// True only when all slot bits are set; a single missing slot is enough to bring in the slot
// definitions.
bool readsEverySlot(std::uint32_t shadingPaths) {
  return (shadingPaths & PrydenLightBuffer::kAllShadowSlots) == PrydenLightBuffer::kAllShadowSlots;
}

}  // namespace

Definitions lightPathExclusions(std::uint32_t shadingPaths) {
  Definitions definitions;
  for (const auto& exclusion : kPathExclusions) {
    if ((shadingPaths & exclusion.path) == 0) {
      definitions.emplace_back(exclusion.definition, "");
    }
  }
  // With slot 1 as the only one in use, the mask is "2" and the default slot "1". With no slot in
  // use both are "0". When every slot is read, neither definition is added.
  if (!readsEverySlot(shadingPaths)) {
    const std::uint32_t slots = shadowSlotsOf(shadingPaths);
    definitions.emplace_back("KALVO_SHADOW_SLOTS", std::to_string(slots));
    definitions.emplace_back("KALVO_DEFAULT_SHADOW_SLOT", std::to_string(defaultShadowSlot(slots)));
  }
  return definitions;
}

// Without area lights and virtual-cube shadows, and with slots 0 and 2 in use, "Perspective
// Clustering" becomes "Perspective Clustering without area lights, virtual-cube shadows (shadow
// slots 0, 2)". Both conditions must stay the same as in lightPathExclusions, or programs with
// different definitions could end up under one name.
std::string transparencyFeatureName(const std::string& variant, std::uint32_t shadingPaths) {
  std::string name = variant;
  const char* separator = " without ";
  for (const auto& exclusion : kPathExclusions) {
    if ((shadingPaths & exclusion.path) == 0) {
      name += separator;
      name += exclusion.label;
      separator = ", ";
    }
  }
  if (!readsEverySlot(shadingPaths)) {
    const std::uint32_t slots = shadowSlotsOf(shadingPaths);
    name += slots == 0 ? " (no shadow slot" : " (shadow slots";
    separator = " ";
    for (std::uint32_t slot = 0; slot < PrydenLightBuffer::kShadowSlotCount; ++slot) {
      if ((slots & (1u << slot)) != 0) {
        name += separator + std::to_string(slot);
        separator = ", ";
      }
    }
    name += ")";
  }
  return name;
}

DebugColorSequence& DebugColorSequence::instance() {
  static DebugColorSequence sequence;
  return sequence;
}

// Each channel is a cosine of the hue, the second and third shifted by about a third of a turn
// (2.09439 radians). Saturation 0.5 and value 0.95 keep a channel between 0 and 0.95: hue 0 gives
// about (0.95, 0.24, 0.24).
glm::vec3 DebugColorSequence::colorOf(float hue) const {
  const float s = m_values[2];
  const float v = m_values[3];
  return glm::vec3(((std::cos(hue) - 1.0f) * s + 1.0f) * v, ((std::cos(hue - 2.09439f) - 1.0f) * s + 1.0f) * v,
                   ((std::cos(hue + 2.09439f) - 1.0f) * s + 1.0f) * v);
}

glm::vec3 DebugColorSequence::next() {
  // The step comes before the colour, so hue 0 is not the first one handed out: the hues run
  // 0.618, 0.236, 0.854. The fmod keeps the hue below 1.
  m_values[1] = std::fmod(m_values[1] + m_values[0], 1.0f);
  return colorOf(m_values[1]);
}

}  // namespace pryden
