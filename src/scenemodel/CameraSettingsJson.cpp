/*
 * Converts a camera to and from its JSON form. Reading goes from text to a document, from there to
 * the object under the "Camera" key, and then member by member into a record that starts with
 * default values; writing builds the same layout in the other direction. The spherical rendering
 * fields sit in a nested "Spherical" object, while the record itself is flat. Reader and writer
 * share no table of keys, so a new or renamed member has to be changed in both.
 */
#include "scenemodel/CameraSettingsJson.h"

#include <string>

#include "base/data/Text.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::json_exception;
using web::json::value;

namespace {

// Goes through a std::string because the target is a bare array of textCapacity bytes, which the
// copy routine fills and cuts to size.
void readFixedText(char* field, const value& object, const utility::string_t& key) {
  std::string text;
  readString(text, object, key);
  // With the key absent `text` is still empty, and copying it would wipe what the field holds,
  // such as the default name "Camera". A key that is present with an empty string does clear the
  // field.
  if (object.has_field(key)) {
    quillo::data::copyToFixedField(text, field, CameraSettings::textCapacity);
  }
}

}  // namespace

void readCameraSettingsFields(CameraSettings& camera, const value& object) {
  // Read into a copy so a wrongly typed member half-way leaves the caller's record untouched.
  CameraSettings read = camera;
  readIdentifier(read.id, object, "Id");
  readFixedText(read.name, object, "Name");
  readFixedText(read.hostPath, object, "HostPath");
  // The hash is taken as the document states it and is not recomputed from the members read here.
  readUInt64(read.hash, object, "Hash");
  readInt(read.projectionType, object, "ProjectionType");
  readInt(read.projectionPreset, object, "ProjectionPreset");

  // Without this group the spherical fields keep their values. Inside it the same holds for each
  // member, so {"Spherical": {"Enabled": true}} switches the mode on and leaves both ranges alone.
  if (object.is_object() && object.has_field("Spherical")) {
    const value& spherical = object.at("Spherical");
    // A "Spherical" that is present but no object, such as 3 or null, fails the read instead of
    // passing for an absent group.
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
  // parseDVec2 returns a value instead of filling a field, so the presence test is made here; the
  // matrix below follows the same pattern.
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
  // Reached only when no read above has thrown, which makes this the single point where the
  // caller's record changes.
  camera = read;
}

std::shared_ptr<CameraSettings> parseCameraSettings(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Camera);
  if (!object) {
    return {};
  }
  // The null identifier stays in place when the object has no "Id", so a caller can meet a parsed
  // camera without an id of its own.
  auto camera = std::make_shared<CameraSettings>(quillo::data::nullIdentifier);
  readCameraSettingsFields(*camera, *object);
  return camera;
}

// Two cases give an empty pointer: a text without a document, and a document without a camera
// object.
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
  // The group is moved into place, so its members have to be set before this line.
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

// Wraps the bare object under the key that parseCameraSettings looks for, so the result can be
// passed back to it.
value writeCameraSettings(const CameraSettings& camera) {
  return makeEnvelope(JsonKeys::Camera, writeCameraSettingsFields(camera));
}

}  // namespace pryden::shared
