#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "scenemodel/Object.h"
#include "scenemodel/TextureSetting.h"
#include "scenemodel/ViewportSettings.h"

namespace pryden::shared {

// The enumerated fields are stored as 32-bit integers so that values this build does not know are
// kept and sent on unchanged.

enum class AntiAliasingMode : std::int32_t {
  None = 0,
  FXAAv2 = 1,
  FXAAv311 = 2,
};
// "None", "FXAAv2", "FXAAv3.11"; "Undefined" for any other value.
const char* antiAliasingModeName(std::int32_t mode);

enum class OutputColorProfile : std::int32_t {
  Default = 0,
  SRGB = 1,
  Linear = 2,
  CustomGamma = 3,  // uses RenderSettings::outputGamma
};
// "Default", "sRGB", "Linear", "Custom Gamma"; "Undefined" for any other value.
const char* outputColorProfileName(std::int32_t profile);

enum class TonemappingMode : std::int32_t {
  Linear = 0,
  Exponential = 1,
  Reinhard = 2,
  Filmic = 3,
};
// "Linear", "Exponential", "Reinhard", "Filmic"; "Undefined" for any other value.
const char* tonemappingModeName(std::int32_t mode);

enum class AmbientOcclusionMode : std::int32_t {
  Disabled = 0,  // the basic screen-space pass, as SSAO and any unknown value
  SSAO = 1,
  GTAO_V1 = 2,
  GTAO_V2 = 3,
  NNAO = 4,
};
// "Disabled", "SSAO", "GTAO_V1", "GTAO_V2", "NNAO"; "" for any other value.
const char* ambientOcclusionModeName(std::int32_t mode);

// Values of RenderSettings::useDefaultLight; any other value never adds the light.
enum class DefaultLightUse : std::int32_t {
  Never = 0,
  Always = 1,
  WhenSceneIsUnlit = 2,
};

// One bit per multi-pass output.
enum class MultiPassTarget : std::uint32_t {
  Beauty = 1,
  DiffuseLighting = 2,
  SpecularLighting = 4,
  Shadow = 8,
  Reflection = 16,
  Refraction = 32,
  AmbientOcclusion = 64,
  ObjectId = 128,  // one output per id of RenderSettings::objectBufferTargets
  Depth = 256,
  MaterialId = 512,
  MaterialDiffuse = 1024,
  MaterialSpecular = 2048,
  MaterialNormals = 4096,
  MaterialUvs = 8192,
  DiffuseIbl = 16384,
  MaterialEmissive = 32768,
  InstanceColor = 65536,
};
// The name a single target bit is reported by ("RGBA - Beauty" ... "Instance Color"); null for a
// value that is not exactly one named bit.
const char* multiPassTargetName(std::uint32_t bit);

// How a scene is rendered. Shared and immutable once stored; the repository stores computeHash()
// into hash on every upsert. Copies (the developer user interface edits one) copy everything.
struct RenderSettings : Object {
  using ViewportSettings = pryden::shared::ViewportSettings;

  explicit RenderSettings(quillo::data::Identifier settingsId) { id = settingsId; }

  std::uint64_t hash = 0;
  ViewportSettings viewport;
  std::uint64_t imageBpp = 0;
  bool useAlphaChannel = false;
  std::string sceneName;  // UTF-8
  std::string name;       // UTF-8
  glm::vec3 ambientColor{0.0f, 0.0f, 0.0f};
  std::int32_t antiAliasingMode = static_cast<std::int32_t>(AntiAliasingMode::None);
  bool cullBackfaces = false;

  bool colorCorrectionEnabled = false;
  float colorCorrectionBlendFactor = 1.0f;
  float colorCorrectionSaturation = 0.0f;
  float colorCorrectionBrightness = 0.0f;
  float colorCorrectionContrast = 0.0f;
  float colorCorrectionGamma = 1.0f;
  bool viewRed = true;
  bool viewBlue = true;
  bool viewGreen = true;
  bool viewInvert = false;
  std::int32_t curveExchangeFormat = 0;
  TextureSetting curveLut;  // sampled with Point

  std::int32_t outputColorProfile = static_cast<std::int32_t>(OutputColorProfile::Default);
  bool applyPreviewGamma = false;
  float outputGamma = 2.2f;
  std::int32_t useDefaultLight = static_cast<std::int32_t>(DefaultLightUse::WhenSceneIsUnlit);
  // MultiPassTarget bits.
  std::uint32_t multiPassTargets = 0;
  // The object-buffer ids the "Object Id" target is produced for, one output each, in this order.
  std::vector<std::uint32_t> objectBufferTargets;
  bool multiPassAntiAliasing = false;

  std::string environmentTexture;  // UTF-8 image reference; empty means no environment
  float environmentRotation = 0.0f;
  bool environmentGammaEnabled = false;
  float environmentGamma = 1.0f;
  float environmentBrightness = 1.0f;
  bool replaceBackground = false;
  float backgroundBlurFactor = 0.0f;
  bool imageBasedLightingEnabled = false;
  float specularExposure = 1.0f;
  float imageBasedLightingExposure = 1.0f;
  float imageBasedLightingOcclusion = 1.0f;
  std::int32_t imageBasedLightingSamples = 10000;

  std::int32_t defaultShadowMapSize = 0;
  std::int32_t maxShadowMapSize = 0;
  bool useMaxShadowMapSize = false;

  bool ambientOcclusionEnabled = false;
  std::int32_t ambientOcclusionMode = static_cast<std::int32_t>(AmbientOcclusionMode::GTAO_V2);
  float ambientOcclusionRadius = 0.0f;
  float ambientOcclusionPower = 0.0f;
  std::int32_t ambientOcclusionSamples = 0;
  float hemisphereOffset = 0.0f;
  float radiusLimit = 1.0f;
  float falloffStart = 0.16f;
  float falloffEnd = 4.0f;
  std::int32_t filterPasses = 6;
  std::int32_t horizonSearchSteps = 16;
  bool temporalFilterForLive = true;
  bool depthPeelsEnabled = false;
  bool backfacePeelsEnabled = false;
  std::int32_t depthLayers = 1;

  bool subsurfaceScatteringEnabled = false;

  bool superSamplingEnabled = false;
  std::int32_t superSamplingPasses = 4;  // the renderer uses at least 1
  float superSamplingFilterSize = 1.0f;

  bool reflectionEnabled = false;
  std::int32_t reflectionIterations = 300;
  std::int32_t reflectionBinarySteps = 32;
  float reflectionJitterFactor = 1.0f;
  float reflectionStride = 0.0f;  // pixels
  float screenEdgeFadeStart = 0.2f;
  float screenEdgeFadeEnd = 1.0f;
  float travelFadeStart = 0.0f;
  float travelFadeEnd = 1.0f;

  bool motionBlurEnabled = false;
  bool useMovieSettings = false;
  float shutterAngle = 0.033333335f;
  float cameraFrameRate = 30.0f;
  float shutterSpeed = 0.033333335f;
  std::int32_t reconstructionLoopCount = 2;

  bool depthOfFieldEnabled = false;
  std::int32_t depthOfFieldSamples = 64;

  bool fogEnabled = false;
  std::int32_t fogType = 1;
  std::int32_t fogFalloffType = 2;
  glm::vec3 fogColor{1.0f, 1.0f, 1.0f};
  float fogDensity = 0.005f;
  float fogDistance = 100.0f;
  std::int32_t fogHeightFalloff = 0;
  float fogHeight = 100.0f;
  float fogBackgroundStrength = 0.5f;

  // Froxel work groups along x, y and z, and threads per dimension of one work group.
  glm::ivec3 volumetricsResolution{16, 16, 32};
  std::int32_t volumetricsResolutionScale = 8;
  bool volumetricsEnabled = false;
  float temporalBlendFactor = 0.95f;
  float temporalJitterRadius = 1.0f;
  float densityScale = 0.001f;
  bool liveModeBlendFrames = true;

  bool bloomEnabled = false;
  bool fireflyReduction = false;
  float bloomIntensity = 1.0f;
  float bloomOuterWeight = 1.0f;
  float bloomInnerWeight = 1.0f;

  bool displacementEnabled = false;
  bool limitSteps = false;
  std::int32_t maxSteps = 16;

  bool tonemappingEnabled = false;
  std::int32_t tonemappingMode = static_cast<std::int32_t>(TonemappingMode::Linear);
  float tonemappingExposure = 1.0f;
  float whitePoint = 1.0f;
  float blackPoint = 0.0f;
  bool useHsv = false;

  bool chromaticAberrationEnabled = false;
  std::int32_t chromaticAberrationStrength = 5;
  bool vignetteEnabled = false;
  float vignetteRadius = 0.7f;
  float vignetteSoftness = 0.3f;
  float vignetteStrength = 0.7f;

  bool frameSequenceEnabled = false;
  std::int32_t frameStart = 0;
  std::int32_t frameEnd = 0;
  std::int32_t frameSteps = 0;
  std::int32_t absoluteFrame = 0;
  std::int32_t relativeFrame = 0;
  std::int32_t framesPerSecond = 30;
  double time = 0.0;

  // Every field that changes the rendered result, switched-off groups left out; not the id nor the
  // stored hash.
  std::uint64_t computeHash() const;

  OverscannedViewport getOverscannedViewport() const { return computeOverscannedViewport(viewport); }

  // Image-based lighting is enabled, its exposure is above 0 and an environment texture is set.
  bool isImageBasedLightingInEffect() const;
  // Whether the renderer adds its default light; sceneHasContributingLight tells whether any light of
  // the scene is enabled and contributes.
  bool addsDefaultLight(bool sceneHasContributingLight) const;
  // Modes 1 and 2 run the frame's FXAA step; 0 and unknown values do not.
  bool hasFxaaStep() const;
};

}  // namespace pryden::shared
