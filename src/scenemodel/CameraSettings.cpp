/*
 * Stores a camera's two texts in fixed character arrays and offers the operations that work on the
 * whole record: hashing, comparing and dumping. Setters write the arrays through one shared copy
 * routine, and the getters give views bounded by the array size, which hashing, comparison and the
 * dump then use too. The `hash` field is separate state: computeHash() returns a value without
 * storing it, and no setter here refreshes it, so it describes the content only after a caller has
 * assigned it.
 */
#include "scenemodel/CameraSettings.h"

#include <cstring>
#include <ostream>
#include <string>

#include <glm/matrix.hpp>

#include "base/data/Hash.h"
#include "base/data/Text.h"

namespace pryden::shared {


namespace {

// The search for the terminator stops at textCapacity, so even a field filled to its last byte is
// never read past its end. The default name "Camera" gives a view of 6 bytes. The view points into
// the record: it must not outlive the record or be held across a change of the text.
std::string_view fixedFieldText(const char* field) {
  return {field, ::strnlen(field, CameraSettings::textCapacity)};
}

}  // namespace

// `id` belongs to the base Object, so it is assigned in the body, not in an initialiser list. The
// other fields keep the defaults of their declarations, with `hash` at 0.
CameraSettings::CameraSettings(quillo::data::Identifier cameraId) {
  id = cameraId;
}

void CameraSettings::setName(std::string_view utf8) {
  quillo::data::copyToFixedField(utf8, name, textCapacity);
}

// A new host path leaves computeHash() unchanged, yet operator== does compare it, so two cameras
// can agree in content hash and still be unequal.
void CameraSettings::setHostPath(std::string_view utf8) {
  quillo::data::copyToFixedField(utf8, hostPath, textCapacity);
}

std::string_view CameraSettings::getName() const {
  return fixedFieldText(name);
}

std::string_view CameraSettings::getHostPath() const {
  return fixedFieldText(hostPath);
}

std::uint64_t CameraSettings::computeHash() const {
  using quillo::data::hashCombine;
  std::uint64_t h = 0;
  // The name goes in as its text, not as the 256-byte array, so bytes left behind the terminator
  // by a longer earlier name can't alter the hash.
  hashCombine(h, getName());
  hashCombine(h, projectionType);
  hashCombine(h, projectionPreset);
  hashCombine(h, sphericalEnabled);
  hashCombine(h, sphericalRenderMode);
  hashCombine(h, sphericalOutputLayout);
  hashCombine(h, fitClipToOutput);
  hashCombine(h, clipLongitude);
  hashCombine(h, clipLatitude);
  hashCombine(h, longitudeRange);
  hashCombine(h, latitudeRange);
  hashCombine(h, zoom);
  hashCombine(h, verticalFov);
  hashCombine(h, filmOffset);
  hashCombine(h, nearPlane);
  hashCombine(h, farPlane);
  hashCombine(h, focusDistance);
  hashCombine(h, fStops);
  hashCombine(h, sensorSize);
  hashCombine(h, volumetricsFarClip);
  hashCombine(h, viewMatrix);
  return h;
}

// The stored hash takes part, so two cameras with the same content differ while just one of them
// has had its hash assigned. Floats are compared exactly, without a tolerance, and a NaN in one
// makes a record unequal even to itself.
bool CameraSettings::operator==(const CameraSettings& other) const {
  return id == other.id && hash == other.hash && getName() == other.getName() && getHostPath() == other.getHostPath() &&
         projectionType == other.projectionType && projectionPreset == other.projectionPreset &&
         sphericalEnabled == other.sphericalEnabled && sphericalRenderMode == other.sphericalRenderMode &&
         sphericalOutputLayout == other.sphericalOutputLayout && fitClipToOutput == other.fitClipToOutput &&
         clipLongitude == other.clipLongitude && clipLatitude == other.clipLatitude &&
         longitudeRange == other.longitudeRange && latitudeRange == other.latitudeRange && zoom == other.zoom &&
         verticalFov == other.verticalFov && filmOffset == other.filmOffset && nearPlane == other.nearPlane &&
         farPlane == other.farPlane && focusDistance == other.focusDistance && fStops == other.fStops &&
         sensorSize == other.sensorSize && volumetricsFarClip == other.volumetricsFarClip &&
         viewMatrix == other.viewMatrix;
}

std::ostream& operator<<(std::ostream& out, const CameraSettings& camera) {
  // Gives an int, so the dump shows 1 or 0 even on a stream set to std::boolalpha.
  const auto flag = [](bool b) { return b ? 1 : 0; };
  // The view matrix maps world to camera, so the last column of its inverse is the camera's place
  // in the world. A view that only translates by (0, 0, -5) prints the position 0, 0, 5.
  const glm::vec4 position = glm::inverse(camera.viewMatrix)[3];
  out << "CameraSettings [ " << camera.getName() << " ]\n";
  out << "\tHash: " << camera.hash << '\n';
  out << "\tId: " << camera.id << '\n';
  out << '\n';
  out << "\tProjection-Type: " << camera.projectionType << '\n';
  out << "\tProjection-Preset: " << camera.projectionPreset << '\n';
  out << "\tRender-Spherical: " << flag(camera.sphericalEnabled) << '\n';
  out << "\tSpherical-Mode: " << camera.sphericalRenderMode << '\n';
  out << "\tSpherical-Layout: " << camera.sphericalOutputLayout << '\n';
  out << "\tFitClipToOutput: " << flag(camera.fitClipToOutput) << '\n';
  out << "\tClipLong: " << flag(camera.clipLongitude) << '\n';
  out << "\tClipLat: " << flag(camera.clipLatitude) << '\n';
  out << "\tClipLongMinMax: " << camera.longitudeRange.x << ", " << camera.longitudeRange.y << '\n';
  out << "\tClipLatMinMax: " << camera.latitudeRange.x << ", " << camera.latitudeRange.y << '\n';
  out << "\tZoom: " << camera.zoom << '\n';
  out << "\tVert-Fov: " << camera.verticalFov << '\n';
  out << "\tFilm-Offset: " << camera.filmOffset.x << ", " << camera.filmOffset.y << '\n';
  out << "\tZNear-Plane: " << camera.nearPlane << '\n';
  out << "\tZFar-Plane: " << camera.farPlane << '\n';
  out << "\tDOF-Focus-Distance: " << camera.focusDistance << '\n';
  out << "\tDOF-F-Stops: " << camera.fStops << '\n';
  out << "\tDOF-Sensor-Size: " << camera.sensorSize << '\n';
  out << "\tVolumetrics-FarClip: " << camera.volumetricsFarClip << '\n';
  out << "\tposition: [" << position.x << ", " << position.y << ", " << position.z << "]\n";
  return out;
}

}  // namespace pryden::shared
