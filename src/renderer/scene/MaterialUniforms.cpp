/*
 * Turns a material's settings and loaded textures into shader uniforms, surface-program
 * definitions and its row of the lookup table. setUniforms runs the channel helpers in a fixed
 * order, and they share one running texture unit that moves on with each texture bound.
 * usesSurfaceTexture is the single test behind both the surface-texture switches sent to the
 * shader and the bit set that describes a program, so the two agree. Channel helpers clear their
 * switches before testing whether the channel is enabled, because a GL program keeps its uniform
 * values from one draw to the next.
 */
#include <algorithm>
#include <bit>

#include "gl/Shader.h"
#include "renderer/scene/Material.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::Shader;

void setInt(Shader& shader, const std::string& name, std::int32_t value) {
  shader.setUniform(name, GLint{value});
}
// A bool travels as the integer 0 or 1, since GL has no separate call for bool uniforms.
void setBool(Shader& shader, const std::string& name, bool value) {
  shader.setUniform(name, GLint{value ? 1 : 0});
}
void setFloat(Shader& shader, const std::string& name, float value) {
  shader.setUniform(name, value);
}
void setVec3(Shader& shader, const std::string& name, const glm::vec3& value) {
  shader.setUniform(name, value);
}
void setVec4(Shader& shader, const std::string& name, const glm::vec4& value) {
  shader.setUniform(name, value);
}

// Keeps the bits and not the value, so that a float can sit in an integer texel: 1.0f becomes
// 1065353216 (0x3F800000), not 1.
std::int32_t floatBits(float value) {
  return std::bit_cast<std::int32_t>(value);
}

}  // namespace

// Selection 0 and values outside 1 to 4 get the luminance weights. These add up to 1, so a grey
// texel dotted with them keeps its value: 0.5 in all three channels gives 0.5.
glm::vec4 Material::channelSelector(std::int32_t selection) {
  switch (selection) {
    case 1:
      return {1.0f, 0.0f, 0.0f, 0.0f};
    case 2:
      return {0.0f, 1.0f, 0.0f, 0.0f};
    case 3:
      return {0.0f, 0.0f, 1.0f, 0.0f};
    case 4:
      return {0.0f, 0.0f, 0.0f, 1.0f};
    default:
      return {0.299f, 0.587f, 0.114f, 0.0f};
  }
}

// The uniform names are built from the texture's own name, so "uDiffuseTexture" yields
// "uDiffuseTextureBrightness" and so on; a shader has to declare them with exactly these suffixes.
void Material::setTextureAdjustmentUniforms(Shader& shader, const std::string& name,
                                            const shared::TextureSetting& setting) {
  setFloat(shader, name + "Brightness", setting.Brightness);
  setFloat(shader, name + "Contrast", setting.Contrast);
  setFloat(shader, name + "Gamma", setting.Gamma);
  setBool(shader, name + "Invert", setting.Invert);
}

// An empty slot would bind a null texture instead of skipping the call. The callers test the slot
// first, so they arrive here with a handle. withAdjustments is false for the two normal maps, and
// for the coat glossiness map, whose caller sends the adjustments itself.
void Material::bindTexture(Shader& shader, const std::string& name, Slot slot, const shared::TextureSetting& setting,
                           std::int32_t unit, SamplerCache* samplers, bool withAdjustments) const {
  const auto& texture = getTextureHandle(slot);
  shader.setTexture2D(name, texture ? texture->getTexture() : nullptr, unit, getSampler(samplers, setting));
  if (withAdjustments) {
    setTextureAdjustmentUniforms(shader, name, setting);
  }
}

// A texture counts only when its channel is enabled and its slot holds a handle. A record that
// names an image that could not be loaded therefore leaves the switch at 0 and uses no unit.
bool Material::usesSurfaceTexture(SurfaceTexture texture) const {
  const auto& s = m_settings;
  const auto& r = s.Reflectance;
  const auto& c = s.ClearCoat;
  const auto has = [this](Slot slot) { return static_cast<bool>(getTextureHandle(slot)); };
  switch (texture) {
    case DiffuseTexture: return s.Diffuse.Enabled && has(Slot::Diffuse);
    case NormalTexture: return s.NormalMap.Enabled && has(Slot::Normal);
    // Workflow 0 rules out the specular texture and 1 rules out the metal texture; another value,
    // such as 2, admits both. The two branches in setSpecularUniforms make the same split and must
    // change together with these cases.
    case SpecularTexture: return r.Enabled && r.Workflow != 0 && has(Slot::Specular);
    case MetalTexture: return r.Enabled && r.Workflow != 1 && has(Slot::Metalness);
    case GlossinessTexture: return r.Enabled && has(Slot::Glossiness);
    case EmissiveTexture: return s.Emissive.Enabled && has(Slot::Emissive);
    case ClearCoatGlossinessTexture: return c.Enabled && has(Slot::ClearCoatGlossiness);
    case ClearCoatNormalTexture: return c.Enabled && has(Slot::ClearCoatNormal);
    case HeightMap: return s.BumpMap.Enabled && has(Slot::Height);
    case MaskTexture: return s.Mask.Enabled && has(Slot::Mask);
  }
  // Reached only by a value that is no single enumerator, such as two bits combined.
  return false;
}

namespace {

// The bits in order, with the macro a surface program tests and the word of its readable name.
constexpr struct {
  // One bit per row. The loops below test the rows one after another, so the row order fixes the
  // order of the definitions and of the words in the name.
  Material::SurfaceTexture bit;
  const char* macro;
  const char* name;
} kSurfaceTextures[] = {
    {Material::DiffuseTexture, "MATERIAL_USES_DIFFUSE_TEXTURE", "diffuse"},
    {Material::NormalTexture, "MATERIAL_USES_NORMAL_TEXTURE", "normal"},
    {Material::SpecularTexture, "MATERIAL_USES_SPECULAR_TEXTURE", "specular"},
    {Material::MetalTexture, "MATERIAL_USES_METAL_TEXTURE", "metal"},
    {Material::GlossinessTexture, "MATERIAL_USES_GLOSSINESS_TEXTURE", "glossiness"},
    {Material::EmissiveTexture, "MATERIAL_USES_EMISSIVE_TEXTURE", "emissive"},
    {Material::ClearCoatGlossinessTexture, "MATERIAL_USES_CLEAR_COAT_GLOSSINESS_TEXTURE", "coat-glossiness"},
    {Material::ClearCoatNormalTexture, "MATERIAL_USES_CLEAR_COAT_NORMAL_TEXTURE", "coat-normal"},
    {Material::HeightMap, "MATERIAL_USES_HEIGHT_MAP", "height"},
    {Material::MaskTexture, "MATERIAL_USES_MASK_TEXTURE", "mask"},
};

}  // namespace

// With diffuse and mask textures in use the result is 1 | 512 = 513. Displacement, opacity,
// transmission and blurriness have no bit, so a change in those slots leaves the set as it was.
std::uint32_t Material::getSurfaceTextures() const {
  std::uint32_t textures = 0;
  for (const auto& entry : kSurfaceTextures) {
    textures |= usesSurfaceTexture(entry.bit) ? static_cast<std::uint32_t>(entry.bit) : 0u;
  }
  return textures;
}

// The first definition is present even for an empty set, which lets a program tell "no textures"
// from "set not known". For 513 the list holds that marker, the diffuse macro and the mask macro.
std::vector<std::pair<std::string, std::string>> Material::surfaceTextureDefinitions(std::uint32_t textures) {
  std::vector<std::pair<std::string, std::string>> definitions{{"MATERIAL_TEXTURES_KNOWN", "1"}};
  for (const auto& entry : kSurfaceTextures) {
    if ((textures & entry.bit) != 0) {
      definitions.emplace_back(entry.macro, "1");
    }
  }
  return definitions;
}

// 513 gives "diffuse+mask" and 0 gives "no textures". Bits without a table row are ignored.
std::string Material::surfaceTextureName(std::uint32_t textures) {
  std::string name;
  for (const auto& entry : kSurfaceTextures) {
    if ((textures & entry.bit) != 0) {
      name += (name.empty() ? "" : "+") + std::string(entry.name);
    }
  }
  return name.empty() ? "no textures" : name;
}

// The order of the helpers decides which unit each texture gets. Starting at 3 with only normal
// and mask textures in use, diffuse reserves 3, normal takes 4, mask takes 5, and the caller gets
// 6 back. Displacement is not covered here and needs its own call to setDisplacementUniforms.
void Material::setUniforms(Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const {
  // The diffuse unit is reserved whether or not a texture is bound.
  const std::int32_t diffuseUnit = textureUnit++;
  setDiffuseUniforms(shader, diffuseUnit, samplers);

  setNormalMapUniforms(shader, textureUnit, samplers);
  // The row number handed out by MaterialLookupTable::rebuild; it is still the initial 0 for a
  // material that no rebuild has reached.
  setFloat(shader, "uMaterialLookupTableCoordY", m_lookupTableCoordY);

  setSpecularUniforms(shader, textureUnit, samplers);
  setEmissiveUniforms(shader, textureUnit, samplers);
  setGlossinessUniforms(shader, textureUnit, samplers);
  setEnvironmentUniforms(shader);
  setClearCoatUniforms(shader, textureUnit, samplers);
  setOpacityUniforms(shader, textureUnit, samplers);

  setParallaxUniforms(shader, textureUnit, samplers);

  setMaskUniforms(shader, textureUnit, samplers);
}

// No unit is reserved for diffuse here, so the first texture in use takes the caller's current
// unit. At most three units are consumed.
void Material::setNormalUniforms(Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const {
  setNormalMapUniforms(shader, textureUnit, samplers);
  setParallaxUniforms(shader, textureUnit, samplers);
  setMaskUniforms(shader, textureUnit, samplers);
}

void Material::setNormalMapUniforms(Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const {
  const auto& s = m_settings;
  setInt(shader, "uUseNormalTexture", 0);
  if (usesSurfaceTexture(NormalTexture)) {
    setInt(shader, "uUseNormalTexture", 1);
    bindTexture(shader, "uNormalTexture", Slot::Normal, s.NormalMap.Texture, textureUnit++, samplers, false);
  }
  // Strength and flips are sent with or without a texture, so these three do not carry over from
  // another material.
  setFloat(shader, "uNormalStrength", s.NormalMap.Strength);
  setBool(shader, "uFlipNormalRed", s.NormalMap.FlipRed);
  setBool(shader, "uFlipNormalGreen", s.NormalMap.FlipGreen);
}

void Material::setParallaxUniforms(Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const {
  const auto& s = m_settings;
  setInt(shader, "uUseParallaxMapping", 0);
  if (usesSurfaceTexture(HeightMap)) {
    setInt(shader, "uUseParallaxMapping", 1);
    // The height scale and channel selection are sent only together with the texture. With the
    // switch at 0 they may still hold values from an earlier material.
    bindTexture(shader, "uHeightMap", Slot::Height, s.BumpMap.Texture, textureUnit++, samplers, true);
    setFloat(shader, "uParallaxHeightScale", s.BumpMap.Strength);
    setVec4(shader, "uHeightMapChannelSelection", channelSelector(s.BumpMap.StrengthChannelSelection));
  }
  setInt(shader, "uParallaxSteps", 0);
  setFloat(shader, "uParallaxStrength", 0.0f);
}

// The threshold and channel selector depend on the enable flag alone, while the switch and the
// unit also need a loaded texture. An enabled mask without a texture leaves the switch at 0 and
// the counter where it was.
void Material::setMaskUniforms(Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const {
  const auto& s = m_settings;
  setInt(shader, "uUseMaskTexture", 0);
  if (s.Mask.Enabled) {
    setFloat(shader, "uMaskThreshold", s.Mask.Threshold);
    setVec4(shader, "uMaskChannelSelector", channelSelector(s.Mask.ChannelSelection));
    if (usesSurfaceTexture(MaskTexture)) {
      setInt(shader, "uUseMaskTexture", 1);
      bindTexture(shader, "uMaskTexture", Slot::Mask, s.Mask.Texture, textureUnit++, samplers, true);
    }
  }
}

// The unit comes by value because setUniforms has already reserved it, so nothing is advanced
// here. A disabled channel ends with a black colour and the switch at 0.
void Material::setDiffuseUniforms(Shader& shader, std::int32_t unit, SamplerCache* samplers) const {
  const auto& diffuse = m_settings.Diffuse;
  setInt(shader, "uUseDiffuseTexture", 0);
  setVec3(shader, "uDiffuseColor", glm::vec3(0.0f));
  if (!diffuse.Enabled) {
    return;
  }
  setVec3(shader, "uDiffuseColor", diffuse.Color);
  setInt(shader, "uDiffuseColorMixMode", diffuse.Mode);
  setFloat(shader, "uDiffuseMixStrength", diffuse.Strength);
  if (usesSurfaceTexture(DiffuseTexture)) {
    setInt(shader, "uUseDiffuseTexture", 1);
    bindTexture(shader, "uDiffuseTexture", Slot::Diffuse, diffuse.Texture, unit, samplers, true);
  }
}

// Everything is zeroed first, so a disabled channel leaves no reflectance behind from the previous
// material and takes no unit. When both workflow branches run, the specular texture gets the lower
// unit and the metal texture the next one.
void Material::setSpecularUniforms(Shader& shader, std::int32_t& unit, SamplerCache* samplers) const {
  const auto& r = m_settings.Reflectance;
  setVec3(shader, "uSpecularColor", glm::vec3(0.0f));
  setFloat(shader, "uSpecularBrightness", 0.0f);
  setInt(shader, "uUseSpecularTexture", 0);
  setFloat(shader, "uUseMetalWorkflow", 0.0f);
  setFloat(shader, "uMetalness", 0.0f);
  setInt(shader, "uUseMetalTexture", 0);
  setFloat(shader, "uReflectance", 0.0f);
  if (!r.Enabled) {
    return;
  }
  setInt(shader, "uShaderworkflow", r.Workflow);
  if (r.Workflow != 0) {
    setVec3(shader, "uSpecularColor", r.Color);
    setFloat(shader, "uSpecularBrightness", r.SpecularBrightness);
    setInt(shader, "uSpecularColorMixMode", r.SpecularBlendMode);
    setFloat(shader, "uSpecularMixStrength", r.SpecularBlendStrength);
    if (usesSurfaceTexture(SpecularTexture)) {
      setInt(shader, "uUseSpecularTexture", 1);
      bindTexture(shader, "uSpecularTexture", Slot::Specular, r.Texture, unit++, samplers, true);
    } else {
      setInt(shader, "uUseSpecularTexture", 0);
    }
  }
  if (r.Workflow != 1) {
    setFloat(shader, "uMetalness", r.Metalness);
    setInt(shader, "uMetalnessColorMixMode", r.MetalnessBlendMode);
    setFloat(shader, "uMetalnessMixStrength", r.MetalnessBlendStrength);
    if (usesSurfaceTexture(MetalTexture)) {
      setInt(shader, "uUseMetalTexture", 1);
      setVec4(shader, "uMetalnessChannelSelection", channelSelector(r.MetalTextureChannel));
      bindTexture(shader, "uMetalTexture", Slot::Metalness, r.MetalTexture, unit++, samplers, true);
    }
    // Sent outside the texture test, because the reflectance value applies to this workflow with
    // or without a metal texture.
    setFloat(shader, "uReflectance", r.Reflectance);
  }
}

// A disabled channel is sent a black colour, with brightness and strength at 1 and attenuation
// type 0. The mix values and the attenuation range are not reset, so they count only while the
// channel is enabled.
void Material::setEmissiveUniforms(Shader& shader, std::int32_t& unit, SamplerCache* samplers) const {
  const auto& e = m_settings.Emissive;
  setInt(shader, "uUseEmissiveTexture", 0);
  setVec3(shader, "uEmissiveColor", glm::vec3(0.0f));
  setFloat(shader, "uEmissiveBrightness", 1.0f);
  setFloat(shader, "uEmissiveStrength", 1.0f);
  setInt(shader, "uEmissiveAttenuationType", 0);
  if (!e.Enabled) {
    return;
  }
  setVec3(shader, "uEmissiveColor", e.Color);
  setFloat(shader, "uEmissiveBrightness", e.Brightness);
  setInt(shader, "uEmissiveColorMixMode", e.Mode);
  setFloat(shader, "uEmissiveMixStrength", e.MixStrength);
  setFloat(shader, "uEmissiveStrength", e.Strength);
  setInt(shader, "uEmissiveAttenuationType", e.AttenuationType);
  setFloat(shader, "uEmissiveAttenuationStart", e.AttenuationStart);
  setFloat(shader, "uEmissiveAttenuationDistance", e.AttenuationDistance);
  if (usesSurfaceTexture(EmissiveTexture)) {
    setInt(shader, "uUseEmissiveTexture", 1);
    bindTexture(shader, "uEmissiveTexture", Slot::Emissive, e.Texture, unit++, samplers, true);
  }
}

void Material::setGlossinessUniforms(Shader& shader, std::int32_t& unit, SamplerCache* samplers) const {
  const auto& r = m_settings.Reflectance;
  setFloat(shader, "uGlossiness", getShaderGlossiness());
  setInt(shader, "uUseGlossinessTexture", 0);
  // This one test covers both a disabled reflectance channel and a missing texture. The plain
  // glossiness above is sent in either case.
  if (!usesSurfaceTexture(GlossinessTexture)) {
    return;
  }
  setInt(shader, "uUseGlossinessTexture", 1);
  bindTexture(shader, "uGlossinessTexture", Slot::Glossiness, r.GlossinessTexture, unit++, samplers, true);
  setInt(shader, "uGlossinessColorMixMode", r.GlossinessBlendMode);
  setFloat(shader, "uGlossinessMixStrength", r.GlossinessBlendStrength);
  setVec4(shader, "uGlossinessChannelSelection", channelSelector(r.GlossinessChannelSelection));
}

// The same predicate sets bit 4 in word 0 of the lookup row, so the shader and the passes that
// read the table see the same answer. No texture is bound and no unit is taken here.
void Material::setEnvironmentUniforms(Shader& shader) const {
  if (usesEnvironmentTexture()) {
    setInt(shader, "uUseEnvironmentTexture", 1);
    setFloat(shader, "uEnvironmentExposure", m_settings.Environment.Exposure);
  } else {
    setInt(shader, "uUseEnvironmentTexture", 0);
  }
}

void Material::setClearCoatUniforms(Shader& shader, std::int32_t& unit, SamplerCache* samplers) const {
  const auto& c = m_settings.ClearCoat;
  setFloat(shader, "uClearCoatNormalBlend", 0.0f);
  setFloat(shader, "uClearCoatStrength", 0.0f);
  setFloat(shader, "uClearCoatRoughness", 0.0f);
  setInt(shader, "uClearCoatUseGlossinessTexture", 0);
  setInt(shader, "uClearCoatUseNormalTexture", 0);
  if (!c.Enabled) {
    return;
  }
  setFloat(shader, "uClearCoatStrength", c.Strength);
  // The record holds glossiness and the shader takes roughness, so the value is inverted: 0.75 is
  // sent as 0.25.
  setFloat(shader, "uClearCoatRoughness", 1.0f - c.Glossiness);
  setFloat(shader, "uClearCoatNormalBlend", c.NormalBlend);
  if (usesSurfaceTexture(ClearCoatGlossinessTexture)) {
    setInt(shader, "uClearCoatUseGlossinessTexture", 1);
    bindTexture(shader, "uClearCoatGlossinessTexture", Slot::ClearCoatGlossiness, c.GlossinessTexture, unit++, samplers,
                false);
    setInt(shader, "uClearCoatGlossinessColorMixMode", c.GlossinessTextureBlendMode);
    setFloat(shader, "uClearCoatGlossinessMixStrength", c.GlossinessTextureBlendStrength);
    setVec4(shader, "uClearCoatGlossinessChannelSelection", channelSelector(c.GlossinessChannelSelection));
    // Sends the four adjustments that the bindTexture call above was told to leave out.
    setTextureAdjustmentUniforms(shader, "uClearCoatGlossinessTexture", c.GlossinessTexture);
  }
  if (usesSurfaceTexture(ClearCoatNormalTexture)) {
    setInt(shader, "uClearCoatUseNormalTexture", 1);
    bindTexture(shader, "uClearCoatNormalTexture", Slot::ClearCoatNormal, c.NormalTexture, unit++, samplers, false);
    setFloat(shader, "uClearCoatNormalStrength", c.NormalStrength);
    setBool(shader, "uClearCoatFlipNormalRed", c.NormalFlipRed);
    setBool(shader, "uClearCoatFlipNormalGreen", c.NormalFlipGreen);
  }
}

// These slots have no surface-texture bit, so the handles are tested directly once the enable flag
// has passed. Up to three units are taken, in the order opacity, transmission, blurriness. A
// disabled channel clears just the three switches.
void Material::setOpacityUniforms(Shader& shader, std::int32_t& unit, SamplerCache* samplers) const {
  const auto& t = m_settings.Transparency;
  setInt(shader, "uUseOpacityTexture", 0);
  setInt(shader, "uUseTransmissionTexture", 0);
  setInt(shader, "uUseCollimationTexture", 0);
  if (!t.Enabled) {
    return;
  }
  setFloat(shader, "uOpacity", t.Amount);
  if (getTextureHandle(Slot::Opacity)) {
    setInt(shader, "uUseOpacityTexture", 1);
    bindTexture(shader, "uOpacityTexture", Slot::Opacity, t.OpacityTexture, unit++, samplers, true);
    setInt(shader, "uOpacityColorMixMode", t.OpacityBlendMode);
    setFloat(shader, "uOpacityMixStrength", t.OpacityBlendStrength);
    setVec4(shader, "uOpacityChannelSelection", channelSelector(t.OpacityChannelSelection));
  }
  setVec3(shader, "uTransmissionColor", t.Transmission);
  if (getTextureHandle(Slot::Transmission)) {
    setInt(shader, "uUseTransmissionTexture", 1);
    bindTexture(shader, "uTransmissionTexture", Slot::Transmission, t.TransmissionTexture, unit++, samplers, true);
    setInt(shader, "uTransmissionColorMixMode", t.TransmissionBlendMode);
    setFloat(shader, "uTransmissionMixStrength", t.TransmissionBlendStrength);
  }
  setFloat(shader, "uCollimation", getCollimation());
  // One channel goes by three words: the Blurriness slot and the Roughness blend values feed the
  // uCollimation uniforms.
  if (getTextureHandle(Slot::Blurriness)) {
    setInt(shader, "uUseCollimationTexture", 1);
    bindTexture(shader, "uCollimationTexture", Slot::Blurriness, t.BlurrinessTexture, unit++, samplers, true);
    setInt(shader, "uCollimationColorMixMode", t.RoughnessBlendMode);
    setFloat(shader, "uCollimationMixStrength", t.RoughnessBlendStrength);
    setVec4(shader, "uCollimationChannelSelection", channelSelector(t.BlurrinessChannelSelection));
  }
}

// Without settings the member defaults hold: displacement off, no step limit, and 16 as a maximum
// that is not applied while limitSteps is false.
DisplacementSettings DisplacementSettings::fromRenderSettings(const shared::RenderSettings* settings) {
  DisplacementSettings displacement;
  if (settings != nullptr) {
    displacement.displacementEnabled = settings->displacementEnabled;
    displacement.limitSteps = settings->limitSteps;
    displacement.maxSteps = settings->maxSteps;
  }
  return displacement;
}

void Material::setDisplacementUniforms(const DisplacementSettings& displacement, Shader& shader,
                                       std::int32_t& textureUnit, SamplerCache* samplers) const {
  const auto& d = m_settings.Displacement;
  setInt(shader, "uDisplacementType", 0);
  std::int32_t steps = std::max(d.Steps, 1);
  if (displacement.displacementEnabled && getTextureHandle(Slot::Displacement)) {
    setInt(shader, "uDisplacementType", d.Type);
    bindTexture(shader, "uDisplacementTexture", Slot::Displacement, d.Texture, textureUnit++, samplers, true);
    setFloat(shader, "uDisplacementSmoothing", d.Smoothing);
  } else {
    steps = 1;
    // A unit is spent even without a texture, so the units the caller hands out afterwards do not
    // depend on whether displacement is active.
    shader.setTexture2D("uDisplacementTexture", nullptr, textureUnit++, getSharedLinearSampler());
  }
  setFloat(shader, "uDisplacementStrength", d.Strength);
  setFloat(shader, "uDisplacementHeight", d.Height);
  // The limit can only lower the count: 64 steps with a maximum of 16 become 16. A maximum of 0
  // gives 0 here and 1 after the clamp, and 1000 steps without a limit end at 256.
  if (displacement.limitSteps) {
    steps = std::min(steps, displacement.maxSteps);
  }
  // A limit of 0 or below would stop the march altogether, and a scene's step count is outside
  // input that sizes a per-pixel loop.
  steps = std::clamp(steps, 1, kMaxDisplacementSteps);
  setInt(shader, "uDisplacementSteps", steps);
}

// The vector must stay exactly as long as MaterialLookupTable::kWordsPerRow: rebuild joins the
// rows end to end without checking, so one extra word would shift every later row. Word positions
// are a contract with the readers of the table; rowScatters, for one, reads words 8 to 10 and 12.
std::vector<std::int32_t> Material::getLookupTableRow() const {
  const auto& s = m_settings;
  const auto& ss = s.SubSurface;
  std::vector<std::int32_t> row(20, 0);
  // Word 0 is a set of flags: diffuse and reflectance enabled give 1 | 2 = 3, and a light shape
  // with both gives 11.
  row[0] = (s.Diffuse.Enabled ? 1 : 0) | (s.Reflectance.Enabled ? 2 : 0) | (usesEnvironmentTexture() ? 4 : 0) |
           (m_isLightShape ? 8 : 0);
  row[1] = row[2] = row[3] = 1;
  const auto& overwrite = s.Reflectance.ReflectanceOverwrite;
  row[4] = (s.Reflectance.SSRREnabled ? 1 : 0) | (overwrite.Enabled ? 2 : 0);
  // With neither flag set, words 5 to 7 stay 0. With either one set, all three are written, so a
  // reader has to look at word 4 to know which of them apply.
  if (row[4] != 0) {
    row[5] = floatBits(overwrite.ReflectanceValue);
    row[6] = floatBits(overwrite.GlossinessValue);
    row[7] = floatBits(s.Reflectance.SSRExposure);
  }
  // Multiplying by 0 blackens the colour of a disabled subsurface channel. Word 12 does not look
  // at this flag, so it is the black colour that makes rowScatters answer false for such a
  // material.
  const float subsurface = ss.Enabled ? 1.0f : 0.0f;
  row[8] = floatBits(ss.Color.r * subsurface);
  row[9] = floatBits(ss.Color.g * subsurface);
  row[10] = floatBits(ss.Color.b * subsurface);
  row[11] = 1;
  // The integer 0 has the same bits as 0.0f, so a disabled effect reads back as strength zero.
  row[12] = ss.SurfaceScattering.Enabled ? floatBits(ss.SurfaceScattering.Strength) : 0;
  row[13] = floatBits(ss.SurfaceScattering.DepthFalloff);
  row[14] = floatBits(ss.SurfaceScattering.SampleDistribution);
  // Stored as a plain integer, unlike its float neighbours, and so to be read without a bit cast.
  row[15] = static_cast<std::int32_t>(ss.SurfaceScattering.SampleCount);
  row[16] = ss.Translucency.Enabled ? floatBits(ss.Translucency.Strength) : 0;
  row[17] = floatBits(ss.Translucency.WrapLighting);
  row[18] = floatBits(ss.Translucency.ShadowBias);
  row[19] = 1;
  return row;
}

}  // namespace pryden
