/*
 * Gives display names for the enumerated render settings, computes the content hash of a settings
 * record and answers a few questions about which effects apply. The hash feeds the scene hash and
 * through it the ticket of a render request, so a field that affects the image but is left out
 * would let an old result pass for the new one. Optional effects mostly follow one pattern: the
 * switch is hashed first, and the parameters only when it is on. The functions here change no
 * settings.
 */
#include "scenemodel/RenderSettings.h"

#include "base/data/Hash.h"

namespace pryden::shared {

using quillo::data::hashCombine;

// Takes the raw integer, not the enum, because stored values may lie outside the enum and still
// need a printable name.
const char* antiAliasingModeName(std::int32_t mode) {
  switch (mode) {
    case 0:
      return "None";
    case 1:
      return "FXAAv2";
    case 2:
      return "FXAAv3.11";
    default:
      return "Undefined";
  }
}

const char* outputColorProfileName(std::int32_t profile) {
  switch (profile) {
    case 0:
      return "Default";
    case 1:
      return "sRGB";
    case 2:
      return "Linear";
    case 3:
      return "Custom Gamma";
    default:
      return "Undefined";
  }
}

const char* tonemappingModeName(std::int32_t mode) {
  switch (mode) {
    case 0:
      return "Linear";
    case 1:
      return "Exponential";
    case 2:
      return "Reinhard";
    case 3:
      return "Filmic";
    default:
      return "Undefined";
  }
}

// Unlike the other mode names, an unknown value gives an empty text, so a caller cannot test for
// "Undefined" here.
const char* ambientOcclusionModeName(std::int32_t mode) {
  switch (mode) {
    case 0:
      return "Disabled";
    case 1:
      return "SSAO";
    case 2:
      return "GTAO_V1";
    case 3:
      return "GTAO_V2";
    case 4:
      return "NNAO";
    default:
      return "";
  }
}

const char* multiPassTargetName(std::uint32_t bit) {
  // The enum has a fixed underlying type, so casting any 32-bit value to it is well defined. There
  // is no default case: a combination such as 3 (Beauty and DiffuseLighting) matches no label and
  // reaches the null return.
  switch (static_cast<MultiPassTarget>(bit)) {
    case MultiPassTarget::Beauty:
      return "RGBA - Beauty";
    case MultiPassTarget::DiffuseLighting:
      return "Diffuse Lighting";
    case MultiPassTarget::SpecularLighting:
      return "Specular Lighting";
    case MultiPassTarget::Shadow:
      return "Shadow";
    case MultiPassTarget::Reflection:
      return "Reflection";
    case MultiPassTarget::Refraction:
      return "Refraction";
    case MultiPassTarget::AmbientOcclusion:
      return "Ambient Occlusion";
    case MultiPassTarget::ObjectId:
      return "Object Id";
    case MultiPassTarget::Depth:
      return "Depth";
    case MultiPassTarget::MaterialId:
      return "Material Id";
    case MultiPassTarget::MaterialDiffuse:
      return "Material Diffuse";
    case MultiPassTarget::MaterialSpecular:
      return "Material Specular";
    case MultiPassTarget::MaterialNormals:
      return "Material Normals";
    case MultiPassTarget::MaterialUvs:
      return "Material Uvs";
    case MultiPassTarget::DiffuseIbl:
      return "Diffuse Ibl";
    case MultiPassTarget::MaterialEmissive:
      return "Material Emissive";
    case MultiPassTarget::InstanceColor:
      return "Instance Color";
  }
  return nullptr;
}

// Fields are mixed into one running value in a fixed order. Other peers compute matching values,
// so reordering the calls or changing the type of an argument can break the match even though no
// setting has changed.
std::uint64_t RenderSettings::computeHash() const {
  std::uint64_t h = 0;
  hashCombine(h, std::string_view(name));
  hashCombine(h, std::string_view(sceneName));

  hashCombine(h, viewport.width);
  hashCombine(h, viewport.height);
  hashCombine(h, viewport.finalWidth);
  hashCombine(h, viewport.finalHeight);
  hashCombine(h, viewport.fovScale);
  hashCombine(h, viewport.orthoScale);
  hashCombine(h, viewport.overscanPercent.x);
  hashCombine(h, viewport.overscanPercent.y);

  hashCombine(h, imageBpp);
  hashCombine(h, useAlphaChannel);
  hashCombine(h, multiPassTargets);
  // The ids too, not only their count: a changed id is a different output, and an unchanged hash
  // would let a new render request be served the previous result.
  hashCombine(h, static_cast<std::uint64_t>(objectBufferTargets.size()));
  // Ids are mixed in list order, which is also the order in which the outputs are produced.
  for (std::uint32_t target : objectBufferTargets) {
    hashCombine(h, target);
  }

  hashCombine(h, multiPassAntiAliasing);
  hashCombine(h, outputColorProfile);
  hashCombine(h, outputGamma);
  hashCombine(h, applyPreviewGamma);

  // The colour correction values count even while the correction is off, so editing the saturation
  // then still gives a new hash.
  hashCombine(h, colorCorrectionEnabled);
  hashCombine(h, colorCorrectionBlendFactor);
  hashCombine(h, colorCorrectionSaturation);
  hashCombine(h, colorCorrectionBrightness);
  hashCombine(h, colorCorrectionContrast);
  hashCombine(h, colorCorrectionGamma);
  hashCombine(h, viewRed);
  hashCombine(h, viewGreen);
  hashCombine(h, viewBlue);
  hashCombine(h, viewInvert);
  hashCombine(h, curveExchangeFormat);
  hashTextureSetting(h, curveLut);

  hashCombine(h, antiAliasingMode);
  hashCombine(h, ambientColor);
  hashCombine(h, useDefaultLight);
  hashCombine(h, cullBackfaces);

  // The texture reference itself is the switch of this group. Without one, a change to rotation,
  // brightness or background blur leaves the hash as it was.
  if (!environmentTexture.empty()) {
    hashCombine(h, std::string_view(environmentTexture));
    hashCombine(h, environmentBrightness);
    hashCombine(h, environmentRotation);
    hashCombine(h, environmentGammaEnabled);
    // The gamma changes the environment's look: leaving it out kept stale renders.
    hashCombine(h, environmentGamma);
    hashCombine(h, replaceBackground);
    hashCombine(h, backgroundBlurFactor);
  }
  hashCombine(h, imageBasedLightingEnabled);
  // Stays outside the condition below, so it counts with image-based lighting off as well.
  hashCombine(h, specularExposure);
  if (imageBasedLightingEnabled) {
    hashCombine(h, imageBasedLightingExposure);
    hashCombine(h, imageBasedLightingOcclusion);
    hashCombine(h, imageBasedLightingSamples);
  }

  hashCombine(h, defaultShadowMapSize);
  hashCombine(h, maxShadowMapSize);
  hashCombine(h, useMaxShadowMapSize);

  hashCombine(h, ambientOcclusionEnabled);
  // With occlusion off, changing the radius from 1 to 2 keeps the hash and so the ticket, and a
  // finished result can be used again. Parameters added to an effect belong inside its block for
  // the same reason.
  if (ambientOcclusionEnabled) {
    hashCombine(h, ambientOcclusionMode);
    hashCombine(h, ambientOcclusionRadius);
    hashCombine(h, ambientOcclusionPower);
    hashCombine(h, hemisphereOffset);
    hashCombine(h, ambientOcclusionSamples);
    hashCombine(h, radiusLimit);
    hashCombine(h, falloffStart);
    hashCombine(h, falloffEnd);
    hashCombine(h, filterPasses);
    hashCombine(h, horizonSearchSteps);
    hashCombine(h, temporalFilterForLive);
    hashCombine(h, depthPeelsEnabled);
    hashCombine(h, backfacePeelsEnabled);
    hashCombine(h, depthLayers);
  }
  // A constant of the hash, kept so that values match other peers.
  hashCombine(h, std::int32_t{3});

  hashCombine(h, superSamplingEnabled);
  // A parameter that has an effect while its switch is off would have to be hashed outside such a
  // block, or changes to it would go unnoticed.
  if (superSamplingEnabled) {
    hashCombine(h, superSamplingFilterSize);
    hashCombine(h, superSamplingPasses);
  }

  hashCombine(h, reflectionEnabled);
  if (reflectionEnabled) {
    hashCombine(h, reflectionIterations);
    hashCombine(h, reflectionBinarySteps);
    hashCombine(h, reflectionJitterFactor);
    hashCombine(h, reflectionStride);
    hashCombine(h, screenEdgeFadeStart);
    hashCombine(h, screenEdgeFadeEnd);
    hashCombine(h, travelFadeStart);
    hashCombine(h, travelFadeEnd);
  }

  hashCombine(h, motionBlurEnabled);
  if (motionBlurEnabled) {
    hashCombine(h, useMovieSettings);
    hashCombine(h, shutterAngle);
    hashCombine(h, cameraFrameRate);
    hashCombine(h, shutterSpeed);
    hashCombine(h, reconstructionLoopCount);
  }

  hashCombine(h, depthOfFieldEnabled);
  if (depthOfFieldEnabled) {
    hashCombine(h, depthOfFieldSamples);
  }

  hashCombine(h, bloomEnabled);
  if (bloomEnabled) {
    hashCombine(h, fireflyReduction);
    hashCombine(h, bloomIntensity);
    hashCombine(h, bloomInnerWeight);
    hashCombine(h, bloomOuterWeight);
  }

  hashCombine(h, fogEnabled);
  if (fogEnabled) {
    hashCombine(h, fogType);
    hashCombine(h, fogFalloffType);
    hashCombine(h, fogColor);
    hashCombine(h, fogDensity);
    hashCombine(h, fogDistance);
    hashCombine(h, fogHeightFalloff);
    hashCombine(h, fogHeight);
    hashCombine(h, fogBackgroundStrength);
  }

  hashCombine(h, volumetricsEnabled);
  // The resolution counts together with its scale, and the blending values count too, although
  // they only tune how the volume is filtered.
  if (volumetricsEnabled) {
    hashCombine(h, volumetricsResolution);
    hashCombine(h, volumetricsResolutionScale);
    hashCombine(h, liveModeBlendFrames);
    hashCombine(h, temporalBlendFactor);
    hashCombine(h, temporalJitterRadius);
    hashCombine(h, densityScale);
  }

  hashCombine(h, displacementEnabled);
  if (displacementEnabled) {
    hashCombine(h, limitSteps);
    hashCombine(h, maxSteps);
  }

  // This effect has no parameters in the settings, so the switch is all there is to hash.
  hashCombine(h, subsurfaceScatteringEnabled);

  hashCombine(h, tonemappingEnabled);
  if (tonemappingEnabled) {
    hashCombine(h, tonemappingMode);
    hashCombine(h, tonemappingExposure);
    hashCombine(h, blackPoint);
    hashCombine(h, whitePoint);
    hashCombine(h, useHsv);
  }

  hashCombine(h, vignetteEnabled);
  if (vignetteEnabled) {
    hashCombine(h, vignetteRadius);
    hashCombine(h, vignetteSoftness);
    hashCombine(h, vignetteStrength);
  }

  hashCombine(h, chromaticAberrationEnabled);
  if (chromaticAberrationEnabled) {
    hashCombine(h, chromaticAberrationStrength);
  }

  hashCombine(h, frameSequenceEnabled);
  // Frame number and time count only for a sequence. Outside one, moving the time alone does not
  // ask for a new image through this hash.
  if (frameSequenceEnabled) {
    hashCombine(h, frameStart);
    hashCombine(h, frameEnd);
    hashCombine(h, frameSteps);
    hashCombine(h, absoluteFrame);
    hashCombine(h, relativeFrame);
    hashCombine(h, framesPerSecond);
    hashCombine(h, time);
  }
  return h;
}

// Each of the three conditions can turn the lighting off: an enabled switch with exposure 0, or
// with no environment texture, still counts as not in effect.
bool RenderSettings::isImageBasedLightingInEffect() const {
  return imageBasedLightingEnabled && imageBasedLightingExposure > 0.0f && !environmentTexture.empty();
}

// The stored integer is cast for the switch, and a value without a label, such as 7, takes the
// default branch and adds no light.
bool RenderSettings::addsDefaultLight(bool sceneHasContributingLight) const {
  switch (static_cast<DefaultLightUse>(useDefaultLight)) {
    case DefaultLightUse::Always:
      return true;
    case DefaultLightUse::WhenSceneIsUnlit:
      // The scene counts as unlit only if all three sources are missing. The ambient test uses the
      // sum of the channels: 0.003 in each gives 0.009 and still adds the light, while 0.005 in
      // each gives 0.015 and does not.
      return !sceneHasContributingLight && !isImageBasedLightingInEffect() &&
             ambientColor.x + ambientColor.y + ambientColor.z < 0.01f;
    case DefaultLightUse::Never:
    default:
      return false;
  }
}

bool RenderSettings::hasFxaaStep() const {
  // Lists the modes one by one instead of testing for "not None", so that an unknown stored mode
  // does not switch the step on.
  return antiAliasingMode == static_cast<std::int32_t>(AntiAliasingMode::FXAAv2) ||
         antiAliasingMode == static_cast<std::int32_t>(AntiAliasingMode::FXAAv311);
}

}  // namespace pryden::shared
