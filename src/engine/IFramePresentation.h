#pragma once

namespace pryden {

class IPrydenScene;
struct FrameInfo;

// Turns the current scene into the picture in the window: the engine's "renderer" step and the
// immediate render of a material preview. Engine thread only, with the context current.
class IFramePresentation {
public:
  virtual ~IFramePresentation() = default;
  virtual void presentFrame(FrameInfo& frameInfo) = 0;
  // The scene may be null (nothing is drawn).
  virtual void renderScene(FrameInfo& frameInfo, IPrydenScene* scene) = 0;
};

}  // namespace pryden
