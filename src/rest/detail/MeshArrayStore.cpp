#include "rest/detail/MeshArrayStore.h"

#include <cstring>
#include <span>

#include "scenemodel/SceneRepository.h"

namespace pryden::shared::detail {

using quillo::cg::Geometry;
using quillo::data::Identifier;

namespace {

template <typename Array>
bool isSameArray(const std::shared_ptr<Array>& stored, const std::shared_ptr<Array>& received) {
  // Bytes, not values: a NaN sent again is still the array the scene holds.
  return stored && received && stored->size() == received->size() &&
         std::memcmp(stored->data(), received->data(), received->size() * sizeof(typename Array::value_type)) == 0;
}

template <typename Array>
std::span<const typename Array::value_type> elementsOf(const std::shared_ptr<Array>& array) {
  return array ? std::span<const typename Array::value_type>(*array) : std::span<const typename Array::value_type>{};
}

}  // namespace

bool storeMeshArray(SceneRepository& scene, const Identifier& meshId, const Identifier& submeshId,
                    SerializationDataType kind, const Geometry& source) {
  bool isStored = false;
  switch (kind) {
    case SerializationDataType::Vertices:
      isStored = source.getVertices() && scene.upsertVertices(meshId, submeshId, elementsOf(source.getVertices()));
      break;
    case SerializationDataType::Normals:
      isStored = source.getNormals() && scene.upsertNormals(meshId, submeshId, elementsOf(source.getNormals()));
      break;
    case SerializationDataType::Texcoords:
      isStored = source.getTexcoords() && scene.upsertTexcoords(meshId, submeshId, elementsOf(source.getTexcoords()));
      break;
    case SerializationDataType::Indices:
      isStored = source.getIndices() && scene.upsertIndices(meshId, submeshId, elementsOf(source.getIndices()));
      break;
    default: return false;
  }
  if (isStored) {
    return true;
  }
  const auto stored = scene.findMesh(submeshId);
  if (!stored) {
    return false;
  }
  switch (kind) {
    case SerializationDataType::Vertices: return isSameArray(stored->geometry.getVertices(), source.getVertices());
    case SerializationDataType::Normals: return isSameArray(stored->geometry.getNormals(), source.getNormals());
    case SerializationDataType::Texcoords: return isSameArray(stored->geometry.getTexcoords(), source.getTexcoords());
    case SerializationDataType::Indices: return isSameArray(stored->geometry.getIndices(), source.getIndices());
    default: return false;
  }
}

}  // namespace pryden::shared::detail
