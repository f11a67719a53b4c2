#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <stdexcept>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HeaderCheck.h"

namespace pryden::shared {
namespace {

using quillo::cg::Geometry;

// Array elements go between the wire and the arrays byte for byte.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(Geometry::Vec3Array::value_type) == 12 && sizeof(Geometry::Vec2Array::value_type) == 8 &&
              sizeof(Geometry::IndexArray::value_type) == 4);

constexpr std::uint32_t meshMagic = detail::fourCc("MESH");

constexpr std::size_t kindOffset = 10;
constexpr std::size_t payloadSizeOffset = 11;
constexpr std::size_t submeshIdOffset = 15;

// Payload bytes that come byte by byte, in pieces of partial elements or through receiveArea()
// land in a window this large (a multiple of every element size) before they go into the array.
constexpr std::size_t windowBytes = 96u << 10;
static_assert(windowBytes % 12 == 0 && windowBytes % 8 == 0);
// Bytes appended to a received array per step; a multiple of every element size.
constexpr std::size_t appendBlockBytes = 2016;
static_assert(appendBlockBytes % 12 == 0 && appendBlockBytes % 8 == 0);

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

// The C library's copy, called rather than expanded in line: for a bounded size the compiler
// expands memcpy into a string move, which runs slowly from a source that is not word-aligned
// (a payload starts 23 bytes into its body), while the library copies such blocks with vector
// moves.
void* (*const volatile copyBytes)(void*, const void*, std::size_t) = std::memcpy;

template <typename A>
std::span<const std::uint8_t> bytesOf(const std::shared_ptr<A>& array) {
  if (!array || array->empty()) {
    return {};
  }
  return {reinterpret_cast<const std::uint8_t*>(array->data()), array->size() * sizeof(typename A::value_type)};
}

}  // namespace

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
    case SerializationDataType::Vertices: bytes = bytesOf(arrays.vec3 = geometry.getVertices()); break;
    case SerializationDataType::Normals: bytes = bytesOf(arrays.vec3 = geometry.getNormals()); break;
    case SerializationDataType::Texcoords: bytes = bytesOf(arrays.vec2 = geometry.getTexcoords()); break;
    case SerializationDataType::Indices: bytes = bytesOf(arrays.indices = geometry.getIndices()); break;
    default: break;
  }
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] array of " << bytes.size() << " bytes of submesh " << submeshId.value
                 << " does not fit a mesh data stream";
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
                                                                             std::uint64_t maxPayloadSize) {
  if (!target) {
    throw std::invalid_argument("MeshBinaryStreamBuffer::forReceiving needs a target geometry");
  }
  std::shared_ptr<MeshBinaryStreamBuffer> stream(new MeshBinaryStreamBuffer());
  stream->m_target = std::move(target);
  stream->m_maxPayloadSize = maxPayloadSize;
  detail::storeU32(&stream->m_header[detail::headerSizeOffset], headerSize);
  return stream;
}

std::uint64_t MeshBinaryStreamBuffer::getPayloadSize() const {
  return m_isSending ? m_sendBytes.size() : m_payloadSize;
}

std::span<const std::uint8_t> MeshBinaryStreamBuffer::getPayloadBytes() const { return m_sendBytes; }

MeshBinaryStreamBuffer::int_type MeshBinaryStreamBuffer::underflow() {
  if (!m_isSending) {
    return traits_type::eof();
  }
  return sendHeaderThenPayload(m_state, State::Payload, std::span<const std::uint8_t>(m_header), m_sendBytes);
}

bool MeshBinaryStreamBuffer::reserveReceived() {
  const std::size_t elements = static_cast<std::size_t>(m_payloadSize / elementSize(m_dataType));
  try {
    switch (m_dataType) {
      case SerializationDataType::Vertices:
      case SerializationDataType::Normals:
        m_arrays.vec3 = std::make_shared<Geometry::Vec3Array>();
        m_arrays.vec3->reserve(elements);
        break;
      case SerializationDataType::Texcoords:
        m_arrays.vec2 = std::make_shared<Geometry::Vec2Array>();
        m_arrays.vec2->reserve(elements);
        break;
      case SerializationDataType::Indices:
        m_arrays.indices = std::make_shared<Geometry::IndexArray>();
        m_arrays.indices->reserve(elements);
        break;
      default:
        throw std::logic_error("MeshBinaryStreamBuffer: no array for this data type");
    }
    m_windowCapacity = static_cast<std::size_t>(std::min<std::uint64_t>(windowBytes, m_payloadSize));
    m_window.reset(new std::uint8_t[m_windowCapacity]);
  } catch (const std::bad_alloc&) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] no memory for " << m_payloadSize << " payload bytes";
    m_arrays = {};
    return false;
  }
  return true;
}

void MeshBinaryStreamBuffer::appendBytes(const std::uint8_t* from, std::size_t bytes) {
  // The packed bytes go through a small aligned block of elements, so both copies stay in the
  // first cache level, and the array is only ever appended to (no zero-fill first). The reservation covers the payload, so the array
  // never moves.
  const auto append = [&](auto& array) {
    using Element = typename std::remove_reference_t<decltype(*array)>::value_type;
    Element block[appendBlockBytes / sizeof(Element)];
    while (bytes > 0) {
      const std::size_t step = std::min(bytes, appendBlockBytes);
      copyBytes(block, from, step);
      array->insert(array->end(), block, block + step / sizeof(Element));
      from += step;
      bytes -= step;
      m_appendedBytes += step;
    }
  };
  switch (m_dataType) {
    case SerializationDataType::Vertices:
    case SerializationDataType::Normals: append(m_arrays.vec3); break;
    case SerializationDataType::Texcoords: append(m_arrays.vec2); break;
    case SerializationDataType::Indices: append(m_arrays.indices); break;
    default: break;
  }
}

void MeshBinaryStreamBuffer::flushWindow() {
  appendBytes(m_window.get(), static_cast<std::size_t>(pptr() - pbase()));
  m_regionBytes = static_cast<std::size_t>(std::min<std::uint64_t>(m_windowCapacity, m_payloadSize - m_appendedBytes));
  auto* window = reinterpret_cast<char*>(m_window.get());
  setp(window, window + m_regionBytes);
}

std::streamsize MeshBinaryStreamBuffer::xsputn(const char* bytes, std::streamsize count) {
  const auto* from = reinterpret_cast<const std::uint8_t*>(bytes);
  std::streamsize done = 0;
  while (done < count) {
    if (isReceivingBody()) {
      const std::size_t element = elementSize(m_dataType);
      // First complete the element the window holds part of, so the window can be appended.
      const auto filled = static_cast<std::size_t>(pptr() - pbase());
      const std::size_t topUp = std::min<std::size_t>((element - filled % element) % element,
                                                      static_cast<std::size_t>(epptr() - pptr()));
      if (topUp > 0 && static_cast<std::size_t>(count - done) >= topUp) {
        std::memcpy(pptr(), from + done, topUp);
        commitReceived(topUp);
        done += static_cast<std::streamsize>(topUp);
      }
      if ((pptr() - pbase()) % element == 0) {
        if (pptr() != pbase()) {
          flushWindow();
        }
        const std::uint64_t remaining = m_payloadSize - m_appendedBytes;
        const std::size_t direct = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(count - done), remaining) / element * element);
        if (direct > 0) {
          appendBytes(from + done, direct);
          done += static_cast<std::streamsize>(direct);
          flushWindow();
          continue;
        }
      }
      if (done == count) {
        break;
      }
    }
    // The header, a piece smaller than an element, or a byte beyond the payload: through the put
    // area, whose overflow opens the next region or refuses the body.
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (room > 0) {
      const auto step = std::min(room, count - done);
      std::memcpy(pptr(), from + done, static_cast<std::size_t>(step));
      commitReceived(static_cast<std::size_t>(step));
      done += step;
      continue;
    }
    if (traits_type::eq_int_type(overflow(traits_type::to_int_type(bytes[done])), traits_type::eof())) {
      break;
    }
    ++done;
  }
  return done;
}

std::span<std::uint8_t> MeshBinaryStreamBuffer::nextBodyRegion() {
  if (!m_window) {
    if (m_payloadSize != 0 && !reserveReceived()) {
      return {};
    }
  } else {
    appendBytes(m_window.get(), m_regionBytes);
  }
  m_regionBytes = 0;
  const std::uint64_t remaining = m_payloadSize - m_appendedBytes;
  if (remaining == 0) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] body holds more than the " << m_payloadSize
                 << " payload bytes its header announced";
    return {};
  }
  m_regionBytes = static_cast<std::size_t>(std::min<std::uint64_t>(m_windowCapacity, remaining));
  return {m_window.get(), m_regionBytes};
}

bool MeshBinaryStreamBuffer::endBody(std::size_t unfilled) {
  const std::uint64_t received = m_appendedBytes + (m_regionBytes - unfilled);
  if (received != m_payloadSize) {
    LOG(WARNING) << "[MeshBinaryStreamBuffer] body ends after " << received << " of " << m_payloadSize
                 << " payload bytes";
    return false;
  }
  appendBytes(m_window.get(), m_regionBytes - unfilled);
  m_regionBytes = 0;
  m_window.reset();
  return true;
}

void MeshBinaryStreamBuffer::handOver() {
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
  m_arrays = {};
  m_window.reset();
  m_regionBytes = 0;
}

bool MeshBinaryStreamBuffer::verifyHeader() {
  const detail::HeaderCheck check("[MeshBinaryStreamBuffer] Could not verify mesh data header: ");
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
  if (payloadSize % element != 0) {
    return check.fail("payload size ", payloadSize, " is not a multiple of the element size ", element);
  }
  if (payloadSize > m_maxPayloadSize) {
    return check.fail("payload size ", payloadSize, " exceeds the limit of ", m_maxPayloadSize, " bytes");
  }
  m_dataType = dataType;
  m_payloadSize = payloadSize;
  m_receivedSubmeshId = quillo::data::Identifier{detail::loadU64(&m_header[submeshIdOffset])};
  return true;
}

}  // namespace pryden::shared
