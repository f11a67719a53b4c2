#pragma once

// The example scene ("data/scenes/anchor") with every effect of the frame switched on and its
// "white_gloss" material made a frosted, refracting glass, so that every step of the frame has
// work; for the full-frame test and benchmark. Also the settings the benchmark renders the plain
// example scene with. Header-only: include it where the scene model and the renderer core are
// linked.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "settings/FrameInfo.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"

namespace kalvo::test {

// The frame benchmark's example scene: its own settings with ambient occlusion, reflections, bloom
// and tone mapping on, and that many super-samples.
inline std::function<void(pryden::shared::RenderSettings&)> benchmarkSettings(std::int32_t samples) {
  return [samples](pryden::shared::RenderSettings& s) {
    s.ambientOcclusionEnabled = true;
    s.reflectionEnabled = true;
    s.bloomEnabled = true;
    s.tonemappingEnabled = true;
    s.superSamplingEnabled = samples > 1;
    s.superSamplingPasses = samples;
  };
}

inline std::shared_ptr<pryden::shared::SceneDescription> loadExampleSceneWithEveryEffect(
    const std::filesystem::path& sourceRoot, std::int32_t samples) {
  auto description = pryden::shared::JsonSceneLoader().load(
      (sourceRoot / "data" / "scenes" / "anchor").string(),
      quillo::data::uuidFromString("5c0ffee0-1234-4abc-8def-00000000a11e"));
  if (!description) {
    return nullptr;
  }
  for (const auto& [id, material] : description->getMaterials()) {
    if (material->Name == "white_gloss") {
      auto glass = std::make_shared<pryden::shared::MaterialSettings>(*material);
      glass->Transparency.Enabled = true;
      glass->Transparency.Amount = 0.6f;
      glass->Transparency.Transmission = glm::vec3(0.7f, 0.8f, 0.9f);
      glass->Transparency.IndexOfRefraction = 1.45f;
      glass->Transparency.Blurriness = 0.3f;
      description->upsertMaterial(glass);
      break;
    }
  }
  auto settings = std::make_shared<pryden::shared::RenderSettings>(*description->getRenderSettings());
  settings->fogEnabled = true;
  // The scene is some thousand units deep: the default density (meant for tens of units) would
  // hide all of it in the fog colour.
  settings->fogDensity = 0.0003f;
  settings->bloomEnabled = true;
  settings->tonemappingEnabled = true;
  settings->depthOfFieldEnabled = true;
  settings->depthOfFieldSamples = 8;
  settings->motionBlurEnabled = true;
  settings->antiAliasingMode = 2;
  settings->ambientOcclusionEnabled = true;
  settings->ambientOcclusionMode = 3;
  settings->reflectionEnabled = true;
  settings->subsurfaceScatteringEnabled = true;
  settings->volumetricsEnabled = true;
  settings->superSamplingEnabled = samples > 1;
  settings->superSamplingPasses = samples;
  description->setRenderSettings(settings);
  return description;
}

// A planar render operation of that size through the camera (both stay the caller's).
inline pryden::RenderOperationContext planarOperation(quillo::cg::Camera& camera, pryden::FrameInfo& frameInfo,
                                                      int width, int height) {
  pryden::RenderOperationContext operation;
  operation.kind = 1;
  operation.camera = &camera;
  operation.viewCamera = &camera;
  operation.frameInfo = &frameInfo;
  operation.renderWidth = width;
  operation.renderHeight = height;
  return operation;
}

}  // namespace kalvo::test
