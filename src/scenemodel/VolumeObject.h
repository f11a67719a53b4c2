#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "scenemodel/Object.h"

namespace pryden::shared {

// One medium of a two-media volume.
struct VolumeMedium {
  float Scattering = 0.0f;
  float Phase = 0.0f;
  bool ClipEnabled = false;
  float ClipRange = 0.0f;

  bool operator==(const VolumeMedium&) const = default;
};

// A participating-media volume: its placement, a procedural noise with a gradient and a movement,
// and the media parameters of its type. Shared and immutable once stored; the repository stores
// computeHash() into Hash.
struct VolumeObject : Object {
  static constexpr std::size_t GradientSize = 256;
  // Values of Type that carry media parameters.
  static constexpr std::int32_t TwoMediaType = 1;
  static constexpr std::int32_t SingleMediumType = 2;

  explicit VolumeObject(quillo::data::Identifier volumeId) { id = volumeId; }

  bool Enabled = true;
  std::uint64_t Hash = 0;
  std::string Name;      // UTF-8
  std::string HostPath;  // UTF-8
  glm::mat4 Transform{1.0f};
  std::int32_t Type = 0;
  std::int32_t Orientation = 2;

  bool NoiseEnabled = false;
  std::optional<glm::mat4> NoiseTransform;
  bool GradientEnabled = false;
  std::array<float, GradientSize> GradientValues{};
  float Octaves = 0.0f;
  float Lacunarity = 0.0f;
  float Persistence = 0.0f;
  float Scale = 0.0f;
  float AnimSpeed = 0.0f;
  float TimePeriod = 0.0f;
  std::optional<glm::mat3> MovementOrientation;
  glm::vec3 MovementVector{0.0f, 0.0f, 0.0f};
  float MovementSpeed = 0.0f;
  float LowClip = 0.0f;
  float HighClip = 1.0f;
  float Brightness = 0.0f;
  float Contrast = 0.0f;

  // Media of Type 1, blended over the transition range. Kept apart from the single medium of Type 2
  // so that a change of type never reinterprets the other set's values; only the set of the current
  // type is read, written and hashed.
  float MediaTransitionRange = 0.0f;
  VolumeMedium MediaA;
  VolumeMedium MediaB;
  // The single medium of Type 2.
  float Scattering = 0.0f;
  float Phase = 0.0f;
  glm::vec3 Size{0.0f, 0.0f, 0.0f};

  // Name, type, placement, the noise while enabled and the media of the type; not the id, HostPath
  // nor Hash.
  std::uint64_t computeHash() const;
};

// The pure rotation of an "Orientation" code, its second column being the volume's up axis: 0 +X,
// 1 -X, 2 +Y (the identity), 3 -Y, 4 +Z, 5 -Z; any other code gives the identity.
glm::mat4 orientationToMatrix(std::int32_t orientation);

}  // namespace pryden::shared
