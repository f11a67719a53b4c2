// Feeds arbitrary bodies to a receiving mesh data stream. Input: byte 0 picks whether the body
// goes through an in-memory HTTP request (bit 7), byte 1 the piece size of the writes, the rest
// is the body.

#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace {

using pryden::shared::MeshBinaryStreamBuffer;
using pryden::shared::SerializationDataType;
using quillo::cg::Geometry;

// Small enough that the limit itself is reached by fuzzed headers.
constexpr std::uint64_t maxPayload = 1 << 16;

std::size_t arrayBytes(const Geometry& geometry, SerializationDataType dataType) {
  switch (dataType) {
    case SerializationDataType::Vertices: return geometry.getVertexCount() * 12;
    case SerializationDataType::Normals: return geometry.getNormalCount() * 12;
    case SerializationDataType::Texcoords: return geometry.getTexcoordCount() * 8;
    case SerializationDataType::Indices: return geometry.getIndexCount() * 4;
    default: return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  if (size < 2) {
    return 0;
  }
  const bool throughHttp = (data[0] & 0x80) != 0;
  const std::size_t piece = std::size_t{data[1]} + 1;
  const std::uint8_t* body = data + 2;
  const std::size_t bodySize = size - 2;

  // The target starts with one vertex so an untouched geometry is told apart from a cleared one.
  auto target = std::make_shared<Geometry>();
  target->resizeVertices(1)[0] = {1.0f, 2.0f, 3.0f};
  const auto before = target->getVertices();
  auto stream = MeshBinaryStreamBuffer::forReceiving(target, maxPayload);
  const bool isComplete = kalvo::fuzz::receive(
      stream, body, bodySize, piece, throughHttp ? kalvo::fuzz::Route::HttpRequest : kalvo::fuzz::Route::Pour);
  if (!isComplete) {
    FUZZ_REQUIRE(target->getVertices() == before && target->getVertexCount() == 1);
    FUZZ_REQUIRE(target->getNormalCount() == 0 && target->getTexcoordCount() == 0 && target->getIndexCount() == 0);
    return 0;
  }

  // A complete body is its header and exactly the announced payload, and sends back unchanged.
  FUZZ_REQUIRE(bodySize >= MeshBinaryStreamBuffer::headerSize);
  const auto dataType = stream->getDataType();
  const auto payloadSize = pryden::shared::detail::loadU32(body + 11);
  FUZZ_REQUIRE(bodySize == MeshBinaryStreamBuffer::headerSize + std::size_t{payloadSize});
  FUZZ_REQUIRE(arrayBytes(*target, dataType) == payloadSize);
  if (payloadSize == 0) {
    return 0;
  }
  auto echo = MeshBinaryStreamBuffer::forSending(*target, stream->getReceivedSubmeshId(), dataType);
  std::vector<char> sent(bodySize + 1);
  const auto got = echo->sgetn(sent.data(), static_cast<std::streamsize>(sent.size()));
  FUZZ_REQUIRE(static_cast<std::size_t>(got) == bodySize);
  FUZZ_REQUIRE(std::memcmp(sent.data(), body, bodySize) == 0);
  return 0;
}
