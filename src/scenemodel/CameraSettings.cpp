#include "scenemodel/CameraSettings.h"

#include <cstring>
#include <ostream>
#include <string>

#include <glm/matrix.hpp>

#include "base/data/Hash.h"
#include "base/data/Text.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::json_exception;
using web::json::value;

namespace {

std::string_view fixedFieldText(const char* field) {
  return {field, ::strnlen(field, CameraSettings::textCapacity)};
}

void readFixedText(char* field, const value& object, const utility::string_t& key) {
  std::string text;
  readString(text, object, key);
  if (object.has_field(key)) {
    quillo::data::copyToFixedField(text, field, CameraSettings::textCapacity);
  }
}

}  // namespace

CameraSettings::CameraSettings(quillo::data::Identifier cameraId) {
  id = cameraId;
}

void CameraSettings::setName(std::string_view utf8) {
  quillo::data::copyToFixedField(utf8, name, textCapacity);
}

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

void readCameraSettingsFields(CameraSettings& camera, const value& object) {
  // Read into a copy so a wrongly typed member half-way leaves the caller's record untouched.
  CameraSettings read = camera;
  readIdentifier(read.id, object, "Id");
  readFixedText(read.name, object, "Name");
  readFixedText(read.hostPath, object, "HostPath");
  readUInt64(read.hash, object, "Hash");
  readInt(read.projectionType, object, "ProjectionType");
  readInt(read.projectionPreset, object, "ProjectionPreset");

  if (object.is_object() && object.has_field("Spherical")) {
    const value& spherical = object.at("Spherical");
    if (!spherical.is_object()) {
      throw json_exception("not an object");
    }
    readBool(read.sphericalEnabled, spherical, "Enabled");
    readInt(read.sphericalRenderMode, spherical, "RenderMode");
    readInt(read.sphericalOutputLayout, spherical, "OutputLayout");
    readBool(read.fitClipToOutput, spherical, "FitClipToOutput");
    readBool(read.clipLongitude, spherical, "ClipLong");
    readBool(read.clipLatitude, spherical, "ClipLat");
    readVec2(read.longitudeRange, spherical, "ClipLongMinMax");
    readVec2(read.latitudeRange, spherical, "ClipLatMinMax");
  }

  readFloat(read.zoom, object, "Zoom");
  readFloat(read.verticalFov, object, "VerticalFov");
  if (object.is_object() && object.has_field("FilmOffset")) {
    read.filmOffset = parseDVec2(object.at("FilmOffset"));
  }
  if (object.is_object() && object.has_field("ViewMatrix")) {
    read.viewMatrix = parseMatrix(object.at("ViewMatrix"));
  }
  readFloat(read.nearPlane, object, "NearPlane");
  readFloat(read.farPlane, object, "FarPlane");
  readFloat(read.focusDistance, object, "FocusDistance");
  readFloat(read.fStops, object, "FStops");
  readFloat(read.sensorSize, object, "SensorSize");
  readFloat(read.volumetricsFarClip, object, "VolumetricsFarClip");
  camera = read;
}

std::shared_ptr<CameraSettings> parseCameraSettings(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Camera);
  if (!object) {
    return {};
  }
  auto camera = std::make_shared<CameraSettings>(quillo::data::nullIdentifier);
  readCameraSettingsFields(*camera, *object);
  return camera;
}

std::shared_ptr<CameraSettings> parseCameraSettings(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  return document ? parseCameraSettings(*document) : nullptr;
}

value writeCameraSettingsFields(const CameraSettings& camera) {
  value out = makeObject();
  out["Id"] = writeIdentifier(camera.id);
  out["Name"] = toJsonString(camera.getName());
  out["HostPath"] = toJsonString(camera.getHostPath());
  out["Hash"] = writeUInt64(camera.hash);
  out["ProjectionType"] = value::number(camera.projectionType);
  out["ProjectionPreset"] = value::number(camera.projectionPreset);
  value spherical = makeObject();
  spherical["Enabled"] = value::boolean(camera.sphericalEnabled);
  spherical["RenderMode"] = value::number(camera.sphericalRenderMode);
  spherical["OutputLayout"] = value::number(camera.sphericalOutputLayout);
  spherical["FitClipToOutput"] = value::boolean(camera.fitClipToOutput);
  spherical["ClipLong"] = value::boolean(camera.clipLongitude);
  spherical["ClipLat"] = value::boolean(camera.clipLatitude);
  spherical["ClipLongMinMax"] = writeVec2(camera.longitudeRange);
  spherical["ClipLatMinMax"] = writeVec2(camera.latitudeRange);
  out["Spherical"] = std::move(spherical);
  out["Zoom"] = writeFloat(camera.zoom);
  out["VerticalFov"] = writeFloat(camera.verticalFov);
  out["FilmOffset"] = writeDVec2(camera.filmOffset);
  out["ViewMatrix"] = writeMatrix(camera.viewMatrix);
  out["NearPlane"] = writeFloat(camera.nearPlane);
  out["FarPlane"] = writeFloat(camera.farPlane);
  out["FocusDistance"] = writeFloat(camera.focusDistance);
  out["FStops"] = writeFloat(camera.fStops);
  out["SensorSize"] = writeFloat(camera.sensorSize);
  out["VolumetricsFarClip"] = writeFloat(camera.volumetricsFarClip);
  return out;
}

value writeCameraSettings(const CameraSettings& camera) {
  return makeEnvelope(JsonKeys::Camera, writeCameraSettingsFields(camera));
}

std::ostream& operator<<(std::ostream& out, const CameraSettings& camera) {
  const auto flag = [](bool b) { return b ? 1 : 0; };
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
