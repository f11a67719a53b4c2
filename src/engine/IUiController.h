#pragma once

// The user interface as the engine drives it. Engine thread only.

#include "base/data/Uuid.h"

namespace pryden {

class IPrydenScene;
class IWindowManager;
class PrydenEngine;
struct FrameInfo;

// Activates a scene through the engine API.
class IActivateSceneCommand {
public:
  virtual ~IActivateSceneCommand() = default;
  virtual void setSceneId(const quillo::data::Uuid& sceneId) = 0;
  virtual bool execute() = 0;
};

struct ViewportArea {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

class IUiController {
public:
  virtual ~IUiController() = default;
  // The engine outlives the user interface.
  virtual void load(PrydenEngine& engine) = 0;
  virtual void shutdown() = 0;
  // The scene may be null.
  virtual void onSceneUpdate(IPrydenScene* activeScene) = 0;
  virtual void draw(FrameInfo& frameInfo) = 0;
  // False while the area is not known.
  virtual bool getViewportArea(ViewportArea& area) const = 0;
  virtual bool wantCaptureKeyboard() const = 0;
  virtual bool wantCaptureMouse() const = 0;
  virtual void setupInputHandler(IWindowManager& window) = 0;
  // May be null.
  virtual IActivateSceneCommand* getActivateSceneCommand() = 0;
};

}  // namespace pryden
