#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/Object.h"

namespace pryden::shared {

// Ties a material to the geometry that wears it, with the projection of its textures. Held by value
// by a mesh (and by the scene settings for the background); owns nothing outside itself, so copies
// carry every field, the projection camera included.
struct MaterialAssignmentSettings : Object {
  // Projection through ProjCamera; the other kinds are interpreted by the material shaders.
  static constexpr std::int32_t cameraProjection = 9;

  MaterialAssignmentSettings() = default;

  // Stored content hash, written by the owner; not part of computeHash.
  std::uint64_t Hash = 0;
  // Invalid means no material.
  quillo::data::Identifier MaterialId;
  std::int32_t Projection = 1;
  float TilingU = 1.0f;
  float TilingV = 1.0f;
  float OffsetU = 0.0f;
  float OffsetV = 0.0f;
  // Used while TileEnabled is true; the renderer repeats (1, 1) otherwise.
  float RepeatU = 0.0f;
  float RepeatV = 0.0f;
  bool SeamlessRepeat = true;
  bool TileEnabled = true;
  glm::vec3 Position{0.0f, 0.0f, 0.0f};
  glm::vec3 Size{1.0f, 1.0f, 1.0f};
  glm::vec3 Rotation{0.0f, 0.0f, 0.0f};
  CameraSettings ProjCamera{quillo::data::nullIdentifier};
  float OutputAspectRatio = 1.0f;
  float FilmAspectRatio = 1.0f;

  // Every field but the id and the stored Hash; the camera enters through its own content hash.
  std::uint64_t computeHash() const;
};

}  // namespace pryden::shared
