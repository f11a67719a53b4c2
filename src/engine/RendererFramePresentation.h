#pragma once

// The engine's picture in the window: clears it, drives the output composer through one planar or
// six cube faces of a render operation and lets the renderer produce each face's frame, storing the
// multi-pass results of an active output request for the broker. Engine thread only, with the
// context current.

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec2.hpp>

#include "engine/IFramePresentation.h"

namespace quillo::cg {
class Camera;
}

namespace pryden {

class IPrydenScene;
class MultiPassRenderExporter;
class PrydenRenderer;
class RenderOutputComposer;

// What the presentation reads of the engine; every member must be set before the first frame.
struct FramePresentationHost {
  std::function<quillo::cg::Camera&()> activeCamera;  // the camera rendered with
  std::function<quillo::cg::Camera&()> viewCamera;    // the engine's own camera
  std::function<std::shared_ptr<IPrydenScene>()> presentedScene;  // may answer null
  std::function<std::int32_t()> renderMode;
  std::function<bool()> hasLiveId;
  std::function<glm::ivec2()> windowSize;
};

class RendererFramePresentation final : public IFramePresentation {
public:
  // The objects must outlive the presentation (the engine owns them).
  RendererFramePresentation(PrydenRenderer& renderer, RenderOutputComposer& composer,
                            MultiPassRenderExporter& exporter);

  void setHost(FramePresentationHost host) { m_host = std::move(host); }

  void presentFrame(FrameInfo& frameInfo) override;
  void renderScene(FrameInfo& frameInfo, IPrydenScene* scene) override;

private:
  void renderSceneFrame(FrameInfo& frameInfo);

  PrydenRenderer& m_renderer;
  RenderOutputComposer& m_composer;
  MultiPassRenderExporter& m_exporter;
  FramePresentationHost m_host;
  bool m_live = false;
};

}  // namespace pryden
