#pragma once

// The view camera of a scene. A scene holds one through a shared pointer; a material assignment's
// texture projection embeds one by value. Plain copyable value: a copy carries the id and the hash.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "base/data/Identifier.h"
#include "scenemodel/Object.h"

namespace pryden::shared {

struct CameraSettings : Object {
  static constexpr std::size_t textCapacity = 256;  // bytes of a text field, terminator included
  static constexpr std::int32_t projectionOrthographic = 1;
  static constexpr std::int32_t projectionPerspective = 2;

  explicit CameraSettings(quillo::data::Identifier cameraId);

  // The texts live in fixed fields (the binary transfer form carries them as they are). Setting
  // cuts a longer text on a UTF-8 character boundary; the field is always terminated.
  void setName(std::string_view utf8);
  void setHostPath(std::string_view utf8);
  std::string_view getName() const;
  std::string_view getHostPath() const;

  // Everything but the id, the host path and the stored hash.
  std::uint64_t computeHash() const;

  bool operator==(const CameraSettings& other) const;

  std::uint64_t hash = 0;  // content hash, recomputed by the repository on upsert
  char name[textCapacity] = "Camera";
  char hostPath[textCapacity] = "";
  std::int32_t projectionType = projectionPerspective;  // any value but 1 renders as perspective
  std::int32_t projectionPreset = 0;                    // 0 none, 1 to 6 a preset view of the sender
  bool sphericalEnabled = false;
  std::int32_t sphericalRenderMode = -1;
  std::int32_t sphericalOutputLayout = -1;
  bool fitClipToOutput = false;
  bool clipLongitude = false;
  bool clipLatitude = false;
  glm::vec2 longitudeRange{-3.1415927f, 3.1415927f};  // (min, max), radians
  glm::vec2 latitudeRange{-1.5707964f, 1.5707964f};   // (min, max), radians
  float zoom = 1.0f;                                  // orthographic zoom
  float verticalFov = 0.9272952f;                     // radians, 2 atan(0.5)
  glm::dvec2 filmOffset{0.0, 0.0};                    // lens shift
  float nearPlane = 10.0f;
  float farPlane = 5000.0f;
  float focusDistance = 200.0f;
  float fStops = 6.3f;
  float sensorSize = 36.0f;
  float volumetricsFarClip = 6000.0f;
  glm::mat4 viewMatrix{1.0f};  // world to camera
};

// The developer view's multi-line dump.
std::ostream& operator<<(std::ostream& out, const CameraSettings& camera);

}  // namespace pryden::shared
