/*
 * Receives one geometry array of an upload into a buffer of its final size and passes it to the
 * scene's store when complete. The data type given at construction decides which of three shared
 * arrays is allocated, exposed as raw bytes and put into the geometry. preparePayload has to run
 * first; payloadReceived and payloadPieceEnded then report how many bytes are final, which lets a
 * hash follow the body, and handOver collects that hash before it stores the array.
 */
#include "rest/MeshUploadHandler.h"

#include <new>

#include "logging/Log.h"
#include "rest/detail/MeshArrayStore.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::Identifier;

MeshUploadHandler::MeshUploadHandler(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                     const quillo::data::Uuid& sceneId, const Identifier& meshId,
                                     const Identifier& submeshId, SerializationDataType kind)
    : m_repository(std::move(repository)), m_sceneId(sceneId), m_submeshId(submeshId), m_meshId(meshId), m_kind(kind) {}

std::uint64_t MeshUploadHandler::elementSize(SerializationDataType kind) {
  switch (kind) {
    case SerializationDataType::Vertices:
    case SerializationDataType::Normals: return sizeof(glm::vec3);
    case SerializationDataType::Texcoords: return sizeof(glm::vec2);
    case SerializationDataType::Indices: return sizeof(std::uint32_t);
    // Zero makes preparePayload stop before its modulo, so a data type that is no array gets no
    // buffer.
    default: return 0;
  }
}

void MeshUploadHandler::preparePayload(std::uint64_t byteSize) {
  // The follower goes before the arrays because it reads from one of them. Clearing everything up
  // front also means that each early return below leaves hasPayload false, even when an earlier
  // call had allocated a buffer.
  m_follower.reset();
  m_vec3.reset();
  m_vec2.reset();
  m_indices.reset();
  const std::uint64_t size = elementSize(m_kind);
  // The test for a zero size must stay ahead of the modulo, which would otherwise divide by zero.
  // For Vertices, 36 bytes pass and give 3 elements, while 40 leave a remainder of 4 and are
  // refused.
  if (size == 0 || byteSize == 0 || byteSize % size != 0) {
    LOG(WARNING) << "[Upload] " << byteSize << " bytes are not a whole number of " << size << "-byte elements";
    return;
  }
  const auto count = static_cast<std::size_t>(byteSize / size);
  // Left unset, not zero-filled: the pieces arrive in order, each right after the last, and only a
  // complete array is handed over, so every byte is written by the body before anyone reads it.
  try {
    switch (m_kind) {
      case SerializationDataType::Vertices:
      case SerializationDataType::Normals: m_vec3 = std::make_shared<quillo::cg::Geometry::Vec3Array>(count); break;
      case SerializationDataType::Texcoords: m_vec2 = std::make_shared<quillo::cg::Geometry::Vec2Array>(count); break;
      case SerializationDataType::Indices:
        m_indices = std::make_shared<quillo::cg::Geometry::IndexArray>(count);
        break;
      default: break;
    }
  } catch (const std::bad_alloc&) {
    // The failure is not passed on as an exception: the array pointer stays null, and hasPayload
    // tells the caller.
    LOG(WARNING) << "[Upload] could not allocate " << byteSize << " bytes for a mesh array";
  }
  if (hasPayload() && byteSize >= ArrayHashFollower::smallestFollowed) {
    m_follower = std::make_unique<ArrayHashFollower>(payload(), static_cast<std::size_t>(byteSize));
  }
}

void MeshUploadHandler::payloadReceived(std::uint64_t finalBytes) {
  // Without a buffer, or with one below smallestFollowed, there is no follower and the report is
  // dropped.
  if (m_follower) {
    m_follower->advance(static_cast<std::size_t>(finalBytes));
  }
}

void MeshUploadHandler::payloadPieceEnded(std::uint64_t finalBytes) {
  if (m_follower) {
    m_follower->pause(static_cast<std::size_t>(finalBytes));
  }
}

bool MeshUploadHandler::hasPayload() const {
  switch (m_kind) {
    case SerializationDataType::Vertices:
    case SerializationDataType::Normals: return m_vec3 != nullptr;
    case SerializationDataType::Texcoords: return m_vec2 != nullptr;
    case SerializationDataType::Indices: return m_indices != nullptr;
    default: return false;
  }
}

std::uint8_t* MeshUploadHandler::payload() {
  // The casts below go through the array pointer unchecked, so null has to be ruled out here.
  if (!hasPayload()) {
    return nullptr;
  }
  switch (m_kind) {
    case SerializationDataType::Vertices:
    case SerializationDataType::Normals: return reinterpret_cast<std::uint8_t*>(m_vec3->data());
    case SerializationDataType::Texcoords: return reinterpret_cast<std::uint8_t*>(m_vec2->data());
    case SerializationDataType::Indices: return reinterpret_cast<std::uint8_t*>(m_indices->data());
    default: return nullptr;
  }
}

bool MeshUploadHandler::handOver() {
  if (!m_repository || !hasPayload()) {
    return false;
  }
  quillo::cg::Geometry geometry;
  switch (m_kind) {
    case SerializationDataType::Vertices: geometry.setVertices(m_vec3); break;
    case SerializationDataType::Normals: geometry.setNormals(m_vec3); break;
    case SerializationDataType::Texcoords: geometry.setTexcoords(m_vec2); break;
    case SerializationDataType::Indices: geometry.setIndices(m_indices); break;
    default: return false;
  }
  // Stays empty for an array that was too small to follow. The hash is finished before the gate is
  // locked, so waiting for it does not keep others from the repository.
  std::optional<ArrayHash> madeOnArrival;
  if (m_follower) {
    madeOnArrival = m_follower->finish();
    m_follower.reset();
  }
  const auto received = detail::ReceivedMeshArray::of(m_kind, geometry, madeOnArrival);
  // Lives until the return, so the lookup and the store happen under the same lock.
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(m_sceneId);
  if (!scene) {
    LOG(WARNING) << "[Upload] scene [" << m_sceneId << "] of upload ID=" << uploadId() << " is gone";
    return false;
  }
  return detail::storeMeshArray(*scene, m_meshId, m_submeshId, received);
}

}  // namespace pryden::shared
