/*
 * Sends requests to the scene routes of a SceneServer and checks the status, headers, JSON and
 * warnings that come back. Each test builds its own server, so no scene carries over from another
 * test. Scenes are put through the settings route, and the outcome is read back through GET
 * requests, straight from the store behind the gate, or from the queues to the render side. Two
 * tests also build a second SceneRestEndpoint on the server's api and gate, to call its methods
 * without a route in between.
 */
#include "rest/SceneRestEndpoint.h"

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/SceneFixtures.h"
#include "rest/UploadManager.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/SceneSettings.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::parseJson;
using kalvo::test::RequestSpec;
using kalvo::test::SceneServer;
using quillo::data::uuidFromString;
using namespace kalvo::test::scenes;

// Looks in the store itself, so a test of a removal or a refusal does not depend on what the GET
// routes answer. The locked handle is a temporary that ends with the return statement, so no lock
// is left over when the test sends its next request.
bool hasScene(SceneServer& server, const std::string& id) {
  return server.gate->lock().findScene(uuidFromString(id)) != nullptr;
}

// Searches by id because the tests do not rely on the order of the list. A missing entry is
// recorded as a non-fatal failure and a JSON null is returned, so the caller's comparison fails
// too instead of the test ending in an exception.
web::json::value sceneEntry(const web::json::value& list, const std::string& id) {
  for (const auto& entry : list.as_array()) {
    if (entry.at("Id").as_string() == id) {
      return entry;
    }
  }
  ADD_FAILURE() << "no list entry for " << id;
  return {};
}

TEST(SceneRestEndpointTest, SceneListIsNullWithoutScenesAndListsEveryScene) {
  SceneServer server;
  HttpReply reply = server.get("/pryden/v1/scenes");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  // With nothing stored the list is null and not an empty array, so a client has to test for it
  // before iterating.
  EXPECT_EQ(reply.body, R"({"Scenes":null})");

  ASSERT_EQ(server.putScene(sceneA, editorViewport), 201);
  // The third argument names the document scene that the preview belongs to; it comes back as
  // DocumentSceneId below.
  ASSERT_EQ(server.putScene(previewA1, materialPreview, sceneA), 201);
  reply = server.get("/pryden/v1/scenes");
  ASSERT_EQ(reply.status, 200);
  // Takes a copy: at() returns a reference into the parsed document, and that is a temporary which
  // ends with this statement.
  const auto list = parseJson(reply.body).at("Scenes");
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  // Neither scene was given render settings, hence the name "Undefined". The preview flag is the
  // number 0 or 1 and not a JSON boolean, and a scene that is no preview has no DocumentSceneId
  // key at all.
  EXPECT_EQ(sceneEntry(list, sceneA).serialize(),
            R"({"Href":"scenes/)" + sceneA + R"(/","Id":")" + sceneA + R"(","Name":"Undefined","isMaterialPreview":0})");
  EXPECT_EQ(sceneEntry(list, previewA1).serialize(), R"({"DocumentSceneId":")" + sceneA + R"(","Href":"scenes/)" +
                                                         previewA1 + R"(/","Id":")" + previewA1 +
                                                         R"(","Name":"Undefined","isMaterialPreview":1})");
}

// Fills one scene through three ways in, the fixture, the version route and the store, then
// compares the whole body as text. A renamed key, a changed link or a number that turns into a
// string therefore fails here.
TEST(SceneRestEndpointTest, SceneDescriptionMatchesTheGolden) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA, editorViewport), 201);
  // The scene's name in the description comes from these render settings; without them it would
  // not be "Anchor".
  server.setRenderSettings(sceneA, "Anchor", 1);
  ASSERT_EQ(server.put(SceneServer::scenePath(sceneA, "version"),
                       R"({"Version": {"Application": "Cinema 4D", "Major": 2021, "Minor": 1, "Patch": 3,
                           "Build": "1234", "Suffix": "beta"}})")
                .status,
            200);
  {
    // The lock lives in its own block so that it is released before the GET below is served
    // through the same gate.
    const auto locked = server.gate->lock();
    const auto scene = locked.findScene(uuidFromString(sceneA));
    // Two different identifiers, so that the second light is an addition and LightsCount becomes
    // 2.
    for (std::uint64_t id : {7u, 8u}) {
      auto light = std::make_shared<Light>(quillo::data::Identifier{id});
      ASSERT_TRUE(scene->upsertLight(light));
    }
    auto material = std::make_shared<MaterialSettings>(quillo::data::Identifier{9});
    ASSERT_TRUE(scene->upsertMaterial(material));
  }

  const HttpReply reply = server.get(SceneServer::scenePath(sceneA));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  const std::string link = "scenes/" + sceneA + "/";
  // Links are relative, with no leading slash, and the counts stand beside them so that a client
  // can skip empty lists. Minor 1 and patch 3 are padded to "01" and "03", the suffix follows
  // after a space, and the build "1234" put above does not appear.
  EXPECT_EQ(reply.body, R"({"CameraEndpoint":")" + link + R"(cameras","Instances":")" + link +
                            R"(instances","InstancesCount":0,"Lights":")" + link +
                            R"(lights","LightsCount":2,"Materials":")" + link +
                            R"(materials","MaterialsCount":1,"MeshCount":0,"Meshes":")" + link +
                            R"(meshes","RenderSettings":")" + link +
                            R"(renderSettings/0/settings","SceneSettings":{"IsPreview":0,"IsViewportRender":1,)"
                            R"("Name":"Anchor"},"SourceVersion":"2021.01.03 beta"})");

  EXPECT_EQ(server.get(SceneServer::scenePath(sceneB)).status, 404);
}

// Calls writeSceneJson directly, which lets the test set a release channel and compare the version
// text alone.
TEST(SceneRestEndpointTest, SourceVersionLeavesTheBuildOut) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA), 201);
  // Minor and patch are padded to two digits but not cut: 1 and 3 give "01.03", 12 and 40 stay
  // "12.40". An empty suffix leaves no trailing space, and channel 3 appends " Preview" after the
  // suffix where channel 4 appends nothing.
  const struct {
    const char* name;
    std::int32_t minor;
    std::int32_t patch;
    std::string suffix;
    std::int32_t channel;
    std::string expected;
  } cases[] = {
      {"plain", 1, 3, "", 4, "2021.01.03"},
      {"suffix", 1, 3, "beta", 4, "2021.01.03 beta"},
      {"preview channel", 1, 3, "beta", 3, "2021.01.03 beta Preview"},
      {"two-digit parts", 12, 40, "", 4, "2021.12.40"},
  };
  SceneRestEndpoint endpoint(&server.api, server.gate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lock is held while writeSceneJson runs, as the method works on the scene reference it is
    // given. It is taken anew for each case and released at the end of the loop body.
    const auto locked = server.gate->lock();
    const auto scene = locked.findScene(uuidFromString(sceneA));
    VersionInformation version;
    version.major = 2021;
    version.minor = c.minor;
    version.patch = c.patch;
    // The same build in all cases; it would show up in the compared text if it were ever written
    // out.
    version.build = "999";
    version.suffix = c.suffix;
    version.releaseChannel = c.channel;
    scene->setVersion(version);
    EXPECT_EQ(endpoint.writeSceneJson(*scene).at("SourceVersion").as_string(), c.expected);
  }
}

// Both scenes get the same name, so the preview flag alone decides which one a search returns. A
// missing flag counts as false.
TEST(SceneRestEndpointTest, SearchFindsScenesByNameAndPreviewState) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA, editorViewport), 201);
  ASSERT_EQ(server.putScene(previewA1, materialPreview, sceneA), 201);
  server.setRenderSettings(sceneA, "Anchor", 1);
  server.setRenderSettings(previewA1, "Anchor", 1);

  const std::string json = "application/json";
  const std::string byName = "?search=byName";
  // Three outcomes are kept apart: 404 when the request is not a search by name with a JSON body,
  // 400 when the body cannot be used, and 200 with the nil id when the search ran but matched
  // nothing.
  const struct {
    const char* name;
    std::string query;
    std::string contentType;
    std::string body;
    int status;
    std::string foundId;  // empty: no body expected
    // An empty text means that the log is not checked for this case, not that nothing may be
    // logged.
    std::string log;
  } cases[] = {
      {"no query", "", json, R"({"Name": "Anchor"})", 404, "", ""},
      {"other search", "?search=byId", json, R"({"Name": "Anchor"})", 404, "", ""},
      {"wrong content type", byName, "text/plain", R"({"Name": "Anchor"})", 404, "",
       "[REST] Scene: search has no json body!"},
      {"bad JSON", byName, json, R"({"Name": )", 400, "", "[REST] Scene: Bad Request for scene search!"},
      {"no name", byName, json, R"({"Other": "Anchor"})", 400, "", ""},
      {"name not a text", byName, json, R"({"Name": 5})", 400, "", "[REST] Scene: Bad Request for scene search!"},
      {"flag not a boolean", byName, json, R"({"Name": "Anchor", "IsMaterialPreview": 1})", 400, "",
       "[REST] Scene: Bad Request for scene search!"},
      {"found", byName, json, R"({"Name": "Anchor"})", 200, sceneA, ""},
      {"found, preview flag false", byName, json, R"({"Name": "Anchor", "IsMaterialPreview": false})", 200, sceneA,
       ""},
      {"material preview", byName, json, R"({"Name": "Anchor", "IsMaterialPreview": true})", 200, previewA1, ""},
      {"not found", byName, json, R"({"Name": "Nothing"})", 200, nilText, ""},
      {"name compared exactly", byName, json, R"({"Name": "anchor"})", 200, nilText, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture per case, so that a warning from an earlier case cannot satisfy a later one;
    // several cases expect the same text.
    kalvo::test::LogCapture capture;
    // The path names sceneB, which was never stored. The search still answers 200, so the scene in
    // the path plays no part in it.
    const HttpReply reply = server.send(
        {"POST", SceneServer::scenePath(sceneB, "search") + c.query, {}, {{"Content-Type", c.contentType}}, c.body});
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (!c.log.empty()) {
      EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, c.log)) << capture.text();
    }
    if (c.foundId.empty()) {
      continue;
    }
    const auto scene = parseJson(reply.body).at("Scene");
    EXPECT_EQ(scene.at("Id").as_string(), c.foundId);
    if (c.foundId == nilText) {
      // A search without a match still carries a Scene object, so a client tells the outcome by
      // the nil id and the absent Location header, not by the status.
      EXPECT_EQ(reply.body, R"({"Scene":{"Id":")" + nilText + R"(","Name":""}})");
      EXPECT_FALSE(reply.has("location"));
    } else {
      EXPECT_EQ(reply.header("Location"), "/pryden/v1/scenes/" + c.foundId);
      // The name in the reply is "scene", although the search matched on "Anchor": the name
      // searched for is the one from the render settings.
      EXPECT_EQ(scene.at("Name").as_string(), "scene");
    }
  }
}

// The status tells creation from replacement: 201 for the first PUT of an id, 200 for the next
// one.
TEST(SceneRestEndpointTest, SettingsPutCreatesTheSceneThenReplacesItsSettings) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA, editorViewport), 201);
  // Changes both the render target and the document scene, so the GET below can tell replaced
  // settings from the first ones.
  ASSERT_EQ(server.putScene(sceneA, materialPreview, sceneB), 200);
  EXPECT_EQ(server.repository.getScenes().size(), 1u);

  const HttpReply reply = server.get(SceneServer::scenePath(sceneA, "settings"));
  ASSERT_EQ(reply.status, 200);
  const auto scene = parseJson(reply.body).at("Scene");
  EXPECT_EQ(scene.at("Id").as_string(), sceneA);
  EXPECT_EQ(scene.at("RenderTarget").as_integer(), materialPreview);
  EXPECT_EQ(scene.at("DocumentSceneId").as_string(), sceneB);
  // sceneB was named as the document scene above. That neither requires the scene to exist nor
  // creates it.
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneB, "settings")).status, 404);
}

TEST(SceneRestEndpointTest, RefusedSettingsLeaveNoSceneBehindAndKeepStoredSettings) {
  // A body with a matching id, so the plain text case below is refused for its content type and
  // not for its content.
  const std::string scene = R"({"Scene": {"Id": ")" + sceneA + R"(", "RenderTarget": 3}})";
  // Ordered by how far the request gets: content type, JSON syntax, the fields of the record, the
  // id against the path, and last the background image. The image case answers 422 instead of 400,
  // as its JSON is well formed and its id matches.
  const struct {
    const char* name;
    std::string contentType;
    std::string body;
    int status;
    std::string log;
  } cases[] = {
      {"plain text", "text/plain", scene, 400, "[REST] PUT Scene: Request has no JSON body!"},
      {"malformed JSON", "application/json", R"({"Scene": {"Id": )", 400, "[REST] malformed JSON body"},
      {"no scene object", "application/json", R"({"Other": {}})", 400,
       "[REST] PUT Scene: Bad Reqeust for Scene settings!"},
      {"empty scene object", "application/json", R"({"Scene": {}})", 400,
       "[REST] PUT Scene: Bad Reqeust for Scene settings!"},
      {"id not a text", "application/json", R"({"Scene": {"Id": 5}})", 400,
       "[REST] PUT Scene: Bad Reqeust for Scene settings!"},
      {"malformed id", "application/json", R"({"Scene": {"Id": "not-a-uuid"}})", 400,
       "[REST] PUT Scene: Bad Reqeust for Scene settings!"},
      {"field of the wrong type", "application/json",
       R"({"Scene": {"Id": ")" + sceneA + R"(", "RenderTarget": "three"}})", 400,
       "[REST] PUT Scene: Bad Reqeust for Scene settings!"},
      {"body names another scene", "application/json", R"({"Scene": {"Id": ")" + sceneB + R"("}})", 400,
       "[REST] PUT Scene: the body's scene id " + sceneB + " is not the path's " + sceneA},
      {"background image the renderer would not open", "application/json",
       R"({"Scene": {"Id": ")" + sceneA + R"(", "Background": {"BackgroundTexture": "/etc/hostname"}}})", 422,
       "[REST] PUT Scene: refused, image \"/etc/hostname\": outside the texture folders"},
  };
  // Runs the table once against an empty server and once with the scene stored. The cases of a
  // pass share one server, so a refused request that did store something would also disturb the
  // cases after it.
  for (const bool existing : {false, true}) {
    SceneServer server;
    if (existing) {
      ASSERT_EQ(server.putScene(sceneA, editorViewport), 201);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", existing scene" : ", new scene"));
      kalvo::test::LogCapture capture;
      EXPECT_EQ(server.put(SceneServer::scenePath(sceneA, "settings"), c.body, c.contentType).status, c.status);
      EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, c.log)) << capture.text();
      // One check for both passes: a refused PUT must not create the scene in the first and must
      // not remove it in the second.
      EXPECT_EQ(hasScene(server, sceneA), existing);
      // Guards the case whose body names sceneB: the id in the body must not create a scene
      // either.
      EXPECT_FALSE(hasScene(server, sceneB));
      if (existing) {
        const auto stored = parseJson(server.get(SceneServer::scenePath(sceneA, "settings")).body);
        // The stored render target has to survive even the bodies that were read in part before
        // they were refused.
        EXPECT_EQ(stored.at("Scene").at("RenderTarget").as_integer(), editorViewport);
      }
    }
  }
}

// Unlike a settings PUT, a version PUT never creates the scene: on an unknown id it answers 404
// and stores nothing.
TEST(SceneRestEndpointTest, VersionPutNeedsAKnownSceneAndAVersionRecord) {
  SceneServer server;
  const std::string version = R"({"Version": {"Application": "Cinema 4D", "Major": 2023, "Minor": 2}})";
  const std::string path = SceneServer::scenePath(sceneA, "version");
  EXPECT_EQ(server.put(path, version).status, 404);
  EXPECT_FALSE(hasScene(server, sceneA));

  ASSERT_EQ(server.putScene(sceneA), 201);
  // Shared by the four refused requests below. The second message is looked for after three of
  // them, so it shows that at least one logged it, not that all three did.
  kalvo::test::LogCapture capture;
  EXPECT_EQ(server.put(path, version, "text/plain").status, 400);
  EXPECT_TRUE(capture.contains("[REST] PUT Scene Version Information: no JSON body!")) << capture.text();
  // These three bodies lack the Version record, hold a field of the wrong type, and break off in
  // the middle of the JSON.
  EXPECT_EQ(server.put(path, R"({"Other": {}})").status, 400);
  EXPECT_EQ(server.put(path, R"({"Version": {"Major": "two"}})").status, 400);
  EXPECT_EQ(server.put(path, R"({"Version": )").status, 400);
  EXPECT_TRUE(capture.contains("[REST] PUT Scene: Bad Request for Version Information!")) << capture.text();

  // The record has no patch, build or suffix, so a PUT may leave those fields out.
  EXPECT_EQ(server.put(path, version).status, 200);
  const HttpReply reply = server.get(path);
  ASSERT_EQ(reply.status, 200);
  const auto stored = parseJson(reply.body).at("Version");
  EXPECT_EQ(stored.at("Application").as_string(), "Cinema 4D");
  EXPECT_EQ(stored.at("Major").as_integer(), 2023);
  EXPECT_EQ(stored.at("Minor").as_integer(), 2);
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneB, "version")).status, 404);
}

// Stores two scenes with previews of their own, so that the test shows both that the removal
// reaches the previews of sceneA and that it stops there.
TEST(SceneRestEndpointTest, DeleteRemovesTheSceneWithItsMaterialPreviews) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA), 201);
  ASSERT_EQ(server.putScene(previewA1, materialPreview, sceneA), 201);
  ASSERT_EQ(server.putScene(previewA2, materialPreview, sceneA), 201);
  ASSERT_EQ(server.putScene(sceneB), 201);
  ASSERT_EQ(server.putScene(previewB, materialPreview, sceneB), 201);

  // A scene is deleted through its settings path. The bare scene path and the version path answer
  // 404, and the count of five shows that neither removed anything.
  EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(sceneA)}).status, 404);
  EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(sceneA, "version")}).status, 404);
  EXPECT_EQ(server.repository.getScenes().size(), 5u);

  EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(sceneA, "settings")}).status, 200);
  EXPECT_FALSE(hasScene(server, sceneA));
  EXPECT_FALSE(hasScene(server, previewA1));
  EXPECT_FALSE(hasScene(server, previewA2));
  EXPECT_TRUE(hasScene(server, sceneB));
  EXPECT_TRUE(hasScene(server, previewB));
  // The render side hears of each removal on the scene's own queue.
  EXPECT_EQ(server.mainQueue.size(), 1u);
  // The two previews of sceneA are announced here, while the single entry on the main queue stands
  // for sceneA itself.
  EXPECT_EQ(server.previewQueue.size(), 2u);

  // Repeating the delete answers 404, as the scene is already gone; the nil id is treated like an
  // unknown scene.
  EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(sceneA, "settings")}).status, 404);
  EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(nilText, "settings")}).status, 404);
}

TEST(SceneRestEndpointTest, OnlyThePathNamesTheScene) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA), 201);
  // The list route has no scene placeholder: a query must not supply one.
  EXPECT_EQ(server.send({"DELETE", "/pryden/v1/scenes?sceneId=" + sceneA + "&action=settings"}).status, 404);
  EXPECT_TRUE(hasScene(server, sceneA));
  // The query asks for an action on a stored scene, yet the answer is the plain list. The empty
  // main queue below shows that no update was pushed.
  const HttpReply list = server.get("/pryden/v1/scenes?sceneId=" + sceneA + "&action=pushUpdate");
  EXPECT_EQ(list.status, 200);
  EXPECT_TRUE(parseJson(list.body).at("Scenes").is_array());
  EXPECT_EQ(server.mainQueue.size(), 0u);
  // The scene is in the path this time and just the action is in the query, which is still not
  // enough to delete it.
  EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(sceneA) + "?action=settings"}).status, 404);
  EXPECT_TRUE(hasScene(server, sceneA));
}

TEST(SceneRestEndpointTest, RequestsThatNameNoResourceAreDeclinedOrRefused) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA), 201);
  // A path that names nothing answers 404, an id that cannot be parsed 400, and an unsupported
  // method 405. Action words are compared with their case, so "Settings" is unknown. The POST case
  // carries a usable search query and body, so the action word alone is what turns it down.
  const struct {
    const char* name;
    RequestSpec request;
    int status;
  } cases[] = {
      {"unknown action", {"GET", SceneServer::scenePath(sceneA, "unknown")}, 404},
      {"record list of another endpoint", {"GET", SceneServer::scenePath(sceneA, "lights")}, 404},
      {"action with the nil scene", {"GET", SceneServer::scenePath(nilText, "settings")}, 404},
      {"action word in another case", {"GET", SceneServer::scenePath(sceneA, "Settings")}, 404},
      {"malformed scene id", {"GET", SceneServer::scenePath("not-a-uuid", "settings")}, 400},
      {"PUT of an unknown action", {"PUT", SceneServer::scenePath(sceneA, "render"), {},
                                    {{"Content-Type", "application/json"}}, "{}"}, 404},
      {"PUT with the nil scene", {"PUT", SceneServer::scenePath(nilText, "settings"), {},
                                  {{"Content-Type", "application/json"}}, "{}"}, 404},
      {"POST of another action", {"POST", SceneServer::scenePath(sceneA, "settings") + "?search=byName", {},
                                  {{"Content-Type", "application/json"}}, R"({"Name": "x"})"}, 404},
      {"a method nobody serves", {"PATCH", SceneServer::scenePath(sceneA)}, 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server.send(c.request).status, c.status);
  }
}

TEST(SceneRestEndpointTest, AnActionNameIsRegisteredOnce) {
  SceneServer server;
  ASSERT_EQ(server.putScene(sceneA), 201);
  // Handlers are added to this separate endpoint, so the one that serves the server's routes keeps
  // its own commands.
  SceneRestEndpoint endpoint(&server.api, server.gate);
  int calls = 0;
  // Answers 202 so that its replies can be told from the 200 of the built-in settings action. It
  // counts through a reference, so calls must outlive the endpoint's use of the handler.
  auto handler = [&calls](RestEndpointInterface*, web::http::http_request&, web::http::http_response& response,
                          const RestRouteResult&) {
    ++calls;
    response.set_status_code(202);
  };
  // The endpoint already has "settings" once constructed, so a caller cannot replace a built-in
  // action. A new name is accepted once and then protected in the same way.
  EXPECT_FALSE(endpoint.registerCommand(u"settings", handler));
  EXPECT_TRUE(endpoint.registerCommand(u"renderSnapshot", handler));
  EXPECT_FALSE(endpoint.registerCommand(u"renderSnapshot", handler));

  UploadManager uploads;
  for (const auto& [action, status] : {std::pair{"settings", 200}, std::pair{"renderSnapshot", 202}}) {
    SCOPED_TRACE(action);
    web::http::http_request request(web::http::methods::GET);
    request.set_request_uri(SceneServer::scenePath(sceneA, action));
    // The route result is empty, so the endpoint has to take the scene and the action from the
    // request URI set above.
    const auto response = endpoint.handleRequest(AsyncRequestData::Type::Get, request, RestRouteResult{}, uploads,
                                                 nullptr);
    EXPECT_EQ(response.status_code(), status);
  }
  // Just the "renderSnapshot" request reached the handler; a count of 2 would mean that the
  // refused registration had taken over "settings".
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pryden::shared
