/*
 * Writes lights, materials, texture slots and polygon objects to a stream as labelled,
 * tab-indented lines. The stream operators are the entry points for whole records: the light and
 * material ones set the default number format, write their own fields and call the dump functions
 * for nested parts. The material part functions do not set a format themselves, so they rely on
 * their caller for it. A polygon object is first reduced to a summary, and the text is made from
 * that alone.
 */
#include "app/ui/RecordDumps.h"


#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "renderer/scene/PolygonObject.h"

namespace pryden {

namespace {

// Gives a vector a text form without defining an operator for the glm type itself. It holds a
// reference, so it should be made and written within one expression.
struct Vec2Text {
  const glm::vec2& value;
};
struct Vec3Text {
  const glm::vec3& value;
};

std::ostream& operator<<(std::ostream& out, const Vec2Text& v) {
  return out << v.value.x << ", " << v.value.y;
}
// The components (1, 0.5, 0) come out as "1, 0.5, 0"; the brackets around them are left to the
// caller, since they differ from label to label.
std::ostream& operator<<(std::ostream& out, const Vec3Text& v) {
  return out << v.value.x << ", " << v.value.y << ", " << v.value.z;
}

// A dump must not depend on what an earlier writer left in the stream's format flags.
class DefaultNumberFormat {
public:
  // The members are initialised before the body runs, so the saved values are the ones the stream
  // arrived with and not the defaults set below.
  explicit DefaultNumberFormat(std::ostream& out)
      : m_out(out), m_flags(out.flags()), m_precision(out.precision()) {
    // All flags are replaced at once, so hex, fixed or boolalpha left by someone else is gone too:
    // 255 would otherwise read "ff" and a bool "true". With precision 6 a float of 0.1234567 reads
    // 0.123457 and one of 1234567 reads 1.23457e+06. The fill character and the field width are
    // not touched.
    out.flags(std::ios_base::dec | std::ios_base::skipws);
    out.precision(6);
  }
  // Runs on every way out, the early return for an empty texture slot included. Guards may nest:
  // the one in a slot gives back the format of the material around it, and the outermost gives
  // back the caller's.
  ~DefaultNumberFormat() {
    m_out.flags(m_flags);
    m_out.precision(m_precision);
  }
  // A copy would restore the stream a second time, at a moment nobody chose.
  DefaultNumberFormat(const DefaultNumberFormat&) = delete;
  DefaultNumberFormat& operator=(const DefaultNumberFormat&) = delete;

private:
  std::ostream& m_out;
  std::ios_base::fmtflags m_flags;
  std::streamsize m_precision;
};

// A texture slot inside a material part, followed by the line break the part adds.
std::ostream& slotLine(std::ostream& out, const shared::TextureSetting& slot) {
  // An empty slot ends in the middle of its "Empty" line, so the break added here closes it. A
  // filled slot has already closed its last line, so the same break shows as an empty line after
  // it.
  dumpTextureSlot(out, slot);
  return out << '\n';
}

}  // namespace

// The scene model's developer labels are these words.
std::string shadowTypeToString(std::int32_t type) {
  return std::string(shared::shadowTypeLabel(type));
}

std::string shadowTechniqueToString(std::int32_t technique) {
  return std::string(shared::softShadowModeLabel(technique));
}

std::string debugTexelModeToString(std::int32_t mode) {
  switch (mode) {
    case 1:
      return "Light Grid";
    case 2:
      return "Dark Grid";
    default:
      return "Disabled";
  }
}

// Copies plain figures out of the object, so that the text can be written, and the summary filled
// by hand, without a render-scene object. The geometry counts are for one instance and are not
// multiplied: 3 instances of a 12-triangle mesh give 3 and 12, not 36.
PolygonObjectSummary PolygonObjectSummary::of(const PolygonObject& object) {
  PolygonObjectSummary summary;
  summary.id = object.getMeshId();
  summary.isEnabled = object.isEnabled();
  summary.instanceCount = object.getInstanceCount();
  const auto& geometry = object.getSubmesh().geometry;
  summary.vertexCount = geometry.getVertexCount();
  summary.indexCount = geometry.getIndexCount();
  summary.triangleCount = geometry.getTriangleCount();
  summary.materialId = object.getMaterialId();
  return summary;
}

// Sets its own number format, because slots are also written from part functions that set none.
std::ostream& dumpTextureSlot(std::ostream& out, const shared::TextureSetting& slot) {
  const DefaultNumberFormat format(out);
  out << "[TextureSetting]\n";
  // An empty Href alone decides that the slot has no image. Its other fields are then left out,
  // even if brightness or gamma differ from their usual values.
  if (slot.Href.empty()) {
    return out << "\tEmpty";
  }
  out << "\tHref: " << slot.Href << '\n';
  out << "\tHash: " << slot.ModificationHash << '\n';
  out << '\n';
  out << "\tBrightness: " << slot.Brightness << '\n';
  out << "\tContrast: " << slot.Contrast << '\n';
  out << "\tGamma: " << slot.Gamma << '\n';
  out << "\tInvert: " << slot.Invert << '\n';
  // The sampler is turned into a name, so a new filter needs its text in samplerFilterName and not
  // here.
  out << "\tSampler: " << shared::samplerFilterName(slot.Sampler) << '\n';
  return out;
}

// Has its own format guard, so it gives the same text whether it is called alone or from the
// light's operator.
std::ostream& dumpShadowSettings(std::ostream& out, const shared::Light::Shadow& shadow) {
  const DefaultNumberFormat format(out);
  out << "Shadow settings: \n";
  out << "\ttype: " << shadowTypeToString(shadow.type) << '\n';
  out << "\tabsDepthBias: " << shadow.absoluteBias << '\n';
  out << "\tslopeDepthBias: " << shadow.slopeBias << '\n';
  out << "\tsoftShadowMode: " << shadowTechniqueToString(shadow.softShadowMode) << '\n';
  out << "\tsampleRadius: " << shadow.sampleRadius << '\n';
  out << "\tautomaticShadowRangeEnabled: " << shadow.automaticShadowRangeEnabled << '\n';
  // Written whatever the automatic flag above says, so a number here does not mean that the custom
  // range is switched on. The shadow map sizes below are likewise printed next to their flag and
  // not chosen by it.
  out << "\tcustomShadowRange: " << shadow.customShadowRange << '\n';
  out << '\n';
  out << "\tshadowmap.useDefaultSize: " << shadow.shadowMap.useDefaultSize << '\n';
  out << "\tshadowmap.size: " << shadow.shadowMap.sizePx << '\n';
  out << "\tshadowmap.sizeOverride: " << shadow.shadowMap.sizeOverride << '\n';
  out << "\tshadowmap.sizeReference: " << shadow.shadowMap.sizeReference << '\n';
  out << '\n';
  out << "\tcascades.count: " << shadow.cascades.count << '\n';
  out << "\tcascades.logarithmicSplitWeight: " << shadow.cascades.logSplitWeight;
  return out;
}

// Sets no number format, as is true of the other material parts: called alone, it writes its own
// fields in whatever format the stream has, while the slot inside still uses the default one.
std::ostream& dumpDiffuse(std::ostream& out, const shared::DiffuseSetting& part) {
  out << "[Diffuse]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tColor: ( " << Vec3Text{part.Color} << " )\n";
  // No label goes before this slot; its "[TextureSetting]" heading follows the colour directly.
  // The slot's fields have the same single tab as the part's, so only that heading shows where
  // they begin.
  slotLine(out, part.Texture);
  out << "\tMixMode: " << part.Mode << '\n';
  out << "\tMixStrength: " << part.Strength << '\n';
  out << '\n';
  return out;
}

// Writes the specular fields and the metalness fields both, whichever workflow is named. Read the
// workflow line first to know which of them matter.
std::ostream& dumpReflectance(std::ostream& out, const shared::ReflectanceSetting& part) {
  out << "[Reflectance]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << '\n';
  out << "\tPBR Workflow: " << shared::reflectanceWorkflowName(part.Workflow) << '\n';
  out << '\n';
  out << "\tSpecular: ( " << Vec3Text{part.Color} << " )\n";
  out << "\tSpecularBrightness: " << part.SpecularBrightness << '\n';
  // The label ends its line here, so the slot's heading starts on a new one. Parts that write the
  // label without a break get both on one line.
  out << "\tSpecularTexture: \n";
  slotLine(out, part.Texture);
  out << "\tSpecularTextureMixMode: " << part.SpecularBlendMode << '\n';
  out << "\tSpecularTextureMixStrength: " << part.SpecularBlendStrength << '\n';
  out << '\n';
  out << "\tMetalness: " << part.Metalness << '\n';
  out << "\tMetalnessTexture: \n";
  slotLine(out, part.MetalTexture);
  out << "\tMetalnessTextureMixMode: " << part.MetalnessBlendMode << '\n';
  out << "\tMetalnessTextureMixStrength: " << part.MetalnessBlendStrength << '\n';
  out << "\tMetalness Channel Selection: " << part.MetalTextureChannel << '\n';
  out << "\tReflectance: " << part.Reflectance << '\n';
  out << '\n';
  out << "\tGlossiness: " << part.Glossiness << '\n';
  out << "\tGlossinessTexture: \n";
  slotLine(out, part.GlossinessTexture);
  out << "\tGlossiness Texture Channel Selection: " << part.GlossinessChannelSelection << '\n';
  out << "\tGlossinessTextureMixMode: " << part.GlossinessBlendMode << '\n';
  out << "\tGlossinessTextureMixStrength: " << part.GlossinessBlendStrength << '\n';
  out << '\n';
  out << "\tSsr Enabled: " << part.SSRREnabled << '\n';
  out << "\tSsr Exposure: " << part.SSRExposure << '\n';
  // Enabled, Reflectance and Glossiness now appear a second time, with the same single tab as
  // above. Only this heading tells the overwrite's values from the part's own, which matters when
  // searching the text for a label.
  out << "\t[Reflectance Overwrite]\n";
  out << "\tEnabled: " << part.ReflectanceOverwrite.Enabled << '\n';
  out << "\tReflectance: " << part.ReflectanceOverwrite.ReflectanceValue << '\n';
  out << "\tGlossiness: " << part.ReflectanceOverwrite.GlossinessValue << '\n';
  out << '\n';
  return out;
}

std::ostream& dumpClearCoat(std::ostream& out, const shared::ClearCoatSetting& part) {
  out << "[ClearCoat]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << '\n';
  out << "\tStrength: " << part.Strength << '\n';
  out << "\tGlossiness: " << part.Glossiness << '\n';
  out << '\n';
  out << "\tGlossiness Texture:\n";
  slotLine(out, part.GlossinessTexture);
  out << "\tGlossiness Channel Selection: " << part.GlossinessChannelSelection << '\n';
  out << "\tGlossiness Mix Mode: " << part.GlossinessTextureBlendMode << '\n';
  out << "\tGlossiness Texture Mix Strength: " << part.GlossinessTextureBlendStrength << '\n';
  out << '\n';
  out << "\tNormalBlend: " << part.NormalBlend << '\n';
  out << "\tNormalStrength: " << part.NormalStrength << '\n';
  // With no break after the label an empty slot reads "NormalTexture: [TextureSetting]" and then
  // "Empty" on the next line, unlike the glossiness slot above, whose label has a line to itself.
  out << "\tNormalTexture: ";
  slotLine(out, part.NormalTexture);
  out << "\tNormal Flip Red Channel: " << part.NormalFlipRed << '\n';
  out << "\tNormal Flip Green Channel: " << part.NormalFlipGreen << '\n';
  out << '\n';
  return out;
}

// A part that is switched off still writes all its fields, so a dump shows what would take effect
// once it is enabled.
std::ostream& dumpNormalMap(std::ostream& out, const shared::NormalMapSetting& part) {
  out << "[NormalMapSetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tStrength: " << part.Strength << '\n';
  out << "\tTexture: ";
  slotLine(out, part.Texture);
  out << "\tFlip Red Channel: " << part.FlipRed << '\n';
  out << "\tFlip Green Channel: " << part.FlipGreen << '\n';
  out << '\n';
  return out;
}

std::ostream& dumpBumpMap(std::ostream& out, const shared::BumpMapSetting& part) {
  out << "[BumpMapSetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tStrength: " << part.Strength << '\n';
  out << "\tTexture: ";
  slotLine(out, part.Texture);
  // After a filled slot this line follows an empty one, yet it belongs to the bump map and not to
  // the texture.
  out << "\tStrength Texture Channel Selection: " << part.StrengthChannelSelection << '\n';
  out << '\n';
  return out;
}

// The one material part without a texture slot, so no line of it sets a format of its own.
// Rotation and exposure are written even when UseGlobal is 1.
std::ostream& dumpEnvironment(std::ostream& out, const shared::EnvironmentSetting& part) {
  out << "[EnvironmentSetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tUseGlobal: " << part.UseGlobal << '\n';
  out << "\tRotation: " << part.Rotation << '\n';
  out << "\tExposure: " << part.Exposure << '\n';
  out << '\n';
  return out;
}

// Strength, height and smoothing are written as stored; no combined or converted value is worked
// out here.
std::ostream& dumpDisplacement(std::ostream& out, const shared::DisplacementSetting& part) {
  out << "[DisplacementSetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tTexture: ";
  slotLine(out, part.Texture);
  out << "\tType: " << part.Type << '\n';
  out << "\tStrength: " << part.Strength << '\n';
  out << "\tHeight: " << part.Height << '\n';
  out << "\tSteps: " << part.Steps << '\n';
  out << "\tSmoothing: " << part.Smoothing << '\n';
  out << '\n';
  return out;
}

// Some labels differ from the field names, which matters when tracing a printed value back to the
// record: "Opacity" is Amount, "IOR" is IndexOfRefraction, and "Roughness" with its texture and
// channel comes from the Blurriness fields.
std::ostream& dumpTransparency(std::ostream& out, const shared::TransparencySetting& part) {
  out << "[TransparencySetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tCast Shadow: " << part.CastShadow << '\n';
  out << "\tIOR: " << part.IndexOfRefraction << '\n';
  out << '\n';
  out << "\tOpacity: " << part.Amount << '\n';
  out << "\tTexture: ";
  slotLine(out, part.OpacityTexture);
  out << "\tOpacity Texture Channel Selection: " << part.OpacityChannelSelection << '\n';
  out << "\tOpacityBlendMode: " << part.OpacityBlendMode << '\n';
  out << "\tOpacityBlendStrength: " << part.OpacityBlendStrength << '\n';
  out << '\n';
  out << "\tTransmission: (" << Vec3Text{part.Transmission} << ")\n";
  out << "\tTransmissionTexture: ";
  slotLine(out, part.TransmissionTexture);
  out << "\tTransmissionBlendMode: " << part.TransmissionBlendMode << '\n';
  out << "\tTransmissionBlendStrength: " << part.TransmissionBlendStrength << '\n';
  out << '\n';
  out << "\tRoughness: " << part.Blurriness << '\n';
  out << "\tRoughnessTexture: ";
  slotLine(out, part.BlurrinessTexture);
  out << "\tRoughness Texture Channel Selection: " << part.BlurrinessChannelSelection << '\n';
  out << "\tRoughnessBlendMode: " << part.RoughnessBlendMode << '\n';
  // Ends without the empty line that most parts add, so the emissive heading follows directly.
  out << "\tRoughnessBlendStrength: " << part.RoughnessBlendStrength << '\n';
  return out;
}

// Mode and MixStrength belong to the texture and are printed as its blend mode and strength; the
// Strength further down is a separate field of the part.
std::ostream& dumpEmissive(std::ostream& out, const shared::EmissiveSetting& part) {
  out << "[EmissiveSetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tColor: (" << Vec3Text{part.Color} << " )\n";
  out << "\tBrightness: " << part.Brightness << '\n';
  out << '\n';
  out << "\tTexture: ";
  slotLine(out, part.Texture);
  out << "\tTextureBlendMode: " << part.Mode << '\n';
  out << "\tTextureBlendStrength: " << part.MixStrength << '\n';
  out << '\n';
  out << "\tStrength: " << part.Strength << '\n';
  out << '\n';
  // The start and distance are printed for every attenuation type.
  out << "\tAttenuationType: " << part.AttenuationType << '\n';
  out << "\tAttenuationStart: " << part.AttenuationStart << '\n';
  out << "\tAttenuationDistance: " << part.AttenuationDistance << '\n';
  return out;
}

// Last part of a material dump, so its closing empty line also separates one material from
// whatever the caller writes next.
std::ostream& dumpMask(std::ostream& out, const shared::MaskSetting& part) {
  out << "[MaskSetting]\n";
  out << "\tEnabled: " << part.Enabled << '\n';
  out << "\tThreshold: " << part.Threshold << '\n';
  out << "\tChannel Selection: " << part.ChannelSelection << '\n';
  out << "\tTexture: ";
  slotLine(out, part.Texture);
  out << '\n';
  return out;
}

// Writes from the copied figures only, without touching a render-scene object.
std::ostream& operator<<(std::ostream& out, const PolygonObjectSummary& object) {
  const DefaultNumberFormat format(out);
  out << "PolygonObject [ " << object.id << " ]\n";
  out << "\tEnabled: " << object.isEnabled << '\n';
  out << "\tInstances: " << object.instanceCount << '\n';
  out << '\n';
  out << "Per Instance: \n";
  out << "\tVertices: " << object.vertexCount << '\n';
  out << "\tIndices: " << object.indexCount << '\n';
  out << "\tTriangles: " << object.triangleCount << '\n';
  out << '\n';
  // An invalid id stands for "no material", and a sentence is written in place of the id so that
  // the two cannot be confused.
  if (object.materialId.isValid()) {
    out << "\tMaterial: " << object.materialId << '\n';
  } else {
    out << "\tNo material assigned!\n";
  }
  return out;
}

// Goes through the summary so that an object and its summary give the same text. The temporary
// lives until the whole expression has been written.
std::ostream& operator<<(std::ostream& out, const PolygonObject& object) {
  return out << PolygonObjectSummary::of(object);
}

}  // namespace pryden

namespace pryden::shared {

std::ostream& operator<<(std::ostream& out, const Light& light) {
  const pryden::DefaultNumberFormat format(out);
  // glm indexes by column first and row second: view[3] is the last column, while [0][2], [1][2]
  // and [2][2] run along the third row. An identity matrix therefore prints position 0, 0, 0 and
  // direction 0, 0, 1.
  const glm::mat4& view = light.viewMatrix;
  out << "LightSettings [ " << light.name << " ]\n";
  out << "\tId: " << light.id << '\n';
  out << "\tHash: " << light.hash << '\n';
  out << "\thostPath: " << light.hostPath << '\n';
  out << "\ttype: " << lightTypeLabel(light.type) << '\n';
  out << "\tposition: [" << view[3][0] << ", " << view[3][1] << ", " << view[3][2] << "]\n";
  out << "\tdirection: [" << view[0][2] << ", " << view[1][2] << ", " << view[2][2] << "]\n";
  out << "\tenabled: " << light.enabled << '\n';
  out << '\n';
  out << "\t[Source]\n";
  out << "\tcolor: (" << pryden::Vec3Text{light.source.color} << ")\n";
  out << "\tintensity: " << light.source.intensity << '\n';
  out << "\tdiffuse: " << light.source.diffuseEnabled << '\n';
  out << "\tspecular: " << light.source.specularEnabled << '\n';
  out << "\tfalloff type: " << light.source.falloffType << '\n';
  out << "\tfalloff [" << pryden::Vec2Text{light.source.falloff} << "]\n";
  out << "\tclipNearEnabled: " << light.source.clipNearEnabled << '\n';
  out << "\tclipNearRange [" << pryden::Vec2Text{light.source.clipNearRange} << "]\n";
  out << "\tclipFarEnabled: " << light.source.clipFarEnabled << '\n';
  out << "\tclipFarRange [" << pryden::Vec2Text{light.source.clipFarRange} << "]\n";
  out << '\n';
  // The sections for all light types are written whatever the type is, so a directional light
  // shows cone angles and an area size too. The type line near the top tells which of them count.
  out << "\t[Spotlight]\n";
  out << "\touterConeAngle: " << light.spot.outerAngle << '\n';
  out << "\tinnerConeAngle: " << light.spot.innerAngle << '\n';
  out << '\n';
  // A heading without fields, since no value here belongs to directional lights alone.
  out << "\t[DirectionalLight]\n";
  out << '\n';
  out << "\t[AreaLight]\n";
  out << "\tshape: " << light.area.shape << '\n';
  out << "\tsize: [" << pryden::Vec3Text{light.area.size} << "]\n";
  out << '\n';
  pryden::dumpShadowSettings(out, light.shadow);
  // The shadow text stops inside its last line: the first break closes that line and the second
  // leaves an empty one before the volumetrics.
  out << '\n';
  out << '\n';
  out << "\t[Volumetrics]\n";
  out << "\tcastVolumetricLight: " << light.volumetrics.castVolumetricLight << '\n';
  out << "\tcastObjectShadows: " << light.volumetrics.castObjectShadows << '\n';
  out << "\tapplyShadowColor: " << light.volumetrics.applyShadowColor << '\n';
  out << "\textinctionEnabled: " << light.volumetrics.extinctionEnabled << '\n';
  out << "\textinctionShadowRange: " << light.volumetrics.extinctionShadowRange << '\n';
  out << "Volumetric frustum settings: \n";
  out << "\tresolutionX: " << light.volumetrics.resolution.x << '\n';
  out << "\tresolutionY: " << light.volumetrics.resolution.y << '\n';
  out << "\tresolutionZ: " << light.volumetrics.resolution.z << '\n';
  out << "\tresolutionScale: " << light.volumetrics.resolutionScale << '\n';
  out << '\n';
  return out;
}

std::ostream& operator<<(std::ostream& out, const MaterialSettings& material) {
  // Stays in force for all the part dumps below, which depend on it for their numbers.
  const pryden::DefaultNumberFormat format(out);
  out << "MaterialSettings: [ " << material.Name << ": " << material.id << " ]\n";
  out << "\tHash: " << material.getHash() << '\n';
  out << "\tMaterialId: ( " << pryden::Vec3Text{material.MatIdColor} << " )\n";
  out << '\n';
  // The order of these calls is the order of the sections in the text. Each part closes its own
  // last line, so a new part must do the same or the next heading runs on behind it.
  pryden::dumpDiffuse(out, material.Diffuse);
  pryden::dumpReflectance(out, material.Reflectance);
  pryden::dumpClearCoat(out, material.ClearCoat);
  pryden::dumpNormalMap(out, material.NormalMap);
  pryden::dumpBumpMap(out, material.BumpMap);
  pryden::dumpEnvironment(out, material.Environment);
  pryden::dumpDisplacement(out, material.Displacement);
  pryden::dumpTransparency(out, material.Transparency);
  pryden::dumpEmissive(out, material.Emissive);
  pryden::dumpMask(out, material.Mask);
  return out;
}

}  // namespace pryden::shared
