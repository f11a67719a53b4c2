/*
 * Takes one array out of a received geometry, pairs it with its hash and stores it in a submesh of
 * the scene. ReceivedMeshArray::of chooses the array by kind, and storeMeshArray later uses the
 * same kind to choose the destination. An array the repository does not take still counts as
 * stored when the submesh already holds the same bytes.
 */
#include "rest/detail/MeshArrayStore.h"

#include <cstring>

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

// A null array gives an empty optional, which storeMeshArray reports as false instead of
// dereferencing it.
template <typename T>
std::optional<HashedArray<T>> hashed(const std::shared_ptr<Geometry::Array<T>>& array,
                                     const std::optional<ArrayHash>& madeOnArrival) {
  if (!array) {
    return std::nullopt;
  }
  return HashedArray<T>::of(array, madeOnArrival);
}

}  // namespace

// Fills only the member that fits the kind. Vertices and normals share vec3, so the kind must
// travel with the array to tell them apart; an unlisted kind leaves the members empty.
ReceivedMeshArray ReceivedMeshArray::of(SerializationDataType kind, const Geometry& source,
                                        const std::optional<ArrayHash>& madeOnArrival) {
  ReceivedMeshArray received;
  received.kind = kind;
  switch (kind) {
    case SerializationDataType::Vertices: received.vec3 = hashed(source.getVertices(), madeOnArrival); break;
    case SerializationDataType::Normals: received.vec3 = hashed(source.getNormals(), madeOnArrival); break;
    case SerializationDataType::Texcoords: received.vec2 = hashed(source.getTexcoords(), madeOnArrival); break;
    case SerializationDataType::Indices: received.indices = hashed(source.getIndices(), madeOnArrival); break;
    default: break;
  }
  return received;
}

bool storeMeshArray(SceneRepository& scene, const Identifier& meshId, const Identifier& submeshId,
                    const ReceivedMeshArray& array) {
  bool isStored = false;
  // Each case tests its optional before dereferencing it, so an empty array leaves isStored false.
  switch (array.kind) {
    case SerializationDataType::Vertices:
    case SerializationDataType::Normals:
      isStored = array.vec3 &&
                 scene.upsertArray(meshId, submeshId,
                                   array.kind == SerializationDataType::Vertices ? SceneRepository::Vec3Kind::Vertices
                                                                                 : SceneRepository::Vec3Kind::Normals,
                                   *array.vec3);
      break;
    case SerializationDataType::Texcoords: isStored = array.vec2 && scene.upsertArray(meshId, submeshId, *array.vec2); break;
    case SerializationDataType::Indices:
      isStored = array.indices && scene.upsertArray(meshId, submeshId, *array.indices);
      break;
    default: return false;
  }
  if (isStored) {
    return true;
  }
  // A false from upsertArray is not yet the answer: sending the same vertices twice should succeed
  // both times, so the stored bytes decide. The mesh is looked up by the submesh id alone, and an
  // unknown one gives false.
  const auto stored = scene.findMesh(submeshId);
  if (!stored) {
    return false;
  }
  switch (array.kind) {
    case SerializationDataType::Vertices:
      return array.vec3 && isSameArray(stored->geometry.getVertices(), array.vec3->array());
    case SerializationDataType::Normals:
      return array.vec3 && isSameArray(stored->geometry.getNormals(), array.vec3->array());
    case SerializationDataType::Texcoords:
      return array.vec2 && isSameArray(stored->geometry.getTexcoords(), array.vec2->array());
    case SerializationDataType::Indices:
      return array.indices && isSameArray(stored->geometry.getIndices(), array.indices->array());
    default: return false;
  }
}

}  // namespace pryden::shared::detail
