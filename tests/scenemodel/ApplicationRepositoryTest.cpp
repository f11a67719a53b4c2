/*
 * Checks the collection of scenes kept by id: creating on demand, adding a description, searching
 * by id or name, and removing. Scenes are handed out as shared pointers, so the tests compare
 * pointers to tell the same scene from an equal one. Two fixed ids serve as the known and the
 * other scene, and two helpers give a scene the name and the render target that the name search
 * looks at.
 */
#include "scenemodel/ApplicationRepository.h"

#include <gtest/gtest.h>

#include "base/data/Text.h"

namespace pryden::shared {
namespace {

using quillo::data::uuidFromString;

const quillo::data::Uuid kFirst = uuidFromString("11111111-1111-4111-8111-111111111111");
const quillo::data::Uuid kSecond = uuidFromString("22222222-2222-4222-8222-222222222222");

// The scene's name is part of its render settings, so naming a scene means storing a settings
// record. A failed ASSERT here leaves only this helper, not the calling test.
void nameScene(SceneRepository& scene, const char* name) {
  auto settings = std::make_shared<RenderSettings>(1);
  settings->sceneName = name;
  ASSERT_TRUE(scene.upsertRenderSettings(settings));
}

// Changes one field of a copy and stores the whole record again, so the other scene settings are
// kept.
void makePreview(SceneRepository& scene) {
  SceneSettings settings = scene.getDescription().getSceneSettings();
  settings.renderTarget = static_cast<std::int32_t>(SceneRenderTarget::MaterialPreview);
  scene.setSceneSettings(settings);
}

TEST(ApplicationRepositoryTest, GetOrCreateKeepsOneRepositoryPerScene) {
  ApplicationRepository repository;
  auto first = repository.getOrCreateScene(kFirst);
  EXPECT_EQ(repository.getOrCreateScene(kFirst), first);
  EXPECT_EQ(repository.getScenes().size(), 1u);
  EXPECT_EQ(first->getDescription().getSceneId(), kFirst);
  EXPECT_EQ(repository.findScene(kFirst), first);
  EXPECT_EQ(repository.findScene(kSecond), nullptr);
}

TEST(ApplicationRepositoryTest, AddSceneDoesNotMergeIntoAKnownScene) {
  ApplicationRepository repository;
  auto known = repository.getOrCreateScene(kFirst);
  SceneDescription description(kFirst);
  description.upsertLight(std::make_shared<Light>(5));
  // The known scene wins: its pointer comes back and light 5 from the description is dropped.
  EXPECT_EQ(repository.addScene(description), known);
  EXPECT_TRUE(known->getDescription().getLights().empty());

  SceneDescription other(kSecond);
  other.upsertLight(std::make_shared<Light>(5));
  auto added = repository.addScene(other);
  EXPECT_NE(added->findLight(5), nullptr);
  EXPECT_EQ(repository.findScene(kSecond), added);
}

TEST(ApplicationRepositoryTest, FindSceneByName) {
  ApplicationRepository repository;
  auto kitchen = repository.getOrCreateScene(kFirst);
  nameScene(*kitchen, "Küche");
  auto unnamedPreview = repository.getOrCreateScene(kSecond);
  makePreview(*unnamedPreview);
  // Name and preview flag must both match, and case counts. A scene without a name answers to
  // "Undefined".
  const struct {
    std::u16string name;
    bool preview;
    std::shared_ptr<SceneRepository> expected;
  } cases[] = {
      {u"Küche", false, kitchen},     {u"Küche", true, nullptr},  {u"Undefined", true, unnamedPreview},
      {u"Undefined", false, nullptr}, {u"küche", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(quillo::data::wstringToString(c.name) + (c.preview ? " preview" : ""));
    EXPECT_EQ(repository.findSceneByName(c.name, c.preview), c.expected);
  }
}

TEST(ApplicationRepositoryTest, RemovedScenesStayWithTheirHolders) {
  ApplicationRepository repository;
  EXPECT_FALSE(repository.removeScene(kFirst));
  auto scene = repository.getOrCreateScene(kFirst);
  auto clock = scene->getFrameClock();
  EXPECT_TRUE(repository.removeScene(kFirst));
  EXPECT_EQ(repository.findScene(kFirst), nullptr);
  // After this the test holds nothing but the clock.
  scene.reset();
  clock->advance(0, 3);  // still valid: the clock is shared, not owned by the repository alone
  EXPECT_EQ(clock->currentFrame(), 3);
}

}  // namespace
}  // namespace pryden::shared
