/*
 * Carries one geometry array as a header followed by the raw element bytes. A sending stream
 * shares the array with the geometry and reads it in place. A receiving stream checks the header,
 * allocates the array at its announced size, lets the body be written straight into it, and moves
 * it into the target geometry once the byte count is right. Large arrays can be hashed while they
 * arrive, by a follower that is told after each arrival how far the data reaches. The header must
 * be accepted before a body region is requested, because it sets the data type and size the
 * allocation uses.
 */
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"

#include <bit>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HeaderCheck.h"

namespace pryden::shared {
namespace {

using quillo::cg::Geometry;

// Array elements go between the wire and the arrays byte for byte.
static_assert(std::endian::native == std::endian::little);
// The sizes here must agree with elementSize(), which uses the same 12, 8 and 4 as literals.
static_assert(sizeof(Geometry::Vec3Array::value_type) == 12 && sizeof(Geometry::Vec2Array::value_type) == 8 &&
              sizeof(Geometry::IndexArray::value_type) == 4);

constexpr std::uint32_t meshMagic = detail::fourCc("MESH");

// The kind byte follows the 10-byte lead of magic, header size and version. Being a single byte,
// it puts the u32 size at 11 and the u64 id at 15, both unaligned, so they go through the load and
// store helpers.
constexpr std::size_t kindOffset = 10;
constexpr std::size_t payloadSizeOffset = 11;
constexpr std::size_t submeshIdOffset = 15;

// These numbers are wire values and must remain the inverse of dataTypeOf(). 0 stands for a type
// that is not an array, and verifyHeader refuses it on arrival.
std::uint8_t kindOf(SerializationDataType dataType) {
  switch (dataType) {
    case SerializationDataType::Vertices: return 1;
    case SerializationDataType::Normals: return 2;
    case SerializationDataType::Texcoords: return 3;
    case SerializationDataType::Indices: return 4;
    default: return 0;
  }
}

SerializationDataType dataTypeOf(std::uint8_t kind) {
  switch (kind) {
    case 1: return SerializationDataType::Vertices;
    case 2: return SerializationDataType::Normals;
    case 3: return SerializationDataType::Texcoords;
    case 4: return SerializationDataType::Indices;
    default: return SerializationDataType::Undefined;
  }
}

template <typename A>
std::span<const std::uint8_t> bytesOf(const std::shared_ptr<A>& array) {
  if (!array || array->empty()) {
    return {};
  }
  return {reinterpret_cast<const std::uint8_t*>(array->data()), array->size() * sizeof(typename A::value_type)};
}

}  // namespace

// 0 means not an array. verifyHeader and createReceived divide by the result, so the type has to
// be ruled valid first.
std::uint32_t MeshBinaryStreamBuffer::elementSize(SerializationDataType dataType) {
  switch (dataType) {
    case SerializationDataType::Vertices:
    case SerializationDataType::Normals: return 12;
    case SerializationDataType::Texcoords: return 8;
    case SerializationDataType::Indices: return 4;
    default: return 0;
  }
}

std::shared_ptr<MeshBinaryStreamBuffer> MeshBinaryStreamBuffer::forSending(const Geometry& geometry,
                                                                           quillo::data::Identifier submeshId,
                                                                           SerializationDataType dataType) {
  std::shared_ptr<MeshBinaryStreamBuffer> stream(new MeshBinaryStreamBuffer());
  stream->m_isSending = true;
  stream->m_dataType = dataType;
  auto& arrays = stream->m_arrays;
  std::span<const std::uint8_t> bytes;
  switch (dataType) {
    // The assignment inside the call stores the shared array in the stream before its bytes are
    // taken, so the span stays valid even if the geometry replaces its array during sending.
    case SerializationDataType::Vertices: bytes = bytesOf(arrays.vec3 = geometry.getVertices()); break;
    case SerializationDataType::Normals: bytes = bytesOf(arrays.vec3 = geometry.getNormals()); break;
    case SerializationDataType::Texcoords: bytes = bytesOf(arrays.vec2 = geometry.getTexcoords()); break;
    case SerializationDataType::Indices: bytes = bytesOf(arrays.indices = geometry.getIndices()); break;
    default: break;
  }
  // The size field is a u32: 357,913,941 vertices take 4,294,967,292 bytes and still fit, one more
  // does not.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] array of " << bytes.size() << " bytes of submesh " << submeshId.value
                 << " does not fit a mesh data stream";
    // The stream is still returned, but with payload size 0, which MeshBinarySerializer::write
    // takes as failure.
    bytes = {};
    stream->m_arrays = {};
  }
  stream->m_sendBytes = bytes;
  auto& header = stream->m_header;
  detail::storeHeaderLead(header.data(), meshMagic, headerSize, version);
  header[kindOffset] = kindOf(dataType);
  detail::storeU32(&header[payloadSizeOffset], static_cast<std::uint32_t>(bytes.size()));
  detail::storeU64(&header[submeshIdOffset], submeshId.value);
  return stream;
}

std::shared_ptr<MeshBinaryStreamBuffer> MeshBinaryStreamBuffer::forReceiving(std::shared_ptr<Geometry> target,
                                                                             std::uint64_t maxPayloadSize,
                                                                             bool isHashedOnArrival) {
  if (!target) {
    throw std::invalid_argument("MeshBinaryStreamBuffer::forReceiving needs a target geometry");
  }
  std::shared_ptr<MeshBinaryStreamBuffer> stream(new MeshBinaryStreamBuffer());
  stream->m_target = std::move(target);
  stream->m_maxPayloadSize = maxPayloadSize;
  stream->m_isHashedOnArrival = isHashedOnArrival;
  detail::storeU32(&stream->m_header[detail::headerSizeOffset], headerSize);
  return stream;
}

std::uint64_t MeshBinaryStreamBuffer::getPayloadSize() const {
  // When receiving, this is the announced size, set once the header has been accepted, not the
  // number of bytes that have arrived.
  return m_isSending ? m_sendBytes.size() : m_payloadSize;
}

std::span<const std::uint8_t> MeshBinaryStreamBuffer::getPayloadBytes() const { return m_sendBytes; }

std::optional<std::uint64_t> MeshBinaryStreamBuffer::getSendSize() const {
  // The header is counted here but not in getPayloadSize(). A receiving stream has no send size.
  if (!m_isSending) {
    return std::nullopt;
  }
  return std::uint64_t{headerSize} + m_sendBytes.size();
}

MeshBinaryStreamBuffer::int_type MeshBinaryStreamBuffer::underflow() {
  if (!m_isSending) {
    return traits_type::eof();
  }
  return sendHeaderThenPayload(m_state, State::Payload, std::span<const std::uint8_t>(m_header), m_sendBytes);
}

std::span<std::uint8_t> MeshBinaryStreamBuffer::createReceived() {
  // Divides without remainder, because verifyHeader refused other sizes: 36 payload bytes of
  // Vertices make 3 elements.
  const std::size_t elements = static_cast<std::size_t>(m_payloadSize / elementSize(m_dataType));
  // The arrays leave what they grow by unset, so the body is the only write to this memory.
  const auto create = [elements](auto& array) {
    // The element type is derived from the slot passed in, so one lambda creates all three kinds
    // of array.
    array = std::make_shared<typename std::remove_reference_t<decltype(array)>::element_type>(elements);
    return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(array->data()),
                                   array->size() * sizeof(array->front()));
  };
  try {
    switch (m_dataType) {
      case SerializationDataType::Vertices:
      case SerializationDataType::Normals: return create(m_arrays.vec3);
      case SerializationDataType::Texcoords: return create(m_arrays.vec2);
      case SerializationDataType::Indices: return create(m_arrays.indices);
      default: throw std::logic_error("MeshBinaryStreamBuffer: no array for this data type");
    }
  } catch (const std::bad_alloc&) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] no memory for " << m_payloadSize << " payload bytes";
    // An empty region tells the caller that the body cannot be taken; the failed allocation is
    // logged, not thrown on.
    m_arrays = {};
    return {};
  }
}

std::span<std::uint8_t> MeshBinaryStreamBuffer::nextBodyRegion() {
  // The whole body fits in one region, so a second request means surplus bytes. With an announced
  // size of 0, even the first request does.
  if (m_hasReceivedArray || m_payloadSize == 0) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] body holds more than the " << m_payloadSize
                 << " payload bytes its header announced";
    return {};
  }
  m_hasReceivedArray = true;
  const auto region = createReceived();
  m_receivedBegin = region.data();
  // Small arrays get no follower, so getReceivedArrayHash() has no value for them.
  if (m_isHashedOnArrival && !region.empty() && region.size() >= ArrayHashFollower::smallestFollowed) {
    m_follower = std::make_unique<ArrayHashFollower>(region.data(), region.size());
  }
  return region;
}

void MeshBinaryStreamBuffer::onReceived() {
  if (m_follower && m_receivedBegin != nullptr) {
    // There is only one region, so the distance from its start to the put pointer is the total
    // received so far, not the size of the latest piece.
    m_follower->advance(static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(pptr()) - m_receivedBegin));
  }
}

bool MeshBinaryStreamBuffer::endBody(std::size_t unfilled) {
  // Of 1200 announced bytes with 200 unfilled, 1000 arrived and the body is refused. If no region
  // was requested, nothing arrived, which is right only for an announced size of 0.
  const std::uint64_t received = m_hasReceivedArray ? m_payloadSize - unfilled : 0;
  if (received != m_payloadSize) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] body ends after " << received << " of " << m_payloadSize
                 << " payload bytes";
    return false;
  }
  return true;
}

void MeshBinaryStreamBuffer::handOver() {
  // The hash is finished before the array is moved into the target, while this stream still holds
  // the memory the follower points into.
  if (m_follower) {
    m_receivedHash = m_follower->finish();
    m_follower.reset();
  }
  // An announced empty array is received as one.
  if (m_payloadSize == 0) {
    m_arrays.vec3 = std::make_shared<Geometry::Vec3Array>();
    m_arrays.vec2 = std::make_shared<Geometry::Vec2Array>();
    m_arrays.indices = std::make_shared<Geometry::IndexArray>();
  }
  switch (m_dataType) {
    case SerializationDataType::Vertices: m_target->setVertices(std::move(m_arrays.vec3)); break;
    case SerializationDataType::Normals: m_target->setNormals(std::move(m_arrays.vec3)); break;
    case SerializationDataType::Texcoords: m_target->setTexcoords(std::move(m_arrays.vec2)); break;
    case SerializationDataType::Indices: m_target->setIndices(std::move(m_arrays.indices)); break;
    default: break;
  }
  m_arrays = {};
}

void MeshBinaryStreamBuffer::discardReceived() {
  // The follower goes first because it refers to the memory of the array released next.
  m_follower.reset();
  m_arrays = {};
}

// Checks everything before changing a member, so a refused header leaves data type, payload size
// and submesh id as they were. It also bounds what createReceived() may allocate.
bool MeshBinaryStreamBuffer::verifyHeader() {
  const detail::HeaderCheck check("[MeshBinaryStreamBuffer] Could not verify mesh data header: ", refusalSink());
  if (!check.checkLead(m_header.data(), meshMagic, headerSize, version)) {
    return false;
  }
  const auto kind = m_header[kindOffset];
  const auto dataType = dataTypeOf(kind);
  if (dataType == SerializationDataType::Undefined) {
    return check.fail("kind ", int{kind}, " is not 1 to 4");
  }
  const auto payloadSize = detail::loadU32(&m_header[payloadSizeOffset]);
  const auto element = elementSize(dataType);
  // 30 bytes of Vertices leave a remainder of 6 and are refused; accepting them would make the
  // array shorter than the announced body.
  if (payloadSize % element != 0) {
    return check.fail("payload size ", payloadSize, " is not a multiple of the element size ", element);
  }
  if (payloadSize > m_maxPayloadSize) {
    return check.fail("payload size ", payloadSize, " exceeds the limit of ", m_maxPayloadSize, " bytes");
  }
  // Takes the full length, header included, while the limit above applies to the payload alone.
  if (!holdsAnnouncedBody(std::uint64_t{headerSize} + payloadSize)) {
    return false;
  }
  m_dataType = dataType;
  m_payloadSize = payloadSize;
  m_receivedSubmeshId = quillo::data::Identifier{detail::loadU64(&m_header[submeshIdOffset])};
  return true;
}

}  // namespace pryden::shared
