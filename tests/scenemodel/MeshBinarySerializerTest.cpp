/*
 * Checks how the arrays of a Submesh travel in cpprest HTTP messages, either as a 23-byte header
 * followed by the raw array or as bare byte ranges without a header. The helpers build a cube mesh
 * and hand-made bodies, so that a test can spoil one header field, length or content type at a
 * time and see what the reader does. Array contents are compared through arrayOf, which itself
 * reads through the serializer's getRangeBuffer. Warnings are looked up in a LogCapture, which has
 * to be created before the call that logs them.
 */
#include "scenemodel/serialization/MeshBinarySerializer.h"

#include <cstring>
#include <memory>
#include <vector>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/MeshFixtures.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "scenemodel/serialization/detail/HttpBody.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using Bytes = std::vector<std::uint8_t>;

// The id 42 is also what header() writes, so a sent header can be compared byte for byte with a
// hand-made one.
std::shared_ptr<Submesh> cubeMesh() {
  auto mesh = test::fixtureSubmesh(42);
  test::fillCube(mesh->geometry);
  return mesh;
}

// The serializer takes a shared_ptr, so the const mesh is first copied into one. The result is
// copied out because the range buffer points into the array instead of owning it. An array the
// mesh lacks has payload size 0 and gives empty Bytes.
Bytes arrayOf(const Submesh& mesh, SerializationDataType dataType) {
  MeshBinarySerializer serializer(std::make_shared<Submesh>(mesh), dataType);
  const auto bytes = serializer.getRangeBuffer(0, serializer.getPayloadSize());
  return Bytes(bytes.begin(), bytes.end());
}

// The content type is set after the body, so contentType replaces whatever type set_body put
// there. The template lets requests and responses share the helper.
template <typename Message>
Message withBody(Message message, const Bytes& body, const char* contentType = "application/octet-stream") {
  message.set_body(std::vector<unsigned char>(body.begin(), body.end()));
  message.headers().set_content_type(contentType);
  return message;
}

// The fields are packed without padding: magic at 0, header size at 4, version at 8, kind at 10,
// payload size at 11 and submesh id at 15, and 15 + 8 gives 23 bytes. The magic needs at least
// four characters, as exactly four are copied. payloadSize is written unchecked, which lets a test
// announce a length that its body does not have.
Bytes header(const char* magic, std::uint16_t version, std::uint8_t kind, std::uint32_t payloadSize) {
  Bytes bytes(23);
  std::memcpy(bytes.data(), magic, 4);
  detail::storeU32(&bytes[4], 23);
  detail::storeU16(&bytes[8], version);
  bytes[10] = kind;
  detail::storeU32(&bytes[11], payloadSize);
  detail::storeU64(&bytes[15], 42);
  return bytes;
}

// Taking the left side by value lets a chain such as header + array + one extra byte append to a
// temporary.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The sizes follow from the cube: 24 vertices or normals of three 4-byte floats are 288 bytes, 24
// texture coordinates of two floats are 192, and 36 indices of 4 bytes are 144. The kind is the
// header byte at offset 10.
const struct ArrayCase {
  const char* name;
  SerializationDataType dataType;
  std::uint8_t kind;
  std::uint64_t payloadSize;
} arrays[] = {
    {"vertices", SerializationDataType::Vertices, 1, 24 * 12},
    {"normals", SerializationDataType::Normals, 2, 24 * 12},
    {"texcoords", SerializationDataType::Texcoords, 3, 24 * 8},
    {"indices", SerializationDataType::Indices, 4, 36 * 4},
};

TEST(MeshBinarySerializerTest, ArraysRoundTripThroughHttpMessages) {
  const auto sent = cubeMesh();
  for (const auto& c : arrays) {
    SCOPED_TRACE(c.name);
    MeshBinarySerializer out(sent, c.dataType);
    ASSERT_EQ(out.getPayloadSize(), c.payloadSize);

    // The wire form: the 23-byte header, then the array as it is in memory.
    web::http::http_request probe(web::http::methods::PUT);
    // Reading a message's body uses it up, so the probe serves for looking at the bytes and the
    // reads further down get messages of their own.
    ASSERT_TRUE(out.writeHttpRequest(probe));
    const auto read = detail::readBodyBytes(probe, 1 << 20);
    ASSERT_TRUE(read);
    const Bytes& wire = *read;
    ASSERT_EQ(wire.size(), 23 + c.payloadSize);
    // The body says how long it is: the REST listener takes no body without a length.
    EXPECT_EQ(probe.headers().content_length(), 23 + c.payloadSize);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 23), header("MESH", 1, c.kind, static_cast<std::uint32_t>(c.payloadSize)));
    EXPECT_EQ(Bytes(wire.begin() + 23, wire.end()), arrayOf(*sent, c.dataType));

    web::http::http_request request(web::http::methods::PUT);
    web::http::http_response response(web::http::status_codes::OK);
    ASSERT_TRUE(out.writeHttpRequest(request));
    ASSERT_TRUE(out.writeHttpResponse(response));
    for (bool isRequest : {true, false}) {
      SCOPED_TRACE(isRequest ? "request" : "response");
      // The scratch submesh starts without the data, so the kind, the id 42 and the array found
      // after the read must have come from the message.
      auto scratch = std::make_shared<Submesh>();
      MeshBinarySerializer in(scratch);
      ASSERT_TRUE(isRequest ? in.readHttpRequest(request) : in.readHttpResponse(response));
      EXPECT_EQ(in.getDataType(), c.dataType);
      EXPECT_EQ(in.getReceivedSubmeshId().value, 42u);
      EXPECT_EQ(arrayOf(*scratch, c.dataType), arrayOf(*sent, c.dataType));
      // The settings hashes are those of the scratch record.
      auto expected = *scratch;
      // The hash is recomputed on a copy. If it equals the scratch's own, the read left the hash
      // up to date, and the non-zero check keeps two unset hashes from passing as equal.
      expected.updateHash();
      EXPECT_EQ(scratch->Hash, expected.Hash);
      EXPECT_NE(scratch->Hash, 0u);
    }
  }
}

TEST(MeshBinarySerializerTest, RangeBuffersExposeTheArrayInPlace) {
  auto mesh = std::make_shared<Submesh>();
  auto& indices = mesh->geometry.resizeIndices(16);  // 64 bytes
  // All four bytes of index i have the value i, for example 0x0f0f0f0f for i = 15.
  for (std::uint32_t i = 0; i < 16; ++i) indices[i] = 0x01010101u * i;
  const MeshBinarySerializer serializer(mesh, SerializationDataType::Indices);
  const auto* base = reinterpret_cast<const std::uint8_t*>(indices.data());
  // Ranges are half-open and clipped to the 64 bytes: [0, 100) gives 64 bytes, and [10, 20) gives
  // 10 although it starts inside an element. A start at or past the end, or an end not above the
  // start, gives an empty range, for which offset is not looked at.
  const struct {
    std::uint64_t from, to;
    std::size_t offset, size;
  } cases[] = {
      {0, 100, 0, 64}, {10, 20, 10, 10}, {60, 64, 60, 4}, {0, 64, 0, 64},
      {70, 100, 0, 0}, {64, 100, 0, 0}, {20, 20, 0, 0}, {30, 10, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.from << ", " << c.to << ")");
    const auto range = serializer.getRangeBuffer(c.from, c.to);
    ASSERT_EQ(range.size(), c.size);
    if (c.size > 0) {
      // Comparing addresses rather than contents proves that the range is a view into the array
      // and not a copy.
      EXPECT_EQ(range.data(), base + c.offset);
    }
  }
  // A null submesh, an array the mesh does not have and a data type that is no array all give an
  // empty range.
  EXPECT_TRUE(MeshBinarySerializer(nullptr, SerializationDataType::Indices).getRangeBuffer(0, 10).empty());
  EXPECT_TRUE(MeshBinarySerializer(mesh, SerializationDataType::Texcoords).getRangeBuffer(0, 10).empty());
  EXPECT_TRUE(MeshBinarySerializer(mesh, SerializationDataType::Chunk).getRangeBuffer(0, 10).empty());
}

TEST(MeshBinarySerializerTest, ALargeArrayTravelsInParts) {
  auto mesh = cubeMesh();
  const auto whole = arrayOf(*mesh, SerializationDataType::Vertices);
  MeshBinarySerializer serializer(mesh, SerializationDataType::Vertices);
  std::vector<web::http::http_request> parts;
  // The last end may lie past the payload, as the range is clipped: 288 bytes in steps of 100 make
  // parts of 100, 100 and 88 bytes.
  for (std::uint64_t from = 0; from < serializer.getPayloadSize(); from += 100) {
    parts.emplace_back(web::http::methods::PUT);
    ASSERT_TRUE(serializer.writeRangeHttpRequest(parts.back(), from, from + 100));
  }
  ASSERT_EQ(parts.size(), 3u);
  // The bodies hold the array alive after the submesh let go of it.
  mesh->geometry.setVertices(nullptr);
  Bytes joined;
  for (auto& part : parts) {
    EXPECT_EQ(part.headers().content_type(), "application/octet-stream");
    const auto body = part.extract_vector().get();
    EXPECT_EQ(body.size(), part.headers().content_length());
    // The parts carry no header, so joining them in order gives exactly the array.
    joined.insert(joined.end(), body.begin(), body.end());
  }
  EXPECT_EQ(joined, whole);

  kalvo::test::LogCapture capture;
  web::http::http_request beyond(web::http::methods::PUT);
  // The start 288 is the first position past the payload, so nothing is left after clipping and
  // the write is refused instead of sending an empty body. A new cube is needed because the first
  // mesh has lost its vertices.
  EXPECT_FALSE(MeshBinarySerializer(cubeMesh(), SerializationDataType::Vertices).writeRangeHttpRequest(beyond, 288, 300));
  EXPECT_TRUE(capture.contains(Level::Warning, "byte range [288, 300) of a payload of 288 bytes is empty"));
}

TEST(MeshBinarySerializerTest, NothingToSend) {
  auto noTexcoords = std::make_shared<Submesh>();
  noTexcoords->geometry.resizeVertices(3);
  const struct {
    const char* name;
    std::shared_ptr<Submesh> mesh;
    SerializationDataType dataType;
  } cases[] = {
      {"no submesh", nullptr, SerializationDataType::Vertices},
      {"no texture coordinates", noTexcoords, SerializationDataType::Texcoords},
      {"not an array", noTexcoords, SerializationDataType::Image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps a warning of one case from satisfying the next.
    kalvo::test::LogCapture capture;
    MeshBinarySerializer serializer(c.mesh, c.dataType);
    EXPECT_EQ(serializer.getPayloadSize(), 0u);
    web::http::http_request request(web::http::methods::PUT);
    web::http::http_response response(web::http::status_codes::OK);
    EXPECT_FALSE(serializer.writeHttpRequest(request));
    EXPECT_FALSE(serializer.writeHttpResponse(response));
    EXPECT_TRUE(capture.contains(Level::Warning, "[MeshBinarySerializer] Payload size is 0!"));
    // The refused write must leave the request without body headers, so the caller does not end up
    // with a half-prepared message.
    EXPECT_FALSE(request.headers().has("Content-Type"));
  }
}

TEST(MeshBinarySerializerTest, AReceivedKindSelectsTheArray) {
  auto scratch = std::make_shared<Submesh>();
  MeshBinarySerializer in(scratch, SerializationDataType::Vertices);  // the data type before a read does not matter
  // 24 bytes are two normals of 12 bytes each, which matches the count expected below.
  const Bytes normals(24, 0x3f);
  ASSERT_TRUE(in.readHttpRequest(withBody(web::http::http_request(web::http::methods::PUT), header("MESH", 1, 2, 24) + normals)));
  EXPECT_EQ(in.getDataType(), SerializationDataType::Normals);
  EXPECT_EQ(scratch->geometry.getNormalCount(), 2u);
  EXPECT_EQ(scratch->geometry.getVertexCount(), 0u);
}

// Bodies that must not reach the submesh: it keeps its arrays and hashes, the read answers false.
TEST(MeshBinarySerializerTest, RefusedBodiesLeaveTheSubmeshAsItWas) {
  const Bytes twoVertices(24, 0x40);
  // Each body breaks a rule while keeping to those checked before it. The announced 1200 bytes are
  // 100 whole vertices and 0xfffffffc is a multiple of 4, so both get past the element size check
  // and fail on the limit, although their bodies are also too short. A null contentType stands for
  // application/octet-stream.
  const struct {
    const char* name;
    Bytes body;
    const char* contentType;
    const char* message;
  } cases[] = {
      {"content type with a parameter", header("MESH", 1, 1, 24) + twoVertices, "application/octet-stream; charset=utf-8",
       "content type is not application/octet-stream!"},
      {"JSON content type", header("MESH", 1, 1, 24) + twoVertices, "application/json",
       "content type is not application/octet-stream!"},
      {"magic of the settings entries", header("HSEM", 1, 1, 24) + twoVertices, nullptr, "is not \"MESH\""},
      {"version 2", header("MESH", 2, 1, 24) + twoVertices, nullptr, "version 2 is not 1"},
      {"kind 5", header("MESH", 1, 5, 24) + twoVertices, nullptr, "kind 5 is not 1 to 4"},
      {"kind 0", header("MESH", 1, 0, 24) + twoVertices, nullptr, "kind 0 is not 1 to 4"},
      // The messages say how long their bodies are: a header announcing another length is
      // refused as soon as it is complete.
      {"only the header", header("MESH", 1, 1, 24), nullptr, "header announces a body of 47 bytes, the body holds 23"},
      {"cut inside the header", Bytes(10, 0x4d), nullptr, "body ends inside the header"},
      {"empty body", Bytes{}, nullptr, "body is empty"},
      {"cut inside the array", header("MESH", 1, 1, 24) + Bytes(23, 1), nullptr, "the body holds 46"},
      {"one byte too many", header("MESH", 1, 1, 24) + twoVertices + Bytes{0}, nullptr, "the body holds 48"},
      {"payload not whole elements", header("MESH", 1, 1, 25) + Bytes(25, 1), nullptr,
       "payload size 25 is not a multiple of the element size 12"},
      {"payload beyond the limit", header("MESH", 1, 1, 1200) + Bytes(12, 1), nullptr, "exceeds the limit of 1000 bytes"},
      {"announced size far beyond the body", header("MESH", 1, 4, 0xfffffffc) + Bytes(8, 1), nullptr, "exceeds the limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto mesh = cubeMesh();
    // 99 is a marker: a refused read that recomputed or cleared the vertex hash would overwrite
    // it.
    mesh->VertexHash = 99;
    const auto vertices = mesh->geometry.getVertices();
    const auto before = arrayOf(*mesh, SerializationDataType::Vertices);
    const auto hash = mesh->Hash;
    // The third argument lowers the payload limit to 1000 bytes, which the 1200-byte case exceeds.
    MeshBinarySerializer in(mesh, SerializationDataType::Undefined, 1000);
    const auto contentType = c.contentType ? c.contentType : "application/octet-stream";
    EXPECT_FALSE(in.readHttpRequest(withBody(web::http::http_request(web::http::methods::PUT), c.body, contentType)));
    EXPECT_FALSE(in.readHttpResponse(withBody(web::http::http_response(web::http::status_codes::OK), c.body, contentType)));
    // Most of these headers carry kind 1, so a type other than Undefined would show that the
    // reader took over the kind before it had accepted the whole body.
    EXPECT_EQ(in.getDataType(), SerializationDataType::Undefined);
    // The same pointer shows that the array was not replaced, and the byte comparison after it
    // shows that it was not overwritten in place.
    EXPECT_EQ(mesh->geometry.getVertices(), vertices);
    EXPECT_EQ(arrayOf(*mesh, SerializationDataType::Vertices), before);
    EXPECT_EQ(mesh->geometry.getIndexCount(), 36u);
    EXPECT_EQ(mesh->Hash, hash);
    EXPECT_EQ(mesh->VertexHash, 99u);
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

TEST(MeshBinarySerializerTest, ReadingNeedsASubmesh) {
  kalvo::test::LogCapture capture;
  MeshBinarySerializer in;
  // The body is valid and announces no payload, which leaves the missing submesh as the reason for
  // the refusal.
  EXPECT_FALSE(in.readHttpRequest(withBody(web::http::http_request(web::http::methods::PUT), header("MESH", 1, 1, 0))));
  EXPECT_TRUE(capture.contains(Level::Warning, "[MeshBinarySerializer] no submesh to receive into"));
}

TEST(MeshBinarySerializerTest, AnAnnouncedEmptyArrayEmptiesIt) {
  auto mesh = cubeMesh();
  MeshBinarySerializer in(mesh);
  // With a payload size of 0 the 23 header bytes are a complete body. The texture coordinates the
  // cube had are dropped, while its other arrays stay.
  ASSERT_TRUE(in.readHttpRequest(withBody(web::http::http_request(web::http::methods::PUT), header("MESH", 1, 3, 0))));
  EXPECT_EQ(in.getDataType(), SerializationDataType::Texcoords);
  EXPECT_EQ(mesh->geometry.getTexcoordCount(), 0u);
  EXPECT_EQ(mesh->geometry.getVertexCount(), 24u);
}

}  // namespace
}  // namespace pryden::shared
