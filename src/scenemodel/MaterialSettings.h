#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "scenemodel/Object.h"
#include "scenemodel/TextureSetting.h"

namespace pryden::shared {

// Values of ReflectanceSetting::Workflow; the field keeps any other value unchanged.
enum class ReflectanceWorkflow : std::int32_t {
  Metalic = 0,
  Specular = 1,
  Hybrid = 2,
};

// "Metalic", "Specular", "Hybrid"; "No workflow defined" for any other value.
const char* reflectanceWorkflowName(std::int32_t workflow);

// A texture slot with the sampler its channel starts with.
inline TextureSetting textureSlot(SamplerFilter sampler) {
  TextureSetting slot;
  slot.Sampler = static_cast<std::int32_t>(sampler);
  return slot;
}

// The channels of a material. Each is switched on by Enabled, which travels at the material's top
// level as "<Channel>Available". Mix modes, channel selections and type codes are handed to the
// material shaders unchanged.

struct DiffuseSetting {
  bool Enabled = false;
  glm::vec3 Color{0.8f, 0.8f, 0.8f};
  TextureSetting Texture = textureSlot(SamplerFilter::Anisotropic);
  std::int32_t Mode = 0;
  float Strength = 0.0f;

  bool operator==(const DiffuseSetting&) const = default;
};

// Read whenever present, but only used (and written) with screen-space reflections on.
struct ReflectanceOverwriteSetting {
  bool Enabled = false;
  float ReflectanceValue = 0.05f;
  float GlossinessValue = 0.3f;

  bool operator==(const ReflectanceOverwriteSetting&) const = default;
};

struct ReflectanceSetting {
  bool Enabled = false;
  // A ReflectanceWorkflow value.
  std::int32_t Workflow = static_cast<std::int32_t>(ReflectanceWorkflow::Specular);
  glm::vec3 Color{1.0f, 1.0f, 1.0f};
  TextureSetting Texture = textureSlot(SamplerFilter::Anisotropic);
  float SpecularBrightness = 0.04f;
  std::int32_t SpecularBlendMode = 0;
  float SpecularBlendStrength = 0.0f;
  float Metalness = 0.04f;
  TextureSetting MetalTexture = textureSlot(SamplerFilter::Linear);
  std::int32_t MetalnessBlendMode = 0;
  float MetalnessBlendStrength = 0.0f;
  std::int32_t MetalTextureChannel = 5;
  float Reflectance = 0.5f;
  float Glossiness = 0.7f;
  TextureSetting GlossinessTexture = textureSlot(SamplerFilter::Linear);
  std::int32_t GlossinessChannelSelection = 5;
  std::int32_t GlossinessBlendMode = 0;
  float GlossinessBlendStrength = 0.0f;
  // Screen-space reflection and refraction for this material.
  bool SSRREnabled = false;
  float SSRExposure = 1.0f;
  ReflectanceOverwriteSetting ReflectanceOverwrite;

  bool operator==(const ReflectanceSetting&) const = default;
};

struct NormalMapSetting {
  bool Enabled = false;
  float Strength = 1.0f;
  TextureSetting Texture = textureSlot(SamplerFilter::Anisotropic);
  bool FlipRed = false;
  bool FlipGreen = false;

  bool operator==(const NormalMapSetting&) const = default;
};

struct BumpMapSetting {
  bool Enabled = false;
  float Strength = 1.0f;
  TextureSetting Texture = textureSlot(SamplerFilter::Anisotropic);
  std::int32_t StrengthChannelSelection = 5;

  bool operator==(const BumpMapSetting&) const = default;
};

struct EnvironmentSetting {
  bool Enabled = false;
  bool UseGlobal = true;
  // Only used (and hashed) when UseGlobal is false.
  float Rotation = 0.0f;
  float Exposure = 1.0f;

  bool operator==(const EnvironmentSetting&) const = default;
};

struct DisplacementSetting {
  bool Enabled = false;
  TextureSetting Texture = textureSlot(SamplerFilter::Linear);
  std::int32_t Type = 0;
  float Strength = 0.0f;
  float Height = 5.0f;
  std::int32_t Steps = 0;
  float Smoothing = 0.005f;

  bool operator==(const DisplacementSetting&) const = default;
};

struct TransparencySetting {
  bool Enabled = false;
  // Opacity.
  float Amount = 1.0f;
  TextureSetting OpacityTexture = textureSlot(SamplerFilter::Linear);
  std::int32_t OpacityBlendMode = 0;
  std::int32_t OpacityChannelSelection = 5;
  float OpacityBlendStrength = 1.0f;
  glm::vec3 Transmission{0.0f, 0.0f, 0.0f};
  TextureSetting TransmissionTexture = textureSlot(SamplerFilter::Anisotropic);
  std::int32_t TransmissionBlendMode = 0;
  float TransmissionBlendStrength = 1.0f;
  // Transmission roughness.
  float Blurriness = 0.0f;
  TextureSetting BlurrinessTexture = textureSlot(SamplerFilter::Linear);
  std::int32_t BlurrinessChannelSelection = 5;
  std::int32_t RoughnessBlendMode = 0;
  float RoughnessBlendStrength = 1.0f;
  bool CastShadow = true;
  float IndexOfRefraction = 1.0f;

  bool operator==(const TransparencySetting&) const = default;
};

struct EmissiveSetting {
  bool Enabled = false;
  glm::vec3 Color{0.0f, 0.0f, 0.0f};
  float Brightness = 1.0f;
  float Strength = 1.0f;
  TextureSetting Texture = textureSlot(SamplerFilter::Anisotropic);
  std::int32_t Mode = 0;
  float MixStrength = 0.0f;
  // 0 means no attenuation: start and distance are then not used (and not hashed).
  std::int32_t AttenuationType = 0;
  float AttenuationStart = 0.0f;
  float AttenuationDistance = 1000.0f;

  bool operator==(const EmissiveSetting&) const = default;
};

struct MaskSetting {
  bool Enabled = false;
  float Threshold = 1.0f;
  std::int32_t ChannelSelection = 5;
  TextureSetting Texture = textureSlot(SamplerFilter::Linear);

  bool operator==(const MaskSetting&) const = default;
};

struct ClearCoatSetting {
  bool Enabled = false;
  float Strength = 1.0f;
  float Glossiness = 0.95f;
  TextureSetting GlossinessTexture = textureSlot(SamplerFilter::Linear);
  std::int32_t GlossinessChannelSelection = 5;
  std::int32_t GlossinessTextureBlendMode = 0;
  float GlossinessTextureBlendStrength = 0.0f;
  float NormalBlend = 0.0f;
  float NormalStrength = 1.0f;
  TextureSetting NormalTexture = textureSlot(SamplerFilter::Linear);
  bool NormalFlipRed = false;
  bool NormalFlipGreen = false;

  bool operator==(const ClearCoatSetting&) const = default;
};

struct SurfaceScatteringSetting {
  bool Enabled = false;
  float Strength = 1.0f;
  float DepthFalloff = 1.0f;
  float SampleDistribution = 1.5f;
  std::uint32_t SampleCount = 25;

  bool operator==(const SurfaceScatteringSetting&) const = default;
};

struct TranslucencySetting {
  bool Enabled = false;
  float Strength = 0.1f;
  float WrapLighting = 0.3f;
  float ShadowBias = 1.0f;

  bool operator==(const TranslucencySetting&) const = default;
};

struct SubSurfaceSetting {
  bool Enabled = false;
  // White, so that a material switched on without a colour scatters its light unchanged.
  glm::vec3 Color{1.0f, 1.0f, 1.0f};
  // Their flags travel inside "SubSurface" as "SurfaceScatteringAvailable" and "TranslucencyAvailable".
  SurfaceScatteringSetting SurfaceScattering;
  TranslucencySetting Translucency;

  bool operator==(const SubSurfaceSetting&) const = default;
};

// The scene model's material. Shared and immutable once stored; the repository recomputes the
// stored hash (updateHash) whenever it stores one, so a "Hash" read from JSON lives until then.
struct MaterialSettings : Object {
  explicit MaterialSettings(quillo::data::Identifier materialId) { id = materialId; }

  std::string Name;  // UTF-8
  glm::vec3 MatIdColor{0.0f, 0.0f, 0.0f};
  DiffuseSetting Diffuse;
  ReflectanceSetting Reflectance;
  NormalMapSetting NormalMap;
  BumpMapSetting BumpMap;
  EnvironmentSetting Environment;
  DisplacementSetting Displacement;
  TransparencySetting Transparency;
  EmissiveSetting Emissive;
  MaskSetting Mask;
  ClearCoatSetting ClearCoat;
  SubSurfaceSetting SubSurface;

  // Name, id colour, the channel flags and the enabled channels; not the id nor the stored hash.
  std::uint64_t computeHash() const;
  std::uint64_t updateHash() {
    m_hash = computeHash();
    return m_hash;
  }
  std::uint64_t getHash() const { return m_hash; }
  void setHash(std::uint64_t hash) { m_hash = hash; }

private:
  std::uint64_t m_hash = 0;
};

}  // namespace pryden::shared
