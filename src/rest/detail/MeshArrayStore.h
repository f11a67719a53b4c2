#pragma once

#include <cstdint>

#include "base/cg/Geometry.h"
#include "base/data/Identifier.h"
#include "scenemodel/serialization/SerializationDataType.h"

namespace pryden::shared {
class SceneRepository;
}

namespace pryden::shared::detail {

// Stores the array of `kind` (Vertices, Normals, Texcoords or Indices) of `source` into the submesh
// `submeshId` of mesh `meshId`. True when the scene holds exactly these elements afterwards: the
// repository refuses an array equal to the one it holds, and a client sending it again has still
// succeeded. Call under the repository gate.
[[nodiscard]] bool storeMeshArray(SceneRepository& scene, const quillo::data::Identifier& meshId,
                                  const quillo::data::Identifier& submeshId, SerializationDataType kind,
                                  const quillo::cg::Geometry& source);

}  // namespace pryden::shared::detail
