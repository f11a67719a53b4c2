/*
 * Converts a light between its JSON envelope and the Light structure. Text is first parsed to a
 * JSON value, the envelope is opened, and readLightFields copies the members it finds into a
 * freshly made Light, so missing members keep that object's defaults. Writing goes the other way
 * and emits the groups in full, without looking at the light's type. The two directions are not
 * exact mirrors: the reader skips extinction settings in some cases where the writer still emits
 * them. Keys are spelled out separately on both sides, so a renamed or added member has to be
 * changed in both.
 */
#include "scenemodel/LightJson.h"

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

namespace {

// Fills an existing light in place, top-level members first and then group by group. If a member
// of the wrong type throws part way through, the fields read before it have already been
// overwritten, so the caller should drop the light.
void readLightFields(Light& light, const value& object) {
  readIdentifier(light.id, object, "Id");
  readString(light.name, object, "Name");
  readString(light.hostPath, object, "HostPath");
  // The hash is taken as the document states it and is not recomputed from the fields read here.
  readUInt64(light.hash, object, "Hash");
  // The test comes first because at() throws for a missing key; without the member the light keeps
  // its default matrix.
  if (object.has_field("ViewMatrix")) {
    light.viewMatrix = parseMatrix(object.at("ViewMatrix"));
  }
  // The type has to be read before the volumetrics below, which use it to decide whether
  // extinction is read at all.
  readInt(light.type, object, "Type");
  // The shadow type sits at the top level of the document as "ShadowType", although it is stored
  // in the shadow group of the structure. The "Shadow" object read further down does not carry it.
  readInt(light.shadow.type, object, "ShadowType");
  readBool(light.enabled, object, "Enabled");

  // A group that is present but not an object has no members, so its fields keep their defaults.
  const value& source = fieldOrNull(object, "Source");
  readFloat(light.source.intensity, source, "Intensity");
  readBool(light.source.oneSided, source, "OneSided");
  readBool(light.source.photometricModeEnabled, source, "PhotometricModeEnabled");
  readFloat(light.source.customAttenuation, source, "CustomAttenuation");
  readFloat(light.source.attenuationMultiplier, source, "AttenuationMultiplier");
  readVec3(light.source.color, source, "Color");
  readBool(light.source.diffuseEnabled, source, "DiffuseEnabled");
  readBool(light.source.specularEnabled, source, "SpecularEnabled");
  readInt(light.source.falloffType, source, "FalloffType");
  readVec2(light.source.falloff, source, "Falloff");
  readBool(light.source.clipNearEnabled, source, "ClipNearEnabled");
  readVec2(light.source.clipNearRange, source, "ClipNearRange");
  readBool(light.source.clipFarEnabled, source, "ClipFarEnabled");
  readVec2(light.source.clipFarRange, source, "ClipFarRange");

  // Spot and area settings are read whatever the light's type, so values for a shape the light
  // does not currently have survive a load and save.
  const value& spot = fieldOrNull(object, "Spot");
  readFloat(light.spot.outerAngle, spot, "OuterAngle");
  readFloat(light.spot.innerAngle, spot, "InnerAngle");

  const value& area = fieldOrNull(object, "Area");
  readInt(light.area.shape, area, "Shape");
  readVec3(light.area.size, area, "Size");
  readBool(light.area.showSurface, area, "ShowSurface");

  const value& shadow = fieldOrNull(object, "Shadow");
  readFloat(light.shadow.sampleRadius, shadow, "SampleRadius");
  readFloat(light.shadow.customShadowRange, shadow, "CustomShadowRange");
  readBool(light.shadow.automaticShadowRangeEnabled, shadow, "AutomaticShadowRangeEnabled");
  readFloat(light.shadow.absoluteBias, shadow, "AbsoluteBias");
  readFloat(light.shadow.slopeBias, shadow, "SlopeBias");
  readInt(light.shadow.softShadowMode, shadow, "SoftShadowMode");
  readVec3(light.shadow.color, shadow, "Color");
  // The shadow map and the cascades are nested inside "Shadow", so a document without that group
  // skips both blocks and keeps their defaults.
  if (const value& shadowMap = fieldOrNull(shadow, "ShadowMap"); !shadowMap.is_null()) {
    readBool(light.shadow.shadowMap.useDefaultSize, shadowMap, "UseDefaultSize");
    readIntTruncated(light.shadow.shadowMap.sizePx, shadowMap, "SizePx");
    readIntTruncated(light.shadow.shadowMap.sizeOverride, shadowMap, "SizeOverride");
    readIntTruncated(light.shadow.shadowMap.sizeReference, shadowMap, "SizeReference");
  }
  if (const value& cascades = fieldOrNull(shadow, "Cascades"); !cascades.is_null()) {
    readInt(light.shadow.cascades.count, cascades, "Count");
    readFloat(light.shadow.cascades.logSplitWeight, cascades, "LogSplitWeight");
  }

  // The order inside this block matters: the extinction flag must be read before the test that
  // depends on it.
  if (const value& volumetrics = fieldOrNull(object, "Volumetrics"); !volumetrics.is_null()) {
    readBool(light.volumetrics.castObjectShadows, volumetrics, "CastObjectShadows");
    readBool(light.volumetrics.applyShadowColor, volumetrics, "ApplyShadowColor");
    readBool(light.volumetrics.castVolumetricLight, volumetrics, "CastVolumetricLight");
    // Area lights have no extinction; a disabled extinction leaves its settings unused.
    if (light.type != Light::typeArea) {
      readBool(light.volumetrics.extinctionEnabled, volumetrics, "ExtinctionEnabled");
      // This tests the field and not the document, so when "ExtinctionEnabled" is missing the
      // default decides. For example, {"ExtinctionEnabled": false, "ResolutionScale": 4} leaves
      // the scale at its default and the 4 is ignored.
      if (light.volumetrics.extinctionEnabled) {
        readFloat(light.volumetrics.extinctionShadowRange, volumetrics, "ExtinctionShadowRange");
        if (volumetrics.has_field("Resolution")) {
          light.volumetrics.resolution = parseIVec3(volumetrics.at("Resolution"));
        }
        readInt(light.volumetrics.resolutionScale, volumetrics, "ResolutionScale");
      }
    }
  }

  // Here the value must be an object, a stricter test than the null checks above; a number or
  // string under this key leaves the default scale.
  if (const value& subsurface = fieldOrNull(object, "Subsurface"); subsurface.is_object()) {
    readFloat(light.subsurface.scale, subsurface, "Scale");
  }
}

}  // namespace

// Opens the envelope first and creates a light only when there is an object to read, so callers
// must check for an empty pointer. An exception from a badly typed member passes through, and the
// half-filled light is released with its pointer.
std::shared_ptr<Light> parseLight(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Light);
  if (!object) {
    return {};
  }
  // The light starts with the null identifier and keeps it when the document has no "Id".
  auto light = std::make_shared<Light>(quillo::data::nullIdentifier);
  readLightFields(*light, *object);
  return light;
}

// Text that yields no document gives an empty pointer; otherwise the overload above does the work,
// so both entry points follow the same rules.
std::shared_ptr<Light> parseLight(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  return document ? parseLight(*document) : nullptr;
}

// Builds each group as a separate object and moves it into the result, which avoids copying the
// nested tree. A group variable must not be used again after its move.
value writeLight(const Light& light) {
  value out = makeObject();
  out["Id"] = writeIdentifier(light.id);
  out["Name"] = toJsonString(light.name);
  out["HostPath"] = toJsonString(light.hostPath);
  out["Hash"] = writeUInt64(light.hash);
  out["ViewMatrix"] = writeMatrix(light.viewMatrix);
  out["Type"] = value::number(light.type);
  // Written at the top level and not into "Shadow", because that is where the reader looks for it.
  out["ShadowType"] = value::number(light.shadow.type);
  out["Enabled"] = value::boolean(light.enabled);

  value source = makeObject();
  source["Intensity"] = writeFloat(light.source.intensity);
  source["OneSided"] = value::boolean(light.source.oneSided);
  source["PhotometricModeEnabled"] = value::boolean(light.source.photometricModeEnabled);
  source["CustomAttenuation"] = writeFloat(light.source.customAttenuation);
  source["AttenuationMultiplier"] = writeFloat(light.source.attenuationMultiplier);
  source["Color"] = writeVec3(light.source.color);
  source["DiffuseEnabled"] = value::boolean(light.source.diffuseEnabled);
  source["SpecularEnabled"] = value::boolean(light.source.specularEnabled);
  source["FalloffType"] = value::number(light.source.falloffType);
  source["Falloff"] = writeVec2(light.source.falloff);
  source["ClipNearEnabled"] = value::boolean(light.source.clipNearEnabled);
  source["ClipNearRange"] = writeVec2(light.source.clipNearRange);
  source["ClipFarEnabled"] = value::boolean(light.source.clipFarEnabled);
  source["ClipFarRange"] = writeVec2(light.source.clipFarRange);
  out["Source"] = std::move(source);

  // "Point" and "Directional" are written as null and have no counterpart in the reader, which
  // never looks at these keys.
  out["Point"] = value::null();

  value spot = makeObject();
  spot["OuterAngle"] = writeFloat(light.spot.outerAngle);
  spot["InnerAngle"] = writeFloat(light.spot.innerAngle);
  out["Spot"] = std::move(spot);

  out["Directional"] = value::null();

  value area = makeObject();
  area["Shape"] = value::number(light.area.shape);
  area["Size"] = writeVec3(light.area.size);
  area["ShowSurface"] = value::boolean(light.area.showSurface);
  out["Area"] = std::move(area);

  value shadow = makeObject();
  shadow["SampleRadius"] = writeFloat(light.shadow.sampleRadius);
  shadow["CustomShadowRange"] = writeFloat(light.shadow.customShadowRange);
  shadow["AutomaticShadowRangeEnabled"] = value::boolean(light.shadow.automaticShadowRangeEnabled);
  shadow["AbsoluteBias"] = writeFloat(light.shadow.absoluteBias);
  shadow["SlopeBias"] = writeFloat(light.shadow.slopeBias);
  shadow["SoftShadowMode"] = value::number(light.shadow.softShadowMode);
  shadow["Color"] = writeVec3(light.shadow.color);
  value shadowMap = makeObject();
  shadowMap["UseDefaultSize"] = value::boolean(light.shadow.shadowMap.useDefaultSize);
  shadowMap["SizePx"] = value::number(light.shadow.shadowMap.sizePx);
  shadowMap["SizeOverride"] = value::number(light.shadow.shadowMap.sizeOverride);
  shadowMap["SizeReference"] = value::number(light.shadow.shadowMap.sizeReference);
  // The nested objects have to be complete before they are moved into "Shadow", and "Shadow"
  // before it is moved into the result.
  shadow["ShadowMap"] = std::move(shadowMap);
  value cascades = makeObject();
  cascades["Count"] = value::number(light.shadow.cascades.count);
  cascades["LogSplitWeight"] = writeFloat(light.shadow.cascades.logSplitWeight);
  shadow["Cascades"] = std::move(cascades);
  out["Shadow"] = std::move(shadow);

  // Extinction settings are written even for area lights or when extinction is off, but the reader
  // then ignores them. A light with extinction off and a resolution scale of 4 writes 4 and comes
  // back with the default scale.
  value volumetrics = makeObject();
  volumetrics["CastVolumetricLight"] = value::boolean(light.volumetrics.castVolumetricLight);
  volumetrics["CastObjectShadows"] = value::boolean(light.volumetrics.castObjectShadows);
  volumetrics["ApplyShadowColor"] = value::boolean(light.volumetrics.applyShadowColor);
  volumetrics["ExtinctionEnabled"] = value::boolean(light.volumetrics.extinctionEnabled);
  volumetrics["ExtinctionShadowRange"] = writeFloat(light.volumetrics.extinctionShadowRange);
  volumetrics["Resolution"] = writeIVec3(light.volumetrics.resolution);
  volumetrics["ResolutionScale"] = value::number(light.volumetrics.resolutionScale);
  out["Volumetrics"] = std::move(volumetrics);

  value subsurface = makeObject();
  subsurface["Scale"] = writeFloat(light.subsurface.scale);
  out["Subsurface"] = std::move(subsurface);

  // The envelope is required for a round trip, since parseLight accepts the members only inside
  // the "Light" key.
  return makeEnvelope(JsonKeys::Light, std::move(out));
}

}  // namespace pryden::shared
