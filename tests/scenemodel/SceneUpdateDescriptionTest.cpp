/*
 * Checks what a SceneUpdateDescription holds after it is built from a SceneRepository, and what
 * building it does to that repository. The constructor takes the pending manifest and keeps a
 * snapshot of the scene, from which the change lists for meshes and instances are made. Tests
 * therefore fill the repository first and then build; where they need a known starting state, they
 * call takeManifest in between, which stands for an earlier hand-over. Later upserts and deletions
 * belong to the next update. The frame clock is the exception to the snapshot: updates of one
 * scene share it, and it outlives the scene.
 */
#include "scenemodel/SceneUpdateDescription.h"

#include <functional>

#include <gtest/gtest.h>

#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneRepository.h"
#include "detail/SceneFixtures.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::logging::Level;
using test::makeInstance;
using test::makeMesh;

const quillo::data::Uuid kScene = quillo::data::uuidFromString("5e5e5e5e-1234-4abc-8def-00000000abcd");

std::shared_ptr<quillo::cg::Image> makeImage(const char* name) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->modificationHash = 1;
  return image;
}

class SceneUpdateDescriptionTest : public testing::Test {
protected:
  // Not a plain getter: each call takes the pending manifest out of m_repository, so a second call
  // without a change in between gives an empty update. The null argument means no render output.
  SceneUpdateDescription build() { return SceneUpdateDescription(m_repository, nullptr); }

  SceneRepository m_repository{kScene};
};

TEST_F(SceneUpdateDescriptionTest, TakesTheManifestOnce) {
  ASSERT_TRUE(m_repository.upsertLight(std::make_shared<Light>(3)));
  ASSERT_TRUE(m_repository.upsertImage(makeImage("a.png")));
  const SceneUpdateDescription first = build();
  ASSERT_NE(first.getManifest(), nullptr);
  EXPECT_TRUE(first.hasLightChanges());
  EXPECT_FALSE(m_repository.hasManifest());
  EXPECT_TRUE(first.getScene().hasImage("a.png"));
  EXPECT_FALSE(m_repository.getDescription().hasImage("a.png")) << "images travel in one update only";

  // An image on its own does not open a manifest, so the next build finds none although the
  // repository has something new.
  ASSERT_TRUE(m_repository.upsertImage(makeImage("b.png")));
  kalvo::test::LogCapture capture;
  const SceneUpdateDescription second = build();
  EXPECT_EQ(second.getManifest(), nullptr);
  EXPECT_TRUE(capture.contains(Level::Info, "Empty SceneManifest for Scene: " + quillo::data::uuidToString(kScene)))
      << capture.text();
  EXPECT_TRUE(second.getInstanceChanges().empty());
  EXPECT_FALSE(second.hasLightChanges());
  EXPECT_TRUE(second.getMeshChanges().empty());
  EXPECT_TRUE(m_repository.getDescription().hasImage("b.png")) << "an empty update leaves the images alone";
}

TEST_F(SceneUpdateDescriptionTest, SceneRemoval) {
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(4, 70, 1.0f)));
  ASSERT_TRUE(m_repository.upsertImage(makeImage("a.png")));
  // The removal overrides what is pending: instance 4 was upserted but is not listed, and the
  // image stays in the repository as it does for an empty update.
  m_repository.markSceneRemoved();
  const SceneUpdateDescription update = build();
  EXPECT_EQ(update.getUpdateKind(), SceneUpdateDescription::UpdateKind::SceneRemoved);
  EXPECT_TRUE(update.getInstanceChanges().empty());
  EXPECT_TRUE(m_repository.getDescription().hasImage("a.png"));
}

TEST_F(SceneUpdateDescriptionTest, RemovedMeshIsListedWithoutRecord) {
  ASSERT_TRUE(m_repository.upsertMeshSettings(makeMesh(9, 70)));
  ASSERT_TRUE(m_repository.upsertMeshSettings(makeMesh(10, 70)));
  // Drops the record of both upserts, so that mesh 10 counts as unchanged and the deletion is the
  // only change left.
  m_repository.takeManifest();
  ASSERT_TRUE(m_repository.deleteMesh(9));
  const SceneUpdateDescription update = build();
  const auto& changes = update.getMeshChanges();
  // The list covers the whole scene and not just the differences: the untouched mesh 10 appears
  // with its record and state 0.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.at(9).mesh, nullptr);
  EXPECT_EQ(changes.at(9).state, ManifestState::Removed);
  EXPECT_NE(changes.at(10).mesh, nullptr);
  EXPECT_EQ(changes.at(10).state, 0u);
  EXPECT_FALSE(update.getScene().hasMesh(9)) << "a removed mesh must not come back with the scene";
}

TEST_F(SceneUpdateDescriptionTest, InstanceChangesGroupedByModel) {
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(1, 70, 1.0f)));  // unchanged below
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(2, 70, 1.0f)));  // removed below
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(3, 71, 1.0f)));  // changed below
  m_repository.takeManifest();
  ASSERT_TRUE(m_repository.deleteInstance(2));
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(3, 71, 5.0f)));
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(5, 71, 1.0f)));  // new
  const SceneUpdateDescription update = build();

  // The two lists run in parallel: entry i of the changes belongs to record i of the same model.
  // Removals come first, so instance 2 stands ahead of instance 1 although it was added later.
  const auto& model70 = update.getInstanceChanges().at(70);
  const auto& records70 = update.getInstancesByModel().at(70);
  ASSERT_EQ(model70.size(), 2u);
  // Removed without an upsert since the hand-over: the new list knows no hash for it.
  EXPECT_EQ(model70[0], (InstanceChange{2, 70, 0, ManifestState::Removed}));
  EXPECT_EQ(records70[0], nullptr) << "a removal";
  // An unchanged instance has an all-zero entry without even its id, so the id has to be taken
  // from the record at the same index.
  EXPECT_EQ(model70[1], (InstanceChange{0, 0, 0, 0})) << "unchanged since the last hand-over";
  EXPECT_EQ(records70[1], m_repository.findInstance(1));

  const auto& model71 = update.getInstanceChanges().at(71);
  ASSERT_EQ(model71.size(), 2u);
  // The loop does not assume whether instance 3 or 5 comes first and picks the expected state by
  // the record's id: 13 for 3, which was known and upserted again with another value, and 524 for
  // 5, which is new since takeManifest.
  for (std::size_t i = 0; i < model71.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& record = update.getInstancesByModel().at(71)[i];
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(model71[i].id, record->id);
    EXPECT_EQ(model71[i].parentId, Identifier{71});
    EXPECT_EQ(model71[i].hash, record->hash);
    EXPECT_EQ(model71[i].state, record->id == Identifier{3} ? 13u : 524u);
  }
  EXPECT_FALSE(update.getScene().hasInstance(2));
}

TEST_F(SceneUpdateDescriptionTest, RemovingAMeshRemovesTheInstancesOfItsModel) {
  ASSERT_TRUE(m_repository.upsertMeshSettings(makeMesh(9, 70)));
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(1, 70, 1.0f)));
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(2, 71, 1.0f)));
  m_repository.takeManifest();
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(1, 70, 2.0f)));
  ASSERT_TRUE(m_repository.upsertInstance(makeInstance(2, 71, 2.0f)));
  ASSERT_TRUE(m_repository.deleteMesh(9));
  const SceneUpdateDescription update = build();
  const auto& model70 = update.getInstanceChanges().at(70);
  // One instance gives two entries here, as it was upserted and then removed with its mesh. The
  // removal at index 0 has no record; the upsert at index 1 still has one.
  ASSERT_EQ(model70.size(), 2u);
  EXPECT_EQ(model70[0].id, Identifier{1});
  EXPECT_EQ(model70[0].state, ManifestState::Removed);
  EXPECT_EQ(update.getInstancesByModel().at(70)[0], nullptr);
  EXPECT_NE(update.getInstancesByModel().at(70)[1], nullptr);
  const auto& model71 = update.getInstanceChanges().at(71);
  ASSERT_EQ(model71.size(), 1u) << "instances of other models stay";
  EXPECT_NE(update.getInstancesByModel().at(71)[0], nullptr);
}

TEST_F(SceneUpdateDescriptionTest, ChangeTestsFollowTheLists) {
  const std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const struct {
    const char* name;
    // Returns void because ASSERT_TRUE leaves its function with a plain return. A failure ends
    // only the lambda, and the loop carries on with the checks.
    std::function<void(SceneRepository&)> change;
    bool camera, light, material, mesh, renderSettings, instance, volume;
  } cases[] = {
      {"camera", [](SceneRepository& r) { ASSERT_TRUE(r.upsertCamera(std::make_shared<CameraSettings>(1))); }, true,
       false, false, false, false, false, false},
      {"light", [](SceneRepository& r) { ASSERT_TRUE(r.upsertLight(std::make_shared<Light>(1))); }, false, true, false,
       false, false, false, false},
      {"material", [](SceneRepository& r) { ASSERT_TRUE(r.upsertMaterial(std::make_shared<MaterialSettings>(1))); },
       false, false, true, false, false, false, false},
      {"vertices only", [&](SceneRepository& r) { ASSERT_TRUE(r.upsertVertices(1, 2, vertices)); }, false, false, false,
       true, false, false, false},
      {"render settings",
       [](SceneRepository& r) { ASSERT_TRUE(r.upsertRenderSettings(std::make_shared<RenderSettings>(1))); }, false,
       false, false, false, true, false, false},
      {"instance", [](SceneRepository& r) { ASSERT_TRUE(r.upsertInstance(makeInstance(1, 2, 0.0f))); }, false, false,
       false, false, false, true, false},
      {"volume", [](SceneRepository& r) { ASSERT_TRUE(r.upsertVolume(std::make_shared<VolumeObject>(1))); }, false,
       false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A repository of its own for each case, since the manifest gathers changes and flags from
    // earlier cases would show up in later ones.
    SceneRepository repository(kScene);
    c.change(repository);
    const SceneUpdateDescription update(repository, nullptr);
    EXPECT_EQ(update.hasCameraChanges(), c.camera);
    EXPECT_EQ(update.hasLightChanges(), c.light);
    EXPECT_EQ(update.hasMaterialChanges(), c.material);
    EXPECT_EQ(update.hasMeshChanges(), c.mesh);
    EXPECT_EQ(update.hasRenderSettingsChanges(), c.renderSettings);
    EXPECT_EQ(update.hasInstanceChanges(), c.instance);
    EXPECT_EQ(update.hasVolumeChanges(), c.volume);
  }
}

TEST_F(SceneUpdateDescriptionTest, IsASnapshot) {
  ASSERT_TRUE(m_repository.upsertLight(std::make_shared<Light>(3)));
  auto output = std::make_shared<RenderOutputDescription>(kScene, "x");
  const SceneUpdateDescription update(m_repository, output);
  auto light = std::make_shared<Light>(4);
  // Both changes come after the build, so the update must still show light 3 and know nothing of
  // light 4.
  ASSERT_TRUE(m_repository.upsertLight(light));
  ASSERT_TRUE(m_repository.deleteLight(3));
  EXPECT_TRUE(update.getScene().hasLight(3));
  EXPECT_FALSE(update.getScene().hasLight(4));
  EXPECT_EQ(update.getOutput(), output);
  EXPECT_EQ(update.getSceneId(), kScene);
}

TEST_F(SceneUpdateDescriptionTest, SharesTheFrameClockBeyondTheScene) {
  ApplicationRepository scenes;
  auto scene = scenes.getOrCreateScene(kScene);
  auto settings = std::make_shared<RenderSettings>(1);
  settings->motionBlurEnabled = true;
  settings->absoluteFrame = 12;
  ASSERT_TRUE(scene->upsertRenderSettings(settings));
  // Has to be built before markSceneRemoved, or it would be a removal as well and not carry the
  // render settings.
  auto update = std::make_shared<SceneUpdateDescription>(*scene, nullptr);
  scene->markSceneRemoved();
  auto removal = std::make_shared<SceneUpdateDescription>(*scene, nullptr);
  ASSERT_TRUE(scenes.removeScene(kScene));
  // Gives up the test's own reference too; while it is held, the scene stays alive and the checks
  // below would prove nothing.
  scene.reset();
  // The render side applies both after the scene is gone; the clock must still be there.
  EXPECT_EQ(update->getFrameClock()->currentFrame(), 12);
  // Motion blur is on and frameSequenceEnabled was left alone, which gives mode 1.
  EXPECT_EQ(update->getFrameClock()->motionMode(), 1);
  EXPECT_EQ(removal->getFrameClock(), update->getFrameClock());
}

TEST_F(SceneUpdateDescriptionTest, SceneSettingsNameInUtf8) {
  SceneSettings settings = m_repository.getDescription().getSceneSettings();
  // The umlaut is one UTF-16 unit here and two bytes, c3 bc, in the expected UTF-8 text.
  settings.name = u"Bühne";
  m_repository.setSceneSettings(settings);
  EXPECT_EQ(build().getSceneSettingsName(), "Bühne");
}

}  // namespace
}  // namespace pryden::shared
