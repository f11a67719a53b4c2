/*
 * Pins the starting values of the settings objects in the registry. Values of many types are
 * turned into text so that one table can hold them: ROW builds a labelled entry through text, and
 * a single loop compares actual with expected. A second test works on a RenderDebugSettings of its
 * own and covers channel swizzles, which come into being when first asked for.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/RegistryFixture.h"
#include "settings/CameraDebugSettings.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/EquirectRenderMode.h"
#include "settings/HardwareCapabilities.h"
#include "settings/ImageCacheConfigSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/RenderPassNames.h"
#include "settings/SSAODebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "settings/ShadowDebugSettings.h"
#include "settings/TraceSettings.h"
#include "settings/VolumetricNoiseSettings.h"
#include "settings/WindowSettings.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {
namespace {

class EngineSettingsObjectsTest : public test::RegistryFixture {};

// Holds copies as text, so a row records the value at the moment the table was built.
struct Row {
  std::string field;
  std::string actual;
  std::string expected;
};

// Writes bools as words and leaves the rest to the stream's default format. That format keeps six
// significant digits, so a float of 0.01 reads "0.01" despite its rounding error, 100.0 reads
// "100" and 1000000.0 would read "1e+06". Differences beyond the sixth digit go unnoticed.
template <typename T>
std::string text(const T& value) {
  std::ostringstream out;
  if constexpr (std::is_same_v<T, bool>) {
    out << (value ? "true" : "false");
  } else {
    out << value;
  }
  return out.str();
}

// Chosen over the general form for arrays, which have no stream output of their own. Elements are
// joined by commas, so {1024, 1024, 64} reads "1024,1024,64". An empty result so far marks the
// first element, which holds for numbers because their text is not empty.
template <typename T, std::size_t N>
std::string text(const std::array<T, N>& values) {
  std::string joined;
  for (const auto& v : values) {
    joined += (joined.empty() ? "" : ",") + text(v);
  }
  return joined;
}

// The label comes from the source text: ROW(debug, showOrigin, "false") is labelled
// "debug.showOrigin". Anything that may follow the arrow works as the field, including
// exportNames[7] or sceneId.is_nil(). The object must be a pointer or act like one.
#define ROW(object, field, expected) Row{#object "." #field, text(object->field), expected}

// The defaults every registered settings object starts with, as one table.
TEST_F(EngineSettingsObjectsTest, RegisteredObjectsHoldTheirDefaults) {
  // Comes before the lookups because it registers the objects they fetch. It is given a
  // default-constructed manager and version, so no outside configuration enters the expected
  // values.
  registry().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
  const auto debug = registry().get<RenderDebugSettings>();
  const auto ssao = registry().get<SSAODebugSettings>();
  const auto window = registry().get<WindowSettings>();
  const auto camera = registry().get<CameraDebugSettings>();
  const auto cache = registry().get<ImageCacheConfigSettings>();
  const auto shadow = registry().get<ShadowDebugSettings>();
  const auto content = registry().get<SceneContentMetaData>();
  const auto trace = registry().get<TraceSettings>();
  const auto clustered = registry().get<ClusteredShadingSettings>();
  const auto hardware = registry().get<HardwareCapabilities>();
  const auto noise = registry().get<VolumetricNoiseSettings>();
  // Expected values must be spelled as text prints them. For lists the table checks the size and
  // at most a few elements. The closing rows are written out without ROW because they come from
  // registry calls and not from a member of a fetched object; the equirect mode is cast to int so
  // that it can be printed, and the render mode is read with load().
  const std::vector<Row> rows = {
      ROW(debug, showOrigin, "false"),
      ROW(debug, originSize, "100"),
      ROW(debug, cullAgainstCamera, "true"),
      ROW(debug, showAabb, "false"),
      ROW(debug, showBoundingSphere, "false"),
      ROW(debug, showObjectOrigins, "false"),
      ROW(debug, objectOriginSize, "5"),
      ROW(debug, debugOnlySelected, "true"),
      ROW(debug, renderOnlySelected, "false"),
      ROW(debug, showSceneAabb, "false"),
      ROW(debug, showPolySceneAabb, "false"),
      ROW(debug, showScene, "true"),
      ROW(debug, showWireframe, "false"),
      ROW(debug, showVertexNormals, "false"),
      ROW(debug, showTangents, "false"),
      ROW(debug, showBitangents, "false"),
      ROW(debug, showFaceNormals, "false"),
      ROW(debug, cullDebugBackfaces, "true"),
      ROW(debug, debugNormalLength, "25"),
      ROW(debug, debugDrawOffset, "0"),
      ROW(debug, drawLightMarkers, "false"),
      ROW(debug, lightAxisSize, "100"),
      ROW(debug, detachDefaultLight, "false"),
      ROW(debug, debugWindowBackground, "false"),
      ROW(debug, forceEqualSidedFbos, "false"),
      ROW(debug, motionBlurLoopCount, "8"),
      ROW(debug, motionBlurOverlayBlending, "0.5"),
      ROW(debug, motionBlurOverlayResolution, "16"),
      ROW(debug, motionBlurOverlayAmplitude, "10"),
      ROW(debug, applyCameraAsVelocity, "false"),
      ROW(debug, motionBlurAlgorithm, "0"),
      ROW(debug, selectedExport, "0"),
      ROW(debug, exportNames.size(), "17"),
      ROW(debug, exportNames.front(), "RGBA - Beauty"),
      ROW(debug, exportNames[7], "Object Id"),
      ROW(debug, exportNames.back(), "Instance Color"),
      ROW(debug, selectedFramebuffer, "0"),
      ROW(debug, framebufferNames.size(), "0"),
      ROW(debug, channelSwizzles.size(), "0"),
      ROW(debug, visualizeBufferNanInf, "false"),
      ROW(debug, detectNanInfInOutput, "false"),
      ROW(debug, drawDebugVolumeObjects, "false"),
      ROW(debug, debugOmniExtinctionRays, "false"),
      ROW(debug, activeDebugRay, "-1"),
      ROW(debug, debugRayCount, "-1"),
      ROW(debug, debugOmniTextureFace, "-1"),
      ROW(debug, accumulateExtinctionVoxels, "true"),
      ROW(debug, groupedExtinctionDispatch, "true"),
      ROW(debug, gpuExtinctionRays, "true"),
      ROW(debug, renderExtinctionMapsContinuous, "true"),
      ROW(debug, debugOmniExtinctionMedia, "false"),
      ROW(debug, downloadMediaBuffer, "false"),
      ROW(ssao, noiseVersion, "0"),
      ROW(ssao, kernelVersion, "0"),
      ROW(ssao, compareSsao, "false"),
      ROW(ssao, outputBufferName, ""),
      ROW(ssao, halfResolution, "false"),
      ROW(ssao, worldSpaceShader, "false"),
      ROW(window, systemMenuEnabled, "true"),
      ROW(camera, useDebugCamera, "false"),
      ROW(camera, drawCameraFrustum, "false"),
      ROW(camera, nearPlane, "0.01"),
      ROW(camera, overrideNearPlane, "false"),
      ROW(camera, farPlane, "10000"),
      ROW(camera, overrideFarPlane, "false"),
      ROW(cache, selectedTexture, "0"),
      ROW(cache, brightness, "0"),
      ROW(cache, contrast, "0"),
      ROW(cache, gamma, "1"),
      ROW(cache, invert, "false"),
      ROW(shadow, debugShadowTexels, "0"),
      ROW(shadow, renderShadowmapsOnce, "false"),
      ROW(shadow, renderShadowmapsContinuous, "false"),
      ROW(shadow, areaShadowSamplesPerAxis, "1"),
      ROW(shadow, izbConservativeRaster, "true"),
      ROW(content, selectedMesh, "0"),
      ROW(content, selectedLight, "0"),
      ROW(content, selectedMaterial, "0"),
      ROW(content, sceneId.is_nil(), "true"),
      ROW(content, meshNames.size(), "0"),
      ROW(content, lightNames.size(), "0"),
      ROW(content, materialNames.size(), "0"),
      ROW(trace, updateGpuFrameTimeStats, "false"),
      ROW(trace, traceGpuTimings, "true"),
      ROW(trace, openTraceViewer, "true"),
      ROW(clustered, froxelCountX, "32"),
      ROW(clustered, froxelCountY, "32"),
      ROW(clustered, froxelCountZ, "64"),
      ROW(clustered, threadsInWorkGroup, "64"),
      ROW(clustered, maxLightsPerFroxel, "64"),
      ROW(clustered, depthDistributionFactor, "1.2"),
      ROW(clustered, attenuationThreshold, "0.001"),
      ROW(clustered, activateClusteredShading, "false"),
      ROW(clustered, debugFroxels, "false"),
      ROW(clustered, debugCulledLights, "false"),
      ROW(hardware, maxComputeWorkGroupCount, "65535,65535,65535"),
      ROW(hardware, maxComputeWorkGroupSize, "1024,1024,64"),
      ROW(hardware, maxComputeWorkGroupInvocations, "1024"),
      ROW(hardware, maxTextureImageUnits, "16"),
      ROW(hardware, maxCombinedTextureImageUnits, "16"),
      ROW(noise, noiseShift, "0"),
      ROW(noise, noisePeriod, "0"),
      Row{"EquirectRenderMode", text(static_cast<int>(*registry().get<EquirectRenderMode>())), "1"},
      Row{"RenderMode", text(registry().getRenderMode()->load()), "3"},
      Row{"UseReverseZBuffer", text(*registry().getUseReverseZBuffer()), "true"},
      Row{"UseCompressedNormals", text(*registry().getUseCompressedNormals()), "false"},
  };
  for (const Row& row : rows) {
    // EXPECT lets the loop carry on after a mismatch, so one run reports every wrong default, each
    // with its label.
    EXPECT_EQ(row.actual, row.expected) << row.field;
  }
  // The table samples three names and the count of 17; this compares the complete list, order
  // included. Adding or moving a pass means updating those rows as well.
  EXPECT_EQ(debug->exportNames, renderPassNames());
}

// Looking up an unknown name inserts an entry for it, and later lookups of that name return the
// same entry.
TEST_F(EngineSettingsObjectsTest, AChannelSwizzleIsCreatedAsTheIdentity) {
  RenderDebugSettings debug;
  // Identity means that channel i maps to i. The extra parentheses are needed because the commas
  // inside the braces would otherwise split the macro's arguments.
  EXPECT_EQ(debug.channelSwizzle("GBuffer Normals"), (std::array<std::int32_t, 4>{0, 1, 2, 3}));
  // Writes through the returned reference. Had a copy been returned, the next lookup would still
  // show 0.
  debug.channelSwizzle("GBuffer Normals")[0] = 3;
  EXPECT_EQ(debug.channelSwizzle("GBuffer Normals")[0], 3);
  // Three lookups under one name leave a single entry.
  EXPECT_EQ(debug.channelSwizzles.size(), 1u);
}

}  // namespace
}  // namespace pryden
