#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "scenemodel/Submesh.h"
#include "scenemodel/HashedArray.h"
#include "scenemodel/serialization/ISerializationData.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"

namespace pryden::shared {

// Moves one geometry array of a submesh (MeshBinaryStreamBuffer) to and from an HTTP body. The
// data type selects the array to send; after a read it names the array received. A large array
// can be sent in parts: getRangeBuffer and writeRangeHttpRequest expose byte ranges of it in place.
//
// Receiving goes into the submesh's geometry only when the whole body arrived and was well formed;
// the submesh's hashes are then recomputed (updateHash; the array's own hash is the repository's
// business when it stores the array). Receive into a scratch submesh that nobody else reads yet.
class MeshBinarySerializer final : public ISerializationData {
public:
  explicit MeshBinarySerializer(std::shared_ptr<Submesh> submesh = nullptr,
                                SerializationDataType dataType = SerializationDataType::Undefined,
                                std::uint64_t maxPayloadSize = MeshBinaryStreamBuffer::defaultMaxPayloadSize);

  void setDataType(SerializationDataType dataType) { m_dataType = dataType; }
  // A receiver that stores the array: a large one is hashed while it arrives
  // (getReceivedArrayHash), so its hash is ready soon after its last byte.
  void setHashedOnArrival(bool isHashedOnArrival) { m_isHashedOnArrival = isHashedOnArrival; }
  void setSubmesh(std::shared_ptr<Submesh> submesh) { m_submesh = std::move(submesh); }
  const std::shared_ptr<Submesh>& getSubmesh() const { return m_submesh; }

  SerializationDataType getDataType() const override { return m_dataType; }
  // Bytes of the selected array; 0 without a submesh, for a data type that is not an array or a
  // missing array.
  std::uint64_t getPayloadSize() const override;
  // Bytes [from, to) of the selected array in place, `to` cut to the payload; empty without a
  // submesh, for from >= to or from at or beyond the payload. Valid while the submesh's array is
  // neither replaced nor resized.
  std::span<const std::uint8_t> getRangeBuffer(std::uint64_t from, std::uint64_t to) const override;

  // The whole stream (header and array) as the body.
  [[nodiscard]] bool writeHttpResponse(web::http::http_response& response) override;
  [[nodiscard]] bool writeHttpRequest(web::http::http_request& request) override;
  // Bytes [from, to) of the array (getRangeBuffer) as the body, in place; the body keeps the array
  // alive until it has been sent. False (logged) for an empty range.
  [[nodiscard]] bool writeRangeHttpRequest(web::http::http_request& request, std::uint64_t from, std::uint64_t to);

  [[nodiscard]] bool readHttpResponse(const web::http::http_response& response) override;
  [[nodiscard]] bool readHttpRequest(const web::http::http_request& request) override;

  // After a read: the submesh id the header named (invalid when no header was accepted), for the
  // caller to compare with the submesh it expects.
  quillo::data::Identifier getReceivedSubmeshId() const;
  // After a read: the hash of a large array made while it arrived (see MeshBinaryStreamBuffer).
  std::optional<ArrayHash> getReceivedArrayHash() const;

private:
  template <typename Message>
  bool write(Message& message);
  template <typename Message>
  bool read(const Message& message);
  // The selected array as bytes, with the shared array that holds them.
  std::span<const std::uint8_t> arrayBytes(std::shared_ptr<const void>* owner = nullptr) const;

  SerializationDataType m_dataType;
  std::shared_ptr<Submesh> m_submesh;
  std::uint64_t m_maxPayloadSize;
  bool m_isHashedOnArrival = false;
  std::shared_ptr<MeshBinaryStreamBuffer> m_stream;  // of the last read or write
};

}  // namespace pryden::shared
