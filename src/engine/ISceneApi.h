#pragma once

// The render side of scene hand-over: takes queued scene-update descriptions on the engine thread
// and creates, updates, activates and removes render scenes. Engine thread only.

#include <memory>

namespace quillo::cg {
class Camera;
}

namespace pryden {

class IPrydenScene;

class ISceneApi {
public:
  virtual ~ISceneApi() = default;
  // Empty while there is none.
  virtual std::shared_ptr<IPrydenScene> getActiveScene() const = 0;
  // The material-preview scene; empty while there is none.
  virtual std::shared_ptr<IPrydenScene> getSecondaryScene() const = 0;
  // Takes one preview update; true when it asks for a render now.
  virtual bool updateSecondaryScene(quillo::cg::Camera& viewCamera, double frameSeconds) = 0;
  // Takes one main update; true when a scene changed. Sets `sceneSwitched` when the active scene
  // changed; a scene that asks for a render, live mode or activation writes its camera into the
  // view camera.
  virtual bool update(quillo::cg::Camera& viewCamera, double frameSeconds, bool& sceneSwitched) = 0;
  // Puts the view camera back to the active scene's camera.
  virtual void resetCamera(quillo::cg::Camera& viewCamera) = 0;
};

}  // namespace pryden
