#pragma once

#include <memory>

#include "scenemodel/Submesh.h"

namespace pryden::shared {

// New meshes for the receiving side, for example a mesh whose arrays arrive before its settings.
struct SubmeshFactory {
  // A mesh with every default: id and model id invalid, no names, no geometry.
  static std::shared_ptr<Submesh> createSubmesh();
};

}  // namespace pryden::shared
