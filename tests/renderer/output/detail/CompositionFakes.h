#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/cg/Camera.h"
#include "gl/Framebuffer.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden::test {

// A scene with settable flags and settings.
class FakeCompositionScene : public ICompositionScene {
public:
  FakeCompositionScene() : settings(quillo::data::Identifier{}), camera(quillo::data::Identifier{}) {}

  bool isChanged() const override { return changed; }
  bool hasActiveOutputRequest() const override { return activeRequest; }
  std::uint64_t getRenderTicket() const override { return ticket; }
  quillo::data::Uuid getUuid() const override { return uuid; }
  const shared::RenderSettings* getRenderSettings() const override { return &settings; }
  const shared::CameraSettings* getCameraSettings() const override { return &camera; }
  std::int32_t getRenderTarget() const override { return renderTarget; }
  const quillo::gl::Texture* getGradingLut() const override { return nullptr; }
  // Counts just the calls made with cameraChanged set; the other two flags leave the counter as it
  // is.
  void invalidateShadowMaps(bool cameraChanged, bool, bool) override { invalidations += cameraChanged ? 1 : 0; }
  const IMultiPassScene* getMultiPassScene() const override { return nullptr; }

  bool changed = false;
  bool activeRequest = false;
  std::uint64_t ticket = 0;
  quillo::data::Uuid uuid{};
  std::int32_t renderTarget = 4;
  shared::RenderSettings settings;
  shared::CameraSettings camera;
  int invalidations = 0;
};

// A renderer whose output the test supplies per face; records what the composer asked of it.
class FakeCompositionRenderer : public ICompositionRenderer {
public:
  SamplerCache& getSamplerCache() override { return samplers; }
  void resize(int width, int height) override { resizes.push_back({width, height}); }
  // Keeps a plain pointer, so the composer must outlive later getOutput calls.
  void prepareFrame(RenderOutputComposer& composer) override { currentComposer = &composer; }
  std::shared_ptr<RenderBufferHandle> getOutput() override {
    // Null without a callback or before prepareFrame. The face index is read at the time of the
    // call, so one callback can serve a different buffer per face.
    if (!output || currentComposer == nullptr) return nullptr;
    return output(currentComposer->getOperation().faceIndex);
  }
  // Index 0 is the main output; other indices have no buffer.
  std::shared_ptr<RenderBufferHandle> getOutputBuffer(int index) override { return index == 0 ? getOutput() : nullptr; }
  std::shared_ptr<RenderBufferHandle> getSecondOutput() override { return nullptr; }
  const quillo::gl::Texture* getDebugBufferTexture() override { return debugTexture; }
  void selectDebugBuffer(int index) override { selected = index; }
  void endDebugBufferFrame() override { selected = -1; }
  quillo::gl::Framebuffer& getBlitFramebuffer() override { return blit; }
  void updateLightsForCamera(ICompositionScene&, const quillo::cg::Camera&) override { ++lightUpdates; }
  void requestFinished(ICompositionScene&) override { ++finished; }
  IMultiPassRenderer* getMultiPassRenderer() override { return nullptr; }

  SamplerCache samplers;
  const quillo::gl::Texture* debugTexture = nullptr;
  quillo::gl::Framebuffer blit;
  std::function<std::shared_ptr<RenderBufferHandle>(int face)> output;
  RenderOutputComposer* currentComposer = nullptr;
  std::vector<std::pair<int, int>> resizes;
  // -1 means that no debug buffer is selected, which is also the state endDebugBufferFrame
  // restores.
  int selected = -1;
  int lightUpdates = 0;
  int finished = 0;
};

}  // namespace pryden::test
