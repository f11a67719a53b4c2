/*
 * Drives the material routes of a test scene over HTTP and compares the answers with what the
 * scene then holds. Materials are written to JSON, sent with PUT and looked up again by id or read
 * back with GET. Beyond storing, listing and deleting, the tests cover the query that redirects a
 * PUT to the preview material, bodies that do not fit the path, and image references. The image
 * test needs real files, a FIFO and a link on disk, and registers its folder as a texture root
 * before the first PUT.
 */
#include "rest/MaterialRestEndpoint.h"

#include <filesystem>

#include <sys/stat.h>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/SceneRepository.h"
#include "renderer/targets/ImageResourceManager.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::logging::Level;

std::string jsonBody(Identifier id, const std::string& name) {
  MaterialSettings material(id);
  material.Name = name;
  return writeMaterialSettings(material).serialize();
}

class MaterialRestEndpointTest : public ::testing::Test {
protected:
  std::string materials() const { return fixture.scenePath() + "/materials"; }
  // The tail holds id and action, and may hold more, so that tests can also address actions the
  // endpoint does not serve.
  kalvo::test::HttpReply putJson(const std::string& pathTail, const std::string& body,
                                 const std::string& contentType = "application/json") const {
    return fixture.put(materials() + "/" + pathTail, body, contentType);
  }
  // Gives an empty string for a missing material as well as for one without a name. The tests
  // therefore store non-empty names and read "" as "not stored".
  std::string nameOf(Identifier id) {
    const auto material = fixture.scene()->findMaterial(id);
    return material ? material->Name : std::string{};
  }

  kalvo::test::SceneFixture fixture;
  kalvo::test::LogCapture log;
};

TEST_F(MaterialRestEndpointTest, StoresListsAndReturnsMaterials) {
  // An empty list is the JSON literal null, not an empty array.
  EXPECT_EQ(fixture.get(materials()).body, "null");
  EXPECT_EQ(putJson("7/settings", jsonBody(7, "red")).status, 201);
  EXPECT_EQ(nameOf(7), "red");
  const auto one = fixture.get(materials() + "/7/settings");
  EXPECT_EQ(one.status, 200);
  EXPECT_TRUE(web::json::value::parse(one.body).has_field("Material")) << one.body;
  const auto list = web::json::value::parse(fixture.get(materials()).body);
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(fixture.get(materials() + "/8/settings").status, 404);
}

TEST_F(MaterialRestEndpointTest, PreviewReplacementTakesThePreviewMaterialsId) {
  // Path and body carry id 7 in each row, and storedUnder is where the material must end up. With
  // preview id 40 and the exact value PreviewMaterial it is 40; with preview id 0, or with the
  // value in another case, it stays 7.
  const struct {
    const char* name;
    Identifier previewId;
    std::string query;
    Identifier storedUnder;
  } cases[] = {
      {"preview material set", 40, "?replace=PreviewMaterial", 40},
      {"no preview material", 0, "?replace=PreviewMaterial", 7},
      {"another replace value", 40, "?replace=previewMaterial", 7},
      {"no query", 40, "", 7},
      {"replace among other keys", 40, "?x=1&replace=PreviewMaterial", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A scene of its own for each row keeps the count below at one and the preview id from
    // carrying over.
    kalvo::test::SceneFixture scene;
    // Works on a copy, so the changed preview id takes effect only through setSceneSettings.
    auto settings = scene.scene()->getDescription().getSceneSettings();
    settings.previewMaterialId = c.previewId;
    scene.scene()->setSceneSettings(settings);
    EXPECT_EQ(scene.put(scene.scenePath() + "/materials/7/settings" + c.query, jsonBody(7, "shown"), "application/json")
                  .status,
              201);
    const auto stored = scene.scene()->findMaterial(c.storedUnder);
    // Ends the test before the null pointer would be dereferenced on the next line.
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name, "shown");
    // Exactly one material: a redirected PUT must not store it under 7 as well as under 40.
    EXPECT_EQ(scene.scene()->getDescription().getMaterials().size(), 1u);
  }
}

TEST_F(MaterialRestEndpointTest, ServesTheSettingsActionOnly) {
  // The body is valid and matches the path, so the unknown action alone causes the 404, and the
  // next line shows that nothing was stored.
  EXPECT_EQ(putJson("7/anything", jsonBody(7, "red")).status, 404);
  EXPECT_EQ(nameOf(7), "");
  ASSERT_EQ(putJson("7/settings", jsonBody(7, "red")).status, 201);
  // Material 7 exists here; a delete with an unknown action must leave it in place.
  EXPECT_EQ(fixture.del(materials() + "/7/anything").status, 404);
  EXPECT_EQ(nameOf(7), "red");
  EXPECT_EQ(fixture.del(materials() + "/8/settings").status, 404);
  EXPECT_EQ(fixture.del(materials() + "/7/settings").status, 200);
  EXPECT_EQ(nameOf(7), "");
  // The material is already deleted, so 405 instead of 404 shows that the method is refused
  // whatever the id.
  EXPECT_EQ(fixture.send({"POST", materials() + "/7/settings"}).status, 405);
}

TEST_F(MaterialRestEndpointTest, RefusesBodiesThatAreNoMaterialOfThePath) {
  // Stored first so that the end of the test can tell whether a refused body overwrote or removed
  // it.
  ASSERT_EQ(putJson("7/settings", jsonBody(7, "before")).status, 201);
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
    std::string logged;
  } cases[] = {
      {"not JSON", jsonBody(7, "x"), "text/plain", "[REST] PUT Material: no JSON body!"},
      {"malformed", "{\"Material\": {", "application/json", "[REST] PUT Material: Bad Request!"},
      {"no material", "{\"Light\": {\"Id\": 7}}", "application/json", "[REST] PUT Material: Could not parse JSON!"},
      {"another id", jsonBody(8, "x"), "application/json", "[REST] PUT Material: the body's id 8 is not the path's id 7"},
      {"id 0", jsonBody(0, "x"), "application/json", "[REST] PUT Material: the body's id 0 is not the path's id 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps a warning of the previous row from passing for this one.
    log.clear();
    EXPECT_EQ(putJson("7/settings", c.body, c.contentType).status, 400);
    EXPECT_TRUE(log.contains(Level::Warning, c.logged)) << log.text();
  }
  EXPECT_EQ(nameOf(7), "before");
  // The body with id 8 must not be stored under its own id either.
  EXPECT_EQ(nameOf(8), "");
  // Body and path agree here, so the 404 is due to the scene id, which is not the fixture's scene.
  EXPECT_EQ(fixture.put("/pryden/v1/scenes/11111111-2222-3333-4444-555555555555/materials/7/settings",
                        jsonBody(7, "x"), "application/json")
                .status,
            404);
}

// A material naming an image that must never be opened (outside the texture folders, a form refused
// for safety) is refused whole, with the reason in the log and in the answer. One naming a file
// that does not open is stored with that slot empty and one warning naming the file: a missing
// texture is ordinary in a user's scenes. Images below the texture folders and uploaded images are
// stored as sent.
TEST_F(MaterialRestEndpointTest, ImagesThatMustNotOpenRefuseTheMaterialAndMissingOnesEmptyTheirSlot) {
  const kalvo::test::ScratchFolder textures;
  // The content is no image at all: storing a material asks whether the file opens, not whether it
  // decodes.
  const std::string inside = textures.write("wood.png", "not checked for pixels").string();
  std::filesystem::create_directory(textures.file("folder"));
  // Opening a FIFO for reading normally blocks until a writer appears, so a PUT that simply opened
  // it could hang. The .png name makes it look like an ordinary texture.
  ASSERT_EQ(::mkfifo(textures.file("pipe.png").c_str(), 0600), 0);
  // This folder is not registered as a texture root, so paths in it count as outside.
  const kalvo::test::ScratchFolder elsewhere;
  // The link lies inside the texture folder, but its target is outside and does not exist. It is
  // expected to count as a file that does not open, not as a refusal.
  std::filesystem::create_symlink(elsewhere.path() / "gone.png", textures.file("escape.png"));
  // Has to come before the first PUT; otherwise the file used as the good texture would itself lie
  // outside the texture folders.
  ImageResourceManager::getInstance().getTextureRoots().addRoot(textures.path());
  // Place matters before existence: missing.png is refused with 422 in the other folder, but below
  // the texture folder it gives 201 and an emptied slot.
  const struct {
    const char* name;
    std::string href;
    int status;
    // 422: the reason answered; 201: the stored slot ("" when emptied).
    std::string expected;
  } cases[] = {
      {"outside the texture folders", "/etc/hostname", 422, "outside the texture folders"},
      {"missing outside the texture folders", (elsewhere.path() / "missing.png").string(), 422,
       "outside the texture folders"},
      {"a FIFO", textures.file("pipe.png").string(), 422, "not a regular file"},
      {"another scheme", "http://example.com/wood.png", 422, "not a file name"},
      {"missing below a texture folder", (textures.path() / "missing.png").string(), 201, ""},
      {"a folder", textures.file("folder").string(), 201, ""},
      {"a link to nothing", textures.file("escape.png").string(), 201, ""},
      {"below a texture folder", inside, 201, inside},
      {"an uploaded image", "shader://wood", 201, "shader://wood"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The delete after this removes what a previous 201 row stored. Its status is ignored, because
    // in the first row and after a 422 there is nothing to delete.
    log.clear();
    (void)fixture.del(materials() + "/7/settings");
    MaterialSettings material(7);
    material.Name = "textured";
    // This slot holds a good image in each row and only the glossiness slot varies, so a 422 shows
    // that one bad image refuses the whole material.
    material.Reflectance.Texture.Href = inside;
    material.Reflectance.Enabled = true;
    material.Reflectance.GlossinessTexture.Href = c.href;
    const auto reply = putJson("7/settings", writeMaterialSettings(material).serialize());
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 422) {
      // An empty name means that nothing was stored, not even the parts that were valid.
      EXPECT_EQ(nameOf(7), "");
      EXPECT_TRUE(log.contains(Level::Warning, "[REST] PUT Material: refused, image \"" + c.href + "\": " + c.expected))
          << log.text();
      const auto body = web::json::value::parse(reply.body);
      EXPECT_NE(body.at("Error").as_string().find(c.expected), std::string::npos) << reply.body;
      // Nothing was stored, so there is nothing to read back.
      continue;
    }
    // A file that does not open costs the material nothing but that slot: read back, the slot is
    // empty and everything else is as sent.
    const auto readBack = parseMaterialSettings(web::json::value::parse(fixture.get(materials() + "/7/settings").body));
    // A body that does not parse would give a null pointer, which the following lines dereference.
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(readBack->Name, "textured");
    EXPECT_EQ(readBack->Reflectance.Texture.Href, inside);
    EXPECT_EQ(readBack->Reflectance.GlossinessTexture.Href, c.expected);
    EXPECT_TRUE(readBack->Reflectance.Enabled);
    // Ends at the opening parenthesis, which leaves the reason inside it open.
    const std::string warning = "[REST] PUT Material: image \"" + c.href + "\" does not open (";
    EXPECT_EQ(log.contains(Level::Warning, warning), c.expected.empty()) << log.text();
  }
}

}  // namespace
}  // namespace pryden::shared
