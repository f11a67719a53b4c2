/*
 * Pins the exact JSON that render settings, camera, scene statistics and materials turn into. One
 * fixture fills the settings, and two golden tests compare whole payloads as compact text. The
 * following tests copy the fixture, switch feature groups off or on, and check which nested
 * objects appear. Since the texts are compared literally, a renamed member or a changed default in
 * the settings type shows up as a failure here.
 */
#include "analytics/RenderRequestPayload.h"

#include <gtest/gtest.h>

#include "analytics/AnalyticsJson.h"

namespace kalvo::analytics {
namespace {

// Values chosen to be exact in binary so the golden texts stay readable.
pryden::shared::RenderSettings fixtureSettings() {
  pryden::shared::RenderSettings s(42);
  s.viewport.width = 320;
  s.viewport.height = 240;
  s.viewport.finalWidth = 640;
  s.viewport.finalHeight = 480;
  s.viewport.overscanPercent = {2, 4};
  s.imageBpp = 32;
  s.useAlphaChannel = true;
  // The flags are combined into one number, 1 + 128 = 129, which the golden text expects as
  // "MultipassOutput".
  s.multiPassTargets = 1 | 128;
  s.objectBufferTargets = {5, 9};
  s.ambientColor = {0.25f, 0.5f, 1.0f};
  s.antiAliasingMode = 2;
  s.outputColorProfile = 1;
  s.outputGamma = 2.5f;
  s.applyPreviewGamma = true;
  s.useDefaultLight = 2;
  s.cullBackfaces = true;
  s.colorCorrectionEnabled = true;
  s.colorCorrectionBlendFactor = 0.5f;
  s.colorCorrectionSaturation = 0.25f;
  s.colorCorrectionBrightness = 0.125f;
  s.colorCorrectionContrast = 0.75f;
  s.colorCorrectionGamma = 1.5f;
  // Only green is switched off; the golden text takes "vRed", "vBlue" and "vInv" from the defaults
  // of the settings type.
  s.viewGreen = false;
  s.displacementEnabled = false;
  s.subsurfaceScatteringEnabled = true;
  // Only the extension of this path may reach the payload, as "TexFmt", and its upper case must
  // survive.
  s.environmentTexture = "C:\\maps\\sky.HDR";  // an HDR environment
  s.environmentRotation = 90.0f;
  s.environmentGammaEnabled = true;
  s.environmentGamma = 2.0f;
  s.environmentBrightness = 1.5f;
  s.replaceBackground = true;
  s.backgroundBlurFactor = 0.5f;
  // Switching this off does not remove the "IBL" object: it keeps the specular exposure and loses
  // the exposure, occlusion and sample members.
  s.imageBasedLightingEnabled = false;  // image-based light off
  s.specularExposure = 0.75f;
  s.defaultShadowMapSize = 1024;
  s.maxShadowMapSize = 4096;
  s.useMaxShadowMapSize = true;
  s.ambientOcclusionEnabled = true;
  s.ambientOcclusionMode = 3;
  s.ambientOcclusionRadius = 0.5f;
  s.ambientOcclusionPower = 2.0f;
  s.ambientOcclusionSamples = 16;
  s.hemisphereOffset = 0.25f;
  s.radiusLimit = 1.0f;
  s.falloffStart = 0.25f;
  s.falloffEnd = 4.0f;
  s.superSamplingEnabled = true;
  s.superSamplingPasses = 4;
  s.superSamplingFilterSize = 1.5f;
  s.reflectionEnabled = false;
  s.motionBlurEnabled = true;
  s.useMovieSettings = true;
  s.shutterAngle = 0.5f;
  s.cameraFrameRate = 25.0f;
  s.shutterSpeed = 0.25f;
  s.reconstructionLoopCount = 3;
  s.depthOfFieldEnabled = false;
  s.bloomEnabled = true;
  s.fireflyReduction = true;
  s.bloomIntensity = 0.5f;
  s.bloomInnerWeight = 0.25f;
  s.bloomOuterWeight = 0.75f;
  s.fogEnabled = false;
  // Volumetrics have no flag at the top level. "VolOn" sits inside "Vol", so switching them off
  // leaves no trace in the payload.
  s.volumetricsEnabled = false;  // volumetrics off
  s.tonemappingEnabled = true;
  s.tonemappingMode = 3;
  s.tonemappingExposure = 1.25f;
  s.whitePoint = 4.0f;
  s.blackPoint = 0.0f;
  s.useHsv = true;
  s.vignetteEnabled = true;
  s.vignetteRadius = 0.75f;
  s.vignetteSoftness = 0.25f;
  s.vignetteStrength = 0.5f;
  s.chromaticAberrationEnabled = false;
  s.frameSequenceEnabled = true;
  s.frameStart = 10;
  s.frameEnd = 20;
  s.frameSteps = 2;
  s.absoluteFrame = 12;
  s.relativeFrame = 2;
  s.framesPerSecond = 25;
  s.time = 0.5;
  return s;
}

// A spherical camera makes the payload builder add "Mode" to "Proj"; the camera test further down
// covers the form without it.
CameraInfo sphericalCamera() {
  return CameraInfo{false, "persp", 0, true, "equi"};
}

TEST(RenderRequestPayloadTest, GoldenSettingsPayload) {
  // Members appear in byte order, capitals before small letters, which is why "vBlue" follows
  // "Sat". Floats keep a decimal part, 2.0 and not 2, while integers have none. Members that the
  // fixture does not set, such as "HSearch" and "NFilter" in "AO", show the defaults of the
  // settings type.
  EXPECT_EQ(toCompactJson(buildSettingsPayload(fixtureSettings())),
            R"j({"AAMode":2,"AO":{"BckFcPeelOn":false,"DepthPeelOn":false,"Falloff":[0.25,4.0],"FilterLive":true,)j"
            R"j("HSearch":16,"HemOff":0.25,"Mode":3,"NFilter":6,"NumDepth":1,"Pow":2.0,"Rad":0.5,"RadLim":1.0,)j"
            R"j("Samples":16},"AOOn":true,"AmbientCol":[0.25,0.5,1.0],"ApplyPrevGamma":true,)j"
            R"j("ColCorr":{"Blend":0.5,"Bri":0.125,"Con":0.75,"Gam":1.5,"On":true,"Sat":0.25,"vBlue":true,)j"
            R"j("vGreen":false,"vInv":false,"vRed":true},"CullBackfaces":true,"DispOn":false,)j"
            R"j("Effects":{"Bloom":{"FFRed":true,"InW":0.25,"Int":0.5,"OutW":0.75},"BloomOn":true,"DofOn":false,)j"
            R"j("FogOn":false,"MoBlu":{"CFR":25.0,"NReconstr":3,"ShutAng":0.5,"ShutSpe":0.25,"UseMov":true},)j"
            R"j("MoBluOn":true},"Env":{"BlurFactor":0.5,"Bri":1.5,"Gamma":2.0,"GammaOn":true,)j"
            R"j("IBL":{"SpecExpos":0.75},"IBLOn":false,"ReplBg":true,"Rot":90.0,"TexFmt":".HDR"},"Id":42,)j"
            R"j("ImgBpp":32,"MultipassAA":false,"MultipassOutput":129,"ObjBufs":[5,9],"OutColorProf":1,)j"
            R"j("OutGamma":2.5,"PostProc":{"ChromaOn":false,"Vign":{"R":0.75,"Softn":0.25,"Stren":0.5},)j"
            R"j("VignOn":true},"ReflOn":false,"SS":{"N":4,"Sz":1.5},"SSOn":true,"SSSOn":true,)j"
            R"j("Seq":{"AbsFr":12,"End":20,"FPS":25,"On":true,"RelFr":2,"Start":10,"Step":2,"Time":0.5},)j"
            R"j("Shadows":{"DefSz":1024,"MaxSz":4096,"UseMaxSz":true},)j"
            R"j("Tone":{"BP":0.0,"Expo":1.25,"Mode":3,"UseHsv":true,"WP":4.0},"ToneOn":true,"UseAlpha":true,)j"
            R"j("UseDefLight":2,"Vp":{"FinalH":480,"FinalW":640,"H":240,"Overscan":[2,4],"W":320}})j");
}

TEST(RenderRequestPayloadTest, GoldenEventPayload) {
  const RenderRequestInfo request{"RenderOutput", true, SourceToolInfo{"c4d", 2023, 1, 0}};
  // The order is meshes, lights, materials, volumes, then vertices, indices and triangles per
  // mesh, the same three summed over instances, and the extra instances. That last 2 comes out as
  // "SumInstances".
  SceneStatistics scene{2, 1, 3, 0, 8, 36, 12, 24, 108, 36, 2};
  const std::vector<MaterialChannelCount> materials{{"diffuse", 2}, {"normalmap", 1}};
  auto payload = buildRenderRequestPayload(request, fixtureSettings(), sphericalCamera(), scene, materials);
  // Dropping the settings keeps this text to the other four groups, so a change in the settings
  // breaks one golden text, not two.
  payload.removeMember("Settings");  // golden above
  EXPECT_EQ(toCompactJson(payload), R"j({"Camera":{"FilmOffsetOn":false,"Proj":{"Mode":"equi","Preset":0,"Type":"persp"},)j"
            R"j("Spherical":{"On":true}},"Materials":{"diffuse":2,"normalmap":1},)j"
            R"j("Request":{"HasBgObj":true,"SrcTool":{"Id":"c4d","Major":2023,"Minor":1,"Patch":0},)j"
            R"j("Target":"RenderOutput"},"Scene":{"Lights":1,"Materials":3,"MeshIndices":36,"MeshTriangles":12,)j"
            R"j("MeshVertices":8,"Meshes":2,"SumIndices":108,"SumInstances":2,"SumTriangles":36,)j"
            R"j("SumVertices":24,"Volumes":0}})j");
}

TEST(RenderRequestPayloadTest, SwitchedOffGroupsLeaveTheirObjectsOut) {
  auto s = fixtureSettings();
  // Rotation, brightness and the other environment values are still set in the fixture; an empty
  // texture path alone must keep them out of "Env".
  s.environmentTexture.clear();
  s.objectBufferTargets.clear();
  s.ambientOcclusionEnabled = false;
  s.superSamplingEnabled = false;
  s.motionBlurEnabled = false;
  s.bloomEnabled = false;
  s.tonemappingEnabled = false;
  s.vignetteEnabled = false;
  const auto payload = buildSettingsPayload(s);
  // No texture: "Env" holds only the empty extension.
  EXPECT_EQ(toCompactJson(payload["Env"]), R"j({"TexFmt":""})j");
  // Reflection, displacement and volumetrics are already off in the fixture, so the loop checks
  // them along with the groups switched off above.
  for (const char* member : {"ObjBufs", "AO", "SS", "Refl", "Disp", "Vol", "Tone"}) {
    EXPECT_FALSE(payload.isMember(member)) << member;
  }
  // Here the flags stay and only the nested objects go, so a reader can tell a feature that is off
  // from one that was not reported.
  EXPECT_EQ(toCompactJson(payload["Effects"]), R"j({"BloomOn":false,"DofOn":false,"FogOn":false,"MoBluOn":false})j");
  EXPECT_EQ(toCompactJson(payload["PostProc"]), R"j({"ChromaOn":false,"VignOn":false})j");
}

TEST(RenderRequestPayloadTest, SwitchedOnGroupsCarryTheirMembers) {
  auto s = fixtureSettings();
  s.imageBasedLightingEnabled = true;
  s.imageBasedLightingExposure = 2.0f;
  s.imageBasedLightingOcclusion = 0.5f;
  s.imageBasedLightingSamples = 64;
  s.volumetricsEnabled = true;
  s.volumetricsResolution = {16, 16, 32};
  s.volumetricsResolutionScale = 8;
  s.liveModeBlendFrames = true;
  s.temporalBlendFactor = 0.75f;
  s.temporalJitterRadius = 1.0f;
  s.densityScale = 0.5f;
  s.displacementEnabled = true;
  s.limitSteps = true;
  s.maxSteps = 12;
  s.reflectionEnabled = true;
  s.reflectionIterations = 300;
  s.reflectionBinarySteps = 32;
  s.reflectionJitterFactor = 1.0f;
  s.reflectionStride = 2.0f;
  s.screenEdgeFadeStart = 0.25f;
  s.screenEdgeFadeEnd = 1.0f;
  s.travelFadeStart = 0.0f;
  s.travelFadeEnd = 1.0f;
  s.depthOfFieldEnabled = true;
  s.depthOfFieldSamples = 64;
  s.fogEnabled = true;
  s.fogType = 1;
  s.fogFalloffType = 2;
  s.fogColor = {1.0f, 0.5f, 0.25f};
  s.fogDensity = 0.125f;
  s.fogDistance = 100.0f;
  s.fogHeightFalloff = 1;
  s.fogHeight = 50.0f;
  s.fogBackgroundStrength = 0.5f;
  s.chromaticAberrationEnabled = true;
  s.chromaticAberrationStrength = 5;
  const auto payload = buildSettingsPayload(s);
  // The specular exposure of 0.75 still comes from the fixture; the three values set above join it
  // once the light is on.
  EXPECT_EQ(toCompactJson(payload["Env"]["IBL"]), R"j({"Exp":2.0,"Occ":0.5,"Samples":64,"SpecExpos":0.75})j");
  EXPECT_EQ(toCompactJson(payload["Vol"]),
            R"j({"BlendFact":0.75,"BlendJR":1.0,"DensScal":0.5,"LiveBlend":true,"Res":[16,16,32],"Scale":8,)j"
            R"j("VolOn":true})j");
  EXPECT_EQ(toCompactJson(payload["Disp"]), R"j({"LimSteps":true,"MaxSteps":12})j");
  // Start and end of each fade are packed into one array, so 0.25 and 1.0 become
  // "ScrFade":[0.25,1.0].
  EXPECT_EQ(toCompactJson(payload["Refl"]),
            R"j({"Iter":300,"Jitter":1.0,"NBin":32,"ScrFade":[0.25,1.0],"Stride":2.0,"TravFade":[0.0,1.0]})j");
  EXPECT_EQ(toCompactJson(payload["Effects"]["Dof"]), R"j({"N":64})j");
  EXPECT_EQ(toCompactJson(payload["Effects"]["Fog"]),
            R"j({"BgStrength":0.5,"Col":[1.0,0.5,0.25],"Dens":0.125,"Dist":100.0,"FOType":2,"H":50.0,"HFO":1,)j"
            R"j("Type":1})j");
  EXPECT_EQ(toCompactJson(payload["PostProc"]["Chroma"]), R"j({"Stren":5})j");
}

TEST(RenderRequestPayloadTest, CameraAndMaterialForms) {
  // The camera is not spherical, so its mode text "?" must not show up as "Mode".
  EXPECT_EQ(toCompactJson(buildCameraPayload(CameraInfo{true, "ortho", 3, false, "?"})),
            R"j({"FilmOffsetOn":true,"Proj":{"Preset":3,"Type":"ortho"},"Spherical":{"On":false}})j");
  // An empty material list gives null, not an empty object, and the complete event reads the same
  // way.
  EXPECT_TRUE(buildMaterialsPayload({}).isNull());
  EXPECT_EQ(toCompactJson(buildRenderRequestPayload({}, fixtureSettings(), {}, {}, {})["Materials"]), "null");
}

TEST(RenderRequestPayloadTest, TextureExtensionTable) {
  // The extension starts at the last dot of the last path component, and both kinds of slash
  // separate components, so the dot in "maps.d/file" does not count. A leading dot alone starts no
  // extension, and neither do "." and "..". A trailing dot yields ".". A colon also matters: "C:"
  // is cut off in front, and ":Zone.Identifier" behind the name is ignored.
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"sky.HDR", ".HDR"},
      {"C:\\maps\\sky.hdr", ".hdr"},
      {"/maps/studio.exr", ".exr"},
      {"maps/archive.tar.gz", ".gz"},
      {"maps\\noext", ""},
      {".hidden", ""},
      {"maps/.hidden.png", ".png"},
      {".", ""},
      {"..", ""},
      {"maps/..", ""},
      {"maps.d/file", ""},
      {"name.", "."},
      {"sky.hdr:Zone.Identifier", ".hdr"},
      {"C:sky.tif", ".tif"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(textureExtension(c.path), c.extension);
  }
}

}  // namespace
}  // namespace kalvo::analytics
