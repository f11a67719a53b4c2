#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace pryden {

// The byte format of one volume object as the participating-media shaders read it (std430).
// Several slots hold a different value for each volume type: type 1 (two media blended across a
// transition plane) and type 2 (one medium in a box). A value-initialised record is all zeros.
struct GpuVolumeData {
  std::int32_t enabled = 0;
  std::array<std::int32_t, 3> padding0{};
  glm::mat4 transform{0.0f};
  std::int32_t type = 0;
  std::int32_t orientation = 0;
  std::array<std::int32_t, 2> padding1{};
  std::int32_t noiseEnabled = 0;
  std::int32_t gradientEnabled = 0;
  std::array<std::int32_t, 2> padding2{};
  glm::mat4 noiseMatrix{0.0f};  // world to noise space
  float octaves = 0.0f;
  float lacunarity = 0.0f;
  float persistence = 0.0f;
  float animSpeed = 0.0f;
  float timePeriod = 0.0f;
  std::array<float, 3> padding3{};
  glm::mat4 movementMatrix{0.0f};
  glm::vec3 movementVector{0.0f};
  float movementSpeed = 0.0f;
  float lowClip = 0.0f;
  float highClip = 0.0f;
  float brightness = 0.0f;
  float contrast = 0.0f;
  float transitionRangeOrScattering = 0.0f;  // type 1: transition range; type 2: scattering
  float scatteringAOrPhase = 0.0f;           // type 1: medium A scattering; type 2: phase
  float phaseA = 0.0f;                       // type 1
  std::int32_t clipEnabledA = 0;             // type 1
  float clipRangeAOrHalfSizeX = 0.0f;        // type 1: medium A clip range; type 2: size x / 2
  float scatteringBOrHalfSizeY = 0.0f;       // type 1: medium B scattering; type 2: size y / 2
  float phaseBOrHalfSizeZ = 0.0f;            // type 1: medium B phase; type 2: size z / 2
  std::int32_t clipEnabledB = 0;             // type 1
  float clipRangeB = 0.0f;                   // type 1
  std::array<float, 3> padding4{};
  glm::vec4 transitionPlane{0.0f};  // type 1: (normal, -normal . origin)
};

static_assert(sizeof(GpuVolumeData) == 368);
static_assert(offsetof(GpuVolumeData, transform) == 16);
static_assert(offsetof(GpuVolumeData, type) == 80);
static_assert(offsetof(GpuVolumeData, noiseEnabled) == 96);
static_assert(offsetof(GpuVolumeData, noiseMatrix) == 112);
static_assert(offsetof(GpuVolumeData, octaves) == 176);
static_assert(offsetof(GpuVolumeData, timePeriod) == 192);
static_assert(offsetof(GpuVolumeData, movementMatrix) == 208);
static_assert(offsetof(GpuVolumeData, movementVector) == 272);
static_assert(offsetof(GpuVolumeData, movementSpeed) == 284);
static_assert(offsetof(GpuVolumeData, transitionRangeOrScattering) == 304);
static_assert(offsetof(GpuVolumeData, clipEnabledA) == 316);
static_assert(offsetof(GpuVolumeData, clipRangeB) == 336);
static_assert(offsetof(GpuVolumeData, transitionPlane) == 352);

}  // namespace pryden
