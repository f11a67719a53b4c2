/*
 * Checks the conversion between RenderSettings and JSON in both directions: which documents give a
 * record, which groups are read or written, how numbers are converted and what makes the reader
 * throw. Many groups hang on a switch. While it is off, the writer leaves the group out and the
 * reader ignores it, so its fields fall back to their defaults. The round-trip tests write, parse
 * and compare the record from fullSettings, and rely on computeHash to disregard values lost that
 * way.
 */
#include "scenemodel/RenderSettingsJson.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::expectJsonError;
using test::parseJson;

// The argument must be a whole JSON value, as it is pasted unescaped into the envelope. The result
// is null where the reader finds no record.
std::shared_ptr<RenderSettings> parseInner(const std::string& inner) {
  return parseRenderSettings(parseJson(R"({"RenderSetting": )" + inner + "}"));
}

// Every group on, every field away from its default.
RenderSettings fullSettings() {
  // A field left at its default would look right after a round trip even if the writer dropped it,
  // so a new field needs a distinct value here too. If its group has a switch, that must be on as
  // well, or the value does not reach the JSON.
  RenderSettings s(12);
  s.hash = 987654321;
  s.name = "Final";
  s.sceneName = "Sc\xc3\xa8ne";
  s.viewport.width = 1920;
  s.viewport.height = 1080;
  s.viewport.overscanPercent = {5, 5};
  s.imageBpp = 32;
  s.useAlphaChannel = true;
  s.multiPassTargets = 1 | 128 | 65536;
  // 4000000000 exceeds the signed 32-bit maximum of 2147483647, so a detour through a signed
  // integer would show.
  s.objectBufferTargets = {3, 7, 4000000000u};
  s.multiPassAntiAliasing = true;
  s.ambientColor = {0.1f, 0.2f, 0.3f};
  s.antiAliasingMode = 2;
  s.outputColorProfile = 3;
  s.outputGamma = 1.8f;
  s.applyPreviewGamma = true;
  s.useDefaultLight = 0;
  s.cullBackfaces = true;
  s.colorCorrectionEnabled = true;
  s.colorCorrectionBlendFactor = 0.5f;
  s.colorCorrectionSaturation = 0.1f;
  s.colorCorrectionBrightness = 0.2f;
  s.colorCorrectionContrast = 0.3f;
  s.colorCorrectionGamma = 1.1f;
  s.viewRed = false;
  s.viewGreen = false;
  s.viewBlue = false;
  s.viewInvert = true;
  s.curveExchangeFormat = 2;
  s.curveLut.Href = "curve.cube";
  s.curveLut.ModificationHash = 5;
  // The texture doubles as a switch: unless it is set, rotation, gamma and background replacement
  // are not written.
  s.environmentTexture = "sky.hdr";
  s.environmentRotation = 0.5f;
  s.environmentGammaEnabled = true;
  s.environmentGamma = 2.2f;
  s.environmentBrightness = 1.5f;
  s.replaceBackground = true;
  s.backgroundBlurFactor = 0.25f;
  s.imageBasedLightingEnabled = true;
  // Written even without image-based lighting, whereas exposure, occlusion and samples need the
  // switch above.
  s.specularExposure = 2.0f;
  s.imageBasedLightingExposure = 0.8f;
  s.imageBasedLightingOcclusion = 0.7f;
  s.imageBasedLightingSamples = 256;
  s.defaultShadowMapSize = 1024;
  s.maxShadowMapSize = 4096;
  s.useMaxShadowMapSize = true;
  s.ambientOcclusionEnabled = true;
  s.ambientOcclusionMode = 4;
  s.ambientOcclusionRadius = 1.5f;
  s.ambientOcclusionPower = 2.0f;
  s.ambientOcclusionSamples = 12;
  s.hemisphereOffset = 0.1f;
  s.radiusLimit = 2.0f;
  s.falloffStart = 0.2f;
  s.falloffEnd = 5.0f;
  s.filterPasses = 3;
  s.horizonSearchSteps = 8;
  s.temporalFilterForLive = false;
  s.depthPeelsEnabled = true;
  s.backfacePeelsEnabled = true;
  s.depthLayers = 2;
  s.subsurfaceScatteringEnabled = true;
  s.superSamplingEnabled = true;
  s.superSamplingPasses = 16;
  s.superSamplingFilterSize = 1.5f;
  s.reflectionEnabled = true;
  s.reflectionIterations = 100;
  s.reflectionBinarySteps = 8;
  s.reflectionJitterFactor = 0.5f;
  s.reflectionStride = 2.0f;
  s.screenEdgeFadeStart = 0.1f;
  s.screenEdgeFadeEnd = 0.9f;
  s.travelFadeStart = 0.2f;
  s.travelFadeEnd = 0.8f;
  s.motionBlurEnabled = true;
  s.useMovieSettings = true;
  s.shutterAngle = 0.5f;
  s.cameraFrameRate = 24.0f;
  s.shutterSpeed = 0.02f;
  s.reconstructionLoopCount = 3;
  s.depthOfFieldEnabled = true;
  s.depthOfFieldSamples = 32;
  s.fogEnabled = true;
  s.fogType = 2;
  s.fogFalloffType = 1;
  s.fogColor = {0.5f, 0.6f, 0.7f};
  s.fogDensity = 0.1f;
  s.fogDistance = 50.0f;
  s.fogHeightFalloff = 1;
  s.fogHeight = 20.0f;
  s.fogBackgroundStrength = 0.25f;
  s.volumetricsResolution = {8, 8, 16};
  s.volumetricsResolutionScale = 4;
  s.volumetricsEnabled = true;
  s.temporalBlendFactor = 0.9f;
  s.temporalJitterRadius = 0.5f;
  s.densityScale = 0.01f;
  s.liveModeBlendFrames = false;
  s.bloomEnabled = true;
  s.fireflyReduction = true;
  s.bloomIntensity = 2.0f;
  s.bloomOuterWeight = 0.5f;
  s.bloomInnerWeight = 0.75f;
  s.displacementEnabled = true;
  s.limitSteps = true;
  s.maxSteps = 8;
  s.tonemappingEnabled = true;
  s.tonemappingMode = 3;
  s.tonemappingExposure = 1.2f;
  s.whitePoint = 0.9f;
  s.blackPoint = 0.05f;
  s.useHsv = true;
  s.chromaticAberrationEnabled = true;
  s.chromaticAberrationStrength = 3;
  s.vignetteEnabled = true;
  s.vignetteRadius = 0.6f;
  s.vignetteSoftness = 0.2f;
  s.vignetteStrength = 0.5f;
  // Unlike the switched groups, the frame values are written and read whether or not this is on.
  s.frameSequenceEnabled = true;
  s.frameStart = 10;
  s.frameEnd = 20;
  s.frameSteps = 2;
  s.absoluteFrame = 15;
  s.relativeFrame = 5;
  s.framesPerSecond = 25;
  // 0.6 has no exact binary form and the round trip compares it for equality, so the writer must
  // print enough digits to restore the same double.
  s.time = 0.6;
  return s;
}

// A record needs a non-empty object under RenderSetting. An empty object, a number, another
// envelope or empty text give null and no exception, while a single member such as Name is enough.
TEST(RenderSettingsJsonTest, EnvelopeDecidesWhetherThereIsARecord) {
  EXPECT_EQ(parseRenderSettings(parseJson(R"({"RenderSetting": {}})")), nullptr);
  EXPECT_EQ(parseRenderSettings(parseJson(R"({"RenderSetting": 3})")), nullptr);
  EXPECT_EQ(parseRenderSettings(parseJson(R"({"Scene": {"Name": "R"}})")), nullptr);
  EXPECT_EQ(parseRenderSettings(std::string_view{}), nullptr);
  const auto named = parseRenderSettings(std::string_view(R"({"RenderSetting": {"Name": "R"}})"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name, "R");
  EXPECT_EQ(named->id.value, 0u);
  // Equal hashes stand in for a comparison field by field: what the JSON leaves out has to match a
  // freshly constructed record.
  RenderSettings expected(0);
  expected.name = "R";
  EXPECT_EQ(named->computeHash(), expected.computeHash());

  const auto withId = parseInner(R"({"Id": 5})");
  ASSERT_NE(withId, nullptr);
  // The ids 5 and 77 differ and the hashes still agree, because the id takes no part in
  // computeHash.
  EXPECT_EQ(withId->computeHash(), RenderSettings(77).computeHash());
}

// Each row feeds a fragment to the reader and checks what it did or did not change. A missing
// switch counts as off, so values in its group are ignored. Expected numbers that do not occur in
// the fragment, such as mode 3 or density 0.005, are the defaults.
TEST(RenderSettingsJsonTest, PartialObjectsAndSwitches) {
  const struct {
    const char* name;
    const char* json;
    std::function<void(const RenderSettings&)> check;
  } cases[] = {
      {"group without its switch", R"({"AmbientOcclusion": {"Mode": 2}})",
       [](const RenderSettings& s) { EXPECT_EQ(s.ambientOcclusionMode, 3); }},
      {"group with its switch", R"({"AmbientOcclusionEnabled": true, "AmbientOcclusion": {"Mode": 2}})",
       [](const RenderSettings& s) {
         EXPECT_EQ(s.ambientOcclusionMode, 2);
         // The fragment sets the mode alone, so this keeps its default of 6: an enabled group may
         // be partial.
         EXPECT_EQ(s.filterPasses, 6);
       }},
      {"effect without its switch", R"({"Effects": {"Fog": {"Density": 0.1}}})",
       [](const RenderSettings& s) { EXPECT_FLOAT_EQ(s.fogDensity, 0.005f); }},
      {"effect with its switch", R"({"Effects": {"FogEnabled": true, "Fog": {"Density": 0.1}}})",
       [](const RenderSettings& s) {
         EXPECT_FLOAT_EQ(s.fogDensity, 0.1f);
         EXPECT_EQ(s.fogColor, glm::vec3(1.0f));
       }},
      {"volumetrics switch inside its group",
       R"({"Volumetrics": {"VolumetricsEnabled": true, "Resolution": {"X": 4, "Y": 4, "Z": 8}}})",
       [](const RenderSettings& s) { EXPECT_EQ(s.volumetricsResolution, glm::ivec3(4, 4, 8)); }},
      {"volumetrics values while off", R"({"Volumetrics": {"DensityScale": 1}})",
       [](const RenderSettings& s) { EXPECT_FLOAT_EQ(s.densityScale, 0.001f); }},
      {"vignette while on, aberration while off",
       R"({"PostProcessing": {"VignetteEnabled": true, "Vignette": {"Radius": 0.2},
           "ChromaticAberration": {"Strength": 1}}})",
       [](const RenderSettings& s) {
         // The two effects have separate switches: the radius is taken, while the strength of 1 is
         // ignored and stays at 5.
         EXPECT_FLOAT_EQ(s.vignetteRadius, 0.2f);
         EXPECT_EQ(s.chromaticAberrationStrength, 5);
       }},
      {"environment read whatever the texture holds", R"({"Environment": {"Rotation": 1.5, "EnableGamma": true}})",
       [](const RenderSettings& s) {
         // Reading does not depend on the texture, although the writer leaves these values out
         // when there is none.
         EXPECT_FLOAT_EQ(s.environmentRotation, 1.5f);
         EXPECT_TRUE(s.environmentGammaEnabled);
       }},
      {"image-based lighting values need their switch",
       R"({"Environment": {"ImageBasedLighting": {"SpecularExposure": 2, "Exposure": 3}}})",
       [](const RenderSettings& s) {
         // With the switch absent, SpecularExposure is still taken, while the Exposure of 3 gives
         // way to the default of 1.
         EXPECT_EQ(s.specularExposure, 2.0f);
         EXPECT_EQ(s.imageBasedLightingExposure, 1.0f);
       }},
      {"object buffer targets", R"({"ObjectBufferTargets": [3, 7.9]})",
       [](const RenderSettings& s) {
         // The fraction is cut off, not rounded: 7.9 gives 7.
         EXPECT_EQ(s.objectBufferTargets, (std::vector<std::uint32_t>{3, 7}));
       }},
      {"object buffer targets from a signed peer", R"({"ObjectBufferTargets": [-1, -1.5, -2.5, 4294967295]})",
       [](const RenderSettings& s) {
         // Fractions are cut towards zero first, then negatives wrap modulo 2^32. So -1 and -1.5
         // both give 4294967295, while -2.5 becomes -2 and gives 4294967294. The last input
         // already fits the unsigned range and passes unchanged.
         EXPECT_EQ(s.objectBufferTargets, (std::vector<std::uint32_t>{4294967295u, 4294967295u, 4294967294u,
                                                                     4294967295u}));
       }},
      {"multi-pass targets as a negative fraction", R"({"MultiPassTargets": -1.5})",
       [](const RenderSettings& s) { EXPECT_EQ(s.multiPassTargets, 4294967295u); }},
      {"object buffer targets of another type", R"({"ObjectBufferTargets": 5})",
       [](const RenderSettings& s) { EXPECT_TRUE(s.objectBufferTargets.empty()); }},
      {"colour correction of another type", R"({"ColorCorrection": []})",
       [](const RenderSettings& s) { EXPECT_TRUE(s.viewRed); }},
      {"curve lut inside colour correction", R"({"ColorCorrection": {"CurveLut": {"Href": "c.png", "Sampler": 1}}})",
       [](const RenderSettings& s) {
         EXPECT_EQ(s.curveLut.Href, "c.png");
         EXPECT_EQ(s.curveLut.Sampler, 1);
       }},
      {"viewport without its envelope", R"({"Viewport": {"Width": 5}})",
       [](const RenderSettings& s) { EXPECT_EQ(s.viewport.width, 0); }},
      {"viewport", R"({"Viewport": {"ViewportSetting": {"Width": 5}}})",
       [](const RenderSettings& s) { EXPECT_EQ(s.viewport.width, 5); }},
      {"multi-pass targets with the top bit", R"({"MultiPassTargets": 2147483649})",
       [](const RenderSettings& s) { EXPECT_EQ(s.multiPassTargets, 2147483649u); }},
      {"frame sequence read while disabled", R"({"FrameSequence": {"FrameEnd": 40, "Time": 1.25}})",
       [](const RenderSettings& s) {
         EXPECT_EQ(s.frameEnd, 40);
         EXPECT_EQ(s.time, 1.25);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = parseInner(c.json);
    ASSERT_NE(s, nullptr);
    c.check(*s);
  }
}

// The reader does not convert between types: the text "32" is no number and 0 is no boolean. A
// colour without its Z component fails as "not a number". The fog and volumetrics rows set their
// switches, since a group that is off would be ignored instead of throwing. Some wrong containers
// are tolerated: the table above has ObjectBufferTargets 5 and ColorCorrection [] passed over.
TEST(RenderSettingsJsonTest, WrongTypesThrow) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Name": 1})", "not a string"},
      {R"({"ImageBpp": "32"})", "not a number"},
      {R"({"UseAlphaChannel": 0})", "not a boolean"},
      {R"({"ObjectBufferTargets": [1, "2"]})", "not a number"},
      {R"({"AmbientColor": {"X": 1, "Y": 1}})", "not a number"},
      {R"({"ColorCorrection": {"Enable": "on"}})", "not a boolean"},
      {R"({"Effects": {"FogEnabled": true, "Fog": {"Color": {"X": 1}}}})", "not a number"},
      {R"({"Volumetrics": {"VolumetricsEnabled": true, "Resolution": [1, 2, 3]}})", "not an object"},
      {R"({"Viewport": {"ViewportSetting": {"OverscanPercent": {"X": 10}}}})", "not a number"},
      {R"({"FrameSequence": {"Time": "now"}})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseInner(c.json); }, c.message);
  }
}

TEST(RenderSettingsJsonTest, WriterLeavesOutSwitchedOffGroups) {
  // Held by value, since the document it comes from is a temporary that ends with this statement.
  const auto written = writeRenderSettings(RenderSettings(1)).at("RenderSetting");
  for (const char* absent :
       {"ObjectBufferTargets", "Displacement", "AmbientOcclusion", "SuperSampling", "Reflection", "Tonemapping"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(written.has_field(absent));
  }
  // The switches themselves are still written; the nested value objects are what is left out.
  // Comparing the full list of names also catches an extra member.
  EXPECT_EQ(test::memberNames(written.at("Effects")),
            (std::vector<std::string>{"BloomEnabled", "DofEnabled", "FogEnabled", "MotionBlurEnabled"}));
  EXPECT_EQ(test::memberNames(written.at("Volumetrics")), (std::vector<std::string>{"VolumetricsEnabled"}));
  EXPECT_EQ(test::memberNames(written.at("PostProcessing")),
            (std::vector<std::string>{"ChromaticAberrationEnabled", "VignetteEnabled"}));
  // The frame sequence and colour correction are written whole even here, the former as its switch
  // plus seven values. Adding a member to either changes its count.
  EXPECT_EQ(written.at("FrameSequence").size(), 8u);
  EXPECT_EQ(written.at("ColorCorrection").size(), 12u);
  // Without a texture only image-based lighting stays beside the texture reference.
  EXPECT_EQ(test::memberNames(written.at("Environment")),
            (std::vector<std::string>{"ImageBasedLighting", "ImageBasedLightingEnabled", "Texture"}));
  EXPECT_EQ(test::memberNames(written.at("Environment").at("ImageBasedLighting")),
            (std::vector<std::string>{"SpecularExposure"}));
}

// Equal text alone would miss a field that the writer leaves out both times, so the hash and some
// fields are compared directly as well.
TEST(RenderSettingsJsonTest, RoundTripKeepsEveryWrittenField) {
  const RenderSettings full = fullSettings();
  const auto text = writeRenderSettings(full).serialize();
  const auto back = parseRenderSettings(std::string_view(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(writeRenderSettings(*back).serialize(), text);
  // The id needs a check of its own because computeHash ignores it.
  EXPECT_EQ(back->id, full.id);
  EXPECT_EQ(back->hash, full.hash);
  EXPECT_EQ(back->computeHash(), full.computeHash());
  EXPECT_EQ(back->objectBufferTargets, full.objectBufferTargets);
  EXPECT_EQ(back->time, full.time);
}

// Each case turns off one switch in a full record, so that the group's values are lost in writing
// and read back as defaults. Frame sequence is the exception: its values survive, and frameEnd
// stays 20.
TEST(RenderSettingsJsonTest, RoundTripResetsSwitchedOffGroupsButKeepsTheHash) {
  const struct {
    const char* name;
    std::function<void(RenderSettings&)> switchOff;
    std::function<void(const RenderSettings&)> checkDefaults;
  } cases[] = {
      {"fog", [](RenderSettings& s) { s.fogEnabled = false; },
       [](const RenderSettings& s) { EXPECT_FLOAT_EQ(s.fogDensity, 0.005f); }},
      {"ambient occlusion", [](RenderSettings& s) { s.ambientOcclusionEnabled = false; },
       [](const RenderSettings& s) { EXPECT_EQ(s.ambientOcclusionMode, 3); }},
      {"environment texture", [](RenderSettings& s) { s.environmentTexture.clear(); },
       [](const RenderSettings& s) {
         // Rotation falls from 0.5 to 0 and gamma from 2.2 to 1, as both are written just when
         // there is a texture.
         EXPECT_EQ(s.environmentRotation, 0.0f);
         EXPECT_EQ(s.environmentGamma, 1.0f);
         EXPECT_FALSE(s.replaceBackground);
         // Kept: the hash and the default-light rule use them.
         EXPECT_TRUE(s.imageBasedLightingEnabled);
         EXPECT_EQ(s.specularExposure, 2.0f);
         EXPECT_EQ(s.imageBasedLightingSamples, 256);
       }},
      {"image-based lighting", [](RenderSettings& s) { s.imageBasedLightingEnabled = false; },
       [](const RenderSettings& s) {
         // Specular exposure stays at 2 because it does not depend on the switch, while occlusion
         // falls from 0.7 to its default of 1.
         EXPECT_EQ(s.specularExposure, 2.0f);
         EXPECT_EQ(s.imageBasedLightingOcclusion, 1.0f);
       }},
      {"volumetrics", [](RenderSettings& s) { s.volumetricsEnabled = false; },
       [](const RenderSettings& s) { EXPECT_EQ(s.volumetricsResolution, glm::ivec3(16, 16, 32)); }},
      {"vignette", [](RenderSettings& s) { s.vignetteEnabled = false; },
       [](const RenderSettings& s) { EXPECT_FLOAT_EQ(s.vignetteRadius, 0.7f); }},
      {"frame sequence", [](RenderSettings& s) { s.frameSequenceEnabled = false; },
       [](const RenderSettings& s) { EXPECT_EQ(s.frameEnd, 20); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenderSettings s = fullSettings();
    c.switchOff(s);
    const auto back = parseRenderSettings(writeRenderSettings(s));
    ASSERT_NE(back, nullptr);
    c.checkDefaults(*back);
    // Where a group was dropped, s still holds its old values and back holds defaults, so the hash
    // must skip the values of a switched-off group. A field that the writer drops but computeHash
    // counts would fail here.
    EXPECT_EQ(back->computeHash(), s.computeHash());
  }
}

}  // namespace
}  // namespace pryden::shared
