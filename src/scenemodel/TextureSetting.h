#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace pryden::shared {

// Values of TextureSetting::Sampler. The field keeps any other value unchanged.
enum class SamplerFilter : std::int32_t {
  Point = 0,
  Linear = 1,
  Trilinear = 2,
  Anisotropic = 3,
};

// "Point", "Linear", "Trilinear", "Anisotropic"; "Undefined" for any other value.
const char* samplerFilterName(std::int32_t sampler);

// A reference to a texture image with the colour adjustments and the filtering it is sampled with,
// nested in materials and render settings. Plain value; its owner's constructor sets the sampler
// per slot.
struct TextureSetting {
  // Resolved by the renderer's image cache; empty means the slot has no texture.
  std::string Href;
  // Version of the image content chosen by the sender: a new value under the same Href is a new image.
  std::uint64_t ModificationHash = 0;
  float Brightness = 0.0f;
  float Contrast = 0.0f;
  float Gamma = 1.0f;
  bool Invert = false;
  // A SamplerFilter value.
  std::int32_t Sampler = static_cast<std::int32_t>(SamplerFilter::Point);

  bool hasTexture() const { return !Href.empty(); }
  bool operator==(const TextureSetting&) const = default;
};

// The slot's step in its owner's content hash: nothing for an empty Href, otherwise Href,
// ModificationHash, Brightness, Contrast, Gamma, Invert and Sampler.
void hashTextureSetting(std::uint64_t& hash, const TextureSetting& slot);

// One-line diagnostic text: Href, the version, the adjustments and the sampler's name.
std::ostream& operator<<(std::ostream& out, const TextureSetting& slot);

}  // namespace pryden::shared
