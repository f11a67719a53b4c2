/*
 * Drives the mesh endpoint over HTTP against a scene fixture, then checks the reply together with
 * what the scene repository holds and what was logged. Bodies are built with the stream classes
 * themselves, so many refused requests are good streams with a single thing wrong. Arrays arrive
 * by two routes: whole in one PUT, or through an upload that is opened first and then filled by
 * pieces sent to the location it answered with. Refusals are mostly tried before the first
 * accepted request, because an absent submesh or array is the proof that nothing was stored. The
 * last test calls the upload handler directly, without HTTP.
 */
#include "rest/MeshRestEndpoint.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "base/data/Hash.h"
#include "rest/MeshUploadHandler.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/SubmeshJson.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"
#include "scenemodel/serialization/MeshChunkHandler.h"
#include "support/LogCapture.h"
#include "support/ProcessMemory.h"

namespace pryden::shared {
namespace {

using kalvo::test::drain;
using kalvo::test::HttpReply;
using kalvo::test::patternBytes;
using quillo::cg::Geometry;
using quillo::data::Identifier;
using quillo::logging::Level;

// Ties the word in the request path to the kind in the stream header. The element size lets a loop
// build lengths that are whole elements for whichever kind it is at.
struct ArrayKind {
  const char* word;
  SerializationDataType kind;
  std::size_t elementSize;
};

// The sizes have to agree with the divisors in geometryOf: 12 bytes for a Vec3Array element, 8 for
// Vec2Array, 4 for IndexArray.
constexpr ArrayKind arrayKinds[] = {
    {"vertices", SerializationDataType::Vertices, 12},
    {"normals", SerializationDataType::Normals, 12},
    {"texcoords", SerializationDataType::Texcoords, 8},
    {"indices", SerializationDataType::Indices, 4},
};

// A geometry whose array of `kind` holds the bytes given.
Geometry geometryOf(SerializationDataType kind, const std::string& bytes) {
  Geometry geometry;
  // The array must already have its final size, since memcpy does not grow it. The same shared
  // pointer is handed back so that it can go straight into the setter.
  auto fill = [&](auto array) {
    std::memcpy(array->data(), bytes.data(), bytes.size());
    return array;
  };
  switch (kind) {
    case SerializationDataType::Vertices:
      // The division rounds down, so the caller must pass whole elements: 36 bytes make 3
      // vertices, but 37 would also make 3 and the copy would be a byte longer than the array.
      geometry.setVertices(fill(std::make_shared<Geometry::Vec3Array>(bytes.size() / 12)));
      break;
    case SerializationDataType::Normals:
      geometry.setNormals(fill(std::make_shared<Geometry::Vec3Array>(bytes.size() / 12)));
      break;
    case SerializationDataType::Texcoords:
      geometry.setTexcoords(fill(std::make_shared<Geometry::Vec2Array>(bytes.size() / 8)));
      break;
    case SerializationDataType::Indices:
      geometry.setIndices(fill(std::make_shared<Geometry::IndexArray>(bytes.size() / 4)));
      break;
    // A kind that has no array of its own leaves the geometry empty.
    default: break;
  }
  return geometry;
}

// The bytes of the submesh's array of `kind`, empty when it has none.
std::string storedBytes(const SceneRepository& scene, Identifier submeshId, SerializationDataType kind) {
  // A missing submesh gives the same empty string as a submesh without this array, so tests that
  // need to tell the two apart ask findMesh themselves.
  const auto mesh = scene.findMesh(submeshId);
  if (!mesh) {
    return {};
  }
  // size() counts elements, so it is multiplied by the size of the array's own value type; three
  // vec3 elements come back as 36 bytes. Being generic, the one lambda serves the Vec3, Vec2 and
  // index arrays.
  auto bytes = [](const auto& array) {
    return array ? std::string(reinterpret_cast<const char*>(array->data()),
                               array->size() * sizeof(typename std::decay_t<decltype(*array)>::value_type))
                 : std::string{};
  };
  switch (kind) {
    case SerializationDataType::Vertices: return bytes(mesh->geometry.getVertices());
    case SerializationDataType::Normals: return bytes(mesh->geometry.getNormals());
    case SerializationDataType::Texcoords: return bytes(mesh->geometry.getTexcoords());
    case SerializationDataType::Indices: return bytes(mesh->geometry.getIndices());
    default: return {};
  }
}

// The submesh id given here ends up inside the stream, separate from the submeshId of the query.
// Tests can therefore make the two disagree.
std::string meshStream(SerializationDataType kind, Identifier submeshId, const std::string& bytes) {
  return drain(*MeshBinaryStreamBuffer::forSending(geometryOf(kind, bytes), submeshId, kind));
}

// Sets only the ids and the name and no arrays, which is what lets a later settings update show
// whether arrays already stored survive it.
std::shared_ptr<const Submesh> settings(Identifier id, Identifier meshId, const std::string& name) {
  auto mesh = MeshRestEndpoint::createSubmesh();
  mesh->id = id;
  mesh->MeshId = meshId;
  mesh->Name = name;
  return mesh;
}

// The entries keep the order of the vector. The Index reported for a dropped entry counts from 0
// in that order.
std::string settingsStream(std::vector<std::shared_ptr<const Submesh>> meshes) {
  ChunkStream stream(std::make_shared<MeshChunkHandler>(std::move(meshes)));
  return drain(stream);
}

class MeshRestEndpointTest : public ::testing::Test {
protected:
  std::string meshes() const { return fixture.scenePath() + "/meshes"; }
  HttpReply putBinary(const std::string& path, const std::string& body,
                      const std::string& contentType = "application/octet-stream") const {
    return fixture.put(path, body, contentType);
  }
  // Opens an upload for mesh 5, submesh 9 with no body. The length is text, not a number, so that
  // malformed values can be sent too, and the header name can be varied to try another spelling.
  HttpReply openUpload(const std::string& word, const std::string& length,
                       const std::string& header = "X-Upload-Content-Length") const {
    return fixture.send({"PUT", meshes() + "/5/" + word + "?submeshId=9&uploadType=resumable", {}, {{header, length}}});
  }
  // The end of a Content-Range is inclusive, hence the minus one: 20 bytes from offset 0 of 36
  // give "bytes 0-19/36", and the next 16 give "bytes 20-35/36". The piece must not be empty, or
  // the end would fall before the start.
  HttpReply sendPiece(const std::string& location, std::size_t from, const std::string& bytes, std::size_t total) const {
    const std::string range =
        "bytes " + std::to_string(from) + "-" + std::to_string(from + bytes.size() - 1) + "/" + std::to_string(total);
    return fixture.send({"PUT", location, {}, {{"Content-Type", "application/octet-stream"}, {"Content-Range", range}},
                         bytes});
  }

  // Members are built in this order and destroyed in reverse, so the capture starts once the scene
  // is up and ends before the scene is taken down.
  kalvo::test::SceneFixture fixture;
  kalvo::test::LogCapture log;
};

// An empty scene answers with JSON null and not with an empty array, so a client has to accept
// both null and an array for the list.
TEST_F(MeshRestEndpointTest, EmptyListIsTheJsonNull) {
  const auto reply = fixture.get(meshes());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "null");
}

TEST_F(MeshRestEndpointTest, StoresBinarySettingsUnderMeshZeroOnly) {
  // Both entries carry MeshId 5 although they are sent to mesh 0, so the check on submesh 10 below
  // shows that the mesh comes from the entry and not from the path.
  const std::string body = settingsStream({settings(9, 5, "nine"), settings(10, 5, "ten")});
  // Each of these four misses one condition of the binary route: no format, another format, a mesh
  // other than 0, and an array word in place of settings. They come first, so that submesh 9 can
  // still be shown to be absent.
  EXPECT_EQ(putBinary(meshes() + "/0/settings", body).status, 404);
  EXPECT_EQ(putBinary(meshes() + "/0/settings?format=json", body).status, 404);
  EXPECT_EQ(putBinary(meshes() + "/5/settings?format=binary", body).status, 404);
  EXPECT_EQ(putBinary(meshes() + "/0/vertices?format=binary", body).status, 404);
  EXPECT_EQ(fixture.scene()->findMesh(9), nullptr);

  EXPECT_EQ(putBinary(meshes() + "/0/settings?format=binary", body).status, 201);
  EXPECT_TRUE(log.contains(Level::Info, "Receiving binary mesh settings"));
  ASSERT_NE(fixture.scene()->findMesh(9), nullptr);
  EXPECT_EQ(fixture.scene()->findMesh(9)->Name, "nine");
  EXPECT_EQ(fixture.scene()->findMesh(10)->MeshId, Identifier{5});

  const auto list = web::json::value::parse(fixture.get(meshes()).body);
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 2u);
  const auto one = fixture.get(meshes() + "/9/settings");
  EXPECT_EQ(one.status, 200);
  EXPECT_TRUE(web::json::value::parse(one.body).has_field("Mesh")) << one.body;
  // Submesh 11 was never stored. Submesh 9 was, but its arrays cannot be read back through this
  // endpoint, so the next request gets a 404 as well.
  EXPECT_EQ(fixture.get(meshes() + "/11/settings").status, 404);
  EXPECT_EQ(fixture.get(meshes() + "/9/vertices").status, 404);

  // A truncated stream stores nothing and says why.
  const auto truncated =
      putBinary(meshes() + "/0/settings?format=binary", settingsStream({settings(12, 5, "twelve")}).substr(0, 100));
  // A single entry makes a stream of 3982 bytes, 22 of them header, so cutting at 100 leaves the
  // header whole and breaks off inside the entry.
  EXPECT_EQ(truncated.status, 400);
  EXPECT_NE(web::json::value::parse(truncated.body).at("Error").as_string().find("[ChunkStream]"), std::string::npos)
      << truncated.body;
  EXPECT_EQ(fixture.scene()->findMesh(12), nullptr);
  // An entry the repository refuses (id 0 names no mesh) is named in the answer; the others of
  // the chunk are stored.
  const auto partial = putBinary(meshes() + "/0/settings?format=binary",
                                 settingsStream({settings(13, 5, "thirteen"), settings(0, 5, "none")}));
  // One refused entry does not fail the request: the status stays 201, and the client learns of
  // the loss only from the Dropped list.
  EXPECT_EQ(partial.status, 201);
  const auto dropped = web::json::value::parse(partial.body).at("Dropped");
  ASSERT_EQ(dropped.size(), 1u) << partial.body;
  // The entry with id 0 was second in the stream, so its index is 1.
  EXPECT_EQ(dropped.at(0).at("Index").as_integer(), 1);
  EXPECT_EQ(dropped.at(0).at("Id").as_number().to_uint64(), 0u);
  EXPECT_EQ(dropped.at(0).at("Reason").as_string(), "Upsert of mesh settings failed! (the scene refused it)");
  EXPECT_NE(fixture.scene()->findMesh(13), nullptr);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] Mesh settings: stored 1 of 2 entries, dropped 1: entry 1 (id 0): "
                                           "Upsert of mesh settings failed!"))
      << log.text();
}

TEST_F(MeshRestEndpointTest, SettingsUpdateKeepsTheArraysReceived) {
  // 36 bytes are three whole vertices. The array must be stored before the settings arrive, since
  // the test is about an update of a submesh that already exists.
  const std::string vertices = patternBytes(0, 36);
  ASSERT_EQ(putBinary(meshes() + "/5/vertices?submeshId=9", meshStream(SerializationDataType::Vertices, 9, vertices))
                .status,
            201);
  ASSERT_EQ(putBinary(meshes() + "/0/settings?format=binary", settingsStream({settings(9, 5, "renamed")})).status,
            201);
  // The new name shows that the update took effect; without this check, kept vertices could also
  // mean that the settings were ignored.
  EXPECT_EQ(fixture.scene()->findMesh(9)->Name, "renamed");
  EXPECT_EQ(storedBytes(*fixture.scene(), 9, SerializationDataType::Vertices), vertices);
}

TEST_F(MeshRestEndpointTest, StoresEachArrayKindFromTheBody) {
  for (const auto& kind : arrayKinds) {
    SCOPED_TRACE(kind.word);
    // Five elements of the kind: 60 bytes for vertices and normals, 40 for texcoords, 20 for
    // indices.
    const std::string bytes = patternBytes(7, kind.elementSize * 5);
    const std::string path = meshes() + "/5/" + kind.word;
    const std::string body = meshStream(kind.kind, 9, bytes);

    // An array must name its submesh, with an id; submesh 0 is none.
    EXPECT_EQ(putBinary(path, body).status, 400);
    EXPECT_EQ(putBinary(path + "?submeshId=", body).status, 400);
    EXPECT_EQ(putBinary(path + "?submeshId=9x", body).status, 400);
    // The stream carries id 0 as well, so query and stream agree and the 404 is about the id
    // itself, not about a mismatch, which would give 400.
    EXPECT_EQ(putBinary(path + "?submeshId=0", meshStream(kind.kind, 0, bytes)).status, 404);
    // The content type is compared whole; even a harmless parameter after it is answered with 415.
    EXPECT_EQ(putBinary(path + "?submeshId=9", body, "application/octet-stream; x=1").status, 415);
    // One byte short of what the header announces.
    EXPECT_EQ(putBinary(path + "?submeshId=9", body.substr(0, body.size() - 1)).status, 400);
    // After the first round submesh 9 exists with the arrays of earlier kinds, so the check is on
    // this kind's array and not on the submesh.
    EXPECT_EQ(storedBytes(*fixture.scene(), 9, kind.kind), "");

    EXPECT_EQ(putBinary(path + "?submeshId=9", body).status, 201);
    EXPECT_EQ(storedBytes(*fixture.scene(), 9, kind.kind), bytes);
    EXPECT_EQ(fixture.scene()->findMesh(9)->MeshId, Identifier{5});
    // Sent again, the scene still holds exactly what was sent.
    EXPECT_EQ(putBinary(path + "?submeshId=9", body).status, 201);
  }
}

// A header is checked against the request's length before anything it announces is allocated: a
// 76-byte body whose header announces 784 MiB of indices is refused at once, the address space no
// larger than before.
TEST_F(MeshRestEndpointTest, AHeaderAnnouncingMoreThanItsBodyIsRefusedBeforeAnyAllocation) {
  // Writes a mesh stream header by hand, because the real writer would only announce the payload
  // it has. The kind sits at byte 10, the payload length at 11 to 14 and the submesh id at 15 to
  // 22, which makes 23 bytes. With 53 bytes behind it the body is 76 long, while 822083584 + 23 =
  // 822083607 are announced.
  auto meshHeader = [](std::uint8_t kind, std::uint32_t payload) {
    std::string header(MeshBinaryStreamBuffer::headerSize, '\0');
    const std::uint32_t lead[] = {0x4853454d, MeshBinaryStreamBuffer::headerSize};
    std::memcpy(header.data(), lead, sizeof lead);
    header[8] = 1;
    header[10] = static_cast<char>(kind);
    std::memcpy(header.data() + 11, &payload, 4);
    const std::uint64_t submesh = 9;
    std::memcpy(header.data() + 15, &submesh, 8);
    return header;
  };
  std::string settingsBody = settingsStream({settings(9, 5, "nine")});
  // Under the stream's own cap of 256 MiB of entries.
  const std::uint32_t manyEntries = 60000;
  // Overwrites the entry count, the last four bytes of the 22-byte chunk header. An entry takes
  // 3960 bytes, so 60000 of them announce 22 + 60000 * 3960 = 237600022 bytes, while the body
  // still holds 22 + 3960 = 3982.
  std::memcpy(settingsBody.data() + 18, &manyEntries, 4);
  const struct {
    const char* name;
    std::string path;
    std::string body;
    const char* reason;
  } cases[] = {
      {"indices", meshes() + "/5/indices?submeshId=9", meshHeader(4, 822083584) + std::string(53, 'i'),
       "[MeshBinaryStreamBuffer] header announces a body of 822083607 bytes, the body holds 76"},
      {"vertices", meshes() + "/5/vertices?submeshId=9", meshHeader(1, 822083580) + std::string(53, 'v'),
       "[MeshBinaryStreamBuffer] header announces a body of 822083603 bytes, the body holds 76"},
      {"mesh settings", meshes() + "/0/settings?format=binary", settingsBody,
       "[ChunkStream] header announces a body of 237600022 bytes, the body holds 3982"},
  };
  // The connection threads' first allocations reserve their heaps once; done before measuring.
  ASSERT_EQ(putBinary(meshes() + "/5/indices?submeshId=8", meshStream(SerializationDataType::Indices, 8, patternBytes(0, 8)))
                .status,
            201);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The peak only rises. A new connection thread may reserve an allocator arena once on a busy
    // machine; an array allocated from the header would raise the peak on every try (784 MiB here).
    std::uint64_t rise = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::uint64_t before = kalvo::test::addressSpacePeakBytes();
      // Cleared on each try, so the message found below belongs to this request and not to an
      // earlier one.
      log.clear();
      EXPECT_EQ(putBinary(c.path, c.body).status, 400);
      EXPECT_TRUE(log.contains(Level::Warning, c.reason)) << log.text();
      rise = kalvo::test::addressSpacePeakBytes() - before;
      // The limit of 200 MiB lies below the smallest announced body, about 226 MiB for the
      // settings, so allocating from any of the three headers would cross it. One try below the
      // limit is enough, as the comment above explains.
      if (rise < (std::uint64_t{200} << 20)) {
        break;
      }
    }
    EXPECT_LT(rise, std::uint64_t{200} << 20);
  }
  // The warm-up request stored submesh 8, so submesh 9 can still prove that none of the refused
  // bodies reached the scene.
  EXPECT_EQ(fixture.scene()->findMesh(9), nullptr);
}

TEST_F(MeshRestEndpointTest, RefusesAStreamForAnotherArrayOrSubmesh) {
  // 24 bytes are two whole elements for vertices and for normals alike, so the first request
  // differs from a good one only in its kind and the second only in its submesh id.
  const std::string bytes = patternBytes(0, 24);
  const std::string path = meshes() + "/5/vertices?submeshId=9";
  EXPECT_EQ(putBinary(path, meshStream(SerializationDataType::Normals, 9, bytes)).status, 400);
  EXPECT_EQ(putBinary(path, meshStream(SerializationDataType::Vertices, 10, bytes)).status, 400);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] Mesh: the stream holds array kind")) << log.text();
  EXPECT_EQ(fixture.scene()->findMesh(9), nullptr);
  EXPECT_EQ(fixture.scene()->findMesh(10), nullptr);
  // The stream and its id are in order here, but settings under a mesh other than 0 are no route
  // for binary data, hence 404 and not 400.
  EXPECT_EQ(putBinary(meshes() + "/5/settings?submeshId=9", meshStream(SerializationDataType::Vertices, 9, bytes))
                .status,
            404);
}

TEST_F(MeshRestEndpointTest, ResumableVertexUploadOf36BytesLeavesThreeVertices) {
  // The header name is sent in lower case, since HTTP header names do not depend on case.
  const auto opened = openUpload("vertices", "36", "x-upload-content-length");
  ASSERT_EQ(opened.status, 200);
  const std::string location = opened.header("location");
  ASSERT_EQ(location.rfind("/pryden/v1/uploads/", 0), 0u) << location;
  // The upload counts as open from here until its last byte is handed over, when the count returns
  // to 0.
  EXPECT_EQ(fixture.uploads().uploadCount(), 1u);
  // Nothing of the array is in the scene before the last byte.
  const std::string bytes = patternBytes(3, 36);
  // An incomplete upload answers each piece with 206; the piece that completes it gets 201, as a
  // whole PUT would.
  EXPECT_EQ(sendPiece(location, 0, bytes.substr(0, 20), 36).status, 206);
  EXPECT_EQ(fixture.scene()->findMesh(9), nullptr);
  EXPECT_EQ(sendPiece(location, 20, bytes.substr(20), 36).status, 201);

  ASSERT_NE(fixture.scene()->findMesh(9), nullptr);
  // 36 bytes divided by 12 per vertex.
  EXPECT_EQ(fixture.scene()->findMesh(9)->geometry.getVertexCount(), 3u);
  EXPECT_EQ(storedBytes(*fixture.scene(), 9, SerializationDataType::Vertices), bytes);
  EXPECT_EQ(fixture.uploads().uploadCount(), 0u);
}

TEST_F(MeshRestEndpointTest, ResumableUploadsOfEveryKind) {
  for (const auto& kind : arrayKinds) {
    SCOPED_TRACE(kind.word);
    const std::size_t total = kind.elementSize * 4;
    const auto opened = openUpload(kind.word, std::to_string(total));
    ASSERT_EQ(opened.status, 200);
    const std::string bytes = patternBytes(11, total);
    // A single piece covering the full range completes the upload at once, so there is no 206 in
    // between.
    EXPECT_EQ(sendPiece(opened.header("location"), 0, bytes, total).status, 201);
    EXPECT_EQ(storedBytes(*fixture.scene(), 9, kind.kind), bytes);
  }
}

// Arrays large enough to be hashed while they arrive are stored with the hash of the bytes they
// hold: sent whole, and as pieces of which one breaks off and comes again with other bytes.
TEST_F(MeshRestEndpointTest, ALargeArrayIsStoredWithTheHashOfItsBytes) {
  // Rounded to whole vertices: 6 MiB is 6291456 bytes, or exactly 524288 vertices. Half of it,
  // 3145728 bytes, falls on a vertex boundary as well.
  constexpr std::size_t total = 12 * ((std::size_t{6} << 20) / 12);
  const std::string first = patternBytes(3, total);
  auto storedHash = [&] { return fixture.scene()->findMesh(9)->VertexHash; };
  // The stored value is the array's hash combined into a seed of 0, not the bare result of
  // hashVec3Array, so the expected value has to be built the same way.
  auto expectedHash = [](const std::string& bytes) {
    std::uint64_t hash = 0;
    quillo::data::hashCombine(
        hash, quillo::data::hashVec3Array(std::span<const glm::vec3>(reinterpret_cast<const glm::vec3*>(bytes.data()),
                                                                     bytes.size() / 12)));
    return hash;
  };

  ASSERT_EQ(putBinary(meshes() + "/5/vertices?submeshId=9", meshStream(SerializationDataType::Vertices, 9, first)).status,
            201);
  EXPECT_EQ(storedHash(), expectedHash(first));

  const auto opened = openUpload("vertices", std::to_string(total));
  ASSERT_EQ(opened.status, 200);
  const std::string location = opened.header("location");
  const std::size_t half = total / 2;
  ASSERT_EQ(sendPiece(location, 0, first.substr(0, half), total).status, 206);
  {
    // The second half breaks off after a mebibyte.
    kalvo::test::HttpConnection broken(fixture.port());
    const std::string range = "bytes " + std::to_string(half) + "-" + std::to_string(total - 1) + "/" + std::to_string(total);
    // The request announces the full half of 3 MiB but is followed by only 1 MiB. Leaving the
    // block destroys the connection with 2 MiB still unsent.
    ASSERT_TRUE(broken.send(kalvo::test::requestText(
                                {"PUT", location, {},
                                 {{"Content-Type", "application/octet-stream"}, {"Content-Range", range},
                                  {"Content-Length", std::to_string(total - half)}}},
                                fixture.port()) +
                            first.substr(half, std::size_t{1} << 20)));
  }
  std::string second = first;
  // The repeated half differs from what the broken piece carried. A hash that had kept the lost
  // mebibyte, or bytes left over from it, would show in the two checks at the end.
  std::fill(second.begin() + static_cast<std::ptrdiff_t>(half), second.end(), '\x42');
  HttpReply rest;
  // Only 409 is tried again; another status ends the loop at once. With 50 tries 20 ms apart the
  // waits add up to about one second, and rest keeps the last reply for the check below.
  for (int attempt = 0; attempt < 50 && (rest = sendPiece(location, half, second.substr(half), total)).status == 409;
       ++attempt) {
    // The broken piece may still be ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(rest.status, 201);
  EXPECT_EQ(storedBytes(*fixture.scene(), 9, SerializationDataType::Vertices), second);
  EXPECT_EQ(storedHash(), expectedHash(second));
}

TEST_F(MeshRestEndpointTest, RefusesAnnouncedLengthsItCannotHold) {
  const struct {
    const char* name;
    std::string word;
    std::string length;
    int status;
  } cases[] = {
      {"37 bytes of vertices", "vertices", "37", 400},
      {"10 bytes of texture coordinates", "texcoords", "10", 400},
      {"6 bytes of indices", "indices", "6", 400},
      {"0 bytes", "vertices", "0", 400},
      {"not a number", "vertices", "abc", 400},
      {"a negative number", "vertices", "-36", 400},
      {"trailing text", "vertices", "36abc", 400},
      {"past the upload budget", "vertices", "12000000000", 413},
  };
  // The first three lengths are not multiples of the element size (12, 8 and 4). 12000000000 is a
  // multiple of 12, so its 413 comes from the budget and not from the element check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EXPECT_EQ(openUpload(c.word, c.length).status, c.status);
    EXPECT_TRUE(log.contains(Level::Warning, "[REST] Mesh: could not create upload!")) << log.text();
    // A refused opening must not leave an upload behind that would count from then on.
    EXPECT_EQ(fixture.uploads().uploadCount(), 0u);
  }
  log.clear();
  // Without the header the request fails earlier, with a message of its own.
  EXPECT_EQ(fixture.send({"PUT", meshes() + "/5/vertices?submeshId=9&uploadType=resumable"}).status, 400);
  EXPECT_TRUE(log.contains(Level::Warning,
                           "[REST] Mesh: resumable upload does not contain X-Upload-Content-Length!"));
  EXPECT_EQ(fixture.uploads().uploadCount(), 0u);
  EXPECT_EQ(fixture.scene()->findMesh(9), nullptr);
}

TEST_F(MeshRestEndpointTest, UploadOfARemovedSceneFailsCleanly) {
  const auto opened = openUpload("vertices", "36");
  ASSERT_EQ(opened.status, 200);
  const std::string bytes = patternBytes(0, 36);
  // The first piece is taken while the scene still exists, so the upload is under way when the
  // scene goes.
  EXPECT_EQ(sendPiece(opened.header("location"), 0, bytes.substr(0, 12), 36).status, 206);
  fixture.removeScene();
  log.clear();
  // The remaining 24 bytes complete the array, and only the hand-over then finds that its scene is
  // gone. The client gets 500, and the upload is dropped instead of waiting for another try.
  EXPECT_EQ(sendPiece(opened.header("location"), 12, bytes.substr(12), 36).status, 500);
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] scene [" + quillo::data::uuidToString(fixture.sceneId()) +
                                               "] of upload ID="))
      << log.text();
  EXPECT_EQ(fixture.uploads().uploadCount(), 0u);
  EXPECT_EQ(fixture.scene(), nullptr);
}

TEST_F(MeshRestEndpointTest, DeletesAStoredMesh) {
  ASSERT_EQ(putBinary(meshes() + "/0/settings?format=binary", settingsStream({settings(9, 5, "nine")})).status, 201);
  // Only the settings path deletes. An array word gives 404 although submesh 9 exists, and so does
  // a submesh that was never stored.
  EXPECT_EQ(fixture.del(meshes() + "/9/vertices").status, 404);
  EXPECT_EQ(fixture.del(meshes() + "/10/settings").status, 404);
  EXPECT_EQ(fixture.del(meshes() + "/9/settings").status, 200);
  EXPECT_EQ(fixture.scene()->findMesh(9), nullptr);
  // POST is refused as a method with 405, whether or not the submesh exists.
  EXPECT_EQ(fixture.send({"POST", meshes() + "/9/settings"}).status, 405);
}

TEST(MeshUploadHandlerTest, OffersABufferOnlyForWholeElements) {
  // The gate reaches the repository through a lambda holding a reference, so the repository is
  // declared first and outlives it. It stays empty, which makes the random scene id below an
  // unknown one.
  ApplicationRepository repository;
  const auto gate = std::make_shared<ApplicationRepositoryGate>([&] { return &repository; });
  const struct {
    SerializationDataType kind;
    std::uint64_t bytes;
    bool hasBuffer;
  } cases[] = {
      {SerializationDataType::Vertices, 36, true},  {SerializationDataType::Vertices, 37, false},
      {SerializationDataType::Normals, 35, false},  {SerializationDataType::Texcoords, 8, true},
      {SerializationDataType::Texcoords, 12, false}, {SerializationDataType::Indices, 4, true},
      {SerializationDataType::Indices, 0, false},   {SerializationDataType::Chunk, 36, false},
  };
  // 12 bytes of texcoords are one and a half elements, 0 bytes hold none, and Chunk is refused
  // although 36 would suit a vertex array.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + ": " + std::to_string(c.bytes));
    MeshUploadHandler handler(gate, quillo::data::randomUuid(), 5, 9, c.kind);
    // Must run before the payload is asked for; whether a buffer exists is decided here from the
    // kind and the length.
    handler.preparePayload(c.bytes);
    EXPECT_EQ(handler.hasPayload(), c.hasBuffer);
    EXPECT_EQ(handler.payload() != nullptr, c.hasBuffer);
    if (c.hasBuffer) {
      // Every announced byte writable (the body writes each before the array is handed over).
      std::uint8_t* payload = handler.payload();
      std::fill(payload, payload + c.bytes, std::uint8_t{0xab});
      EXPECT_EQ(std::count(payload, payload + c.bytes, 0xab), static_cast<std::ptrdiff_t>(c.bytes));
    }
    // The scene is unknown: nothing to hand over to.
    EXPECT_FALSE(handler.handOver());
  }
}

}  // namespace
}  // namespace pryden::shared
