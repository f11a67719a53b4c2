/*
 * Runs the same HTTP checks against cameras, lights and volumes, whose endpoints differ in path
 * word, JSON envelope and log texts. kinds() describes those differences as data, and the tests
 * loop over it, sending requests through the fixture. They then look into the SceneRepository
 * directly, so a wrong reply and a wrong stored state are caught separately. Within one test the
 * three kinds share a scene and a log capture, so the log is cleared before a step whose messages
 * are checked.
 */
#include "rest/RecordRestEndpoint.h"

#include <functional>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/Light.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/VolumeObject.h"
#include "scenemodel/VolumeObjectJson.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::logging::Level;

// What the three record kinds share and where they differ.
struct KindCase {
  // Shown in the trace of a failing check, to tell which kind the loop was at.
  const char* name;
  // The path segment after the scene, such as "lights" in ".../lights/7/settings".
  std::string word;
  // The one member that wraps a record in JSON, both in a PUT body and in a reply.
  std::string envelopeKey;
  // Builds a valid PUT body. The id goes into the JSON and may differ on purpose from the id in
  // the path.
  std::function<std::string(Identifier, const std::string& label)> body;
  // The label of the record the scene holds under the id, empty when it holds none.
  std::function<std::string(SceneRepository&, Identifier)> stored;
  // Puts a record into the repository without a request, so a test can set up its state without
  // relying on the PUT it checks. The ASSERT inside needs a void return type and leaves just the
  // lambda, so the calling test goes on.
  std::function<void(SceneRepository&, Identifier, const std::string& label)> store;
  // The prefix shared by the kind's PUT messages. Tests append the rest of the text to it.
  std::string putTag;
  // Empty where the kind logs nothing.
  std::string parseFailureLog;
  // Expected when the JSON is malformed or when reading a member throws.
  std::string badRequestLog;
  // True where the parser's own message is appended to badRequestLog.
  bool isBadRequestDetailed;
};

// The entries are filled by position, so their values must keep the order of KindCase's fields.
// Two neighbouring strings swapped by mistake would still compile.
std::vector<KindCase> kinds() {
  return {
      {"camera", "cameras", "Camera",
       [](Identifier id, const std::string& label) {
         CameraSettings camera(id);
         camera.setName(label);
         return writeCameraSettings(camera).serialize();
       },
       [](SceneRepository& scene, Identifier id) {
         const auto camera = scene.findCamera(id);
         // A missing camera and one with an empty name both give an empty string, which is why the
         // tests use labels that are not empty.
         return camera ? std::string(camera->getName()) : std::string{};
       },
       [](SceneRepository& scene, Identifier id, const std::string& label) {
         auto camera = std::make_shared<CameraSettings>(id);
         camera->setName(label);
         ASSERT_TRUE(scene.upsertCamera(camera));
       },
       "[REST] PUT Camera: ", "", "[REST] PUT Camera: Bad Request, could not parse json! : ", true},
      {"light", "lights", "Light",
       [](Identifier id, const std::string& label) {
         Light light(id);
         light.name = label;
         return writeLight(light).serialize();
       },
       [](SceneRepository& scene, Identifier id) {
         const auto light = scene.findLight(id);
         return light ? light->name : std::string{};
       },
       [](SceneRepository& scene, Identifier id, const std::string& label) {
         auto light = std::make_shared<Light>(id);
         light->name = label;
         ASSERT_TRUE(scene.upsertLight(light));
       },
       "[REST] PUT Light: ", "[REST] PUT Light: could not parse JSON!", "[REST] PUT Light: Bad Request!", false},
      {"volume", "volumes", "VolumeObject",
       [](Identifier id, const std::string& label) {
         VolumeObject volume(id);
         volume.Name = label;
         return writeVolumeObject(volume).serialize();
       },
       [](SceneRepository& scene, Identifier id) {
         const auto volume = scene.findVolume(id);
         return volume ? volume->Name : std::string{};
       },
       [](SceneRepository& scene, Identifier id, const std::string& label) {
         auto volume = std::make_shared<VolumeObject>(id);
         volume->Name = label;
         ASSERT_TRUE(scene.upsertVolume(volume));
       },
       "[REST] PUT Volume: ", "[REST] PUT Volume: could not parse JSON!", "[REST] PUT Volume: Bad Request!", false},
  };
}

// GoogleTest builds a new object for each test, so records stored by one test are not in the next
// one's fixture.
class RecordRestEndpointTest : public ::testing::Test {
protected:
  std::string listPath(const KindCase& kind) const { return fixture.scenePath() + "/" + kind.word; }
  // For a light with id "7" this gives the scene path plus "/lights/7/settings". The id is text so
  // that malformed ones can be sent as well.
  std::string recordPath(const KindCase& kind, const std::string& id, const std::string& action = "settings") const {
    return listPath(kind) + "/" + id + "/" + action;
  }
  kalvo::test::HttpReply putJson(const KindCase& kind, const std::string& id, const std::string& body) const {
    return fixture.put(recordPath(kind, id), body, "application/json");
  }

  kalvo::test::SceneFixture fixture;
  // Declared after the fixture and therefore destroyed before it.
  kalvo::test::LogCapture log;
};

TEST_F(RecordRestEndpointTest, StoresListsAndReturnsRecordsUnderTheirEnvelopeKey) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    // The new record and its replacement further down both answer 201, so the status does not tell
    // a client which of the two happened.
    EXPECT_EQ(putJson(kind, "7", kind.body(7, "seven")).status, 201);
    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "seven");

    const auto one = fixture.get(recordPath(kind, "7"));
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.header("content-type"), "application/json");
    const auto record = web::json::value::parse(one.body);
    ASSERT_TRUE(record.has_field(kind.envelopeKey)) << one.body;
    // Nothing may stand beside the envelope, since a client finds the kind of record by that
    // single key.
    EXPECT_EQ(record.size(), 1u);

    const auto list = fixture.get(listPath(kind));
    EXPECT_EQ(list.status, 200);
    const auto array = web::json::value::parse(list.body);
    ASSERT_TRUE(array.is_array()) << list.body;
    ASSERT_EQ(array.size(), 1u);
    // A list element has the same form as the single reply, envelope included.
    EXPECT_EQ(array.at(0), record);

    // A PUT of the same id replaces the record.
    EXPECT_EQ(putJson(kind, "7", kind.body(7, "again")).status, 201);
    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "again");
  }
}

TEST_F(RecordRestEndpointTest, EmptyListIsTheJsonNull) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    const auto reply = fixture.get(listPath(kind));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "null");
  }
}

// The body sent is valid and names id 7, so a refusal can come from the path alone. The same
// status is expected of PUT, GET and DELETE.
TEST_F(RecordRestEndpointTest, RefusesRequestsThatAddressNoRecord) {
  const struct {
    const char* name;
    std::string id;
    std::string action;
    // A malformed id is the client's error; a well-formed one that names nothing is not found.
    int status;
  } cases[] = {
      {"id 0", "0", "settings", 404},
      {"id not a number", "12abc", "settings", 400},
      {"id with a sign", "-7", "settings", 400},
      {"id beyond 64 bits", "18446744073709551616", "settings", 400},
      {"action other than settings", "7", "Settings", 404},
      {"another action word", "7", "anything", 404},
  };
  for (const auto& kind : kinds()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      EXPECT_EQ(fixture.put(recordPath(kind, c.id, c.action), kind.body(7, "x"), "application/json").status, c.status);
      EXPECT_EQ(fixture.get(recordPath(kind, c.id, c.action)).status, c.status);
      EXPECT_EQ(fixture.del(recordPath(kind, c.id, c.action)).status, c.status);
      // Looks under 7, the id in the body, to show that a refused path does not fall back to it.
      EXPECT_EQ(kind.stored(*fixture.scene(), 7), "");
    }
  }
}

TEST_F(RecordRestEndpointTest, RefusesABodyNamingAnotherRecord) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    // Record 8 exists beforehand, so a PUT that followed the body's id and not the path's would
    // visibly change "eight" to "hijack".
    kind.store(*fixture.scene(), 8, "eight");
    log.clear();
    EXPECT_EQ(putJson(kind, "7", kind.body(8, "hijack")).status, 400);
    EXPECT_TRUE(log.contains(Level::Warning, kind.putTag + "the body's id 8 is not the path's id 7")) << log.text();
    // An id of 0 in the body is a mismatch too and does not mean "take the id from the path".
    EXPECT_EQ(putJson(kind, "7", kind.body(0, "zero")).status, 400);
    EXPECT_EQ(kind.stored(*fixture.scene(), 8), "eight");
    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "");
  }
}

TEST_F(RecordRestEndpointTest, RefusesBodiesThatAreNotJsonRecords) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    // The old record is the probe: whatever is refused below must leave its label at "before".
    kind.store(*fixture.scene(), 7, "before");
    log.clear();

    EXPECT_EQ(fixture.put(recordPath(kind, "7"), kind.body(7, "plain"), "text/plain").status, 400);
    EXPECT_TRUE(log.contains(Level::Warning, kind.putTag + "no JSON body!")) << log.text();
    // A charset parameter is still JSON.
    EXPECT_EQ(fixture.put(recordPath(kind, "7"), kind.body(7, "charset"), "application/json; charset=utf-8").status,
              201);
    // The accepted charset request has replaced the label, so it is set back for the check at the
    // end of the loop.
    kind.store(*fixture.scene(), 7, "before");

    log.clear();
    // The text breaks off inside the envelope, as in {"Light": {, so parsing itself fails.
    EXPECT_EQ(putJson(kind, "7", "{\"" + kind.envelopeKey + "\": {").status, 400);
    EXPECT_TRUE(log.contains(Level::Warning, kind.badRequestLog)) << log.text();
    if (kind.isBadRequestDetailed) {
      // The parser's own message follows the text.
      bool hasMessage = false;
      for (const auto& message : log.messages()) {
        const auto at = message.text.find(kind.badRequestLog);
        // The search result is tested first because adding to npos would wrap around. A message
        // counts when it is longer than the position plus the length of the expected text, which
        // means something follows it.
        hasMessage |= at != std::string::npos && message.text.size() > at + kind.badRequestLog.size();
      }
      EXPECT_TRUE(hasMessage) << log.text();
    }

    log.clear();
    // Well-formed JSON without the kind's envelope key takes another way out than malformed text:
    // lights and volumes log parseFailureLog, the camera logs no warning with its tag.
    EXPECT_EQ(putJson(kind, "7", "{\"Other\": {\"Id\": 7}}").status, 400);
    if (kind.parseFailureLog.empty()) {
      EXPECT_FALSE(log.contains(Level::Warning, kind.putTag)) << log.text();
    } else {
      EXPECT_TRUE(log.contains(Level::Warning, kind.parseFailureLog)) << log.text();
    }

    // A member of the wrong JSON type throws inside the reader.
    log.clear();
    EXPECT_EQ(putJson(kind, "7", "{\"" + kind.envelopeKey + "\": {\"Id\": \"seven\"}}").status, 400);
    EXPECT_TRUE(log.contains(Level::Warning, kind.badRequestLog)) << log.text();

    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "before");
  }
}

TEST_F(RecordRestEndpointTest, UnknownSceneIsLoggedOnPutOnly) {
  // Has the form of a UUID but names no scene of the fixture, hence 404, while text of another
  // form gives 400 below.
  const std::string otherScene = "/pryden/v1/scenes/11111111-2222-3333-4444-555555555555/";
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    log.clear();
    EXPECT_EQ(fixture.put(otherScene + kind.word + "/7/settings", kind.body(7, "x"), "application/json").status, 404);
    EXPECT_TRUE(log.contains(Level::Warning,
                             kind.putTag + "Scene [11111111-2222-3333-4444-555555555555] not found!"))
        << log.text();
    EXPECT_EQ(fixture.get(otherScene + kind.word).status, 404);
    EXPECT_EQ(fixture.del(otherScene + kind.word + "/7/settings").status, 404);
    // Text that is no UUID at all is the client's fault.
    EXPECT_EQ(fixture.get("/pryden/v1/scenes/not-a-uuid/" + kind.word).status, 400);
  }
}

TEST_F(RecordRestEndpointTest, DeletesOnlyTheRecordTheIdNames) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    kind.store(*fixture.scene(), 7, "seven");
    // For the camera too: a DELETE of another id must not take the scene's camera away.
    EXPECT_EQ(fixture.del(recordPath(kind, "8")).status, 404);
    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "seven");
    EXPECT_EQ(fixture.get(recordPath(kind, "8")).status, 404);

    EXPECT_EQ(fixture.del(recordPath(kind, "7")).status, 200);
    // Checked in the repository as well, because a 200 alone would not show that the record is
    // gone.
    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "");
    // Deleting is not silently repeatable: the second request finds nothing and answers 404.
    EXPECT_EQ(fixture.del(recordPath(kind, "7")).status, 404);
  }
}

// Path, content type and body would be accepted in a PUT, which leaves the method as the reason
// for the 405.
TEST_F(RecordRestEndpointTest, AnswersOtherMethodsWith405) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(fixture.send({"POST", recordPath(kind, "7"), {}, {{"Content-Type", "application/json"}},
                            kind.body(7, "x")})
                  .status,
              405);
    EXPECT_EQ(kind.stored(*fixture.scene(), 7), "");
  }
}

}  // namespace
}  // namespace pryden::shared
