#pragma once

namespace pryden {

class IPrydenRenderer;

// Draws one texture to the screen. Engine thread only.
class IOutputPresenter {
public:
  virtual ~IOutputPresenter() = default;
  // Takes the renderer's sampler cache.
  virtual void initialize(IPrydenRenderer& renderer) = 0;
  virtual void reloadShaders() = 0;
  virtual void release() = 0;
};

}  // namespace pryden
