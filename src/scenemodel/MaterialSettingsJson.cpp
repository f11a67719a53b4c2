/*
 * Converts a material to and from its JSON form, with one reader and one writer function per
 * channel. Parsing unwraps the envelope, fills the top-level members, then the channel flags, and
 * only then lets readChannel hand each switched-on channel's object to its reader. Writing mirrors
 * this: writeChannel puts out each flag and adds the object only for a channel that is on, and the
 * result goes into the same kind of envelope. The keys tie both halves together, so a key changed
 * on one side has to change on the other as well.
 */
#include "scenemodel/MaterialSettingsJson.h"

#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/TextureSettingJson.h"
#include "scenemodel/detail/RecordFields.h"

namespace pryden::shared {

using web::json::value;

namespace {

// Reading, one channel object at a time.

void readDiffuse(DiffuseSetting& c, const value& j) {
  // Like the other channel readers, this one works on a struct that already holds its defaults and
  // leaves the channel's own Enabled alone; parseMaterialSettings has set that from the material's
  // top level.
  readVec3(c.Color, j, "Color");
  readTextureSlot(c.Texture, j, "Texture");
  readInt(c.Mode, j, "Mode");
  readFloat(c.Strength, j, "Strength");
}

void readReflectance(ReflectanceSetting& c, const value& j) {
  // Taken as a plain number without a check against ReflectanceWorkflow, so a value such as 7
  // stays 7 and is written back as 7 by writeReflectance; code that switches on it needs a default
  // case.
  readInt(c.Workflow, j, "Workflow");
  readVec3(c.Color, j, "Color");
  readTextureSlot(c.Texture, j, "Texture");
  readFloat(c.SpecularBrightness, j, "SpecularBrightness");
  readInt(c.SpecularBlendMode, j, "SpecularBlendMode");
  readFloat(c.SpecularBlendStrength, j, "SpecularBlendStrength");
  readFloat(c.Metalness, j, "Metalness");
  readTextureSlot(c.MetalTexture, j, "MetalTexture");
  readInt(c.MetalnessBlendMode, j, "MetalnessBlendMode");
  readFloat(c.MetalnessBlendStrength, j, "MetalnessBlendStrength");
  readInt(c.MetalTextureChannel, j, "MetalTextureChannel");
  readFloat(c.Reflectance, j, "Reflectance");
  readFloat(c.Glossiness, j, "Glossiness");
  readTextureSlot(c.GlossinessTexture, j, "GlossinessTexture");
  readInt(c.GlossinessChannelSelection, j, "GlossinessChannelSelection");
  readInt(c.GlossinessBlendMode, j, "GlossinessBlendMode");
  readFloat(c.GlossinessBlendStrength, j, "GlossinessBlendStrength");
  readBool(c.SSRREnabled, j, "SSRREnabled");
  readFloat(c.SSRExposure, j, "SSRExposure");
  // The nested object carries its own Enabled inside itself, unlike the channels, whose flags sit
  // beside them. Its values are read whatever that flag or SSRREnabled says; without the object,
  // the defaults stay: off, 0.05 and 0.3.
  if (const value* overwrite = memberOf(j, "ReflectanceOverwrite")) {
    readBool(c.ReflectanceOverwrite.Enabled, *overwrite, "Enabled");
    readFloat(c.ReflectanceOverwrite.ReflectanceValue, *overwrite, "ReflectanceValue");
    readFloat(c.ReflectanceOverwrite.GlossinessValue, *overwrite, "GlossinessValue");
  }
}

void readNormalMap(NormalMapSetting& c, const value& j) {
  readFloat(c.Strength, j, "Strength");
  readTextureSlot(c.Texture, j, "Texture");
  readBool(c.FlipRed, j, "FlipRed");
  readBool(c.FlipGreen, j, "FlipGreen");
}

void readBumpMap(BumpMapSetting& c, const value& j) {
  readFloat(c.Strength, j, "Strength");
  readTextureSlot(c.Texture, j, "Texture");
  readInt(c.StrengthChannelSelection, j, "StrengthChannelSelection");
}

void readEnvironment(EnvironmentSetting& c, const value& j) {
  // Rotation and Exposure are read even when UseGlobal is true, so the material's own values are
  // kept while the global environment is in use.
  readBool(c.UseGlobal, j, "UseGlobal");
  readFloat(c.Rotation, j, "Rotation");
  readFloat(c.Exposure, j, "Exposure");
}

void readDisplacement(DisplacementSetting& c, const value& j) {
  readTextureSlot(c.Texture, j, "Texture");
  readInt(c.Type, j, "Type");
  readFloat(c.Strength, j, "Strength");
  readFloat(c.Height, j, "Height");
  readInt(c.Steps, j, "Steps");
  readFloat(c.Smoothing, j, "Smoothing");
}

void readTransparency(TransparencySetting& c, const value& j) {
  readFloat(c.Amount, j, "Amount");
  readTextureSlot(c.OpacityTexture, j, "OpacityTexture");
  readInt(c.OpacityBlendMode, j, "OpacityBlendMode");
  readInt(c.OpacityChannelSelection, j, "OpacityChannelSelection");
  readFloat(c.OpacityBlendStrength, j, "OpacityBlendStrength");
  readVec3(c.Transmission, j, "Transmission");
  readTextureSlot(c.TransmissionTexture, j, "TransmissionTexture");
  readInt(c.TransmissionBlendMode, j, "TransmissionBlendMode");
  readFloat(c.TransmissionBlendStrength, j, "TransmissionBlendStrength");
  readFloat(c.Blurriness, j, "Blurriness");
  readTextureSlot(c.BlurrinessTexture, j, "BlurrinessTexture");
  readInt(c.BlurrinessChannelSelection, j, "BlurrinessChannelSelection");
  // These two belong with the Blurriness members above, although their names say Roughness.
  // writeTransparency uses the same two keys, so a key renamed on one side only would lose its
  // value on a round trip.
  readInt(c.RoughnessBlendMode, j, "RoughnessBlendMode");
  readFloat(c.RoughnessBlendStrength, j, "RoughnessBlendStrength");
  readBool(c.CastShadow, j, "CastShadow");
  readFloat(c.IndexOfRefraction, j, "IndexOfRefraction");
}

void readEmissive(EmissiveSetting& c, const value& j) {
  readVec3(c.Color, j, "Color");
  readFloat(c.Brightness, j, "Brightness");
  readFloat(c.Strength, j, "Strength");
  readTextureSlot(c.Texture, j, "Texture");
  readInt(c.Mode, j, "Mode");
  readFloat(c.MixStrength, j, "MixStrength");
  readInt(c.AttenuationType, j, "AttenuationType");
  readFloat(c.AttenuationStart, j, "AttenuationStart");
  readFloat(c.AttenuationDistance, j, "AttenuationDistance");
}

void readMask(MaskSetting& c, const value& j) {
  readFloat(c.Threshold, j, "Threshold");
  readInt(c.ChannelSelection, j, "ChannelSelection");
  readTextureSlot(c.Texture, j, "Texture");
}

void readClearCoat(ClearCoatSetting& c, const value& j) {
  readFloat(c.Strength, j, "Strength");
  readFloat(c.Glossiness, j, "Glossiness");
  readTextureSlot(c.GlossinessTexture, j, "GlossinessTexture");
  readInt(c.GlossinessChannelSelection, j, "GlossinessChannelSelection");
  // The blend keys contain the word Texture here, while readReflectance uses GlossinessBlendMode
  // and GlossinessBlendStrength; the two sets of keys are not interchangeable.
  readInt(c.GlossinessTextureBlendMode, j, "GlossinessTextureBlendMode");
  readFloat(c.GlossinessTextureBlendStrength, j, "GlossinessTextureBlendStrength");
  readFloat(c.NormalBlend, j, "NormalBlend");
  readFloat(c.NormalStrength, j, "NormalStrength");
  readTextureSlot(c.NormalTexture, j, "NormalTexture");
  readBool(c.NormalFlipRed, j, "NormalFlipRed");
  readBool(c.NormalFlipGreen, j, "NormalFlipGreen");
}

void readSubSurface(SubSurfaceSetting& c, const value& j) {
  readVec3(c.Color, j, "Color");
  // SubSurface repeats the pattern of flag and object one level down. The flag must be read before
  // the group, as the condition below tests it: with SurfaceScatteringAvailable false, a
  // SurfaceScattering object in the JSON is ignored and the defaults, such as a SampleCount of 25,
  // stay.
  readBool(c.SurfaceScattering.Enabled, j, "SurfaceScatteringAvailable");
  if (const value* group = memberOf(j, "SurfaceScattering"); group && c.SurfaceScattering.Enabled) {
    readFloat(c.SurfaceScattering.Strength, *group, "Strength");
    readFloat(c.SurfaceScattering.DepthFalloff, *group, "DepthFalloff");
    readFloat(c.SurfaceScattering.SampleDistribution, *group, "SampleDistribution");
    detail::readUInt32(c.SurfaceScattering.SampleCount, *group, "SampleCount");
  }
  readBool(c.Translucency.Enabled, j, "TranslucencyAvailable");
  if (const value* group = memberOf(j, "Translucency"); group && c.Translucency.Enabled) {
    readFloat(c.Translucency.Strength, *group, "Strength");
    readFloat(c.Translucency.WrapLighting, *group, "WrapLighting");
    readFloat(c.Translucency.ShadowBias, *group, "ShadowBias");
  }
}

// A channel's object is read only when its flag is on.
template <typename Channel, typename Reader>
void readChannel(Channel& channel, const value& material, const utility::string_t& key, Reader reader) {
  // Needs the flags read beforehand: Enabled starts out false, so a channel whose flag has not
  // been read yet is skipped here without an error.
  if (!channel.Enabled) {
    return;
  }
  // A channel that is on but has no object stays on with its defaults; for Diffuse that is a grey
  // of 0.8 with a Strength of 0.
  if (const value* object = memberOf(material, key)) {
    reader(channel, *object);
  }
}

// Writing.

value writeDiffuse(const DiffuseSetting& c) {
  // The writers neither test nor write the channel's own Enabled; writeChannel has done both
  // before it calls them.
  value j = makeObject();
  j["Color"] = writeVec3(c.Color);
  j["Texture"] = writeTextureSetting(c.Texture);
  j["Mode"] = writeInt(c.Mode);
  j["Strength"] = writeFloat(c.Strength);
  return j;
}

value writeReflectance(const ReflectanceSetting& c) {
  value j = makeObject();
  j["Workflow"] = writeInt(c.Workflow);
  j["Color"] = writeVec3(c.Color);
  j["Texture"] = writeTextureSetting(c.Texture);
  j["SpecularBrightness"] = writeFloat(c.SpecularBrightness);
  j["SpecularBlendMode"] = writeInt(c.SpecularBlendMode);
  j["SpecularBlendStrength"] = writeFloat(c.SpecularBlendStrength);
  j["Metalness"] = writeFloat(c.Metalness);
  j["MetalTexture"] = writeTextureSetting(c.MetalTexture);
  j["MetalnessBlendMode"] = writeInt(c.MetalnessBlendMode);
  j["MetalnessBlendStrength"] = writeFloat(c.MetalnessBlendStrength);
  j["MetalTextureChannel"] = writeInt(c.MetalTextureChannel);
  j["Reflectance"] = writeFloat(c.Reflectance);
  j["Glossiness"] = writeFloat(c.Glossiness);
  j["GlossinessTexture"] = writeTextureSetting(c.GlossinessTexture);
  j["GlossinessChannelSelection"] = writeInt(c.GlossinessChannelSelection);
  j["GlossinessBlendMode"] = writeInt(c.GlossinessBlendMode);
  j["GlossinessBlendStrength"] = writeFloat(c.GlossinessBlendStrength);
  j["SSRREnabled"] = writeBool(c.SSRREnabled);
  j["SSRExposure"] = writeFloat(c.SSRExposure);
  // Written whatever SSRREnabled holds: the reader takes it whenever present and the content hash
  // covers it, so dropping it would lose the values and change the hash on a round trip.
  value overwrite = makeObject();
  // The nested object is filled completely before it is assigned to j, because copying a
  // web::json::value copies its contents: members added to overwrite after the assignment would
  // not show up in j.
  overwrite["Enabled"] = writeBool(c.ReflectanceOverwrite.Enabled);
  overwrite["ReflectanceValue"] = writeFloat(c.ReflectanceOverwrite.ReflectanceValue);
  overwrite["GlossinessValue"] = writeFloat(c.ReflectanceOverwrite.GlossinessValue);
  j["ReflectanceOverwrite"] = overwrite;
  return j;
}

value writeNormalMap(const NormalMapSetting& c) {
  value j = makeObject();
  j["Strength"] = writeFloat(c.Strength);
  j["Texture"] = writeTextureSetting(c.Texture);
  j["FlipRed"] = writeBool(c.FlipRed);
  j["FlipGreen"] = writeBool(c.FlipGreen);
  return j;
}

value writeBumpMap(const BumpMapSetting& c) {
  value j = makeObject();
  j["Strength"] = writeFloat(c.Strength);
  j["Texture"] = writeTextureSetting(c.Texture);
  j["StrengthChannelSelection"] = writeInt(c.StrengthChannelSelection);
  return j;
}

value writeEnvironment(const EnvironmentSetting& c) {
  value j = makeObject();
  j["UseGlobal"] = writeBool(c.UseGlobal);
  j["Rotation"] = writeFloat(c.Rotation);
  j["Exposure"] = writeFloat(c.Exposure);
  return j;
}

value writeDisplacement(const DisplacementSetting& c) {
  value j = makeObject();
  j["Texture"] = writeTextureSetting(c.Texture);
  j["Type"] = writeInt(c.Type);
  j["Strength"] = writeFloat(c.Strength);
  j["Height"] = writeFloat(c.Height);
  j["Steps"] = writeInt(c.Steps);
  j["Smoothing"] = writeFloat(c.Smoothing);
  return j;
}

value writeTransparency(const TransparencySetting& c) {
  value j = makeObject();
  j["Amount"] = writeFloat(c.Amount);
  j["OpacityTexture"] = writeTextureSetting(c.OpacityTexture);
  j["OpacityBlendMode"] = writeInt(c.OpacityBlendMode);
  j["OpacityChannelSelection"] = writeInt(c.OpacityChannelSelection);
  j["OpacityBlendStrength"] = writeFloat(c.OpacityBlendStrength);
  j["Transmission"] = writeVec3(c.Transmission);
  j["TransmissionTexture"] = writeTextureSetting(c.TransmissionTexture);
  j["TransmissionBlendMode"] = writeInt(c.TransmissionBlendMode);
  j["TransmissionBlendStrength"] = writeFloat(c.TransmissionBlendStrength);
  j["Blurriness"] = writeFloat(c.Blurriness);
  j["BlurrinessTexture"] = writeTextureSetting(c.BlurrinessTexture);
  j["BlurrinessChannelSelection"] = writeInt(c.BlurrinessChannelSelection);
  j["RoughnessBlendMode"] = writeInt(c.RoughnessBlendMode);
  j["RoughnessBlendStrength"] = writeFloat(c.RoughnessBlendStrength);
  j["CastShadow"] = writeBool(c.CastShadow);
  j["IndexOfRefraction"] = writeFloat(c.IndexOfRefraction);
  return j;
}

value writeEmissive(const EmissiveSetting& c) {
  value j = makeObject();
  j["Color"] = writeVec3(c.Color);
  j["Brightness"] = writeFloat(c.Brightness);
  j["Strength"] = writeFloat(c.Strength);
  j["Texture"] = writeTextureSetting(c.Texture);
  j["Mode"] = writeInt(c.Mode);
  j["MixStrength"] = writeFloat(c.MixStrength);
  // Start and distance go out for type 0 too, so an attenuation that is switched off keeps its
  // last settings through a write and a parse.
  j["AttenuationType"] = writeInt(c.AttenuationType);
  j["AttenuationStart"] = writeFloat(c.AttenuationStart);
  j["AttenuationDistance"] = writeFloat(c.AttenuationDistance);
  return j;
}

value writeMask(const MaskSetting& c) {
  value j = makeObject();
  j["Threshold"] = writeFloat(c.Threshold);
  j["ChannelSelection"] = writeInt(c.ChannelSelection);
  j["Texture"] = writeTextureSetting(c.Texture);
  return j;
}

value writeClearCoat(const ClearCoatSetting& c) {
  value j = makeObject();
  j["Strength"] = writeFloat(c.Strength);
  j["Glossiness"] = writeFloat(c.Glossiness);
  j["GlossinessTexture"] = writeTextureSetting(c.GlossinessTexture);
  j["GlossinessChannelSelection"] = writeInt(c.GlossinessChannelSelection);
  j["GlossinessTextureBlendMode"] = writeInt(c.GlossinessTextureBlendMode);
  j["GlossinessTextureBlendStrength"] = writeFloat(c.GlossinessTextureBlendStrength);
  j["NormalBlend"] = writeFloat(c.NormalBlend);
  j["NormalStrength"] = writeFloat(c.NormalStrength);
  j["NormalTexture"] = writeTextureSetting(c.NormalTexture);
  j["NormalFlipRed"] = writeBool(c.NormalFlipRed);
  j["NormalFlipGreen"] = writeBool(c.NormalFlipGreen);
  return j;
}

value writeSubSurface(const SubSurfaceSetting& c) {
  value j = makeObject();
  j["Color"] = writeVec3(c.Color);
  // The flag goes out in either case, the group only when it is on. Settings of a switched-off
  // group are therefore not kept: a Strength of 0.5 in a disabled SurfaceScattering comes back as
  // the default 1.0.
  j["SurfaceScatteringAvailable"] = writeBool(c.SurfaceScattering.Enabled);
  if (c.SurfaceScattering.Enabled) {
    value group = makeObject();
    group["Strength"] = writeFloat(c.SurfaceScattering.Strength);
    group["DepthFalloff"] = writeFloat(c.SurfaceScattering.DepthFalloff);
    group["SampleDistribution"] = writeFloat(c.SurfaceScattering.SampleDistribution);
    // SampleCount is the one unsigned member among the channels. It goes straight to
    // value::number, which has an overload for unsigned 32-bit numbers; a cast to a signed type
    // would turn counts above 2147483647 negative.
    group["SampleCount"] = value::number(c.SurfaceScattering.SampleCount);
    j["SurfaceScattering"] = group;
  }
  j["TranslucencyAvailable"] = writeBool(c.Translucency.Enabled);
  if (c.Translucency.Enabled) {
    value group = makeObject();
    group["Strength"] = writeFloat(c.Translucency.Strength);
    group["WrapLighting"] = writeFloat(c.Translucency.WrapLighting);
    group["ShadowBias"] = writeFloat(c.Translucency.ShadowBias);
    j["Translucency"] = group;
  }
  return j;
}

// For the key "Diffuse" this writes "DiffuseAvailable" and, when the channel is on, "Diffuse".
// parseMaterialSettings spells the flag names out in full, so a change of the suffix has to be
// made there too. The values of a channel that is off are dropped: a Diffuse Strength of 0.5 would
// come back as 0.
template <typename Channel, typename Writer>
void writeChannel(value& material, const Channel& channel, const utility::string_t& key, Writer writer) {
  material[key + "Available"] = writeBool(channel.Enabled);
  if (channel.Enabled) {
    material[key] = writer(channel);
  }
}

}  // namespace

// Builds the material in three passes over the unwrapped object: identity and hash, channel flags,
// then channel contents. If a read throws on the way, the partly filled material is freed with its
// local pointer and the caller sees only the exception.
std::shared_ptr<MaterialSettings> parseMaterialSettings(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::Material);
  if (!object) {
    return nullptr;
  }
  const value& j = *object;
  auto material = std::make_shared<MaterialSettings>(quillo::data::nullIdentifier);
  readIdentifier(material->id, j, "Id");
  readString(material->Name, j, "Name");
  // The hash is private to the material, so it is read through a local that starts with the
  // current value, 0 for a new material, and is then set back. It is taken as given, not
  // recomputed: until updateHash runs, it may not match the contents just read.
  std::uint64_t hash = material->getHash();
  readUInt64(hash, j, "Hash");
  material->setHash(hash);
  readVec3(material->MatIdColor, j, "MatIdColor");

  // The flags come before the channel objects, because readChannel looks only at Enabled, which
  // starts as false. The order among the flags does not matter. The two flags inside SubSurface
  // are left to readSubSurface, since they travel in that object.
  readBool(material->Diffuse.Enabled, j, "DiffuseAvailable");
  readBool(material->Reflectance.Enabled, j, "ReflectanceAvailable");
  readBool(material->BumpMap.Enabled, j, "BumpMapAvailable");
  readBool(material->NormalMap.Enabled, j, "NormalMapAvailable");
  readBool(material->Environment.Enabled, j, "EnvironmentAvailable");
  readBool(material->Transparency.Enabled, j, "TransparencyAvailable");
  readBool(material->Emissive.Enabled, j, "EmissiveAvailable");
  readBool(material->Displacement.Enabled, j, "DisplacementAvailable");
  readBool(material->Mask.Enabled, j, "MaskAvailable");
  readBool(material->ClearCoat.Enabled, j, "ClearCoatAvailable");
  readBool(material->SubSurface.Enabled, j, "SubSurfaceAvailable");

  // A new channel needs its flag above and a line here, together with a reader, a writer and a
  // writeChannel call; if the flag line is forgotten, the channel stays off and its object is
  // skipped.
  readChannel(material->Diffuse, j, "Diffuse", readDiffuse);
  readChannel(material->Reflectance, j, "Reflectance", readReflectance);
  readChannel(material->Environment, j, "Environment", readEnvironment);
  readChannel(material->BumpMap, j, "BumpMap", readBumpMap);
  readChannel(material->NormalMap, j, "NormalMap", readNormalMap);
  readChannel(material->Displacement, j, "Displacement", readDisplacement);
  readChannel(material->Transparency, j, "Transparency", readTransparency);
  readChannel(material->Emissive, j, "Emissive", readEmissive);
  readChannel(material->Mask, j, "Mask", readMask);
  readChannel(material->ClearCoat, j, "ClearCoat", readClearCoat);
  readChannel(material->SubSurface, j, "SubSurface", readSubSurface);
  return material;
}

// Parses the text and passes the result to the overload above; exceptions from either step go
// through to the caller.
std::shared_ptr<MaterialSettings> parseMaterialSettings(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  return document ? parseMaterialSettings(*document) : nullptr;
}

// Writes the stored hash as it stands instead of computing it, so a material changed since its
// last updateHash goes out with the old one; call updateHash first where the receiver relies on
// it.
value writeMaterialSettings(const MaterialSettings& material) {
  value j = makeObject();
  j["Id"] = writeIdentifier(material.id);
  j["Name"] = toJsonString(material.Name);
  j["Hash"] = writeUInt64(material.getHash());
  j["MatIdColor"] = writeVec3(material.MatIdColor);
  writeChannel(j, material.Diffuse, "Diffuse", writeDiffuse);
  writeChannel(j, material.Reflectance, "Reflectance", writeReflectance);
  writeChannel(j, material.Environment, "Environment", writeEnvironment);
  writeChannel(j, material.BumpMap, "BumpMap", writeBumpMap);
  writeChannel(j, material.NormalMap, "NormalMap", writeNormalMap);
  writeChannel(j, material.Displacement, "Displacement", writeDisplacement);
  writeChannel(j, material.Transparency, "Transparency", writeTransparency);
  writeChannel(j, material.Emissive, "Emissive", writeEmissive);
  writeChannel(j, material.Mask, "Mask", writeMask);
  writeChannel(j, material.ClearCoat, "ClearCoat", writeClearCoat);
  writeChannel(j, material.SubSurface, "SubSurface", writeSubSurface);
  // The envelope takes j over, so nothing may be added to it after this line.
  return makeEnvelope(JsonKeys::Material, std::move(j));
}

}  // namespace pryden::shared
