/*
 * Checks the stream form of the mesh array format, where bytes are produced and consumed piece by
 * piece. A sending stream is made by forSending and read out with drain; a receiving one is made
 * by forReceiving, fed by pour, which reports how many bytes were accepted, and then closed with
 * completeReceive, whose answer decides whether the geometry gets the array. StreamSerializer
 * connects either kind to an HTTP message. The tests fix the exact header bytes, cut bodies at
 * many places and make sure that a refused body leaves the target geometry as it was.
 */
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"

#include <cstring>
#include <limits>
#include <memory>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/StreamBytes.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::cg::Geometry;
using quillo::logging::Level;
using test::drain;
using test::pour;

// A unit cube with one vertex per face corner: 24 vertices, normals and texture coordinates,
// 36 indices.
std::shared_ptr<Geometry> cube() {
  // The values are computed from the position, so misplaced data can be noticed: vertex i has z =
  // -i, which makes the vertices differ from each other.
  auto geometry = std::make_shared<Geometry>();
  auto& vertices = geometry->resizeVertices(24);
  auto& normals = geometry->resizeNormals(24);
  auto& texcoords = geometry->resizeTexcoords(24);
  auto& indices = geometry->resizeIndices(36);
  for (std::size_t i = 0; i < 24; ++i) {
    const float f = static_cast<float>(i);
    vertices[i] = {f * 0.5f - 3.0f, f * 0.25f, -f};
    normals[i] = {0.0f, (i & 1) ? 1.0f : -1.0f, 0.0f};
    texcoords[i] = {f / 24.0f, 1.0f - f / 24.0f};
  }
  for (std::uint32_t i = 0; i < 36; ++i) {
    // 7 and 24 have no common factor, so the first 24 indices name each vertex once and the last
    // 12 repeat the start. For example, i = 5 gives 35 % 24 = 11.
    indices[i] = (i * 7) % 24;
  }
  return geometry;
}

// Copies the array's memory as it is, which is also its form on the wire. The array must be
// contiguous with elements that can be copied bytewise. Comparing such bytes is stricter than
// comparing floats, since 0.0f and -0.0f are equal as numbers but differ here.
template <typename A>
std::vector<std::uint8_t> bytesOf(const A& array) {
  std::vector<std::uint8_t> bytes(array.size() * sizeof(typename A::value_type));
  std::memcpy(bytes.data(), array.data(), bytes.size());
  return bytes;
}

// Each header field is a parameter, so a test can spoil one and keep the rest valid. The result is
// 23 bytes long whatever headerSize says, because that value is merely written into the field at
// offset 4.
std::vector<std::uint8_t> meshHeader(const char* magic, std::uint32_t headerSize, std::uint16_t version,
                                     std::uint8_t kind, std::uint32_t payloadSize, std::uint64_t submeshId) {
  std::vector<std::uint8_t> bytes(23);
  std::memcpy(bytes.data(), magic, 4);
  detail::storeU32(&bytes[4], headerSize);
  detail::storeU16(&bytes[8], version);
  bytes[10] = kind;
  detail::storeU32(&bytes[11], payloadSize);
  detail::storeU64(&bytes[15], submeshId);
  return bytes;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bytes are a copy of their own, so a case stays usable after the geometry it was taken from
// is gone.
struct ArrayCase {
  const char* name;
  SerializationDataType dataType;
  std::uint8_t kind;
  std::vector<std::uint8_t> bytes;  // the cube's array
};

// The order matters to the golden header test, which pairs these cases by position with its list
// of payload sizes.
std::vector<ArrayCase> cubeArrays() {
  const auto geometry = cube();
  return {
      {"vertices", SerializationDataType::Vertices, 1, bytesOf(*geometry->getVertices())},
      {"normals", SerializationDataType::Normals, 2, bytesOf(*geometry->getNormals())},
      {"texcoords", SerializationDataType::Texcoords, 3, bytesOf(*geometry->getTexcoords())},
      {"indices", SerializationDataType::Indices, 4, bytesOf(*geometry->getIndices())},
  };
}

// An array that was never received gives empty bytes, so a comparison with the expected array
// fails cleanly instead of dereferencing null.
std::vector<std::uint8_t> receivedBytes(const Geometry& geometry, SerializationDataType dataType) {
  switch (dataType) {
    case SerializationDataType::Vertices: return geometry.getVertices() ? bytesOf(*geometry.getVertices()) : std::vector<std::uint8_t>{};
    case SerializationDataType::Normals: return geometry.getNormals() ? bytesOf(*geometry.getNormals()) : std::vector<std::uint8_t>{};
    case SerializationDataType::Texcoords: return geometry.getTexcoords() ? bytesOf(*geometry.getTexcoords()) : std::vector<std::uint8_t>{};
    case SerializationDataType::Indices: return geometry.getIndices() ? bytesOf(*geometry.getIndices()) : std::vector<std::uint8_t>{};
    default: return {};
  }
}

TEST(MeshBinaryStreamBufferTest, SendsGoldenHeaderThenTheArrayInPlace) {
  const auto geometry = cube();
  // These sizes are written out instead of taken from the case bytes, so they check the stream
  // independently. They follow the order of cubeArrays.
  const std::uint32_t payloadSizes[] = {288, 288, 192, 144};
  int i = 0;
  for (const auto& c : cubeArrays()) {
    SCOPED_TRACE(c.name);
    auto stream = MeshBinaryStreamBuffer::forSending(*geometry, 0x1122334455667788ull, c.dataType);
    EXPECT_EQ(stream->getPayloadSize(), payloadSizes[i]);
    EXPECT_EQ(stream->getDataType(), c.dataType);
    const auto bytes = drain(*stream);
    // Numbers are little-endian: 288 is 0x0120 and appears as 0x20, 0x01, 0, 0. The eight bytes of
    // the submesh id all differ, so a swapped or dropped byte would show.
    const std::vector<std::uint8_t> golden = {'M', 'E', 'S', 'H', 23, 0, 0, 0, 1, 0, c.kind,
                                              static_cast<std::uint8_t>(payloadSizes[i]),
                                              static_cast<std::uint8_t>(payloadSizes[i] >> 8), 0, 0,
                                              0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    ASSERT_EQ(bytes.size(), 23u + payloadSizes[i]);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 23), golden);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 23, bytes.end()), c.bytes);
    ++i;
  }
  // Array elements are little-endian floats: the first vertex is (-3, 0, 0).
  auto stream = MeshBinaryStreamBuffer::forSending(*geometry, 1, SerializationDataType::Vertices);
  const auto bytes = drain(*stream);
  EXPECT_EQ(detail::loadF32(&bytes[23]), -3.0f);
  // Looking at the same four bytes as an integer fixes the bit pattern: -3 is -1.5 times 2, which
  // is 0xc0400000 as an IEEE 754 float.
  EXPECT_EQ(detail::loadU32(&bytes[23]), 0xc0400000u);
}

TEST(MeshBinaryStreamBufferTest, SendingKeepsTheArrayItWasGiven) {
  auto geometry = cube();
  const auto before = bytesOf(*geometry->getVertices());
  auto stream = MeshBinaryStreamBuffer::forSending(*geometry, 1, SerializationDataType::Vertices);
  // The geometry is changed between creating the stream and reading it. The stream must still
  // deliver the 24 original vertices, not the three new ones.
  geometry->resizeVertices(3)[0] = {9.0f, 9.0f, 9.0f};
  const auto bytes = drain(*stream);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 23, bytes.end()), before);
}

TEST(MeshBinaryStreamBufferTest, NothingToSend) {
  const Geometry empty;
  const auto full = cube();
  // The geometries are held by reference, so empty and full have to outlive the cases.
  const struct {
    const char* name;
    const Geometry& geometry;
    SerializationDataType dataType;
  } cases[] = {
      {"missing array", empty, SerializationDataType::Texcoords},
      {"not an array", *full, SerializationDataType::Chunk},
      {"undefined", *full, SerializationDataType::Undefined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    // forSending still returns a usable stream when there is no array to send. The refusal comes
    // later, when StreamSerializer finds a payload size of 0.
    auto stream = MeshBinaryStreamBuffer::forSending(c.geometry, 5, c.dataType);
    EXPECT_EQ(stream->getPayloadSize(), 0u);
    EXPECT_TRUE(stream->getPayloadBytes().empty());
    StreamSerializer serializer(stream);
    web::http::http_request request(web::http::methods::PUT);
    EXPECT_FALSE(serializer.writeHttpRequest(request));
    EXPECT_TRUE(capture.contains(Level::Warning, "Payload size is 0!"));
  }
}

TEST(MeshBinaryStreamBufferTest, RoundTripThroughHttpRequest) {
  const auto geometry = cube();
  for (const auto& c : cubeArrays()) {
    SCOPED_TRACE(c.name);
    web::http::http_request request(web::http::methods::PUT);
    {
      // The sending serializer is destroyed at the end of this block, so the request read below
      // must keep the data alive by itself.
      StreamSerializer out(MeshBinaryStreamBuffer::forSending(*geometry, 4242, c.dataType));
      ASSERT_TRUE(out.writeHttpRequest(request));
    }
    auto target = std::make_shared<Geometry>();
    auto receiving = MeshBinaryStreamBuffer::forReceiving(target);
    StreamSerializer in(receiving);
    ASSERT_TRUE(in.readHttpRequest(request));
    // forReceiving was told neither a type nor an id; both come from the header.
    EXPECT_EQ(in.getDataType(), c.dataType);
    EXPECT_EQ(receiving->getReceivedSubmeshId(), quillo::data::Identifier{4242});
    EXPECT_EQ(receivedBytes(*target, c.dataType), c.bytes);
  }
}

TEST(MeshBinaryStreamBufferTest, ReceivesInPiecesAcrossRegions) {
  // 2.4 MB of vertices: more than one receive window, so the array is filled region by region.
  auto geometry = std::make_shared<Geometry>();
  // 200,000 vertices of 12 bytes are 2,400,000 bytes. Floats hold whole numbers of this size
  // exactly, so the vertices are all distinct and a region written to the wrong place would be
  // found.
  auto& vertices = geometry->resizeVertices(200'000);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    vertices[i] = {static_cast<float>(i), -static_cast<float>(i), 0.5f};
  }
  const auto body = drain(*MeshBinaryStreamBuffer::forSending(*geometry, 7, SerializationDataType::Vertices));
  // 4099 is 341 * 12 + 7, so these writes keep ending inside a vertex. The last size delivers the
  // body in a single write.
  for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4099}, body.size()}) {
    SCOPED_TRACE(piece);
    auto target = std::make_shared<Geometry>();
    auto stream = MeshBinaryStreamBuffer::forReceiving(target);
    ASSERT_EQ(pour(*stream, body, piece), body.size());
    ASSERT_TRUE(stream->completeReceive());
    ASSERT_EQ(target->getVertexCount(), 200'000u);
    EXPECT_EQ(*target->getVertices(), vertices);
    // Sized once from the header: no growth, no slack.
    EXPECT_EQ(target->getVertices()->capacity(), 200'000u);
  }
  const auto smallBody = drain(*MeshBinaryStreamBuffer::forSending(*cube(), 7, SerializationDataType::Indices));
  auto target = std::make_shared<Geometry>();
  auto stream = MeshBinaryStreamBuffer::forReceiving(target);
  // One byte per write splits the header as well, so its 23 bytes have to be collected over many
  // calls before they can be checked.
  ASSERT_EQ(pour(*stream, smallBody, 1), smallBody.size());
  ASSERT_TRUE(stream->completeReceive());
  EXPECT_EQ(*target->getIndices(), *cube()->getIndices());
}

TEST(MeshBinaryStreamBufferTest, AnnouncedEmptyArrayIsReceivedAsOne) {
  auto target = cube();
  auto stream = MeshBinaryStreamBuffer::forReceiving(target);
  // Kind 3 with a payload size of 0 makes the header the whole body, and the piece size of 50
  // passes it in one write. The cube's 24 texture coordinates must be gone afterwards.
  const auto body = meshHeader("MESH", 23, 1, 3, 0, 9);
  ASSERT_EQ(pour(*stream, body, 50), body.size());
  ASSERT_TRUE(stream->completeReceive());
  EXPECT_EQ(stream->getDataType(), SerializationDataType::Texcoords);
  EXPECT_EQ(target->getTexcoordCount(), 0u);
  EXPECT_EQ(target->getVertexCount(), 24u);
}

TEST(MeshBinaryStreamBufferTest, RefusesMalformedBodiesAndLeavesTheGeometryAlone) {
  // Marks cases whose bytes are all accepted while pouring, so that the fault comes out in
  // completeReceive, as with a body that is too short.
  constexpr auto all = std::numeric_limits<std::size_t>::max();
  const auto vertices = bytesOf(*cube()->getVertices());
  const auto good = concat(meshHeader("MESH", 23, 1, 1, 288, 3), vertices);
  auto longer = good;
  longer.push_back(1);
  // An accepted count of 23 means the header was refused as soon as it was complete and no payload
  // byte was taken. The 290-byte case really carries 290 bytes, so its length is consistent and
  // the element size alone is wrong. 0xfffffffc is a multiple of 4 and therefore gets as far as
  // the limit.
  const struct {
    const char* name;
    std::vector<std::uint8_t> body;
    std::size_t accepted;
    const char* message;
  } cases[] = {
      {"empty", {}, all, "[MeshBinaryStreamBuffer] body is empty"},
      {"inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 11), all,
       "body ends inside the header after 11 of 23 bytes"},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), all,
       "body ends after 0 of 288 payload bytes"},
      {"truncated array", std::vector<std::uint8_t>(good.begin(), good.end() - 1), all,
       "body ends after 287 of 288 payload bytes"},
      {"one byte too many", longer, good.size(), "body holds more than the 288 payload bytes"},
      {"chunk entry magic", concat(meshHeader("HSEM", 23, 1, 1, 288, 3), vertices), 23,
       "Could not verify mesh data header: magic \"HSEM\" is not \"MESH\""},
      {"header size 22", concat(meshHeader("MESH", 22, 1, 1, 288, 3), vertices), 23, "header size 22 is not 23"},
      {"version 2", concat(meshHeader("MESH", 23, 2, 1, 288, 3), vertices), 23, "version 2 is not 1"},
      {"kind 0", concat(meshHeader("MESH", 23, 1, 0, 288, 3), vertices), 23, "kind 0 is not 1 to 4"},
      {"kind 5", concat(meshHeader("MESH", 23, 1, 5, 288, 3), vertices), 23, "kind 5 is not 1 to 4"},
      // The size that once let a receiver write past the end of its array.
      {"payload not whole elements", concat(meshHeader("MESH", 23, 1, 1, 290, 3), concat(vertices, {0, 0})), 23,
       "payload size 290 is not a multiple of the element size 12"},
      {"payload beyond the limit", concat(meshHeader("MESH", 23, 1, 4, 0xfffffffcu, 3), vertices), 23,
       "payload size 4294967292 exceeds the limit of 1073741824 bytes"},
      {"bad header with nothing after it", meshHeader("MESH", 23, 1, 9, 0, 3), all, "kind 9 is not 1 to 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto target = cube();
    const auto before = target->getVertices();
    const auto beforeBytes = bytesOf(*before);
    auto stream = MeshBinaryStreamBuffer::forReceiving(target);
    // With pieces of 64 bytes the first write of a long body holds the header and 41 payload
    // bytes, so a bad header has to stop in the middle of a write and report 23.
    EXPECT_EQ(pour(*stream, c.body, 64), c.accepted == all ? c.body.size() : c.accepted);
    EXPECT_FALSE(stream->completeReceive());
    // The pointer shows that the array was not exchanged, and the bytes show that nothing was
    // written into it, not even by a body that failed near its end.
    EXPECT_EQ(target->getVertices(), before);
    EXPECT_EQ(bytesOf(*target->getVertices()), beforeBytes);
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

// Whole elements of a write go straight into the array and the rest through the stream's window:
// every way of cutting the body into writes gives the same array, and a byte beyond the payload
// is refused whichever write it comes with.
TEST(MeshBinaryStreamBufferTest, AnyCutOfTheBodyGivesTheSameArray) {
  const auto source = cube();
  // The three types cover element sizes of 12, 8 and 4 bytes; normals have the same size and count
  // as vertices.
  for (const auto dataType : {SerializationDataType::Vertices, SerializationDataType::Texcoords,
                              SerializationDataType::Indices}) {
    const auto good = drain(*MeshBinaryStreamBuffer::forSending(*source, 7, dataType));
    auto longer = good;
    longer.push_back(0);
    // The upper bound is the length of the longer body, so its surplus byte is tried both in a
    // write of its own and together with all the rest. As the header has 23 bytes, even a piece of
    // 12 cuts through elements: its second write ends one byte into the first vertex.
    for (std::size_t piece = 1; piece <= good.size() + 1; ++piece) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(dataType) << " piece " << piece);
      auto target = std::make_shared<Geometry>();
      auto stream = MeshBinaryStreamBuffer::forReceiving(target);
      ASSERT_EQ(pour(*stream, good, piece), good.size());
      ASSERT_TRUE(stream->completeReceive());
      ASSERT_EQ(receivedBytes(*target, dataType), receivedBytes(*source, dataType));

      // Created after the good body was received, so the warning found below can come from the
      // refusing stream alone.
      kalvo::test::LogCapture capture;
      auto refusing = MeshBinaryStreamBuffer::forReceiving(std::make_shared<Geometry>());
      ASSERT_EQ(pour(*refusing, longer, piece), good.size());
      ASSERT_FALSE(refusing->completeReceive());
      ASSERT_TRUE(capture.contains("body holds more than the"));
    }
  }
}

TEST(MeshBinaryStreamBufferTest, RefusedBodyThroughHttp) {
  kalvo::test::LogCapture capture;
  auto body = drain(*MeshBinaryStreamBuffer::forSending(*cube(), 3, SerializationDataType::Normals));
  // The one surplus byte follows a complete and valid array of 288 bytes. The target must still
  // end up without normals, which shows that received data is not handed over before the body as a
  // whole is accepted.
  body.push_back(0);
  web::http::http_request request(web::http::methods::PUT);
  request.set_body(std::vector<unsigned char>(body.begin(), body.end()));
  request.headers().set_content_type("application/octet-stream");
  auto target = std::make_shared<Geometry>();
  StreamSerializer in(MeshBinaryStreamBuffer::forReceiving(target));
  EXPECT_FALSE(in.readHttpRequest(request));
  EXPECT_EQ(in.getDataType(), SerializationDataType::Undefined);
  EXPECT_EQ(target->getNormalCount(), 0u);
  EXPECT_TRUE(capture.contains("failed to write all bytes"));
}

TEST(MeshBinaryStreamBufferTest, HonoursASmallerPayloadLimit) {
  kalvo::test::LogCapture capture;
  auto stream = MeshBinaryStreamBuffer::forReceiving(std::make_shared<Geometry>(), 100);
  const auto body = drain(*MeshBinaryStreamBuffer::forSending(*cube(), 3, SerializationDataType::Indices));
  // The 144 announced bytes are above the limit of 100, so pouring stops right after the header.
  EXPECT_EQ(pour(*stream, body, 64), 23u);
  EXPECT_FALSE(stream->completeReceive());
  EXPECT_TRUE(capture.contains("payload size 144 exceeds the limit of 100 bytes"));
}

TEST(MeshBinaryStreamBufferTest, ReceivingNeedsATarget) {
  // A null target is reported by an exception when the stream is created, not by a failed read
  // later on.
  EXPECT_THROW(MeshBinaryStreamBuffer::forReceiving(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace pryden::shared
