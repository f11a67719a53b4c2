#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pryden {

// Debug drawing, debug views and developer switches. One shared instance in the settings
// registry; engine thread only (the developer user interface edits it between frames).
struct RenderDebugSettings {
  RenderDebugSettings();

  bool showOrigin = false;
  float originSize = 100.0f;
  bool cullAgainstCamera = true;
  bool showAabb = false;
  bool showBoundingSphere = false;
  bool showObjectOrigins = false;
  float objectOriginSize = 5.0f;
  bool debugOnlySelected = true;
  bool renderOnlySelected = false;
  bool showSceneAabb = false;
  bool showPolySceneAabb = false;
  bool showScene = true;
  bool showWireframe = false;
  bool showVertexNormals = false;
  bool showTangents = false;
  bool showBitangents = false;
  bool showFaceNormals = false;
  bool cullDebugBackfaces = true;
  float debugNormalLength = 25.0f;
  float debugDrawOffset = 0.0f;
  bool drawLightMarkers = false;
  float lightAxisSize = 100.0f;
  bool detachDefaultLight = false;
  bool debugWindowBackground = false;
  bool forceEqualSidedFbos = false;
  std::int32_t motionBlurLoopCount = 8;
  float motionBlurOverlayBlending = 0.5f;
  std::int32_t motionBlurOverlayResolution = 16;
  float motionBlurOverlayAmplitude = 10.0f;
  bool applyCameraAsVelocity = false;
  std::int32_t motionBlurAlgorithm = 0;
  std::int32_t selectedExport = 0;          // index into exportNames (render mode 4)
  std::vector<std::string> exportNames;     // the render-pass names, copied at construction
  std::int32_t selectedFramebuffer = 0;     // index into framebufferNames (render mode 2)
  std::vector<std::string> framebufferNames;
  // Per debug buffer: the source channel (0 red .. 3 alpha) shown as red, green, blue and alpha.
  std::map<std::string, std::array<std::int32_t, 4>> channelSwizzles;
  bool visualizeBufferNanInf = false;
  bool detectNanInfInOutput = false;
  bool drawDebugVolumeObjects = false;
  bool debugOmniExtinctionRays = false;
  std::int32_t activeDebugRay = -1;
  std::int32_t debugRayCount = -1;
  std::int32_t debugOmniTextureFace = -1;   // -1 all faces, else 0..5
  bool accumulateExtinctionVoxels = true;
  bool groupedExtinctionDispatch = true;
  bool gpuExtinctionRays = true;
  bool renderExtinctionMapsContinuous = true;
  bool debugOmniExtinctionMedia = false;
  bool downloadMediaBuffer = false;
  // The lighting shaders' microfacet distribution: 0 Beckmann, 1 GGX (renderer/common/SpecularDistribution.h).
  std::int32_t specularDistribution = 1;

  // The swizzle of a buffer, created as (0, 1, 2, 3) on first use.
  std::array<std::int32_t, 4>& channelSwizzle(const std::string& bufferName);
};

}  // namespace pryden
