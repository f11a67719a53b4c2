/*
 * Checks the render settings record from four sides: the values a new object starts with, which
 * fields its computed hash reacts to, when it asks for a default light, and how its numeric codes
 * turn into names. Most tests are tables of rows run in a loop, with each row building or changing
 * its own settings object, so rows don't depend on one another. The defaults test comes first and
 * carries the others, because the later tables change a default-built object and rely on its
 * switches being off and its light rule being 2. The last test uses the computed hash to show that
 * copying and moving keep the contents.
 */
#include "scenemodel/RenderSettings.h"

#include <cstdint>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "detail/HashGates.h"
#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::field;

TEST(RenderSettingsTest, ConstructorDefaults) {
  const RenderSettings s(4);
  EXPECT_EQ(s.id.value, 4u);
  EXPECT_TRUE(s.name.empty());
  EXPECT_TRUE(s.sceneName.empty());
  EXPECT_TRUE(s.environmentTexture.empty());
  EXPECT_TRUE(s.objectBufferTargets.empty());
  EXPECT_EQ(s.viewport, ViewportSettings{});
  EXPECT_EQ(s.ambientColor, glm::vec3(0.0f));
  EXPECT_EQ(s.fogColor, glm::vec3(1.0f));
  EXPECT_EQ(s.volumetricsResolution, glm::ivec3(16, 16, 32));
  EXPECT_TRUE(s.curveLut.Href.empty());
  EXPECT_EQ(s.curveLut.Sampler, 0);
  EXPECT_EQ(s.curveLut.Gamma, 1.0f);
  // Numeric defaults, one row per field with its name, the actual value and the expected one. Some
  // defaults belong together: 0.033333335f is 1/30 as a float, so the shutter speed matches the
  // camera frame rate of 30. The useDefaultLight value of 2 is the automatic rule that
  // DefaultLightRule tests further down.
  const test::FieldCase values[] = {
      field("hash", s.hash, 0),
      field("imageBpp", s.imageBpp, 0),
      field("useAlphaChannel", s.useAlphaChannel, 0),
      field("antiAliasingMode", s.antiAliasingMode, 0),
      field("cullBackfaces", s.cullBackfaces, 0),
      field("colorCorrectionEnabled", s.colorCorrectionEnabled, 0),
      field("colorCorrectionBlendFactor", s.colorCorrectionBlendFactor, 1.0f),
      field("colorCorrectionSaturation", s.colorCorrectionSaturation, 0.0f),
      field("colorCorrectionGamma", s.colorCorrectionGamma, 1.0f),
      field("viewRed", s.viewRed, 1),
      field("viewGreen", s.viewGreen, 1),
      field("viewBlue", s.viewBlue, 1),
      field("viewInvert", s.viewInvert, 0),
      field("outputColorProfile", s.outputColorProfile, 0),
      field("outputGamma", s.outputGamma, 2.2f),
      field("useDefaultLight", s.useDefaultLight, 2),
      field("multiPassTargets", s.multiPassTargets, 0),
      field("environmentGamma", s.environmentGamma, 1.0f),
      field("environmentBrightness", s.environmentBrightness, 1.0f),
      field("specularExposure", s.specularExposure, 1.0f),
      field("imageBasedLightingExposure", s.imageBasedLightingExposure, 1.0f),
      field("imageBasedLightingOcclusion", s.imageBasedLightingOcclusion, 1.0f),
      field("imageBasedLightingSamples", s.imageBasedLightingSamples, 10000),
      field("ambientOcclusionMode", s.ambientOcclusionMode, 3),
      field("radiusLimit", s.radiusLimit, 1.0f),
      field("falloffStart", s.falloffStart, 0.16f),
      field("falloffEnd", s.falloffEnd, 4.0f),
      field("filterPasses", s.filterPasses, 6),
      field("horizonSearchSteps", s.horizonSearchSteps, 16),
      field("temporalFilterForLive", s.temporalFilterForLive, 1),
      field("depthLayers", s.depthLayers, 1),
      field("superSamplingPasses", s.superSamplingPasses, 4),
      field("superSamplingFilterSize", s.superSamplingFilterSize, 1.0f),
      field("reflectionIterations", s.reflectionIterations, 300),
      field("reflectionBinarySteps", s.reflectionBinarySteps, 32),
      field("reflectionJitterFactor", s.reflectionJitterFactor, 1.0f),
      field("screenEdgeFadeStart", s.screenEdgeFadeStart, 0.2f),
      field("screenEdgeFadeEnd", s.screenEdgeFadeEnd, 1.0f),
      field("travelFadeEnd", s.travelFadeEnd, 1.0f),
      field("shutterAngle", s.shutterAngle, 0.033333335f),
      field("cameraFrameRate", s.cameraFrameRate, 30.0f),
      field("shutterSpeed", s.shutterSpeed, 0.033333335f),
      field("reconstructionLoopCount", s.reconstructionLoopCount, 2),
      field("depthOfFieldSamples", s.depthOfFieldSamples, 64),
      field("fogType", s.fogType, 1),
      field("fogFalloffType", s.fogFalloffType, 2),
      field("fogDensity", s.fogDensity, 0.005f),
      field("fogDistance", s.fogDistance, 100.0f),
      field("fogHeight", s.fogHeight, 100.0f),
      field("fogBackgroundStrength", s.fogBackgroundStrength, 0.5f),
      field("volumetricsResolutionScale", s.volumetricsResolutionScale, 8),
      field("temporalBlendFactor", s.temporalBlendFactor, 0.95f),
      field("temporalJitterRadius", s.temporalJitterRadius, 1.0f),
      field("densityScale", s.densityScale, 0.001f),
      field("liveModeBlendFrames", s.liveModeBlendFrames, 1),
      field("bloomIntensity", s.bloomIntensity, 1.0f),
      field("bloomOuterWeight", s.bloomOuterWeight, 1.0f),
      field("bloomInnerWeight", s.bloomInnerWeight, 1.0f),
      field("maxSteps", s.maxSteps, 16),
      field("tonemappingMode", s.tonemappingMode, 0),
      field("tonemappingExposure", s.tonemappingExposure, 1.0f),
      field("whitePoint", s.whitePoint, 1.0f),
      field("blackPoint", s.blackPoint, 0.0f),
      field("chromaticAberrationStrength", s.chromaticAberrationStrength, 5),
      field("vignetteRadius", s.vignetteRadius, 0.7f),
      field("vignetteSoftness", s.vignetteSoftness, 0.3f),
      field("vignetteStrength", s.vignetteStrength, 0.7f),
      field("framesPerSecond", s.framesPerSecond, 30),
      field("time", s.time, 0.0),
  };
  // The trace puts the field's name into the failure message, since the comparison itself sees
  // just two numbers. The comparison is exact, so even a default that differs in its last float
  // digit fails.
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(v.actual, v.expected);
  }
  // All 17 switches listed here start off. The hash table below depends on that: its rows for a
  // feature that is off use an unchanged object as their starting point and don't clear the switch
  // first.
  for (bool enabled :
       {s.environmentGammaEnabled, s.replaceBackground, s.imageBasedLightingEnabled, s.ambientOcclusionEnabled,
        s.subsurfaceScatteringEnabled, s.superSamplingEnabled, s.reflectionEnabled, s.motionBlurEnabled,
        s.depthOfFieldEnabled, s.fogEnabled, s.volumetricsEnabled, s.bloomEnabled, s.displacementEnabled,
        s.tonemappingEnabled, s.chromaticAberrationEnabled, s.vignetteEnabled, s.frameSequenceEnabled}) {
    EXPECT_FALSE(enabled);
  }
}

// A feature's parameters count towards the hash only while the feature is in effect, so editing a
// setting that can't show leaves the hash alone. The switch itself counts, as the row that turns
// fog on shows. Fields without a gate, such as the scene name, the shadow map size and the colour
// correction values, change the hash in any state.
TEST(RenderSettingsTest, HashFollowsTheGates) {
  // Starting point for rows that need no preparation: the object stays as it was built, with the
  // features off and no environment texture.
  const auto none = [](RenderSettings&) {};
  // Each row holds a name, a setup, a change, and whether the hash stays the same after the
  // change. The fog rows show the pattern: density 0.1 is ignored with fog off (true) and noticed
  // with fog on (false). A new row has to change the field to something other than its default,
  // for example superSamplingPasses from 4 to 16; otherwise a row that expects an equal hash would
  // pass without testing its gate.
  const test::HashGateCase<RenderSettings> cases[] = {
      {"id and stored hash", none,
       [](RenderSettings& s) {
         // Neither the identifier nor the stored hash is part of the contents, so two records with
         // the same settings but different ids get the same computed hash.
         s.id = 5;
         s.hash = 9;
       },
       true},
      {"fog density with fog off", none, [](RenderSettings& s) { s.fogDensity = 0.1f; }, true},
      {"fog density with fog on", [](RenderSettings& s) { s.fogEnabled = true; },
       [](RenderSettings& s) { s.fogDensity = 0.1f; }, false},
      {"switching fog on", none, [](RenderSettings& s) { s.fogEnabled = true; }, false},
      {"ambient occlusion mode while off", none, [](RenderSettings& s) { s.ambientOcclusionMode = 1; }, true},
      {"ambient occlusion mode while on", [](RenderSettings& s) { s.ambientOcclusionEnabled = true; },
       [](RenderSettings& s) { s.ambientOcclusionMode = 1; }, false},
      {"super sampling passes while off", none, [](RenderSettings& s) { s.superSamplingPasses = 16; }, true},
      {"super sampling passes while on", [](RenderSettings& s) { s.superSamplingEnabled = true; },
       [](RenderSettings& s) { s.superSamplingPasses = 16; }, false},
      {"reflection stride while off", none, [](RenderSettings& s) { s.reflectionStride = 2.0f; }, true},
      {"motion blur shutter while off", none, [](RenderSettings& s) { s.shutterSpeed = 0.5f; }, true},
      {"depth of field samples while on", [](RenderSettings& s) { s.depthOfFieldEnabled = true; },
       [](RenderSettings& s) { s.depthOfFieldSamples = 8; }, false},
      {"bloom weight while off", none, [](RenderSettings& s) { s.bloomOuterWeight = 2.0f; }, true},
      {"volumetrics resolution while off", none, [](RenderSettings& s) { s.volumetricsResolution.z = 64; }, true},
      {"volumetrics resolution while on", [](RenderSettings& s) { s.volumetricsEnabled = true; },
       [](RenderSettings& s) { s.volumetricsResolution.z = 64; }, false},
      {"displacement steps while off", none, [](RenderSettings& s) { s.maxSteps = 4; }, true},
      {"tonemapping exposure while off", none, [](RenderSettings& s) { s.tonemappingExposure = 2.0f; }, true},
      {"tonemapping exposure while on", [](RenderSettings& s) { s.tonemappingEnabled = true; },
       [](RenderSettings& s) { s.tonemappingExposure = 2.0f; }, false},
      {"vignette radius while off", none, [](RenderSettings& s) { s.vignetteRadius = 0.1f; }, true},
      {"aberration strength while on", [](RenderSettings& s) { s.chromaticAberrationEnabled = true; },
       [](RenderSettings& s) { s.chromaticAberrationStrength = 1; }, false},
      {"frame range while the sequence is off", none, [](RenderSettings& s) { s.frameEnd = 100; }, true},
      {"frame time while the sequence is on", [](RenderSettings& s) { s.frameSequenceEnabled = true; },
       [](RenderSettings& s) { s.time = 1.5; }, false},
      {"environment fields without a texture", none,
       [](RenderSettings& s) {
         // Without a texture none of these fields has an effect, so all six change together and
         // the hash must still hold. One row is enough because a single field leaking into the
         // hash would break the equality. The next two rows set a texture and show that rotation
         // and gamma then count.
         s.environmentRotation = 1.0f;
         s.environmentBrightness = 2.0f;
         s.environmentGammaEnabled = true;
         s.environmentGamma = 2.2f;
         s.replaceBackground = true;
         s.backgroundBlurFactor = 0.5f;
       },
       true},
      {"environment rotation with a texture", [](RenderSettings& s) { s.environmentTexture = "sky.hdr"; },
       [](RenderSettings& s) { s.environmentRotation = 1.0f; }, false},
      {"environment gamma with a texture", [](RenderSettings& s) { s.environmentTexture = "sky.hdr"; },
       [](RenderSettings& s) { s.environmentGamma = 2.2f; }, false},
      {"specular exposure without a texture", none, [](RenderSettings& s) { s.specularExposure = 2.0f; }, false},
      {"image-based lighting exposure while off", none, [](RenderSettings& s) { s.imageBasedLightingExposure = 0.5f; },
       true},
      {"image-based lighting samples while on", [](RenderSettings& s) { s.imageBasedLightingEnabled = true; },
       [](RenderSettings& s) { s.imageBasedLightingSamples = 64; }, false},
      {"object buffer ids of equal count",
       [](RenderSettings& s) {
         // Both lists have two entries and differ only in the second, 2 against 3, so a hash that
         // covered just the number of targets would fail here.
         s.objectBufferTargets = {1, 2};
       },
       [](RenderSettings& s) {
         s.objectBufferTargets = {1, 3};
       },
       false},
      {"object buffer count",
       [](RenderSettings& s) {
         // The longer list starts with the same two ids, so the difference comes from the added
         // third entry alone.
         s.objectBufferTargets = {1, 2};
       },
       [](RenderSettings& s) {
         s.objectBufferTargets = {1, 2, 3};
       },
       false},
      {"adjustments of an empty curve lut", none, [](RenderSettings& s) { s.curveLut.Gamma = 3.0f; }, true},
      {"curve lut reference", none, [](RenderSettings& s) { s.curveLut.Href = "curve.png"; }, false},
      {"colour correction values are always hashed", none,
       [](RenderSettings& s) { s.colorCorrectionSaturation = 0.5f; }, false},
      {"viewport overscan", none, [](RenderSettings& s) { s.viewport.overscanPercent.y = 1; }, false},
      {"multi-pass targets", none, [](RenderSettings& s) { s.multiPassTargets = 128; }, false},
      {"subsurface switch", none, [](RenderSettings& s) { s.subsurfaceScatteringEnabled = true; }, false},
      {"shadow map size", none, [](RenderSettings& s) { s.maxShadowMapSize = 4096; }, false},
      {"scene name", none, [](RenderSettings& s) { s.sceneName = "scene"; }, false},
  };
  test::expectHashGates(cases);
}

// Rule 0 never adds a light, rule 1 adds one even to a lit scene, and an unknown value such as 7
// behaves like 0. Under the default rule 2 a light is added only if nothing else lights the scene:
// no contributing scene light, no image-based lighting in effect, and an ambient colour that is
// dark enough.
TEST(RenderSettingsTest, DefaultLightRule) {
  using Change = std::function<void(RenderSettings&)>;
  // Leaves the rule at its constructor default of 2, so rows with this setup go through the
  // automatic decision.
  const auto none = [](RenderSettings&) {};
  // Builds a setup that selects the given rule. The rule is captured by value because the returned
  // lambda runs later in the loop, after this call's parameter is gone.
  const auto useRule = [](std::int32_t rule) { return [rule](RenderSettings& s) { s.useDefaultLight = rule; }; };
  const struct {
    const char* name;
    // A std::function rather than a plain function pointer, because the lambdas from useRule carry
    // a captured value and can't convert to a pointer.
    Change setup;
    bool sceneHasLight;
    bool adds;
  } cases[] = {
      {"never", useRule(0), false, false},
      {"always, even with scene lights", useRule(1), true, true},
      {"unknown value", useRule(7), false, false},
      {"unlit scene", none, false, true},
      {"scene with a contributing light", none, true, false},
      {"image-based lighting without a texture and a dim ambient",
       [](RenderSettings& s) {
         // The switch alone lights nothing without a texture, so the ambient colour decides. At
         // 0.003 per channel it is still too dark to count and the light is added; the next row
         // uses 0.004 and gets none, which places the threshold between the two.
         s.imageBasedLightingEnabled = true;
         s.ambientColor = glm::vec3(0.003f);
       },
       false, true},
      {"ambient just above the threshold", [](RenderSettings& s) { s.ambientColor = glm::vec3(0.004f); }, false, false},
      {"image-based lighting in effect",
       [](RenderSettings& s) {
         // Switch, texture and the default exposure of 1.0 together light the scene, so no default
         // light is needed even though the ambient colour is black. The two rows after this one
         // each take away one of these conditions and get the default light back.
         s.imageBasedLightingEnabled = true;
         s.environmentTexture = "sky.hdr";
       },
       false, false},
      {"image-based lighting with zero exposure",
       [](RenderSettings& s) {
         s.imageBasedLightingEnabled = true;
         s.environmentTexture = "sky.hdr";
         // Zero exposure cancels the contribution of the environment, so the scene counts as unlit
         // although the switch and the texture are both set.
         s.imageBasedLightingExposure = 0.0f;
       },
       false, true},
      {"environment texture without image-based lighting", [](RenderSettings& s) { s.environmentTexture = "sky.hdr"; },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row keeps one row's texture or switches from reaching the next.
    RenderSettings s(1);
    c.setup(s);
    EXPECT_EQ(s.addsDefaultLight(c.sceneHasLight), c.adds);
  }
}

// Only modes 1 and 2 need an FXAA step. Mode 3 stands for any value outside the known range here:
// it has no step and the name "Undefined".
TEST(RenderSettingsTest, FxaaStepAndNames) {
  const struct {
    std::int32_t mode;
    bool fxaa;
    const char* name;
  } aa[] = {{0, false, "None"}, {1, true, "FXAAv2"}, {2, true, "FXAAv3.11"}, {3, false, "Undefined"}};
  for (const auto& c : aa) {
    SCOPED_TRACE(c.mode);
    RenderSettings s(1);
    s.antiAliasingMode = c.mode;
    EXPECT_EQ(s.hasFxaaStep(), c.fxaa);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(antiAliasingModeName(c.mode), c.name);
  }
  const struct {
    // The three name functions share one signature, so a pointer to the function in each row lets
    // a single table and loop cover them all.
    const char* (*nameOf)(std::int32_t);
    std::int32_t value;
    const char* name;
  } names[] = {
      {outputColorProfileName, 0, "Default"},    {outputColorProfileName, 1, "sRGB"},
      {outputColorProfileName, 2, "Linear"},     {outputColorProfileName, 3, "Custom Gamma"},
      {outputColorProfileName, 4, "Undefined"},  {tonemappingModeName, 0, "Linear"},
      {tonemappingModeName, 1, "Exponential"},   {tonemappingModeName, 2, "Reinhard"},
      {tonemappingModeName, 3, "Filmic"},        {tonemappingModeName, -1, "Undefined"},
      {ambientOcclusionModeName, 0, "Disabled"}, {ambientOcclusionModeName, 1, "SSAO"},
      {ambientOcclusionModeName, 2, "GTAO_V1"},  {ambientOcclusionModeName, 3, "GTAO_V2"},
      {ambientOcclusionModeName, 4, "NNAO"},     {ambientOcclusionModeName, 5, ""},
  };
  // Values outside the range give "Undefined" for colour profiles and tonemapping, including the
  // negative -1, but an empty string for ambient occlusion, as value 5 shows. A null result would
  // not match that empty string.
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.nameOf(c.value), c.name);
  }
}

// Each name belongs to a single bit, from 1 up to 65536, which is 1 << 16, so there are 17 named
// targets. The argument is one bit and not a combined mask.
TEST(RenderSettingsTest, MultiPassTargetNames) {
  const struct {
    std::uint32_t bit;
    const char* name;
  } cases[] = {
      {1, "RGBA - Beauty"},
      {2, "Diffuse Lighting"},
      {4, "Specular Lighting"},
      {8, "Shadow"},
      {16, "Reflection"},
      {32, "Refraction"},
      {64, "Ambient Occlusion"},
      {128, "Object Id"},
      {256, "Depth"},
      {512, "Material Id"},
      {1024, "Material Diffuse"},
      {2048, "Material Specular"},
      {4096, "Material Normals"},
      {8192, "Material Uvs"},
      {16384, "Diffuse Ibl"},
      {32768, "Material Emissive"},
      {65536, "Instance Color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bit);
    EXPECT_STREQ(multiPassTargetName(c.bit), c.name);
  }
  // No bit, two bits at once (3 is 1 | 2) and the first bit past the named ones (131072 is 1 <<
  // 17) all give null and not a placeholder text, so callers have to test the result before using
  // it as a string.
  for (std::uint32_t unnamed : {0u, 3u, 131072u}) {
    EXPECT_EQ(multiPassTargetName(unnamed), nullptr);
  }
}

// Equal computed hashes stand in for comparing the fields one by one. The id and the stored hash
// are outside that computation, so the copy's are checked directly.
TEST(RenderSettingsTest, CopyAndMoveKeepEveryField) {
  RenderSettings s(3);
  s.hash = 77;
  s.name = "final";
  s.environmentTexture = "sky.hdr";
  s.curveLut.Href = "curve.png";
  s.objectBufferTargets = {4, 5};
  s.fogEnabled = true;
  // Taken before the move below, so the expected values can be read from the copy and the
  // moved-from object is not touched again.
  const RenderSettings copy = s;
  EXPECT_EQ(copy.id, s.id);
  EXPECT_EQ(copy.hash, 77u);
  EXPECT_EQ(copy.computeHash(), s.computeHash());

  RenderSettings moved = std::move(s);
  EXPECT_EQ(moved.computeHash(), copy.computeHash());
  EXPECT_EQ(moved.objectBufferTargets, copy.objectBufferTargets);
  EXPECT_TRUE(moved.fogEnabled);
}

}  // namespace
}  // namespace pryden::shared
