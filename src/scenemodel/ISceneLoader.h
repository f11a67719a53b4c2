#pragma once

#include <memory>
#include <string>

#include "base/data/Uuid.h"

namespace pryden::shared {

class SceneDescription;

// Loads a whole scene of one file format. The engine's API keeps one loader per format name.
class ISceneLoader {
public:
  virtual ~ISceneLoader() = default;

  // `path` is UTF-8 text. A new description for `sceneId`, or an empty pointer (with the reason
  // logged) when the scene cannot be loaded.
  [[nodiscard]] virtual std::shared_ptr<SceneDescription> load(const std::string& path,
                                                               const quillo::data::Uuid& sceneId) = 0;
};

}  // namespace pryden::shared
