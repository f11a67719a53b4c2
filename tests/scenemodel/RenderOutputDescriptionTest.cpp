/*
 * Tests how a scene becomes a render command. The requested target flags are joined with those in
 * the scene's render settings, expandTargets() turns the result into a list of targets, and the
 * command also carries the scene's id, name and ticket. The ticket is a hash over the scene id and
 * the scene contents, so it stays equal while the scene does and the second fixture can test it by
 * changing one record at a time.
 */
#include "scenemodel/RenderOutputDescription.h"

#include <functional>

#include <gtest/gtest.h>

#include "scenemodel/SceneRepository.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;

const quillo::data::Uuid kScene = quillo::data::uuidFromString("0badc0de-0000-4000-8000-00000000f00d");

class RenderOutputDescriptionTest : public testing::Test {
protected:
  void SetUp() override {
    auto settings = std::make_shared<RenderSettings>(1);
    settings->sceneName = "Hall";
    ASSERT_TRUE(m_repository.upsertRenderSettings(settings));
  }
  // Works on a copy of the stored settings, so that the scene name from SetUp() is kept and the
  // change goes through the repository.
  void setTargets(std::uint32_t flags, std::vector<std::uint32_t> ids) {
    auto settings = std::make_shared<RenderSettings>(*m_repository.getDescription().getRenderSettings());
    settings->multiPassTargets = flags;
    settings->objectBufferTargets = std::move(ids);
    ASSERT_TRUE(m_repository.upsertRenderSettings(settings));
  }

  SceneRepository m_repository{kScene};
};

// Flags expand in ascending bit order, each to one target with id 0. Bit 128 is the exception: it
// gives one target per object id, in list order and with duplicates, and none for an empty list.
// The sign bit counts as the highest bit, so it comes after 4 although its value is negative.
TEST_F(RenderOutputDescriptionTest, ExpandTargets) {
  const struct {
    const char* name;
    std::int32_t flags;
    std::vector<std::uint32_t> objectIds;
    std::vector<RenderTargetId> expected;
  } cases[] = {
      {"beauty and object ids", 1 | 128, {7, 9}, {{1, 0}, {128, 7}, {128, 9}}},
      {"object ids without a list", 128, {}, {}},
      {"ascending bits", 65536 | 256 | 2, {}, {{2, 0}, {256, 0}, {65536, 0}}},
      {"ids in list order", 128 | 512, {9, 7, 9}, {{128, 9}, {128, 7}, {128, 9}, {512, 0}}},
      {"the sign bit", std::int32_t(0x80000000u) | 4, {}, {{4, 0}, {std::int32_t(0x80000000u), 0}}},
      {"nothing", 0, {3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenderOutputDescription::expandTargets(c.flags, c.objectIds), c.expected);
  }
}

// The request asks for 1 and the settings add 128, which makes 129. The 128 then expands over the
// configured ids 7 and 9, giving three targets.
TEST_F(RenderOutputDescriptionTest, RenderCommandJoinsRequestedAndConfiguredTargets) {
  setTargets(128, {7, 9});
  auto command = RenderOutputDescription::buildRenderResultCommand(m_repository, 1);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->targetFlags, 129);
  EXPECT_EQ(command->targets, (std::vector<RenderTargetId>{{1, 0}, {128, 7}, {128, 9}}));
  EXPECT_EQ(command->sceneId, kScene);
  EXPECT_EQ(command->sceneName, "Hall");
  EXPECT_EQ(command->ticket, RenderOutputDescription::create(m_repository)->ticket);
  EXPECT_FALSE(command->activation);
}

// A set flag is enough for a command, even if its target list ends up empty. Callers must
// therefore not take a non-null command as a sign that there are targets.
TEST_F(RenderOutputDescriptionTest, ObjectIdsAloneWithoutIdsGiveNoTargets) {
  setTargets(128, {});
  auto command = RenderOutputDescription::buildRenderResultCommand(m_repository, 0);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->targets.empty());
  EXPECT_EQ(command->targetFlags, 128);
}

// With no flag from either the request or the settings, the result is null and a warning is
// logged.
TEST_F(RenderOutputDescriptionTest, NoTargetsAtAll) {
  kalvo::test::LogCapture capture;
  EXPECT_EQ(RenderOutputDescription::buildRenderResultCommand(m_repository, 0), nullptr);
  EXPECT_TRUE(capture.contains(Level::Warning, "No targets enabled for render-request")) << capture.text();
}

// Bit 128 is requested but adds no target, because the object ids come from the settings and this
// repository has none.
TEST_F(RenderOutputDescriptionTest, WithoutRenderSettingsTheRequestedFlagsStandAlone) {
  SceneRepository repository(kScene);
  auto command = RenderOutputDescription::buildRenderResultCommand(repository, 1 | 128);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->targets, (std::vector<RenderTargetId>{{1, 0}}));
  EXPECT_EQ(command->sceneName, "Undefined");
}

TEST_F(RenderOutputDescriptionTest, ActivationHasNoTicket) {
  auto activation = RenderOutputDescription::createForActivation(m_repository);
  EXPECT_TRUE(activation->activation);
  EXPECT_EQ(activation->ticket, 0u);
  EXPECT_TRUE(activation->targets.empty());
  EXPECT_EQ(activation->sceneName, "Hall");
}

// Rebuilds the ticket by hand: starting from 0, the id goes in as its 36-character text, followed
// by the scene hash. Changing the order or hashing the raw id bytes would be a different chain.
TEST_F(RenderOutputDescriptionTest, TicketChainsUuidTextAndSceneHash) {
  SceneRepository repository(kScene);
  std::uint64_t expected = 0;
  quillo::data::hashCombine(expected, std::string_view("0badc0de-0000-4000-8000-00000000f00d"));
  quillo::data::hashCombine(expected, RenderOutputDescription::computeSceneHash(repository));
  EXPECT_EQ(RenderOutputDescription::create(repository)->ticket, expected);
  // An empty scene still hashes: only the scene settings enter the chain.
  std::uint64_t settingsOnly = 0;
  quillo::data::hashCombine(settingsOnly, repository.getDescription().getSceneSettings().computeHash());
  EXPECT_EQ(RenderOutputDescription::computeSceneHash(repository), settingsOnly);
}

// A scene with one record of every kind, changed one way at a time.
class RenderOutputDescriptionHashTest : public testing::Test {
protected:
  // The ids tie the records together: submesh 5 belongs to mesh 50, its vertices are stored under
  // both numbers, and instance 6 refers to 50 as its model.
  void SetUp() override {
    ASSERT_TRUE(m_repository.upsertRenderSettings(std::make_shared<RenderSettings>(1)));
    ASSERT_TRUE(m_repository.upsertCamera(std::make_shared<CameraSettings>(2)));
    auto light = std::make_shared<Light>(3);
    light->type = Light::typePoint;
    ASSERT_TRUE(m_repository.upsertLight(light));
    ASSERT_TRUE(m_repository.upsertMaterial(std::make_shared<MaterialSettings>(4)));
    auto mesh = std::make_shared<Submesh>();
    mesh->id = 5;
    mesh->MeshId = 50;
    ASSERT_TRUE(m_repository.upsertMeshSettings(mesh));
    ASSERT_TRUE(m_repository.upsertVertices(50, 5, m_vertices));
    auto instance = std::make_shared<InstanceSettings>(6);
    instance->modelId = 50;
    ASSERT_TRUE(m_repository.upsertInstance(instance));
    ASSERT_TRUE(m_repository.upsertVolume(std::make_shared<VolumeObject>(7)));
  }

  // Repository records are shared and const, so a test changes a copy and upserts that.
  template <typename T>
  static std::shared_ptr<T> copyOf(const std::shared_ptr<const T>& record) {
    return std::make_shared<T>(*record);
  }

  std::vector<glm::vec3> m_vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  SceneRepository m_repository{kScene};
};

TEST_F(RenderOutputDescriptionHashTest, StableForAnUnchangedScene) {
  const std::uint64_t before = RenderOutputDescription::computeSceneHash(m_repository);
  EXPECT_EQ(RenderOutputDescription::computeSceneHash(m_repository), before);
  EXPECT_EQ(RenderOutputDescription::create(m_repository)->ticket,
            RenderOutputDescription::create(m_repository)->ticket);
  // Upserting equal records again and handing the changes over leave it alone.
  ASSERT_TRUE(m_repository.upsertLight(copyOf(m_repository.findLight(3))));
  // Returns false because the same vertices are already stored, unlike the light above, whose
  // equal copy is accepted.
  ASSERT_FALSE(m_repository.upsertVertices(50, 5, m_vertices));
  m_repository.takeManifest();
  EXPECT_EQ(RenderOutputDescription::computeSceneHash(m_repository), before);
}

// Covers changed, added and removed records. A fatal assertion inside one of the lambdas leaves
// only that lambda, not the test.
TEST_F(RenderOutputDescriptionHashTest, ChangedByAnyRecord) {
  const struct {
    const char* name;
    std::function<void(SceneRepository&)> change;
  } cases[] = {
      {"light intensity",
       [](SceneRepository& r) {
         auto light = copyOf(r.findLight(3));
         light->source.intensity += 1.0f;
         ASSERT_TRUE(r.upsertLight(light));
       }},
      {"another light", [](SceneRepository& r) { ASSERT_TRUE(r.upsertLight(std::make_shared<Light>(30))); }},
      {"light removed", [](SceneRepository& r) { ASSERT_TRUE(r.deleteLight(3)); }},
      {"camera",
       [](SceneRepository& r) {
         auto camera = copyOf(r.getDescription().getCamera());
         camera->verticalFov = 0.5f;
         ASSERT_TRUE(r.upsertCamera(camera));
       }},
      {"camera removed", [](SceneRepository& r) { ASSERT_TRUE(r.deleteCamera(2)); }},
      {"render settings",
       [](SceneRepository& r) {
         auto settings = copyOf(r.getDescription().getRenderSettings());
         settings->bloomEnabled = true;
         ASSERT_TRUE(r.upsertRenderSettings(settings));
       }},
      {"material",
       [](SceneRepository& r) {
         auto material = copyOf(r.findMaterial(4));
         material->Name = "Oak";
         ASSERT_TRUE(r.upsertMaterial(material));
       }},
      {"mesh settings",
       [](SceneRepository& r) {
         auto mesh = copyOf(r.findMesh(5));
         mesh->IsVisible = false;
         ASSERT_TRUE(r.upsertMeshSettings(mesh));
       }},
      {"mesh vertices",
       [](SceneRepository& r) {
         const std::vector<glm::vec3> moved{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
         ASSERT_TRUE(r.upsertVertices(50, 5, moved));
       }},
      {"mesh removed", [](SceneRepository& r) { ASSERT_TRUE(r.deleteMesh(5)); }},
      {"instance transform",
       [](SceneRepository& r) {
         // Repeats id 6 and model 50 from SetUp(), so that the transform is what sets this
         // instance apart from the stored one.
         auto instance = std::make_shared<InstanceSettings>(6);
         instance->modelId = 50;
         instance->setCurrentTransform(glm::mat4(2.0f));
         ASSERT_TRUE(r.upsertInstance(instance));
       }},
      {"volume",
       [](SceneRepository& r) {
         auto volume = copyOf(r.findVolume(7));
         volume->Transform[3][1] = 4.0f;
         ASSERT_TRUE(r.upsertVolume(volume));
       }},
      {"scene settings",
       [](SceneRepository& r) {
         SceneSettings settings = r.getDescription().getSceneSettings();
         settings.name = u"Renamed";
         r.setSceneSettings(settings);
       }},
  };
  const std::uint64_t original = RenderOutputDescription::computeSceneHash(m_repository);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own repository, so changes do not add up. The copy must first hash
    // like the original, or the inequality below could hold without the change having any effect.
    SceneRepository repository(m_repository.getDescription());
    EXPECT_EQ(RenderOutputDescription::computeSceneHash(repository), original);
    c.change(repository);
    EXPECT_NE(RenderOutputDescription::computeSceneHash(repository), original);
  }
}

// The stored hash of 42 does not match the material's contents. The scene hash must still equal
// that of the untouched scene, so it cannot rely on hashes kept in the records.
TEST_F(RenderOutputDescriptionHashTest, ComputesMaterialHashesAfresh) {
  SceneDescription stale(m_repository.getDescription());
  auto material = copyOf(stale.findMaterial(4));
  material->setHash(42);
  stale.upsertMaterial(material);
  SceneRepository staleScene(stale);
  EXPECT_EQ(RenderOutputDescription::computeSceneHash(staleScene),
            RenderOutputDescription::computeSceneHash(m_repository));
}

// The repository hands out the stored mesh itself, so a hash written into it during the
// computation would show in this pointer. The copy keeps the earlier value for comparison.
TEST_F(RenderOutputDescriptionHashTest, LeavesStoredMeshesAlone) {
  auto mesh = m_repository.findMesh(5);
  const Submesh before(*mesh);
  RenderOutputDescription::computeSceneHash(m_repository);
  EXPECT_EQ(mesh->Hash, before.Hash);
}

}  // namespace
}  // namespace pryden::shared
