/*
 * Checks the manifest route through a test listener: the binary lists of ids and hashes, the JSON
 * list of scenes, and the requests that are declined. The fixture fills a repository, gives it to
 * the facade and registers the endpoint on that facade. Expected streams are assembled byte by
 * byte here and compared whole, while the hashes in them are read from the scene. A last test runs
 * the route with no facade and with a facade that has no repository.
 */
#include "rest/ManifestRestEndpoint.h"

#include <gtest/gtest.h>

#include <cpprest/json.h>

#include "detail/RestFixtures.h"
#include "engine/PrydenApi.h"
#include "rest/RestRouter.h"
#include "scenemodel/Light.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/Submesh.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using quillo::data::Identifier;

// The scene list test compares the answered id with this text exactly, so it has to keep the
// lower-case, hyphenated form.
const std::string sceneText = "5c1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0";

// Writes the lowest byte first, whatever the host's byte order: 18 with size 4 becomes 12 00 00 00
// in hex. The size may be at most 8, since shifting a 64-bit value by 64 or more is undefined.
void appendLittleEndian(std::string& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

// The stream as the client reads it, written out by hand: header, then one 24-byte entry each.
std::string expectedStream(const std::vector<std::array<std::uint64_t, 3>>& entries) {
  // The header fields take 4 + 4 + 2 + 4 + 4 = 18 bytes, so a stream of two entries is 18 + 2 * 24
  // = 66 bytes long.
  std::string bytes = "TSFM";
  appendLittleEndian(bytes, 18, 4);
  appendLittleEndian(bytes, 1, 2);
  appendLittleEndian(bytes, 24, 4);
  appendLittleEndian(bytes, entries.size(), 4);
  for (const auto& entry : entries) {
    for (const std::uint64_t value : entry) {
      appendLittleEndian(bytes, value, 8);
    }
  }
  return bytes;
}

// A scene with two submeshes of two models (stored in descending id order) and one light.
class ManifestRestEndpointTest : public testing::Test {
protected:
  // The facade keeps a pointer to the repository and the endpoint one to the facade, so the
  // members are declared in that order. Checks in here are EXPECT, because googletest's ASSERT
  // macros return from the function and cannot be used in a constructor.
  ManifestRestEndpointTest()
      : api(nullptr, nullptr, nullptr, &repository, nullptr),
        listener([this](RestRouter& router) {
          router.addRoute(ManifestRestEndpoint::route(), std::make_unique<ManifestRestEndpoint>(&api));
        }) {
    listener.recordAnswers();
    api.setBaseUrl(u"/pryden/v1/");
    scene = repository.getOrCreateScene(quillo::data::uuidFromString(sceneText));
    // Mesh 900 goes in before 30, so a manifest in mere insertion order would fail the ascending
    // order the test expects.
    for (const auto& [id, model] : {std::pair{900u, 17u}, std::pair{30u, 18u}}) {
      auto mesh = std::make_shared<Submesh>();
      mesh->id = Identifier{id};
      mesh->MeshId = Identifier{model};
      mesh->MeshName = "mesh " + std::to_string(id);
      EXPECT_TRUE(scene->upsertMeshSettings(mesh));
      // The mesh id is used as a coordinate so that the two meshes get different vertex hashes;
      // equal ones would hide swapped entries.
      const glm::vec3 vertices[] = {{0, 0, 0}, {1, 0, float(id)}, {0, 1, 0}};
      EXPECT_TRUE(scene->upsertVertices(Identifier{model}, Identifier{id}, vertices));
    }
    auto light = std::make_shared<Light>(Identifier{5});
    EXPECT_TRUE(scene->upsertLight(light));
  }

  // The parameter hides the member of the same name: it is the id text for the path, which need
  // not belong to a stored scene.
  HttpReply get(const std::string& scene, const std::string& type, const std::string& query = "?format=binary") const {
    return listener.send({"GET", "/pryden/v1/scenes/" + scene + "/manifest/" + type + query});
  }
  std::shared_ptr<const Submesh> mesh(std::uint64_t id) const { return scene->findMesh(Identifier{id}); }

  // Members are destroyed in reverse order, so the listener goes first, while the facade and
  // repository its endpoint refers to still exist.
  ApplicationRepository repository;
  PrydenApi api;
  std::shared_ptr<SceneRepository> scene;
  ListenerFixture listener;
};

TEST_F(ManifestRestEndpointTest, BinaryManifestsListIdsSecondValuesAndHashesInAscendingIdOrder) {
  // The table below dereferences both meshes, so a missing one has to end the test here.
  ASSERT_TRUE(mesh(30) && mesh(900));
  // The middle value is the model id for meshes, as in 30, 18 and 900, 17, and 0 for the other
  // kinds.
  const struct {
    const char* type;
    std::vector<std::array<std::uint64_t, 3>> entries;
  } cases[] = {
      {"meshes", {{30, 18, mesh(30)->Hash}, {900, 17, mesh(900)->Hash}}},
      {"vertices", {{30, 0, mesh(30)->VertexHash}, {900, 0, mesh(900)->VertexHash}}},
      {"materialAssignment", {{30, 0, mesh(30)->Material.Hash}, {900, 0, mesh(900)->Material.Hash}}},
      {"lights", {{5, 0, scene->findLight(Identifier{5})->hash}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const HttpReply reply = get(sceneText, c.type);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(reply.body, expectedStream(c.entries));
  }
  // The hashes are the scene's own: two meshes with different vertices differ.
  EXPECT_NE(mesh(30)->VertexHash, mesh(900)->VertexHash);
}

TEST_F(ManifestRestEndpointTest, SceneListNeedsANonNilSceneIdButNoKnownScene) {
  const std::string unknownScene = "5c1e2d3c-4b5a-4978-8796-000000000000";
  // No format is given: the scene list is JSON and does not need format=binary as the object kinds
  // do.
  const HttpReply reply = get(unknownScene, "scenes", "");
  ASSERT_EQ(reply.status, 200);
  const web::json::value list = web::json::value::parse(reply.body).at("Scenes");
  // Just the fixture's scene is listed, so asking through an unknown id has not added that id as a
  // scene.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.at(0).at("Id").as_string(), sceneText);
  // The link starts with the base URL set in the fixture's constructor.
  EXPECT_EQ(list.at(0).at("Href").as_string(), "/pryden/v1/scenes/" + sceneText + "/");
  // The flag is a JSON number; as_integer throws on a boolean.
  EXPECT_EQ(list.at(0).at("isMaterialPreview").as_integer(), 0);
}

TEST_F(ManifestRestEndpointTest, EverythingElseIsDeclinedWithoutBody) {
  const std::string nil = "00000000-0000-0000-0000-000000000000";
  const std::string unknownScene = "5c1e2d3c-4b5a-4978-8796-000000000000";
  // Most rows change one part of a request that would otherwise succeed. An id that is no UUID
  // answers 400, while a well-formed but nil or unknown one answers 404. The sceneId row shows
  // that a valid id in the query does not stand in for the nil id in the path.
  const struct {
    const char* name;
    std::string method;
    std::string scene;
    std::string type;
    std::string query;
    int status;
  } cases[] = {
      {"no format", "GET", sceneText, "meshes", "", 404},
      {"json format", "GET", sceneText, "meshes", "?format=json", 404},
      {"kind in another case", "GET", sceneText, "Meshes", "?format=binary", 404},
      {"scene without camera", "GET", sceneText, "cameras", "?format=binary", 404},
      {"scene without volumes", "GET", sceneText, "volumes", "?format=binary", 404},
      {"unknown kind", "GET", sceneText, "textures", "?format=binary", 404},
      {"images", "GET", sceneText, "images", "?format=binary", 404},
      {"unknown scene", "GET", unknownScene, "meshes", "?format=binary", 404},
      {"nil scene", "GET", nil, "meshes", "?format=binary", 404},
      {"scene list for the nil scene", "GET", nil, "scenes", "", 404},
      {"malformed scene id", "GET", "not-a-uuid", "meshes", "?format=binary", 400},
      {"a scene id from the query", "GET", nil, "meshes", "?format=binary&sceneId=" + sceneText, 404},
      {"POST", "POST", sceneText, "meshes", "?format=binary", 405},
      {"PUT", "PUT", sceneText, "meshes", "?format=binary", 405},
      {"DELETE", "DELETE", sceneText, "meshes", "?format=binary", 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent directly instead of through get(), because the method varies too.
    const HttpReply reply =
        listener.send({c.method, "/pryden/v1/scenes/" + c.scene + "/manifest/" + c.type + c.query});
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.body.empty());
  }
}

TEST(ManifestRestEndpointFacadeTest, WithoutFacadeOrRepositoryEveryRequestIsDeclined) {
  PrydenApi noRepository(nullptr, nullptr, nullptr, nullptr, nullptr);
  // The cast gives both list elements the same type; a bare nullptr beside a PrydenApi pointer
  // would not compile. A new listener is built for each of the two.
  for (PrydenApi* api : {static_cast<PrydenApi*>(nullptr), &noRepository}) {
    ListenerFixture listener([api](RestRouter& router) {
      router.addRoute(ManifestRestEndpoint::route(), std::make_unique<ManifestRestEndpoint>(api));
    });
    // The second string brings its own query, so both the JSON list and a binary manifest are
    // tried.
    for (const char* type : {"scenes", "meshes?format=binary"}) {
      SCOPED_TRACE(type);
      EXPECT_EQ(listener.send({"GET", "/pryden/v1/scenes/" + sceneText + "/manifest/" + type}).status, 404);
    }
  }
}

}  // namespace
}  // namespace pryden::shared
