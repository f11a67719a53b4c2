/*
 * Sends HTTP requests to the instance routes of a test scene and checks status, answer body, log
 * and stored instances against each other. Small helpers build an instance with a matching hash
 * and turn it into the JSON a client would send. JSON bodies go to the path of one instance, while
 * a binary chunk stream carries several and goes to the path with id 0 and format=binary. Several
 * refused requests are followed by a look into the scene, so an unwanted write shows up as well as
 * a wrong status.
 */
#include "rest/InstanceRestEndpoint.h"

#include <cpprest/json.h>
#include <cstring>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/InstanceChunkHandler.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::logging::Level;

// The hash is computed last, once the model id is set, so that it belongs to the finished
// settings. The binary route drops an entry whose hash does not match.
std::shared_ptr<InstanceSettings> instance(Identifier id, Identifier modelId) {
  auto made = std::make_shared<InstanceSettings>(id);
  made->modelId = modelId;
  made->hash = made->computeHash();
  return made;
}

std::string jsonBody(Identifier id, Identifier modelId) { return writeInstanceSettings(*instance(id, modelId)).serialize(); }

class InstanceRestEndpointTest : public ::testing::Test {
protected:
  std::string instances() const { return fixture.scenePath() + "/instances"; }
  // Path id and body are separate arguments, so a test can send a body whose id differs from the
  // one in the path.
  kalvo::test::HttpReply putJson(const std::string& id, const std::string& body,
                                 const std::string& contentType = "application/json") const {
    return fixture.put(instances() + "/" + id + "/settings", body, contentType);
  }

  kalvo::test::SceneFixture fixture;
  kalvo::test::LogCapture log;
};

TEST_F(InstanceRestEndpointTest, StoresOneInstanceFromJson) {
  // With nothing stored the list is the JSON literal null, not an empty array.
  EXPECT_EQ(fixture.get(instances()).body, "null");
  // A charset parameter after the media type must not keep the body from being taken as JSON.
  EXPECT_EQ(putJson("7", jsonBody(7, 5), "application/json; charset=utf-8").status, 201);
  ASSERT_NE(fixture.scene()->findInstance(7), nullptr);
  EXPECT_EQ(fixture.scene()->findInstance(7)->modelId, Identifier{5});

  const auto one = fixture.get(instances() + "/7/settings");
  EXPECT_EQ(one.status, 200);
  EXPECT_TRUE(web::json::value::parse(one.body).has_field("Instance")) << one.body;
  const auto list = web::json::value::parse(fixture.get(instances()).body);
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 1u);
  // Instance 8 was not stored, but 7 was: the 404 on the next line therefore comes from the
  // unknown action, not from the id.
  EXPECT_EQ(fixture.get(instances() + "/8/settings").status, 404);
  EXPECT_EQ(fixture.get(instances() + "/7/other").status, 404);
}

TEST_F(InstanceRestEndpointTest, RefusesJsonThatIsNoInstanceOfThePath) {
  // The first row carries a valid body and fails on its content type alone. The last two are
  // well-formed instances with the wrong id; id 0 does not count as "use the path's id".
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
    int status;
    std::string logged;
  } cases[] = {
      {"not JSON", jsonBody(7, 5), "text/plain", 400, "[REST] PUT Instance: no JSON body!"},
      {"malformed", "{\"Instance\": ", "application/json", 400, "[REST] PUT Instance: Bad Request!"},
      {"no instance", "{\"Light\": {\"Id\": 7}}", "application/json", 400, "[REST] PUT Instance: could not parse JSON!"},
      {"another id", jsonBody(8, 5), "application/json", 400, "[REST] PUT Instance: the body's id 8 is not the path's id 7"},
      {"id 0", jsonBody(0, 5), "application/json", 400, "[REST] PUT Instance: the body's id 0 is not the path's id 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a warning left by an earlier row could satisfy the check of the current one.
    log.clear();
    EXPECT_EQ(putJson("7", c.body, c.contentType).status, c.status);
    EXPECT_TRUE(log.contains(Level::Warning, c.logged)) << log.text();
  }
  EXPECT_TRUE(fixture.scene()->getDescription().getInstances().empty());
  EXPECT_EQ(putJson("7", jsonBody(7, 5), "application/json").status, 201);
  // Sending the same body again answers 201 too, so the status does not tell replacing from
  // creating.
  EXPECT_EQ(putJson("7", jsonBody(7, 5)).status, 201);
}

TEST_F(InstanceRestEndpointTest, StoresCheckedInstancesOfABinaryChunkStream) {
  auto damaged = instance(9, 5);
  // Flipping one bit after the hash was computed guarantees a mismatch, whatever the hash value
  // is.
  damaged->hash ^= 1;
  ChunkStream stream(std::make_shared<InstanceChunkHandler>(
      std::vector<std::shared_ptr<const InstanceSettings>>{instance(7, 5), instance(8, 6), damaged}));
  const std::string body = kalvo::test::drain(stream);

  // These bytes are accepted further down, so both 404s come from the URL: first the missing
  // format=binary, then the unknown action.
  EXPECT_EQ(fixture.put(instances() + "/0/settings", body, "application/octet-stream").status, 404);
  EXPECT_EQ(fixture.put(instances() + "/0/other?format=binary", body, "application/octet-stream").status, 404);
  // A stream that is itself malformed stores nothing and says why.
  const auto truncated = fixture.put(instances() + "/0/settings?format=binary", body.substr(0, body.size() - 1),
                                     "application/octet-stream");
  EXPECT_EQ(truncated.status, 400);
  // One byte was cut off, hence 561 against 562. The numbers follow from the three entries above
  // and change with their count or serialized size.
  EXPECT_EQ(web::json::value::parse(truncated.body).at("Error").as_string(),
            "[ChunkStream] header announces a body of 562 bytes, the body holds 561")
      << truncated.body;
  // A count past what the body holds is refused from the header, before entries are made.
  std::string announcingMore = body;
  const std::uint32_t count = 1000000;
  // Overwrites four bytes in place, so the length sent stays the same while the header now
  // announces far more than follows.
  std::memcpy(announcingMore.data() + 18, &count, sizeof count);
  // Hides the fixture's member of the same name for the rest of this test; the later clear and
  // contains calls use this capture.
  kalvo::test::LogCapture log;
  const auto announced =
      fixture.put(instances() + "/0/settings?format=binary", announcingMore, "application/octet-stream");
  EXPECT_EQ(announced.status, 400);
  EXPECT_TRUE(log.contains(Level::Warning, "[ChunkStream] header announces a body of")) << log.text();
  EXPECT_NE(announced.body.find("header announces a body of"), std::string::npos) << announced.body;
  EXPECT_TRUE(fixture.scene()->getDescription().getInstances().empty());

  // One bad hash among three: the two checked entries are stored, and the answer names the third.
  log.clear();
  const auto stored = fixture.put(instances() + "/0/settings?format=binary", body, "application/octet-stream");
  EXPECT_EQ(stored.status, 201);
  EXPECT_EQ(stored.header("content-type"), "application/json");
  const auto answer = web::json::value::parse(stored.body);
  // Must stop the test on a mismatch, because at(0) throws on an empty array.
  ASSERT_EQ(answer.at("Dropped").size(), 1u) << stored.body;
  const auto& dropped = answer.at("Dropped").at(0);
  // The index counts from zero: ids 7, 8 and 9 sit at 0, 1 and 2.
  EXPECT_EQ(dropped.at("Index").as_integer(), 2);
  EXPECT_EQ(dropped.at("Id").as_number().to_uint64(), 9u);
  // rfind with position 0 is a prefix test: it gives 0 only if the text starts this way, and
  // leaves what follows open.
  EXPECT_EQ(dropped.at("Reason").as_string().rfind("validation after chunk transfer failed! Hash mismatch", 0), 0u)
      << stored.body;
  EXPECT_TRUE(log.contains(Level::Info, "Receiving binary instance settings ..."));
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] PUT Instance: stored 2 of 3 entries, dropped 1: entry 2 (id 9): "
                                           "validation after chunk transfer failed! Hash mismatch"))
      << log.text();
  EXPECT_NE(fixture.scene()->findInstance(7), nullptr);
  EXPECT_NE(fixture.scene()->findInstance(8), nullptr);
  EXPECT_EQ(fixture.scene()->findInstance(9), nullptr);
  ChunkStream whole(std::make_shared<InstanceChunkHandler>(
      std::vector<std::shared_ptr<const InstanceSettings>>{instance(7, 5), instance(8, 6)}));
  const auto clean =
      fixture.put(instances() + "/0/settings?format=binary", kalvo::test::drain(whole), "application/octet-stream");
  EXPECT_EQ(clean.status, 201);
  // Full and partial success both answer 201; an empty body is what tells that no entry was
  // dropped.
  EXPECT_TRUE(clean.body.empty()) << clean.body;
}

TEST_F(InstanceRestEndpointTest, DeletesPresentInstancesOnly) {
  EXPECT_EQ(fixture.del(instances() + "/7/settings").status, 404);
  // A delete that finds nothing must not create a manifest as a side effect.
  EXPECT_FALSE(fixture.scene()->hasManifest());
  ASSERT_EQ(putJson("7", jsonBody(7, 5)).status, 201);
  // Instance 7 is present here, so the unknown action and id 0 cause these two 404s. The 200 after
  // them shows that neither removed it.
  EXPECT_EQ(fixture.del(instances() + "/7/other").status, 404);
  EXPECT_EQ(fixture.del(instances() + "/0/settings").status, 404);
  EXPECT_EQ(fixture.del(instances() + "/7/settings").status, 200);
  EXPECT_EQ(fixture.scene()->findInstance(7), nullptr);
  // Instance 7 is gone by now, yet the answer is 405 rather than 404: the method decides.
  EXPECT_EQ(fixture.send({"POST", instances() + "/7/settings"}).status, 405);
}

}  // namespace
}  // namespace pryden::shared
