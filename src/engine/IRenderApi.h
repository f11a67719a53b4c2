#pragma once

// The renderer's state as the network side sees it: readiness, progress, the live scene, the close
// request, the render mode, the version and a description of the graphics system. Called from the
// REST listener's threads and from the engine thread: every operation is safe on any thread and
// none touches OpenGL.

#include <cstdint>

#include <cpprest/json.h>

#include "base/data/Uuid.h"
#include "scenemodel/VersionInformation.h"

namespace pryden::shared {

class IRenderApi {
public:
  virtual ~IRenderApi() = default;

  // A JSON object describing the program and the graphics system.
  virtual web::json::value getSystemInformation() const = 0;
  virtual VersionInformation getVersionInformation() const = 0;
  // 1 created, 2 initialising, 3 shaders compiling, 4 rendering, 5 taking a preview update,
  // 6 taking a main update.
  virtual std::uint8_t getRenderStatus() const = 0;
  virtual void getProcessingProgress(std::int32_t& current, std::int32_t& total) const = 0;
  virtual void resetLiveId() = 0;
  // Copied whole: never half of an old and half of a new id.
  virtual quillo::data::Uuid getLiveId() const = 0;
  // The live id is not the nil UUID.
  virtual bool hasLiveId() const = 0;
  virtual void setLiveId(const quillo::data::Uuid& id) = 0;
  virtual void closeRenderer() = 0;
  virtual void clearCloseRequest() = 0;
  virtual bool isCloseRequested() const = 0;
  // The registry's RenderMode (see settings/RenderMode.h).
  virtual std::int32_t getRenderMode() const = 0;
};

}  // namespace pryden::shared
