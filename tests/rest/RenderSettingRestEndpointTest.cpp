/*
 * Checks the endpoint for a scene's render settings, of which the scene holds a single record and
 * not a list by id. The tests send requests through the fixture and read the scene name back from
 * the repository to see whether the stored record changed. Most refusal checks first store a known
 * record, so that "nothing changed" can be told from "nothing was there". The last test also adds
 * a texture folder to the shared ImageResourceManager, since image paths are judged against its
 * roots.
 */
#include "rest/RenderSettingRestEndpoint.h"

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneRepository.h"
#include "renderer/targets/ImageResourceManager.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::logging::Level;

// The scene name serves as the label by which tests recognise which PUT was stored.
std::string jsonBody(Identifier id, const std::string& sceneName) {
  RenderSettings settings(id);
  settings.sceneName = sceneName;
  return writeRenderSettings(settings).serialize();
}

class RenderSettingRestEndpointTest : public ::testing::Test {
protected:
  std::string path(const std::string& id, const std::string& action = "settings") const {
    return fixture.scenePath() + "/renderSettings/" + id + "/" + action;
  }
  // Gives an empty string when the scene has no settings, so tests store names that are not empty.
  std::string storedName() {
    const auto& settings = fixture.scene()->getDescription().getRenderSettings();
    return settings ? settings->sceneName : std::string{};
  }

  kalvo::test::SceneFixture fixture;
  kalvo::test::LogCapture log;
};

// The id counts differently per method: with settings stored under 3, a GET of 4 still returns
// them, while a DELETE of 4 answers 404 and removes nothing.
TEST_F(RenderSettingRestEndpointTest, StoresAndReturnsTheScenesOneRecord) {
  // Before the first PUT there is no record to return, whatever the id.
  EXPECT_EQ(fixture.get(path("3")).status, 404);
  EXPECT_EQ(fixture.put(path("3"), jsonBody(3, "Shot"), "application/json").status, 201);
  EXPECT_EQ(storedName(), "Shot");
  for (const std::string id : {"3", "4"}) {
    SCOPED_TRACE(id);
    const auto reply = fixture.get(path(id));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(web::json::value::parse(reply.body).has_field("RenderSetting")) << reply.body;
  }
  // Removing another id would tell the render side that settings it still has are gone.
  EXPECT_EQ(fixture.del(path("4")).status, 404);
  EXPECT_EQ(storedName(), "Shot");
  EXPECT_EQ(fixture.del(path("3")).status, 200);
  EXPECT_EQ(storedName(), "");
  EXPECT_EQ(fixture.get(path("3")).status, 404);
}

TEST_F(RenderSettingRestEndpointTest, RefusesEveryWordButSettings) {
  ASSERT_EQ(fixture.put(path("3"), jsonBody(3, "Shot"), "application/json").status, 201);
  // The word is matched exactly, including case and length. "%73ettings" is "settings" with its
  // first letter percent-encoded, and that spelling is refused as well.
  for (const std::string word : {"Settings", "setting", "settings2", "anything", "render", "%73ettings"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(fixture.get(path("3", word)).status, 404);
    EXPECT_EQ(fixture.put(path("3", word), jsonBody(3, "Other"), "application/json").status, 404);
    EXPECT_EQ(fixture.del(path("3", word)).status, 404);
  }
  // Ids that name no record are not found; text that is no id at all is the client's error.
  for (const auto& [id, status] : {std::pair<std::string, int>{"0", 404}, {"abc", 400}, {"18446744073709551615", 404}}) {
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit value. It is well-formed, so it gives
    // 404 and not 400, even for GET, which answers an ordinary foreign id such as 4 with the
    // stored record.
    SCOPED_TRACE(id);
    EXPECT_EQ(fixture.get(path(id)).status, status);
    EXPECT_EQ(fixture.put(path(id), jsonBody(3, "Other"), "application/json").status, status);
    EXPECT_EQ(fixture.del(path(id)).status, status);
  }
  // None of the refused PUTs, which carried "Other", may have reached the scene.
  EXPECT_EQ(storedName(), "Shot");
  EXPECT_EQ(fixture.send({"POST", path("3")}).status, 405);
}

// The cases share the status 400, so the logged text is what tells the reasons apart.
TEST_F(RenderSettingRestEndpointTest, RefusesBodiesThatAreNoRenderSettingsOfThePath) {
  ASSERT_EQ(fixture.put(path("3"), jsonBody(3, "before"), "application/json").status, 201);
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
    std::string logged;
  } cases[] = {
      {"not JSON", jsonBody(3, "x"), "text/plain", "[REST] PUT RenderSettings: no JSON body!"},
      {"malformed", "{\"RenderSetting\": [", "application/json", "[REST] PUT RenderSettings: Bad Request!"},
      {"no render settings", "{\"Light\": {\"Id\": 3}}", "application/json",
       "[REST] PUT RenderSettings: could not parse JSON!"},
      {"another id", jsonBody(4, "x"), "application/json",
       "[REST] PUT RenderSettings: the body's id 4 is not the path's id 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a message left by an earlier case could satisfy the check.
    log.clear();
    EXPECT_EQ(fixture.put(path("3"), c.body, c.contentType).status, 400);
    EXPECT_TRUE(log.contains(Level::Warning, c.logged)) << log.text();
  }
  EXPECT_EQ(storedName(), "before");
  log.clear();
  EXPECT_EQ(fixture.put("/pryden/v1/scenes/11111111-2222-3333-4444-555555555555/renderSettings/3/settings",
                        jsonBody(3, "x"), "application/json")
                .status,
            404);
  // Unlike the PUT of a camera, light or volume, this one writes no warning under its tag when the
  // scene is unknown.
  EXPECT_FALSE(log.contains(Level::Warning, "[REST] PUT RenderSettings")) << log.text();
}

// Render settings whose environment image must never be opened are refused whole (422 with the
// reason); the stored settings stay. A missing environment image costs them only that image.
TEST_F(RenderSettingRestEndpointTest, AnEnvironmentImageOutsideTheFoldersRefusesThemAndAMissingOneIsLeftOut) {
  ASSERT_EQ(fixture.put(path("3"), jsonBody(3, "Shot"), "application/json").status, 201);
  RenderSettings settings(3);
  settings.sceneName = "Sky";
  // An absolute path outside the texture folders. The PUT is refused as a whole, so the new name
  // "Sky" must not be stored either.
  settings.environmentTexture = "/etc/hostname";
  const auto reply = fixture.put(path("3"), writeRenderSettings(settings).serialize(), "application/json");
  EXPECT_EQ(reply.status, 422);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] PUT RenderSettings: refused, image \"/etc/hostname\": outside the "
                                           "texture folders"))
      << log.text();
  EXPECT_NE(reply.body.find("outside the texture folders"), std::string::npos) << reply.body;
  EXPECT_EQ(storedName(), "Shot");

  const kalvo::test::ScratchFolder textures;
  // Added after the refused PUT, so that the next path lies inside a texture folder and passes the
  // check that stopped the first one.
  ImageResourceManager::getInstance().getTextureRoots().addRoot(textures.path());
  // No such file is created in the folder, so opening it fails.
  const std::string missing = (textures.path() / "sky.hdr").string();
  settings.environmentTexture = missing;
  log.clear();
  EXPECT_EQ(fixture.put(path("3"), writeRenderSettings(settings).serialize(), "application/json").status, 201);
  EXPECT_EQ(storedName(), "Sky");
  const auto stored = fixture.scene()->getDescription().getRenderSettings();
  ASSERT_NE(stored, nullptr);
  // The path is emptied in the stored copy while the name "Sky" is kept, which is the difference
  // between leaving an image out and refusing the settings.
  EXPECT_EQ(stored->environmentTexture, "");
  // The expected text ends at the opening bracket because the reason that follows is not part of
  // the check.
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] PUT RenderSettings: image \"" + missing + "\" does not open ("))
      << log.text();
}

}  // namespace
}  // namespace pryden::shared
