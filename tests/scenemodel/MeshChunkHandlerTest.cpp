/*
 * Sends submesh settings as a chunk stream and reads them back through the handler, with an
 * in-memory map or a SceneRepository as the receiver. A body is a 22-byte stream header followed
 * by entries of 3960 bytes, and the tests damage it by writing at fixed offsets. Data runs from a
 * list of submeshes through MeshChunkHandler and ChunkStream into bytes, then through
 * StreamSerializer into the receiving handler's store. Two failures are kept apart: a malformed
 * body makes the read return false and changes nothing, while an unusable entry in a well-formed
 * body is listed in getDropped and the read returns true.
 */
#include "scenemodel/serialization/MeshChunkHandler.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <memory>
#include <vector>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/MeshFixtures.h"
#include "detail/StreamBytes.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SubmeshJson.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/MeshSettingsEntry.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using Bytes = std::vector<std::uint8_t>;

// Stores as the scene repository does: refuses id 0 and the invalid id, hashes what it stores.
struct FakeRepository {
  std::map<std::uint64_t, std::shared_ptr<const Submesh>> meshes;
  // Set to false to make every upsert fail, as a scene that refuses the mesh would.
  bool accepts = true;

  // Both callbacks capture this, so the repository must outlive any handler built from the result
  // and must not be moved meanwhile. The first looks a mesh up and gives null for an unknown id;
  // the second stores one and reports whether it was taken.
  MeshChunkHandler::Store store() {
    return {[this](const quillo::data::Identifier& id) -> std::shared_ptr<const Submesh> {
              const auto it = meshes.find(id.value);
              return it != meshes.end() ? it->second : nullptr;
            },
            [this](std::shared_ptr<Submesh> mesh) {
              if (!accepts || !mesh->id.isAssigned()) return false;
              // Hashed while the mesh is still mutable: the map holds it as const.
              mesh->updateHash();
              // std::move is only a cast here and the pointer is emptied inside the assignment, so
              // the key is still read from a valid mesh.
              meshes[mesh->id.value] = std::move(mesh);
              return true;
            }};
  }
};

// Drains the sending side without HTTP. If a mesh cannot be sent the result is cut short at that
// point instead of failing, which SendingStopsAtWhatItCannotSend relies on.
Bytes bodyOf(std::vector<std::shared_ptr<const Submesh>> meshes) {
  ChunkStream stream(std::make_shared<MeshChunkHandler>(std::move(meshes)));
  return test::drain(stream);
}

web::http::http_request requestWith(const Bytes& body) {
  web::http::http_request request(web::http::methods::PUT);
  request.set_body(std::vector<unsigned char>(body.begin(), body.end()));
  request.headers().set_content_type("application/octet-stream");
  return request;
}

// Returns whether the body was well formed, not whether its entries were stored. The update mode
// has to be set before the read, since entries reach the store during it.
bool receive(FakeRepository& repository, const Bytes& body, bool isUpdateExisting = true) {
  auto handler = std::make_shared<MeshChunkHandler>(repository.store());
  handler->setUpdateExisting(isUpdateExisting);
  StreamSerializer in(std::make_shared<ChunkStream>(handler));
  return in.readHttpRequest(requestWith(body));
}

// The second mesh has more composite ids and a longer name than an entry carries.
std::vector<std::shared_ptr<const Submesh>> twoMeshes() {
  auto second = test::fixtureSubmesh(43);
  // One zero unit has to fit into the 256-unit name field, so 255 of these 300 characters arrive.
  second->Name = std::string(300, 'n');
  second->ObjectCompositeId.clear();
  // An entry has room for 12 ids, so 13 to 20 are lost on the way.
  for (std::uint32_t i = 1; i <= 20; ++i) second->ObjectCompositeId.push_back(i);
  return {test::fixtureSubmesh(42), second};
}

TEST(MeshChunkHandlerTest, RoundTripThroughHttpRequest) {
  const auto sent = twoMeshes();
  web::http::http_request request(web::http::methods::PUT);
  {
    StreamSerializer out(std::make_shared<ChunkStream>(std::make_shared<MeshChunkHandler>(sent)));
    // The payload size counts the entries alone, 7920 bytes; the 22 bytes of stream header are not
    // part of it.
    EXPECT_EQ(out.getPayloadSize(), 2u * 3960);
    ASSERT_TRUE(out.writeHttpRequest(request));
  }
  FakeRepository repository;
  auto handler = std::make_shared<MeshChunkHandler>(repository.store());
  StreamSerializer in(std::make_shared<ChunkStream>(handler));
  ASSERT_TRUE(in.readHttpRequest(request));
  EXPECT_TRUE(handler->isGiving());
  ASSERT_EQ(repository.meshes.size(), 2u);

  const auto& first = *repository.meshes.at(42);
  auto expected = *sent[0];
  // The entry has a fixed block of 12 ids, so a shorter list comes back padded with zeros.
  expected.ObjectCompositeId.resize(12);
  // The repository hashed the mesh with its padded id list, so the expected hash must be renewed
  // after the resize or the settings would differ.
  expected.updateHash();
  EXPECT_EQ(writeMeshSettings(first), writeMeshSettings(expected));
  EXPECT_EQ(first.MeshId.value, 40u);
  EXPECT_EQ(first.Material.ProjCamera, sent[0]->Material.ProjCamera);

  const auto& second = *repository.meshes.at(43);
  EXPECT_EQ(second.Name, std::string(255, 'n'));
  EXPECT_EQ(second.ObjectCompositeId,
            (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Both modes must put a new object into the store, because others may still hold the old pointer.
// Updating starts from the stored mesh, so MeshId stays 40 and the geometry and VertexHash survive
// while the name changes. Replacing takes MeshId 99 from the entry and has no geometry.
TEST(MeshChunkHandlerTest, AnUpdateGoesIntoACopyOfTheStoredSubmesh) {
  auto original = test::fixtureSubmesh(42);
  test::fillCube(original->geometry);
  original->VertexHash = 1234;
  auto changed = test::fixtureSubmesh(42);
  changed->MeshId = 99;
  changed->Name = "Renamed";
  const auto body = bodyOf({changed});

  const struct {
    const char* name;
    bool isUpdateExisting;
    std::uint64_t meshId;
    bool keepsGeometry;
  } cases[] = {
      {"updating existing", true, 40, true},
      {"replacing", false, 99, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRepository repository;
    // The same original serves both cases, which works only because the handler leaves it
    // unmodified.
    repository.meshes[42] = original;
    const auto before = writeMeshSettings(*original);
    ASSERT_TRUE(receive(repository, body, c.isUpdateExisting));
    const auto stored = repository.meshes.at(42);
    ASSERT_NE(stored, original);
    EXPECT_EQ(stored->Name, "Renamed");
    EXPECT_EQ(stored->MeshId.value, c.meshId);
    if (c.keepsGeometry) {
      EXPECT_EQ(stored->geometry.getVertices(), original->geometry.getVertices());  // shared, not copied
      EXPECT_EQ(stored->VertexHash, 1234u);
    } else {
      EXPECT_EQ(stored->geometry.getVertices(), nullptr);
    }
    // The record the render side may hold is as it was.
    EXPECT_EQ(writeMeshSettings(*original), before);
    EXPECT_EQ(original->Name, "Cube.1");
  }
}

TEST(MeshChunkHandlerTest, EntriesThatAreNotStored) {
  auto versionOne = bodyOf({test::fixtureSubmesh(42)});
  // The first entry starts after the 22-byte header and keeps its version 8 bytes in, so this
  // turns version 2 into 1 and leaves the stream header intact.
  detail::storeU16(&versionOne[22 + 8], 1);
  const struct {
    const char* name;
    Bytes body;
    bool accepts;
    bool hasStore;
    std::uint64_t id;
    const char* reason;
  } cases[] = {
      {"refused upsert", bodyOf({test::fixtureSubmesh(42)}), false, true, 42,
       "Upsert of mesh settings failed! (the scene refused it)"},
      {"id 0", bodyOf({test::fixtureSubmesh(0)}), true, true, 0, "Upsert of mesh settings failed! (the scene refused it)"},
      {"no repository", bodyOf({test::fixtureSubmesh(42)}), true, false, 42, "Could not access scene repository."},
      {"entry of version 1", versionOne, true, true, 42, "not an \"HSEM\" entry of 3960 bytes and version 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    FakeRepository repository;
    const auto original = test::fixtureSubmesh(42);
    original->Name = "stored";
    repository.meshes[42] = original;
    repository.accepts = c.accepts;
    // An empty Store stands for a handler without a repository to reach.
    auto handler = std::make_shared<MeshChunkHandler>(c.hasStore ? repository.store() : MeshChunkHandler::Store{});
    handler->setUpdateExisting(true);
    StreamSerializer in(std::make_shared<ChunkStream>(handler));
    EXPECT_TRUE(in.readHttpRequest(requestWith(c.body)));  // the body itself is well formed
    ASSERT_EQ(repository.meshes.size(), 1u);
    // Same pointer as before, so the stored mesh was neither replaced nor swapped for a copy.
    EXPECT_EQ(repository.meshes.at(42), original);
    EXPECT_EQ(original->Name, "stored");
    // Listed for the receiver to report once for the chunk; nothing is logged for it here.
    EXPECT_EQ(handler->getDropped(), (std::vector<DroppedEntry>{{0, c.id, c.reason}}));
    for (const auto& message : capture.messages()) {
      EXPECT_LT(message.level, Level::Warning) << message.text;
    }
  }
}

// A copy of `body` with the u32 at `offset` replaced.
Bytes withWord(Bytes body, std::size_t offset, std::uint32_t value) {
  // storeU32 writes four bytes through a bare pointer, so the whole word must lie inside the body.
  // The count at offset 18 just ends the header, at 22.
  if (offset + 4 > body.size()) throw std::out_of_range("withWord: offset beyond the body");
  detail::storeU32(&body[offset], value);
  return body;
}

// Bodies that are cut, too long or disagree with themselves store nothing at all.
TEST(MeshChunkHandlerTest, MalformedBodiesChangeNothing) {
  const auto good = bodyOf(twoMeshes());
  // 7942 bytes, the figure from which the lengths in the messages below follow: 100 fewer is 7842,
  // one more is 7943, and a count of 3 announces 22 + 3 * 3960 = 11902.
  ASSERT_EQ(good.size(), 22u + 2 * 3960);
  const struct {
    const char* name;
    Bytes body;
    const char* message;
  } cases[] = {
      // The body's length is known: a header announcing another one is refused at once.
      {"cut inside the second entry", Bytes(good.begin(), good.end() - 100), "the body holds 7842"},
      {"cut inside the header", Bytes(good.begin(), good.begin() + 10), "body ends"},
      {"one byte too many", [&] { auto b = good; b.push_back(0); return b; }(), "the body holds 7943"},
      {"count larger than the entries", withWord(good, 18, std::uint32_t{3}), "header announces a body of 11902 bytes"},
      {"count smaller than the entries", withWord(good, 18, std::uint32_t{1}), "header announces a body of 3982 bytes"},
      {"entry size of instances", withWord(good, 14, std::uint32_t{180}), "entry size"},
      {"entry magic of instances", withWord(good, 10, detail::fourCc("INST")), "entry magic"},
      {"count beyond any limit", withWord(good, 18, std::uint32_t{0xffffffff}), "limit"},
      {"header size", withWord(good, 4, std::uint32_t{23}), "header size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    FakeRepository repository;
    // Has the id of the first entry in the good body. An entry stored before the fault was noticed
    // would therefore replace it, even where only the second entry is cut.
    const auto original = test::fixtureSubmesh(42);
    original->Name = "stored";
    repository.meshes[42] = original;
    EXPECT_FALSE(receive(repository, c.body));
    ASSERT_EQ(repository.meshes.size(), 1u);
    EXPECT_EQ(repository.meshes.at(42), original);
    EXPECT_EQ(original->Name, "stored");
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

TEST(MeshChunkHandlerTest, SendingStopsAtWhatItCannotSend) {
  {
    kalvo::test::LogCapture capture;
    // The null comes second, so mesh 1 is sent and mesh 3 is not: sending ends at the gap instead
    // of skipping it. The receiver then refuses the short body as a whole, mesh 1 included.
    const auto body = bodyOf({test::fixtureSubmesh(1), nullptr, test::fixtureSubmesh(3)});
    EXPECT_EQ(body.size(), 22u + 3960);
    EXPECT_TRUE(capture.contains(Level::Warning, "Mesh setting is nullptr!"));
    FakeRepository repository;
    EXPECT_FALSE(receive(repository, body));
    EXPECT_TRUE(repository.meshes.empty());
  }
  {
    kalvo::test::LogCapture capture;
    auto bad = test::fixtureSubmesh(2);
    // The lead byte of a two-byte UTF-8 sequence with nothing after it, so the path cannot be
    // converted and only the stream header goes out.
    bad->HostPath = "\xc3";
    EXPECT_EQ(bodyOf({bad}).size(), 22u);
    EXPECT_TRUE(capture.contains(Level::Warning, "Could not create Mesh chunk for transfer!"));
  }
  {
    kalvo::test::LogCapture capture;
    web::http::http_request request(web::http::methods::PUT);
    StreamSerializer out(std::make_shared<ChunkStream>(std::make_shared<MeshChunkHandler>(
        std::vector<std::shared_ptr<const Submesh>>{})));
    // With no entries there is nothing to send, and the request is refused instead of carrying a
    // bare header.
    EXPECT_FALSE(out.writeHttpRequest(request));
    EXPECT_TRUE(capture.contains(Level::Warning, "Payload size is 0!"));
  }
}

TEST(MeshChunkHandlerTest, StoresIntoTheSceneRepository) {
  SceneRepository repository(quillo::data::uuidFromString("1e2d3c4b-5a69-4788-97a6-b5c4d3e2f100"));
  auto original = test::fixtureSubmesh(42);
  test::fillCube(original->geometry);
  ASSERT_TRUE(repository.upsertMeshSettings(original));
  const auto stored = repository.findMesh(42);
  const auto storedSettings = writeMeshSettings(*stored);
  // Takes away what the first upsert recorded, so that hasManifest further down speaks for the
  // received entries.
  repository.takeManifest();

  auto changed = test::fixtureSubmesh(42);
  changed->MeshId = 99;
  changed->Name = "Renamed";
  auto invalid = test::fixtureSubmesh(~std::uint64_t{0});
  kalvo::test::LogCapture capture;
  auto handler = std::make_shared<MeshChunkHandler>(&repository);
  handler->setUpdateExisting(true);
  StreamSerializer in(std::make_shared<ChunkStream>(handler));
  // The invalid id sits between two good entries: it is dropped at index 1, and mesh 7 after it is
  // still stored.
  ASSERT_TRUE(in.readHttpRequest(requestWith(bodyOf({changed, invalid, test::fixtureSubmesh(7)}))));

  const auto updated = repository.findMesh(42);
  ASSERT_TRUE(updated);
  EXPECT_NE(updated, stored);
  EXPECT_EQ(updated->Name, "Renamed");
  EXPECT_EQ(updated->MeshId.value, 40u);
  EXPECT_EQ(updated->geometry.getVertices(), stored->geometry.getVertices());
  EXPECT_EQ(writeMeshSettings(*stored), storedSettings);  // the shared record is as it was
  EXPECT_TRUE(repository.findMesh(7));
  EXPECT_TRUE(repository.hasManifest());
  ASSERT_EQ(handler->getDropped().size(), 1u);
  EXPECT_EQ(handler->getDropped()[0].index, 1u);
  EXPECT_EQ(handler->getDropped()[0].id, quillo::data::invalidIdentifier);

  // The cast gives the null a pointer type, which picks the constructor taking a repository.
  const auto nowhere = std::make_shared<MeshChunkHandler>(static_cast<SceneRepository*>(nullptr));
  StreamSerializer none(std::make_shared<ChunkStream>(nowhere));
  EXPECT_TRUE(none.readHttpRequest(requestWith(bodyOf({changed}))));
  ASSERT_EQ(nowhere->getDropped().size(), 1u);
  EXPECT_EQ(nowhere->getDropped()[0].reason, "Could not access scene repository.");
}

TEST(MeshChunkHandlerTest, DescribesItsEntries) {
  MeshChunkHandler handler(twoMeshes());
  EXPECT_EQ(handler.getEntryMagic(), detail::fourCc("HSEM"));
  EXPECT_EQ(handler.getEntrySize(), 3960u);
  EXPECT_EQ(handler.getEntryCount(), 2u);
  EXPECT_EQ(handler.newEntry(), MeshSettingsEntry::makeDefault());
}


// A mesh is chosen if its mesh or material assignment entry is marked changed and the scene has
// it. Mesh 9 is in both manifests yet appears once, 4 comes from the material side alone, and 77
// is skipped as unknown.
TEST(MeshChunkHandlerTest, BatchSelectionFollowsTheChangedFlags) {
  SceneDescription scene(quillo::data::randomUuid());
  // Inserted in descending order, so the ascending batch expected below is not just insertion
  // order.
  for (std::uint64_t id : {12, 9, 4}) {
    scene.upsertMesh(test::fixtureSubmesh(id));
  }
  auto idsOf = [](const std::vector<std::shared_ptr<const Submesh>>& batch) {
    std::vector<std::uint64_t> ids;
    for (const auto& mesh : batch) ids.push_back(mesh->id.value);
    return ids;
  };

  SceneManifest manifest;
  ASSERT_TRUE(manifest.meshManifest().setEntry(9, 1));
  ASSERT_TRUE(manifest.materialAssignmentManifest().setEntry(9, 2));
  ASSERT_TRUE(manifest.materialAssignmentManifest().setEntry(4, 3));
  ASSERT_TRUE(manifest.meshManifest().setEntry(77, 4));  // not in the scene
  ASSERT_TRUE(manifest.meshManifest().setEntry(12, 5));
  // Clears the changed state set one line earlier, which takes 12 out of the batch again.
  ASSERT_TRUE(manifest.meshManifest().keepEntry(12));  // seen again unchanged
  ASSERT_TRUE(manifest.vertexManifest().setEntry(12, 6));  // geometry travels apart from the batch
  EXPECT_EQ(idsOf(MeshChunkHandler::selectBatch(scene, &manifest)), (std::vector<std::uint64_t>{4, 9}));

  // An empty manifest means nothing changed and selects no mesh, whereas a null one selects the
  // whole scene.
  EXPECT_TRUE(MeshChunkHandler::selectBatch(scene, std::make_unique<SceneManifest>().get()).empty());
  auto all = idsOf(MeshChunkHandler::selectBatch(scene, nullptr));
  // Sorted first, so the check does not depend on the order of a full selection.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::uint64_t>{4, 9, 12}));
}

}  // namespace
}  // namespace pryden::shared
