#pragma once

#include <cstdint>
#include <memory>

#include "base/cg/Geometry.h"
#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/UploadHandlerInterface.h"
#include "scenemodel/ArrayHashFollower.h"
#include "scenemodel/serialization/SerializationDataType.h"

namespace pryden::shared {

// The receiving end of one resumable geometry array: an array of exactly the announced
// bytes, handed to the submesh's scene once complete. It keeps the scene's UUID, not the scene:
// the scene is looked up again through the gate at hand-over, and a scene removed meanwhile makes
// the hand-over fail with nothing stored.
class MeshUploadHandler final : public UploadHandlerInterface {
public:
  // kind: Vertices or Normals (12-byte elements), Texcoords (8), Indices (4).
  MeshUploadHandler(std::shared_ptr<const ApplicationRepositoryGate> repository, const quillo::data::Uuid& sceneId,
                    const quillo::data::Identifier& meshId, const quillo::data::Identifier& submeshId,
                    SerializationDataType kind);

  [[nodiscard]] bool handOver() override;
  // A byte count that is not a whole number of elements, or one the allocation cannot meet, leaves
  // no buffer (hasPayload false): the buffer never holds fewer bytes than announced.
  void preparePayload(std::uint64_t byteSize) override;
  bool hasPayload() const override;
  std::uint8_t* payload() override;
  // A large array is hashed as it fills, so its hash is ready soon after the last piece.
  void payloadReceived(std::uint64_t finalBytes) override;
  void payloadPieceEnded(std::uint64_t finalBytes) override;

  // Bytes per element of a kind; 0 for data types that are not arrays.
  static std::uint64_t elementSize(SerializationDataType kind);

private:
  std::shared_ptr<const ApplicationRepositoryGate> m_repository;
  quillo::data::Uuid m_sceneId;
  quillo::data::Identifier m_submeshId;
  quillo::data::Identifier m_meshId;
  SerializationDataType m_kind;
  // At most one array is held; it is handed to the scene as the geometry's shared array.
  std::shared_ptr<quillo::cg::Geometry::Vec3Array> m_vec3;
  std::shared_ptr<quillo::cg::Geometry::Vec2Array> m_vec2;
  std::shared_ptr<quillo::cg::Geometry::IndexArray> m_indices;
  // Declared after the arrays it reads: it stops before they go.
  std::unique_ptr<ArrayHashFollower> m_follower;
};

}  // namespace pryden::shared
