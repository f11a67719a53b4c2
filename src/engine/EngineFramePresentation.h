#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/IFramePresentation.h"

namespace pryden {

class IFramePresentationHost;

// Turns the current scene into the picture in the window, once per rendered iteration: clears
// the window, chooses the viewport, picks what the render mode asks to show and drives the output
// composer through one planar face or six cube faces, letting the renderer produce each. Borrows
// the host, which must outlive it. Engine thread only.
class EngineFramePresentation : public IFramePresentation {
public:
  static constexpr std::int32_t kPlanar = 1;
  static constexpr std::int32_t kCubic = 2;

  explicit EngineFramePresentation(IFramePresentationHost& host) : m_host(host) {}

  void presentFrame(FrameInfo& frameInfo) override;
  void renderScene(FrameInfo& frameInfo, IPrydenScene* scene) override;
  // One face of the current render operation.
  void renderSceneFrame(FrameInfo& frameInfo, IPrydenScene& scene);

  // An image of that size fitted (centred, scaled down keeping its aspect) into the view rectangle.
  static glm::vec4 fitRectToView(const glm::ivec2& imageSize, const glm::vec4& view);

  bool isLive() const { return m_isLive; }

private:
  glm::vec4 destinationRectangle(const glm::ivec2& imageSize) const;

  IFramePresentationHost& m_host;
  bool m_isLive = false;
};

}  // namespace pryden
