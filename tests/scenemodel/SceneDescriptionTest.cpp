/*
 * Checks the container that holds a scene's settings, camera, lights and images as shared pointers
 * under their ids or names. Updating an entry swaps the pointer in the container and leaves the
 * old record unchanged, so a copied description can share records with its source and still be
 * edited separately. Images differ from lights in that their modification hash decides whether an
 * update takes place.
 */
#include "scenemodel/SceneDescription.h"

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

const quillo::data::Uuid kScene = quillo::data::uuidFromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

// The name is the key in the image table and the modification hash tells two versions of the same
// image apart, so these two fields are enough here.
std::shared_ptr<quillo::cg::Image> makeImage(const char* name, std::uint64_t modification) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->modificationHash = modification;
  return image;
}

TEST(SceneDescriptionTest, NewDescription) {
  SceneDescription description(kScene);
  EXPECT_EQ(description.getSceneId(), kScene);
  EXPECT_EQ(description.getSceneSettings().id, kScene);
  EXPECT_EQ(description.getCamera(), nullptr);
  EXPECT_EQ(description.getRenderSettings(), nullptr);
  EXPECT_EQ(description.getSceneName(), "Undefined");
}

// "Undefined" means that there are no render settings at all; settings with an empty scene name
// give an empty string.
TEST(SceneDescriptionTest, SceneNameComesFromTheRenderSettings) {
  SceneDescription description(kScene);
  auto settings = std::make_shared<RenderSettings>(1);
  description.setRenderSettings(settings);
  EXPECT_EQ(description.getSceneName(), "") << "an empty name is still the render settings' name";
  auto named = std::make_shared<RenderSettings>(1);
  named->sceneName = "Kitchen";
  description.setRenderSettings(named);
  EXPECT_EQ(description.getSceneName(), "Kitchen");
  description.setRenderSettings(nullptr);
  EXPECT_EQ(description.getSceneName(), "Undefined");
}

TEST(SceneDescriptionTest, UpsertReplacesThePointerOnly) {
  SceneDescription description(kScene);
  auto first = std::make_shared<Light>(3);
  first->source.intensity = 1.0f;
  description.upsertLight(first);
  auto second = std::make_shared<Light>(3);
  second->source.intensity = 2.0f;
  description.upsertLight(second);
  EXPECT_EQ(description.getLights().size(), 1u);
  EXPECT_EQ(description.findLight(3), second);
  EXPECT_EQ(first->source.intensity, 1.0f);
  EXPECT_TRUE(description.hasLight(3));
  EXPECT_TRUE(description.eraseLight(3));
  // Erasing reports whether something was removed, so the second call for the same id returns
  // false.
  EXPECT_FALSE(description.eraseLight(3));
  EXPECT_FALSE(description.hasLight(3));
}

TEST(SceneDescriptionTest, CopiesShareRecordsButNotMaps) {
  SceneDescription original(kScene);
  auto light = std::make_shared<Light>(3);
  original.upsertLight(light);
  SceneDescription copy(original);
  EXPECT_EQ(copy.findLight(3), light);
  // Replaces the light in the copy only. Had the two descriptions shared their map, the original
  // would now return the new pointer.
  copy.upsertLight(std::make_shared<Light>(3));
  EXPECT_EQ(original.findLight(3), light);
  copy.eraseLight(3);
  EXPECT_TRUE(original.hasLight(3));
}

TEST(SceneDescriptionTest, ImageTable) {
  SceneDescription description(kScene);
  auto first = makeImage("wood.png", 7);
  EXPECT_TRUE(description.upsertImage(first));
  // The same name and hash 7 again: the update is refused and the table keeps the first pointer,
  // as the next line checks. Hash 8 below replaces it, and a null image is refused without
  // changing the table.
  EXPECT_FALSE(description.upsertImage(makeImage("wood.png", 7))) << "same modification hash";
  EXPECT_EQ(description.findImage("wood.png"), first);
  auto changed = makeImage("wood.png", 8);
  EXPECT_TRUE(description.upsertImage(changed));
  EXPECT_EQ(description.findImage("wood.png"), changed);
  EXPECT_FALSE(description.upsertImage(nullptr));
  EXPECT_EQ(description.getImages().size(), 1u);
  EXPECT_TRUE(description.hasImage("wood.png"));
  EXPECT_EQ(description.findImage("stone.png"), nullptr);
  description.resetImages();
  EXPECT_FALSE(description.hasImage("wood.png"));
}

}  // namespace
}  // namespace pryden::shared
