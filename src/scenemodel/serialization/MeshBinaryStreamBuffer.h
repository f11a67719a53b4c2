#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/cg/Geometry.h"
#include "base/data/Identifier.h"
#include "scenemodel/ArrayHashFollower.h"
#include "scenemodel/serialization/detail/ReceivingStreambuffer.h"

namespace pryden::shared {

// One geometry array of one submesh behind a 23-byte header:
//   0 "MESH", 4 u32 header size 23, 8 u16 version 1, 10 u8 kind (1 vertices, 2 normals,
//   3 texture coordinates, 4 indices), 11 u32 payload size, 15 u64 submesh id;
// then exactly payload size bytes of packed little-endian elements (three f32, three f32,
// two f32, one u32).
//
// Sending reads the array in place from a handle taken at construction, so the geometry may
// change meanwhile. Receiving writes the payload straight into an array of the stream's own,
// sized once at the accepted header's payload size when the first payload byte arrives (not
// zero-filled: the body overwrites it or the array is dropped). completeReceive() then puts the
// array into the target geometry, which is left untouched by any body that is not complete and
// well formed.
class MeshBinaryStreamBuffer final : public detail::ReceivingStreambuffer {
public:
  static constexpr std::uint32_t headerSize = 23;
  static constexpr std::uint16_t version = 1;
  // Received payloads larger than this are refused (about 89 million vertices).
  static constexpr std::uint64_t defaultMaxPayloadSize = std::uint64_t{1} << 30;

  // A sending buffer for the array of `geometry` that `dataType` selects (Vertices, Normals,
  // Texcoords or Indices). Any other data type, a missing array or one too large for the u32
  // payload size gives a buffer with nothing to send.
  static std::shared_ptr<MeshBinaryStreamBuffer> forSending(const quillo::cg::Geometry& geometry,
                                                            quillo::data::Identifier submeshId,
                                                            SerializationDataType dataType);
  // A receiving buffer whose complete array goes into `target` (which must not be null). With
  // `isHashedOnArrival`, a large array is hashed while it arrives (getReceivedArrayHash), for a
  // receiver that stores it and needs its hash.
  static std::shared_ptr<MeshBinaryStreamBuffer> forReceiving(std::shared_ptr<quillo::cg::Geometry> target,
                                                              std::uint64_t maxPayloadSize = defaultMaxPayloadSize,
                                                              bool isHashedOnArrival = false);

  MeshBinaryStreamBuffer(const MeshBinaryStreamBuffer&) = delete;
  MeshBinaryStreamBuffer& operator=(const MeshBinaryStreamBuffer&) = delete;

  // Sending: element count times element size of the array (the header is not counted).
  // Receiving: the header's payload size once the header was accepted, else 0.
  std::uint64_t getPayloadSize() const override;
  // The array's data type: set when sending; on a receiving buffer Undefined until a header was
  // accepted.
  SerializationDataType getDataType() const override { return m_dataType; }
  // Sending: the header and the array; nothing on a receiving buffer.
  std::optional<std::uint64_t> getSendSize() const override;

  // Sending: the array's bytes in place (empty when there is nothing to send).
  std::span<const std::uint8_t> getPayloadBytes() const;
  // Receiving: the submesh id the accepted header names (invalid before), for the caller to
  // compare with the submesh it expects.
  quillo::data::Identifier getReceivedSubmeshId() const { return m_receivedSubmeshId; }
  // Receiving: the hash of a large received array, made while it arrived; nothing for a small one
  // (hashed when stored) or before a completed receive.
  const std::optional<ArrayHash>& getReceivedArrayHash() const { return m_receivedHash; }

  // Element size in bytes of a data type's array; 0 for data types that are not arrays.
  static std::uint32_t elementSize(SerializationDataType dataType);

protected:
  int_type underflow() override;

private:
  enum class State { Idle, Header, Payload, Finished };
  struct Arrays {
    std::shared_ptr<quillo::cg::Geometry::Vec3Array> vec3;
    std::shared_ptr<quillo::cg::Geometry::Vec2Array> vec2;
    std::shared_ptr<quillo::cg::Geometry::IndexArray> indices;
  };

  MeshBinaryStreamBuffer() : ReceivingStreambuffer("MeshBinaryStreamBuffer") {}
  [[nodiscard]] bool verifyHeader();
  // Creates the received array, sized for the whole payload; its bytes, or empty when there is no
  // memory.
  std::span<std::uint8_t> createReceived();

  bool isSending() const override { return m_isSending; }
  void onReceived() override;
  std::span<std::uint8_t> beginReceive() override { return m_header; }
  bool acceptHeader() override { return verifyHeader(); }
  std::span<std::uint8_t> nextBodyRegion() override;
  bool endBody(std::size_t unfilled) override;
  void handOver() override;
  void discardReceived() override;

  bool m_isSending = false;
  SerializationDataType m_dataType = SerializationDataType::Undefined;
  State m_state = State::Idle;
  std::array<std::uint8_t, headerSize> m_header{};
  Arrays m_arrays;                                  // the array sent, or the one being received
  std::span<const std::uint8_t> m_sendBytes;
  std::shared_ptr<quillo::cg::Geometry> m_target;
  std::uint64_t m_maxPayloadSize = defaultMaxPayloadSize;
  std::uint64_t m_payloadSize = 0;                  // accepted header's payload size
  bool m_hasReceivedArray = false;                  // the payload's region was opened
  quillo::data::Identifier m_receivedSubmeshId;
  const std::uint8_t* m_receivedBegin = nullptr;    // the array being received
  std::optional<ArrayHash> m_receivedHash;
  bool m_isHashedOnArrival = false;
  // Declared after the arrays it reads: it stops before they go.
  std::unique_ptr<ArrayHashFollower> m_follower;
};

}  // namespace pryden::shared
