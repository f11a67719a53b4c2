/*
 * Checks the JSON list of scenes that writeSceneListJson builds from an ApplicationRepository and
 * a path prefix. Scenes are created in the repository by id, then given render settings or scene
 * settings, and the written entries are compared with that input. No repository and a repository
 * without scenes give the same JSON null.
 */
#include "scenemodel/SceneListJson.h"

#include <gtest/gtest.h>

#include "scenemodel/ApplicationRepository.h"

namespace pryden::shared {
namespace {

using quillo::data::uuidFromString;

const quillo::data::Uuid kMain = uuidFromString("a0a0a0a0-0000-4000-8000-000000000001");
const quillo::data::Uuid kPreview = uuidFromString("b0b0b0b0-0000-4000-8000-000000000002");
const quillo::data::Uuid kDocument = uuidFromString("c0c0c0c0-0000-4000-8000-000000000003");

TEST(SceneListJsonTest, NothingListedGivesNull) {
  EXPECT_TRUE(writeSceneListJson(nullptr, u"/api/").is_null());
  ApplicationRepository repository;
  EXPECT_TRUE(writeSceneListJson(&repository, u"/api/").is_null());
}

TEST(SceneListJsonTest, ListsEveryScene) {
  ApplicationRepository repository;
  auto main = repository.getOrCreateScene(kMain);
  auto settings = std::make_shared<RenderSettings>(1);
  settings->sceneName = "Living room";
  ASSERT_TRUE(main->upsertRenderSettings(settings));
  auto preview = repository.getOrCreateScene(kPreview);
  // This is a copy, so the edits below reach the scene only through setSceneSettings.
  SceneSettings previewSettings = preview->getDescription().getSceneSettings();
  previewSettings.renderTarget = static_cast<std::int32_t>(SceneRenderTarget::MaterialPreview);
  previewSettings.documentSceneId = kDocument;
  preview->setSceneSettings(previewSettings);

  const web::json::value list = writeSceneListJson(&repository, u"/kalvo/");
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  // Entries are told apart by id, so the test does not depend on the order of the list.
  for (const auto& entry : list.as_array()) {
    const std::string id = entry.at("Id").as_string();
    SCOPED_TRACE(id);
    EXPECT_EQ(entry.at("Href").as_string(), "/kalvo/scenes/" + id + "/");
    // The flag is written as the number 0 or 1; a JSON boolean would fail here.
    ASSERT_TRUE(entry.at("isMaterialPreview").is_integer());
    if (id == quillo::data::uuidToString(kMain)) {
      EXPECT_EQ(entry.at("Name").as_string(), "Living room");
      EXPECT_EQ(entry.at("isMaterialPreview").as_integer(), 0);
      // A scene without a document scene leaves the field out.
      EXPECT_FALSE(entry.has_field("DocumentSceneId"));
    } else {
      EXPECT_EQ(id, quillo::data::uuidToString(kPreview));
      EXPECT_EQ(entry.at("Name").as_string(), "Undefined");
      EXPECT_EQ(entry.at("isMaterialPreview").as_integer(), 1);
      EXPECT_EQ(entry.at("DocumentSceneId").as_string(), quillo::data::uuidToString(kDocument));
    }
  }
}

}  // namespace
}  // namespace pryden::shared
