/*
 * Sends one geometry array of a submesh as an HTTP body and receives one into it. The data type
 * picks the array for sending, either as a whole stream with a header or as a bare byte range. A
 * read works the other way round: the header names the array, and the data type is set from it.
 * Reading goes through a fresh stream buffer that fills the geometry only on completion, after
 * which the submesh hashes are renewed. The last stream is kept so that its submesh id and array
 * hash can be queried.
 */
#include "scenemodel/serialization/MeshBinarySerializer.h"

#include <string>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/HttpBody.h"

namespace pryden::shared {
namespace {

// The span does not keep the array alive; a caller that outlives the geometry's own reference asks
// for the owner. For a missing or empty array the owner stays untouched.
template <typename A>
std::span<const std::uint8_t> bytesOf(const std::shared_ptr<A>& array, std::shared_ptr<const void>* owner) {
  if (!array || array->empty()) {
    return {};
  }
  if (owner) {
    *owner = array;
  }
  return {reinterpret_cast<const std::uint8_t*>(array->data()), array->size() * sizeof(typename A::value_type)};
}

}  // namespace

MeshBinarySerializer::MeshBinarySerializer(std::shared_ptr<Submesh> submesh, SerializationDataType dataType,
                                           std::uint64_t maxPayloadSize)
    : m_dataType(dataType), m_submesh(std::move(submesh)), m_maxPayloadSize(maxPayloadSize) {}

std::span<const std::uint8_t> MeshBinarySerializer::arrayBytes(std::shared_ptr<const void>* owner) const {
  if (!m_submesh) {
    return {};
  }
  const auto& geometry = m_submesh->geometry;
  switch (m_dataType) {
    case SerializationDataType::Vertices: return bytesOf(geometry.getVertices(), owner);
    case SerializationDataType::Normals: return bytesOf(geometry.getNormals(), owner);
    case SerializationDataType::Texcoords: return bytesOf(geometry.getTexcoords(), owner);
    case SerializationDataType::Indices: return bytesOf(geometry.getIndices(), owner);
    // Data types that name no array give an empty span, which the callers treat as nothing to
    // send.
    default: return {};
  }
}

std::uint64_t MeshBinarySerializer::getPayloadSize() const { return arrayBytes().size(); }

std::span<const std::uint8_t> MeshBinarySerializer::getRangeBuffer(std::uint64_t from, std::uint64_t to) const {
  const auto bytes = arrayBytes();
  if (from >= to || from >= bytes.size()) {
    return {};
  }
  // The end is cut to the payload: with 100 bytes, the range 90 to 200 gives the last 10. The
  // check above ensures from lies below both ends, so the subtraction cannot wrap.
  return bytes.subspan(static_cast<std::size_t>(from),
                       static_cast<std::size_t>(std::min<std::uint64_t>(to, bytes.size()) - from));
}

template <typename Message>
bool MeshBinarySerializer::write(Message& message) {
  // Also covers a missing submesh, whose payload size is 0, so m_submesh can be dereferenced
  // below.
  if (getPayloadSize() == 0) {
    LOG(WARNING) << "[MeshBinarySerializer] Payload size is 0!";
    return false;
  }
  m_stream = MeshBinaryStreamBuffer::forSending(m_submesh->geometry, m_submesh->id, m_dataType);
  if (m_stream->getPayloadSize() == 0) {
    // The array does not fit the stream's u32 payload size (logged by the stream).
    return false;
  }
  detail::setBody(message, m_stream, m_stream->getSendSize());
  return true;
}

bool MeshBinarySerializer::writeRangeHttpRequest(web::http::http_request& request, std::uint64_t from,
                                                 std::uint64_t to) {
  std::shared_ptr<const void> owner;
  const auto all = arrayBytes(&owner);
  const auto part = getRangeBuffer(from, to);
  if (part.empty()) {
    LOG(WARNING) << "[MeshBinarySerializer] byte range [" << from << ", " << to << ") of a payload of " << all.size()
                 << " bytes is empty";
    return false;
  }
  // Sends array bytes only, without the stream header, so the receiver must learn from elsewhere
  // which array and offset they belong to. The owner goes along because the body points into the
  // array.
  detail::setBody(request, part, std::move(owner));
  return true;
}

template <typename Message>
bool MeshBinarySerializer::read(const Message& message) {
  // Cleared before the first check, so that a failed read reports Undefined and not the array or
  // the ids of an earlier transfer.
  m_dataType = SerializationDataType::Undefined;
  m_stream.reset();
  const std::string contentType = detail::getContentType(message);
  if (contentType != detail::octetStreamContentType) {
    LOG(WARNING) << "[MeshBinarySerializer] HTTP: content type is not application/octet-stream! Received: \""
                 << contentType << "\"";
    return false;
  }
  if (!m_submesh) {
    LOG(WARNING) << "[MeshBinarySerializer] no submesh to receive into";
    return false;
  }
  // The array goes straight into the submesh's own geometry once the body is complete.
  m_stream = MeshBinaryStreamBuffer::forReceiving(
      std::shared_ptr<quillo::cg::Geometry>(m_submesh, &m_submesh->geometry), m_maxPayloadSize, m_isHashedOnArrival);
  // The order matters: readBody feeds the bytes into the stream, and completeReceive then accepts
  // the body as a whole and hands the array to the geometry.
  if (!detail::readBody(message, *m_stream) || !m_stream->completeReceive()) {
    return false;
  }
  m_dataType = m_stream->getDataType();
  // An element size of 0 marks a type that is not an array.
  if (MeshBinaryStreamBuffer::elementSize(m_dataType) == 0) {
    m_dataType = SerializationDataType::Undefined;
    LOG(WARNING) << "[MeshBinarySerializer] Undefined serialization data type!";
    return false;
  }
  // Runs after the new array is in place, since the hashes would otherwise describe the old
  // geometry.
  m_submesh->updateHash();
  return true;
}

bool MeshBinarySerializer::writeHttpResponse(web::http::http_response& response) { return write(response); }
bool MeshBinarySerializer::writeHttpRequest(web::http::http_request& request) { return write(request); }
bool MeshBinarySerializer::readHttpResponse(const web::http::http_response& response) { return read(response); }
bool MeshBinarySerializer::readHttpRequest(const web::http::http_request& request) { return read(request); }

// Empty before the first transfer and after a read that was refused before its stream was created.
std::optional<ArrayHash> MeshBinarySerializer::getReceivedArrayHash() const {
  return m_stream ? m_stream->getReceivedArrayHash() : std::nullopt;
}

quillo::data::Identifier MeshBinarySerializer::getReceivedSubmeshId() const {
  return m_stream ? m_stream->getReceivedSubmeshId() : quillo::data::invalidIdentifier;
}

}  // namespace pryden::shared
