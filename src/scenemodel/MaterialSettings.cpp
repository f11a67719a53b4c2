/*
 * Computes the content hash of a material and names its reflectance workflows. The hash takes in
 * the name, the id colour and a row of channel flags, then one block of fields for each enabled
 * channel. Settings of a disabled channel are left out, so editing them does not change the hash.
 * Within some blocks, fields that a switch makes irrelevant are left out in the same way. A new
 * setting needs a line in its channel's function, or changes to it go unnoticed by anyone
 * comparing hashes.
 */
#include "scenemodel/MaterialSettings.h"

#include "base/data/Hash.h"

namespace pryden::shared {

using quillo::data::hashCombine;

// Takes the raw number, so a value outside the enumeration is accepted and gets the fallback text.
// The results are string literals, which the caller must not free.
const char* reflectanceWorkflowName(std::int32_t workflow) {
  switch (workflow) {
    case static_cast<std::int32_t>(ReflectanceWorkflow::Metalic):
      return "Metalic";
    case static_cast<std::int32_t>(ReflectanceWorkflow::Specular):
      return "Specular";
    case static_cast<std::int32_t>(ReflectanceWorkflow::Hybrid):
      return "Hybrid";
    default:
      return "No workflow defined";
  }
}

namespace {

// Hashing, one block per enabled channel, in each channel's own field order.

void hashDiffuse(std::uint64_t& h, const DiffuseSetting& c) {
  hashCombine(h, c.Color);
  hashTextureSetting(h, c.Texture);
  hashCombine(h, c.Mode);
  hashCombine(h, c.Strength);
}

void hashReflectance(std::uint64_t& h, const ReflectanceSetting& c) {
  hashCombine(h, c.Workflow);
  hashCombine(h, c.Color);
  hashCombine(h, c.SpecularBrightness);
  hashTextureSetting(h, c.Texture);
  hashCombine(h, c.SpecularBlendMode);
  hashCombine(h, c.SpecularBlendStrength);
  hashCombine(h, c.Metalness);
  hashTextureSetting(h, c.MetalTexture);
  hashCombine(h, c.MetalnessBlendMode);
  hashCombine(h, c.MetalnessBlendStrength);
  hashCombine(h, c.MetalTextureChannel);
  hashCombine(h, c.Reflectance);
  hashCombine(h, c.Glossiness);
  hashTextureSetting(h, c.GlossinessTexture);
  hashCombine(h, c.GlossinessBlendMode);
  hashCombine(h, c.GlossinessBlendStrength);
  hashCombine(h, c.GlossinessChannelSelection);
  hashCombine(h, c.SSRREnabled);
  hashCombine(h, c.SSRExposure);
  // The flag is hashed in both states, its two values only while it is on. Changing
  // ReflectanceValue from 0.2 to 0.5 with the overwrite off therefore leaves the hash as it was.
  hashCombine(h, c.ReflectanceOverwrite.Enabled);
  if (c.ReflectanceOverwrite.Enabled) {
    hashCombine(h, c.ReflectanceOverwrite.ReflectanceValue);
    hashCombine(h, c.ReflectanceOverwrite.GlossinessValue);
  }
}

void hashNormalMap(std::uint64_t& h, const NormalMapSetting& c) {
  hashCombine(h, c.Strength);
  hashTextureSetting(h, c.Texture);
  hashCombine(h, c.FlipRed);
  hashCombine(h, c.FlipGreen);
}

void hashBumpMap(std::uint64_t& h, const BumpMapSetting& c) {
  hashTextureSetting(h, c.Texture);
  hashCombine(h, c.Strength);
  hashCombine(h, c.StrengthChannelSelection);
}

// Every field enters whatever the displacement type, so a setting the chosen type may not use
// still changes the hash.
void hashDisplacement(std::uint64_t& h, const DisplacementSetting& c) {
  hashTextureSetting(h, c.Texture);
  hashCombine(h, c.Type);
  hashCombine(h, c.Strength);
  hashCombine(h, c.Height);
  hashCombine(h, c.Steps);
  hashCombine(h, c.Smoothing);
}

void hashEnvironment(std::uint64_t& h, const EnvironmentSetting& c) {
  hashCombine(h, c.UseGlobal);
  hashCombine(h, c.Exposure);
  // The channel's own rotation counts only when the global environment is not used; the exposure
  // counts in both cases.
  if (!c.UseGlobal) {
    hashCombine(h, c.Rotation);
  }
}

// Nothing here is conditional: the transmission and blurriness settings change the hash even when
// Amount is 0.
void hashTransparency(std::uint64_t& h, const TransparencySetting& c) {
  hashCombine(h, c.Amount);
  hashCombine(h, c.OpacityBlendMode);
  hashCombine(h, c.OpacityBlendStrength);
  hashTextureSetting(h, c.OpacityTexture);
  hashCombine(h, c.OpacityChannelSelection);
  hashCombine(h, c.CastShadow);
  hashCombine(h, c.IndexOfRefraction);
  hashCombine(h, c.Transmission);
  hashTextureSetting(h, c.TransmissionTexture);
  hashCombine(h, c.TransmissionBlendMode);
  hashCombine(h, c.TransmissionBlendStrength);
  hashCombine(h, c.Blurriness);
  hashTextureSetting(h, c.BlurrinessTexture);
  hashCombine(h, c.RoughnessBlendMode);
  hashCombine(h, c.RoughnessBlendStrength);
  hashCombine(h, c.BlurrinessChannelSelection);
}

void hashEmissive(std::uint64_t& h, const EmissiveSetting& c) {
  hashCombine(h, c.Color);
  hashCombine(h, c.Brightness);
  hashCombine(h, c.Strength);
  hashTextureSetting(h, c.Texture);
  hashCombine(h, c.Mode);
  hashCombine(h, c.MixStrength);
  hashCombine(h, c.AttenuationType);
  // With type 0 the start and distance are left out, so two such channels with distances 10 and 20
  // hash alike. The type itself is already in the hash, which separates the cases.
  if (c.AttenuationType != 0) {
    hashCombine(h, c.AttenuationStart);
    hashCombine(h, c.AttenuationDistance);
  }
}

void hashMask(std::uint64_t& h, const MaskSetting& c) {
  hashCombine(h, c.Threshold);
  hashCombine(h, c.ChannelSelection);
  hashTextureSetting(h, c.Texture);
}

void hashClearCoat(std::uint64_t& h, const ClearCoatSetting& c) {
  hashCombine(h, c.Strength);
  hashCombine(h, c.Glossiness);
  hashCombine(h, c.GlossinessChannelSelection);
  hashCombine(h, c.GlossinessTextureBlendMode);
  hashCombine(h, c.GlossinessTextureBlendStrength);
  hashTextureSetting(h, c.GlossinessTexture);
  hashCombine(h, c.NormalBlend);
  hashCombine(h, c.NormalStrength);
  hashCombine(h, c.NormalFlipRed);
  hashCombine(h, c.NormalFlipGreen);
  hashTextureSetting(h, c.NormalTexture);
}

// The two nested Enabled flags are not hashed themselves. Switching a part on shows up through the
// fields its block adds, and a part that is off adds nothing.
void hashSubSurface(std::uint64_t& h, const SubSurfaceSetting& c) {
  hashCombine(h, c.Color);
  if (c.SurfaceScattering.Enabled) {
    hashCombine(h, c.SurfaceScattering.Strength);
    hashCombine(h, c.SurfaceScattering.DepthFalloff);
    hashCombine(h, c.SurfaceScattering.SampleDistribution);
    hashCombine(h, c.SurfaceScattering.SampleCount);
  }
  if (c.Translucency.Enabled) {
    hashCombine(h, c.Translucency.Strength);
    hashCombine(h, c.Translucency.WrapLighting);
    hashCombine(h, c.Translucency.ShadowBias);
  }
}

// Applies the given function only to an enabled channel; it works for any channel type that has an
// Enabled member and a matching hasher.
template <typename Channel, typename Hasher>
void hashChannel(std::uint64_t& h, const Channel& channel, Hasher hasher) {
  if (channel.Enabled) {
    hasher(h, channel);
  }
}

}  // namespace

// Works from the current fields and stores nothing, so a caller that keeps the hash must call it
// again after an edit.
std::uint64_t MaterialSettings::computeHash() const {
  std::uint64_t h = 0;
  hashCombine(h, std::string_view(Name));
  hashCombine(h, MatIdColor);
  // The subsurface flag is left out: its block alone tells an enabled channel apart.
  for (bool enabled : {Diffuse.Enabled, Reflectance.Enabled, NormalMap.Enabled, BumpMap.Enabled, Displacement.Enabled,
                       Environment.Enabled, Transparency.Enabled, Emissive.Enabled, Mask.Enabled, ClearCoat.Enabled}) {
    // The flags go in at fixed positions before any block. With only Diffuse on, one true and nine
    // false values are hashed, followed by the diffuse block alone.
    hashCombine(h, enabled);
  }
  // The blocks follow the order of the flags, with subsurface last. Reordering these calls can
  // change the hash of an unchanged material and make it look edited.
  hashChannel(h, Diffuse, hashDiffuse);
  hashChannel(h, Reflectance, hashReflectance);
  hashChannel(h, NormalMap, hashNormalMap);
  hashChannel(h, BumpMap, hashBumpMap);
  hashChannel(h, Displacement, hashDisplacement);
  hashChannel(h, Environment, hashEnvironment);
  hashChannel(h, Transparency, hashTransparency);
  hashChannel(h, Emissive, hashEmissive);
  hashChannel(h, Mask, hashMask);
  hashChannel(h, ClearCoat, hashClearCoat);
  hashChannel(h, SubSurface, hashSubSurface);
  return h;
}

}  // namespace pryden::shared
