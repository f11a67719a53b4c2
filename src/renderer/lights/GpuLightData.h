#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace pryden {

// The byte formats of the light and cascade records that the light buffer writes and every
// lighting, culling and volumetric shader reads (std430; data/Include/lighting.glsl declares the
// same members at the same offsets). Booleans are 32-bit 0 or 1. A value-initialised record is all
// zeros, padding included, so nothing undefined reaches the GPU.

struct GpuLightData {
  std::uint32_t idHigh = 0;
  std::uint32_t idLow = 0;
  std::int32_t diffuseEnabled = 0;
  std::int32_t specularEnabled = 0;
  std::int32_t type = 0;  // 0 point, 1 spot, 2 directional, 3 area
  std::array<std::int32_t, 3> padding0{};
  glm::vec3 position{0.0f};
  float padding1 = 0.0f;
  glm::vec3 scale{0.0f};  // lengths of the world matrix's first three columns
  float padding2 = 0.0f;
  glm::vec3 direction{0.0f};
  float padding3 = 0.0f;
  glm::vec3 up{0.0f};
  float padding4 = 0.0f;
  glm::vec3 right{0.0f};
  float padding5 = 0.0f;
  glm::mat4 inverseWorld{0.0f};
  float intensity = 0.0f;
  std::array<float, 3> padding6{};
  glm::vec3 color{0.0f};
  std::int32_t oneSided = 0;
  std::int32_t photometricModeEnabled = 0;
  float customAttenuation = 0.0f;
  float attenuationMultiplier = 0.0f;
  std::int32_t falloffType = 0;
  glm::vec2 falloff{0.0f};
  std::int32_t clipNearEnabled = 0;
  std::int32_t padding7 = 0;
  glm::vec2 clipNearRange{0.0f};
  std::int32_t clipFarEnabled = 0;
  std::int32_t padding8 = 0;
  glm::vec2 clipFarRange{0.0f};
  std::int32_t isSpot = 0;
  float cosHalfInnerAngle = 0.0f;  // spot lights only
  float cosHalfOuterAngle = 0.0f;  // spot lights only
  std::array<float, 3> padding9{};
  glm::vec3 areaSize{0.0f};  // area lights only
  std::int32_t areaShape = 0;  // area lights only
  std::int32_t shadowSamplerIndex = 0;
  std::int32_t shadowBufferSlot = 0;
  float shadowNear = 0.0f;
  float shadowFar = 0.0f;
  std::int32_t shadowType = 0;
  std::int32_t isDualParaboloid = 0;
  float absoluteBias = 0.0f;
  float slopeBias = 0.0f;
  float sampleRadius = 0.0f;
  std::int32_t sizeReference = 0;
  // Not part of the host's record: the shadow filter the type and soft-shadow mode choose
  // (ShadowFilter::packed) and the light's size its contact hardening uses (shadowLightSize).
  std::int32_t shadowFilter = 0;
  float shadowLightSize = 0.0f;
  glm::vec3 shadowColor{0.0f};
  std::int32_t cascadeCount = 0;
  std::array<float, 8> cascadeFarSplits{};  // cascaded maps only
  float cascadeSplitMultiple = 0.0f;        // cascaded maps only
  std::int32_t castVolumetricLight = 0;
  std::int32_t castObjectShadows = 0;
  std::int32_t applyShadowColor = 0;
  std::int32_t extinctionEnabled = 0;
  std::array<std::int32_t, 3> padding11{};
  glm::vec3 volumetricResolution{0.0f};
  float extinctionShadowRange = 0.0f;
  float subsurfaceScale = 0.0f;
  std::int32_t shadowTexelDebugMode = 0;
  std::int32_t debugCascadeRanges = 0;
  std::int32_t debugShadowInfluence = 0;
};

// Light i owns cascade records 8i to 8i + 7, whatever its cascade count.
struct GpuCascadeData {
  glm::mat4 volumetricView{0.0f};
  glm::mat4 volumetricProjection{0.0f};
  glm::mat4 shadowView{0.0f};
  glm::mat4 shadowProjection{0.0f};
  float depthExtent = 0.0f;  // cascaded maps only
  std::array<float, 3> padding{};
};

static_assert(sizeof(GpuLightData) == 464);
static_assert(offsetof(GpuLightData, position) == 32);
static_assert(offsetof(GpuLightData, inverseWorld) == 112);
static_assert(offsetof(GpuLightData, intensity) == 176);
static_assert(offsetof(GpuLightData, color) == 192);
static_assert(offsetof(GpuLightData, falloff) == 224);
static_assert(offsetof(GpuLightData, clipNearRange) == 240);
static_assert(offsetof(GpuLightData, clipFarRange) == 256);
static_assert(offsetof(GpuLightData, isSpot) == 264);
static_assert(offsetof(GpuLightData, areaSize) == 288);
static_assert(offsetof(GpuLightData, shadowSamplerIndex) == 304);
static_assert(offsetof(GpuLightData, shadowFilter) == 344);
static_assert(offsetof(GpuLightData, shadowColor) == 352);
static_assert(offsetof(GpuLightData, cascadeCount) == 364);
static_assert(offsetof(GpuLightData, cascadeFarSplits) == 368);
static_assert(offsetof(GpuLightData, cascadeSplitMultiple) == 400);
static_assert(offsetof(GpuLightData, extinctionEnabled) == 416);
static_assert(offsetof(GpuLightData, volumetricResolution) == 432);
static_assert(offsetof(GpuLightData, debugShadowInfluence) == 460);
static_assert(sizeof(GpuCascadeData) == 272);
static_assert(offsetof(GpuCascadeData, shadowProjection) == 192);
static_assert(offsetof(GpuCascadeData, depthExtent) == 256);

}  // namespace pryden
