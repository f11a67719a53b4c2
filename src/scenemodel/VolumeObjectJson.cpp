/*
 * Converts a volume to and from its "VolumeObject" envelope. Reading starts from an object with
 * default values and overwrites the members it finds, descending into the noise, gradient and
 * media objects. Type must be read before the media, because it selects which set is looked at.
 * Writing makes the same selection, so values held in the other set do not survive a round trip.
 * Hash is carried as stored and is not compared with the content.
 */
#include "scenemodel/VolumeObjectJson.h"

#include <algorithm>

#include "logging/Log.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

namespace {

// Copies at most 256 numbers and leaves the remaining entries as they were. A list of 3 fills
// entries 0 to 2 and keeps the other 253; a string at index 1 skips that entry alone, without
// shifting the later ones.
void readGradientValues(std::array<float, VolumeObject::GradientSize>& dst, const value& values) {
  const auto& array = values.as_array();  // "not an array" for anything else
  const std::size_t n = array.size();
  if (n != dst.size()) {
    LOG(WARNING) << "[JsonSettingParser] Too " << (n < dst.size() ? "little" : "many")
                 << " gradient values in JSON: " << n << " instead of " << dst.size();
  }
  // Remembered in a flag so that a list full of wrong elements logs one warning instead of up to
  // 256.
  bool hasInvalidElement = false;
  const std::size_t count = std::min(n, dst.size());
  for (std::size_t i = 0; i < count; ++i) {
    const value& element = array.at(i);
    if (element.is_number()) {
      dst[i] = static_cast<float>(element.as_double());
    } else {
      hasInvalidElement = true;
    }
  }
  LOG_IF(WARNING, hasInvalidElement) << "[JsonSettingParser] Invalid gradient array element type";
}

// Reads the noise parameters whether or not noise is enabled, so a volume with its noise switched
// off keeps them. The gradient values are the exception, since they depend on the gradient's own
// flag.
void readNoise(VolumeObject& v, const value& noise) {
  readBool(v.NoiseEnabled, noise, "Enabled");
  // The optional is set only when the member is found, which lets computeHash and the writer tell
  // a missing transform from an identity.
  if (const value* transform = memberOf(noise, "Transform")) {
    v.NoiseTransform = parseAffineMatrix(*transform);
  }
  // A gradient that is missing or not an object is passed over without an exception, and the
  // defaults remain.
  if (const value& gradient = fieldOrNull(noise, "Gradient"); gradient.is_object()) {
    readBool(v.GradientEnabled, gradient, "Enabled");
    // Enabled has to be read first, because the list is used only when the flag is true. With a
    // disabled gradient the list is not examined, so a wrong length goes unreported.
    if (const value* values = memberOf(gradient, "Values"); values && v.GradientEnabled) {
      readGradientValues(v.GradientValues, *values);
    }
  }
  readFloat(v.Octaves, noise, "Octaves");
  readFloat(v.Lacunarity, noise, "Lacunarity");
  readFloat(v.Persistence, noise, "Persistence");
  readFloat(v.Scale, noise, "Scale");
  readFloat(v.AnimSpeed, noise, "AnimSpeed");
  readFloat(v.TimePeriod, noise, "TimePeriod");
  if (const value* orientation = memberOf(noise, "MovementOrientation")) {
    v.MovementOrientation = parseMat3(*orientation);
  }
  readVec3(v.MovementVector, noise, "MovementVector");
  readFloat(v.MovementSpeed, noise, "MovementSpeed");
  readFloat(v.LowClip, noise, "LowClip");
  readFloat(v.HighClip, noise, "HighClip");
  readFloat(v.Brightness, noise, "Brightness");
  readFloat(v.Contrast, noise, "Contrast");
}

void readMedium(VolumeMedium& medium, const value& object) {
  readFloat(medium.Scattering, object, "Scattering");
  readFloat(medium.Phase, object, "Phase");
  readBool(medium.ClipEnabled, object, "ClipEnabled");
  readFloat(medium.ClipRange, object, "ClipRange");
}

value writeMedium(const VolumeMedium& medium) {
  value j = makeObject();
  j["Scattering"] = writeFloat(medium.Scattering);
  j["Phase"] = writeFloat(medium.Phase);
  j["ClipEnabled"] = value::boolean(medium.ClipEnabled);
  j["ClipRange"] = writeFloat(medium.ClipRange);
  return j;
}

}  // namespace

std::shared_ptr<VolumeObject> parseVolumeObject(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::VolumeObject);
  if (!object) {
    return nullptr;
  }
  const value& j = *object;
  // The constructor needs an id before the document's "Id" has been read, so the null identifier
  // goes in first.
  auto v = std::make_shared<VolumeObject>(quillo::data::nullIdentifier);
  readIdentifier(v->id, j, "Id");
  readString(v->Name, j, "Name");
  readString(v->HostPath, j, "HostPath");
  readUInt64(v->Hash, j, "Hash");
  readAffineTransform(v->Transform, j, "Transform");
  readInt(v->Type, j, "Type");
  readBool(v->Enabled, j, "Enabled");
  readInt(v->Orientation, j, "Orientation");
  if (const value& noise = fieldOrNull(j, "Noise"); noise.is_object()) {
    readNoise(*v, noise);
  }
  // For a type other than 1 or 2 neither branch runs: media members in the document are ignored
  // and both sets stay at their defaults.
  if (v->Type == VolumeObject::TwoMediaType) {
    readFloat(v->MediaTransitionRange, j, "MediaTransitionRange");
    if (const value& a = fieldOrNull(j, "MediaA"); a.is_object()) {
      readMedium(v->MediaA, a);
    }
    if (const value& b = fieldOrNull(j, "MediaB"); b.is_object()) {
      readMedium(v->MediaB, b);
    }
  } else if (v->Type == VolumeObject::SingleMediumType) {
    readFloat(v->Scattering, j, "Scattering");
    readFloat(v->Phase, j, "Phase");
    readVec3(v->Size, j, "Size");
  }
  return v;
}

std::shared_ptr<VolumeObject> parseVolumeObject(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  return document ? parseVolumeObject(*document) : nullptr;
}

value writeVolumeObject(const VolumeObject& v) {
  value j = makeObject();
  j["Id"] = writeIdentifier(v.id);
  j["Name"] = toJsonString(v.Name);
  j["HostPath"] = toJsonString(v.HostPath);
  j["Hash"] = writeUInt64(v.Hash);
  j["Transform"] = writeAffineMatrix(v.Transform);
  j["Type"] = value::number(v.Type);
  j["Enabled"] = value::boolean(v.Enabled);
  j["Orientation"] = value::number(v.Orientation);

  value noise = makeObject();
  noise["Enabled"] = value::boolean(v.NoiseEnabled);
  // Left out when unset, rather than written as an identity, so that reading it back leaves the
  // optional empty.
  if (v.NoiseTransform) {
    noise["Transform"] = writeAffineMatrix(*v.NoiseTransform);
  }
  value gradient = makeObject();
  gradient["Enabled"] = value::boolean(v.GradientEnabled);
  // The list has full length even for a disabled gradient. readNoise skips it in that case, so
  // such a gradient reads back as zeros.
  value values = value::array(v.GradientValues.size());
  for (std::size_t i = 0; i < v.GradientValues.size(); ++i) {
    values[i] = writeFloat(v.GradientValues[i]);
  }
  gradient["Values"] = std::move(values);
  noise["Gradient"] = std::move(gradient);
  noise["Octaves"] = writeFloat(v.Octaves);
  noise["Lacunarity"] = writeFloat(v.Lacunarity);
  noise["Persistence"] = writeFloat(v.Persistence);
  noise["Scale"] = writeFloat(v.Scale);
  noise["AnimSpeed"] = writeFloat(v.AnimSpeed);
  noise["TimePeriod"] = writeFloat(v.TimePeriod);
  if (v.MovementOrientation) {
    noise["MovementOrientation"] = writeMat3(*v.MovementOrientation);
  }
  noise["MovementVector"] = writeVec3(v.MovementVector);
  noise["MovementSpeed"] = writeFloat(v.MovementSpeed);
  noise["LowClip"] = writeFloat(v.LowClip);
  noise["HighClip"] = writeFloat(v.HighClip);
  noise["Brightness"] = writeFloat(v.Brightness);
  noise["Contrast"] = writeFloat(v.Contrast);
  // Must follow the last noise member: noise is moved from here, so anything added to it
  // afterwards would not reach the document.
  j["Noise"] = std::move(noise);

  // Mirrors the choice in parseVolumeObject and computeHash; a new type with media parameters
  // needs a branch in all three.
  if (v.Type == VolumeObject::TwoMediaType) {
    j["MediaTransitionRange"] = writeFloat(v.MediaTransitionRange);
    j["MediaA"] = writeMedium(v.MediaA);
    j["MediaB"] = writeMedium(v.MediaB);
  } else if (v.Type == VolumeObject::SingleMediumType) {
    j["Scattering"] = writeFloat(v.Scattering);
    j["Phase"] = writeFloat(v.Phase);
    j["Size"] = writeVec3(v.Size);
  }
  return makeEnvelope(JsonKeys::VolumeObject, std::move(j));
}

}  // namespace pryden::shared
