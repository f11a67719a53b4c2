#pragma once

#include <cstdint>
#include <optional>

#include "base/cg/Geometry.h"
#include "base/data/Identifier.h"
#include "scenemodel/HashedArray.h"
#include "scenemodel/serialization/SerializationDataType.h"

namespace pryden::shared {
class SceneRepository;
}

namespace pryden::shared::detail {

// A received geometry array of one kind with its content hash, made outside the repository's
// lock (hashing a large array takes long enough to hold up every other request).
struct ReceivedMeshArray {
  SerializationDataType kind = SerializationDataType::Undefined;
  std::optional<HashedArray<glm::vec3>> vec3;
  std::optional<HashedArray<glm::vec2>> vec2;
  std::optional<HashedArray<std::uint32_t>> indices;

  // The array of `kind` (Vertices, Normals, Texcoords or Indices) that `source` holds; none for
  // another kind or a missing array. A hash made while the array arrived is taken when it is of
  // that array; otherwise the array is hashed now.
  static ReceivedMeshArray of(SerializationDataType kind, const quillo::cg::Geometry& source,
                              const std::optional<ArrayHash>& madeOnArrival = std::nullopt);
};

// Stores the array into the submesh `submeshId` of mesh `meshId`, taking it over without a copy.
// True when the scene holds exactly these elements afterwards: the repository refuses an array
// equal to the one it holds, and a client sending it again has still succeeded. Call under the
// repository gate.
[[nodiscard]] bool storeMeshArray(SceneRepository& scene, const quillo::data::Identifier& meshId,
                                  const quillo::data::Identifier& submeshId, const ReceivedMeshArray& array);

}  // namespace pryden::shared::detail
