/*
 * Runs SceneRepository through upserts, removals, finders and geometry uploads, and compares the
 * records in its description with the entries in its change lists. The lists gather in one
 * manifest until takeManifest hands it over; later changes go to a new one, while the description
 * keeps its records. Render settings also drive a frame clock, which decides what kind of
 * transform stream an instance gets and whether the stream carries on from the last frame. Tables
 * of lambdas let one test body cover many record kinds.
 */
#include "scenemodel/SceneRepository.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "detail/SceneFixtures.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::FrameClock;
using quillo::data::Identifier;
using quillo::logging::Level;
using test::makeInstance;

const quillo::data::Uuid kScene = quillo::data::uuidFromString("6f1c2d3e-4a5b-4c6d-8e7f-0123456789ab");

// This maker and those below return a new object on every call, so two calls with equal arguments
// give equal content at different addresses. The tests rely on that to tell a comparison by
// content from one by pointer.
std::shared_ptr<Light> makeLight(Identifier id, float intensity) {
  auto light = std::make_shared<Light>(id);
  light->type = Light::typePoint;
  light->source.intensity = intensity;
  return light;
}

std::shared_ptr<CameraSettings> makeCamera(Identifier id, float fov) {
  auto camera = std::make_shared<CameraSettings>(id);
  camera->verticalFov = fov;
  return camera;
}

std::shared_ptr<MaterialSettings> makeMaterial(Identifier id, float red) {
  auto material = std::make_shared<MaterialSettings>(id);
  material->Diffuse.Enabled = true;
  material->Diffuse.Color = glm::vec3(red, 0.5f, 0.5f);
  return material;
}

std::shared_ptr<VolumeObject> makeVolume(Identifier id, float x) {
  auto volume = std::make_shared<VolumeObject>(id);
  // glm matrices are indexed by column first, so [3][0] is the x part of the translation.
  volume->Transform[3][0] = x;
  return volume;
}

// Adds visibility to the shared fixture's mesh, as a setting that can differ between two meshes
// with the same ids.
std::shared_ptr<Submesh> makeMesh(Identifier id, Identifier model, bool visible) {
  auto mesh = test::makeMesh(id, model);
  mesh->IsVisible = visible;
  return mesh;
}

std::shared_ptr<RenderSettings> makeRenderSettings(Identifier id, float exposure) {
  auto settings = std::make_shared<RenderSettings>(id);
  settings->tonemappingEnabled = true;
  settings->tonemappingExposure = exposure;
  return settings;
}

// One upsert and the change list it is recorded in, for the table tests below.
struct KindCase {
  const char* name;
  std::function<bool(SceneRepository&, Identifier, float)> upsert;
  // The lambdas for this field spell out their reference return type. With a deduced type they
  // would return a copy of the list, and the reference handed on by std::function would refer to a
  // temporary that is already gone.
  std::function<const Manifest&(const SceneManifest&)> list;
  // State after the first upsert of an id. 520 is 512 + 8 and the changed state 9 is 8 + 1, so a
  // change swaps 512 for 1 and keeps the 8. Instances carry an extra 4 in both: 524 and 13.
  std::uint64_t newState;
  std::uint64_t changedState;
};

// Built once, on the first call, and shared by the tests that loop over it. The lambdas capture
// nothing, so no state passes from one test to the next. The number given to upsert must lead to
// different content for 1.0 and 2.0; the mesh row turns it into visibility, hidden for 1.0 and
// visible for 2.0.
const std::vector<KindCase>& kindCases() {
  static const std::vector<KindCase> cases = {
      {"light", [](SceneRepository& r, Identifier id, float v) { return r.upsertLight(makeLight(id, v)); },
       [](const SceneManifest& m) -> const Manifest& { return m.lightManifest(); }, 520, 9},
      {"volume", [](SceneRepository& r, Identifier id, float v) { return r.upsertVolume(makeVolume(id, v)); },
       [](const SceneManifest& m) -> const Manifest& { return m.volumeManifest(); }, 520, 9},
      {"material", [](SceneRepository& r, Identifier id, float v) { return r.upsertMaterial(makeMaterial(id, v)); },
       [](const SceneManifest& m) -> const Manifest& { return m.materialManifest(); }, 520, 9},
      {"instance", [](SceneRepository& r, Identifier id, float v) { return r.upsertInstance(makeInstance(id, 77, v)); },
       [](const SceneManifest& m) -> const Manifest& { return m.instanceManifest(); }, 524, 13},
      {"mesh settings",
       [](SceneRepository& r, Identifier id, float v) { return r.upsertMeshSettings(makeMesh(id, 77, v > 1.0f)); },
       [](const SceneManifest& m) -> const Manifest& { return m.meshManifest(); }, 520, 9},
      {"camera", [](SceneRepository& r, Identifier id, float v) { return r.upsertCamera(makeCamera(id, v)); },
       [](const SceneManifest& m) -> const Manifest& { return m.cameraManifest(); }, 520, 9},
      {"render settings",
       [](SceneRepository& r, Identifier id, float v) { return r.upsertRenderSettings(makeRenderSettings(id, v)); },
       [](const SceneManifest& m) -> const Manifest& { return m.renderSettingsManifest(); }, 520, 9},
  };
  return cases;
}

TEST(SceneRepositoryTest, UpsertsRecordNewUnchangedAndChanged) {
  for (const KindCase& c : kindCases()) {
    SCOPED_TRACE(c.name);
    SceneRepository repository(kScene);
    ASSERT_TRUE(c.upsert(repository, 5, 1.0f));
    EXPECT_EQ(c.list(repository.getManifest()).getState(5), c.newState);
    // Equal content must not turn a new record into a changed one, since the list has not been
    // handed over and its receiver has yet to learn of the record.
    ASSERT_TRUE(c.upsert(repository, 5, 1.0f));
    EXPECT_EQ(c.list(repository.getManifest()).getState(5), c.newState) << "unchanged content";
    ASSERT_TRUE(c.upsert(repository, 5, 2.0f));
    // The changed state replaces the new one instead of being added to it: a light goes from 520
    // to 9, where combining the bits would give 521.
    EXPECT_EQ(c.list(repository.getManifest()).getState(5), c.changedState);
  }
}

// After the hand-over the list is empty but the description still holds the record. The second
// upsert must therefore read as changed, which shows that new or changed is decided by the stored
// record and not by the list.
TEST(SceneRepositoryTest, UpsertsAfterAHandOverAreChanges) {
  for (const KindCase& c : kindCases()) {
    SCOPED_TRACE(c.name);
    SceneRepository repository(kScene);
    ASSERT_TRUE(c.upsert(repository, 5, 1.0f));
    repository.takeManifest();
    ASSERT_TRUE(c.upsert(repository, 5, 2.0f));
    EXPECT_EQ(c.list(repository.getManifest()).getState(5), c.changedState);
  }
}

TEST(SceneRepositoryTest, RefusesEmptyRecordsAndIdZero) {
  SceneRepository repository(kScene);
  EXPECT_FALSE(repository.upsertLight(nullptr));
  EXPECT_FALSE(repository.upsertCamera(nullptr));
  EXPECT_FALSE(repository.upsertMaterial(nullptr));
  EXPECT_FALSE(repository.upsertInstance(nullptr));
  EXPECT_FALSE(repository.upsertVolume(nullptr));
  EXPECT_FALSE(repository.upsertRenderSettings(nullptr));
  EXPECT_FALSE(repository.upsertMeshSettings(nullptr));
  // Id 0 is refused for every kind in the table, even when the record itself is filled in.
  for (const KindCase& c : kindCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.upsert(repository, 0, 1.0f));
  }
  // Mesh settings also refuse the invalid identifier, which is a separate value from 0.
  EXPECT_FALSE(repository.upsertMeshSettings(makeMesh(quillo::data::invalidIdentifier, 1, true)));
  EXPECT_FALSE(repository.hasManifest()) << "nothing may be recorded";
  EXPECT_TRUE(repository.getDescription().getLights().empty());
  EXPECT_EQ(repository.getDescription().getCamera(), nullptr);
}

TEST(SceneRepositoryTest, StoresTheComputedHash) {
  SceneRepository repository(kScene);
  auto light = makeLight(3, 1.0f);
  // A hash set by the sender must not survive: the upsert computes its own, and the stored record
  // and the list entry both carry that one.
  light->hash = 12345;
  ASSERT_TRUE(repository.upsertLight(light));
  EXPECT_EQ(repository.findLight(3)->hash, light->computeHash());
  EXPECT_EQ(repository.getManifest().lightManifest().getEntry(3).hash, light->computeHash());
}

// A scene holds one camera. Storing id 2 drops id 1 from the description although the two have the
// same field of view, so the id alone makes it another camera.
TEST(SceneRepositoryTest, CameraWithAnotherIdReplacesTheCamera) {
  SceneRepository repository(kScene);
  ASSERT_TRUE(repository.upsertCamera(makeCamera(1, 0.5f)));
  ASSERT_TRUE(repository.upsertCamera(makeCamera(2, 0.5f)));
  EXPECT_EQ(repository.getDescription().getCamera()->id, Identifier{2});
  EXPECT_EQ(repository.findCamera(1), nullptr);
  const Manifest& cameras = repository.getManifest().cameraManifest();
  // Passed as a settings upsert without Changed: the list sees a new record.
  EXPECT_EQ(cameras.getState(2), ManifestState::SettingsUpsert | ManifestState::New);
  // The list is keyed by id and keeps its entry for the camera that was replaced.
  EXPECT_TRUE(cameras.has(1));
}

TEST(SceneRepositoryTest, UnchangedMaterialKeepsTheStoredRecord) {
  SceneRepository repository(kScene);
  auto first = makeMaterial(4, 0.1f);
  ASSERT_TRUE(repository.upsertMaterial(first));
  // Handing the list over first makes the later check meaningful: a manifest found after this
  // point could only come from the second upsert.
  repository.takeManifest();
  ASSERT_TRUE(repository.upsertMaterial(makeMaterial(4, 0.1f)));
  // Compares pointers: the equal material sent second is dropped, and holders of the first one
  // still share the stored object.
  EXPECT_EQ(repository.findMaterial(4).get(), first.get());
  EXPECT_FALSE(repository.hasManifest()) << "an unchanged material records nothing";
}

TEST(SceneRepositoryTest, FindersIgnoreIdZero) {
  // Records under id 0 can only reach a description directly, for example from a scene file.
  SceneDescription description(kScene);
  description.upsertLight(makeLight(0, 1.0f));
  description.upsertMaterial(makeMaterial(0, 1.0f));
  description.upsertInstance(makeInstance(0, 1, 1.0f));
  description.upsertVolume(makeVolume(0, 1.0f));
  description.upsertMesh(makeMesh(0, 1, true));
  description.upsertMesh(makeMesh(quillo::data::invalidIdentifier, 1, true));
  description.setCamera(makeCamera(0, 1.0f));
  // Built from a finished description, so the records skip the id checks of the upserts and really
  // are stored under ids that the finders refuse.
  const SceneRepository repository(description);
  EXPECT_EQ(repository.findLight(0), nullptr);
  EXPECT_EQ(repository.findMaterial(0), nullptr);
  EXPECT_EQ(repository.findInstance(0), nullptr);
  EXPECT_EQ(repository.findVolume(0), nullptr);
  EXPECT_EQ(repository.findMesh(0), nullptr);
  EXPECT_EQ(repository.findMesh(quillo::data::invalidIdentifier), nullptr);
  EXPECT_NE(repository.findCamera(0), nullptr) << "the camera is found by comparing ids";
}

// Each row stores a record under id 6, removes it and stores it again. The isStored lambdas use
// that same id, so the ids in a row must be changed together. Render settings are looked up
// through the description and not by id.
TEST(SceneRepositoryTest, RemovalsTakeRecordsOutOfTheDescription) {
  const struct {
    const char* name;
    std::function<bool(SceneRepository&)> store;
    std::function<bool(SceneRepository&, Identifier)> remove;
    std::function<bool(const SceneRepository&)> isStored;
    std::function<const Manifest&(const SceneManifest&)> list;
  } cases[] = {
      {"light", [](SceneRepository& r) { return r.upsertLight(makeLight(6, 1.0f)); },
       [](SceneRepository& r, Identifier id) { return r.deleteLight(id); },
       [](const SceneRepository& r) { return r.findLight(6) != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.lightManifest(); }},
      {"volume", [](SceneRepository& r) { return r.upsertVolume(makeVolume(6, 1.0f)); },
       [](SceneRepository& r, Identifier id) { return r.deleteVolume(id); },
       [](const SceneRepository& r) { return r.findVolume(6) != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.volumeManifest(); }},
      {"material", [](SceneRepository& r) { return r.upsertMaterial(makeMaterial(6, 1.0f)); },
       [](SceneRepository& r, Identifier id) { return r.deleteMaterial(id); },
       [](const SceneRepository& r) { return r.findMaterial(6) != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.materialManifest(); }},
      {"instance", [](SceneRepository& r) { return r.upsertInstance(makeInstance(6, 77, 1.0f)); },
       [](SceneRepository& r, Identifier id) { return r.deleteInstance(id); },
       [](const SceneRepository& r) { return r.findInstance(6) != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.instanceManifest(); }},
      {"mesh", [](SceneRepository& r) { return r.upsertMeshSettings(makeMesh(6, 77, true)); },
       [](SceneRepository& r, Identifier id) { return r.deleteMesh(id); },
       [](const SceneRepository& r) { return r.findMesh(6) != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.meshManifest(); }},
      {"camera", [](SceneRepository& r) { return r.upsertCamera(makeCamera(6, 1.0f)); },
       [](SceneRepository& r, Identifier id) { return r.deleteCamera(id); },
       [](const SceneRepository& r) { return r.findCamera(6) != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.cameraManifest(); }},
      {"render settings", [](SceneRepository& r) { return r.upsertRenderSettings(makeRenderSettings(6, 1.0f)); },
       [](SceneRepository& r, Identifier id) { return r.deleteRenderSettings(id); },
       [](const SceneRepository& r) { return r.getDescription().getRenderSettings() != nullptr; },
       [](const SceneManifest& m) -> const Manifest& { return m.renderSettingsManifest(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRepository repository(kScene);
    ASSERT_TRUE(c.store(repository));
    EXPECT_TRUE(c.remove(repository, 6));
    EXPECT_FALSE(c.isStored(repository));
    // The state is compared as a whole: the removal wipes the bits left by the upsert before it,
    // so a record that came and went between two hand-overs reads as removed only.
    EXPECT_EQ(c.list(repository.getManifest()).getState(6), ManifestState::Removed);

    // Sent again with the same content: live again, and no longer removed.
    ASSERT_TRUE(c.store(repository));
    EXPECT_TRUE(c.isStored(repository));
    // Only the removed bit is tested, so the row does not fix which other bits the second upsert
    // leaves.
    EXPECT_EQ(c.list(repository.getManifest()).getState(6) & ManifestState::Removed, 0u);
  }
}

// Removing an unknown id has three outcomes. Lights, volumes and materials fail with a warning and
// record nothing. Instances and meshes also return false, yet their removal is recorded without a
// warning. Cameras and render settings return true and record it. A false result therefore does
// not mean that the list is unchanged.
TEST(SceneRepositoryTest, RemovingUnknownRecords) {
  const struct {
    const char* name;
    std::function<bool(SceneRepository&)> remove;
    bool result;
    const char* warning;  // null: the removal is recorded without a warning
    std::function<const Manifest&(const SceneManifest&)> list;
  } cases[] = {
      {"light", [](SceneRepository& r) { return r.deleteLight(8); }, false,
       "[SceneRepository] Tried removing light: 8 Light not present in the repository",
       [](const SceneManifest& m) -> const Manifest& { return m.lightManifest(); }},
      {"volume", [](SceneRepository& r) { return r.deleteVolume(8); }, false,
       "[SceneRepository] Tried removing volume: 8 Volume not present in the repository",
       [](const SceneManifest& m) -> const Manifest& { return m.volumeManifest(); }},
      {"material", [](SceneRepository& r) { return r.deleteMaterial(8); }, false,
       "[SceneRepository] Tried removing Material: 8 Material not present in the repository",
       [](const SceneManifest& m) -> const Manifest& { return m.materialManifest(); }},
      {"instance", [](SceneRepository& r) { return r.deleteInstance(8); }, false, nullptr,
       [](const SceneManifest& m) -> const Manifest& { return m.instanceManifest(); }},
      {"mesh", [](SceneRepository& r) { return r.deleteMesh(8); }, false, nullptr,
       [](const SceneManifest& m) -> const Manifest& { return m.meshManifest(); }},
      {"camera", [](SceneRepository& r) { return r.deleteCamera(8); }, true, nullptr,
       [](const SceneManifest& m) -> const Manifest& { return m.cameraManifest(); }},
      {"render settings", [](SceneRepository& r) { return r.deleteRenderSettings(8); }, true, nullptr,
       [](const SceneManifest& m) -> const Manifest& { return m.renderSettingsManifest(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop, ahead of the repository, so it holds the messages of this row only.
    kalvo::test::LogCapture capture;
    SceneRepository repository(kScene);
    EXPECT_EQ(c.remove(repository), c.result);
    if (c.warning != nullptr) {
      EXPECT_TRUE(capture.contains(Level::Warning, c.warning)) << capture.text();
      EXPECT_FALSE(c.list(repository.getManifest()).has(8)) << "nothing may be recorded";
    } else {
      EXPECT_FALSE(capture.contains(Level::Warning, "Tried removing")) << capture.text();
      EXPECT_EQ(c.list(repository.getManifest()).getState(8), ManifestState::Removed);
    }
  }
}

// A removal entry still names the model as its parent, 77 for the instance and 78 for the mesh,
// although the record itself is gone from the description.
TEST(SceneRepositoryTest, RemovalsKeepTheModelOfInstancesAndMeshes) {
  SceneRepository repository(kScene);
  ASSERT_TRUE(repository.upsertInstance(makeInstance(6, 77, 1.0f)));
  ASSERT_TRUE(repository.upsertMeshSettings(makeMesh(9, 78, true)));
  // Empties the lists, so the parent ids checked below must be read from the stored records before
  // these are erased, not from entries left by the upserts.
  repository.takeManifest();
  ASSERT_TRUE(repository.deleteInstance(6));
  ASSERT_TRUE(repository.deleteMesh(9));
  EXPECT_EQ(repository.getManifest().instanceManifest().getEntry(6).parentId, Identifier{77});
  EXPECT_EQ(repository.getManifest().meshManifest().getEntry(9).parentId, Identifier{78});
}

// Despite its name, markChanged leaves the state Removed in the list of the given kind. It needs
// no stored record: id 11 is never upserted here. Kinds without a list return false.
TEST(SceneRepositoryTest, MarkChangedByKind) {
  SceneRepository repository(kScene);
  const struct {
    std::int32_t kind;
    bool result;
  } cases[] = {{2, true}, {3, true},  {4, true},  {5, true},  {6, true},
               {9, true}, {10, true}, {7, false}, {8, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(repository.markChanged(11, static_cast<RecordKind>(c.kind)), c.result);
    // Kinds without a list give null here, and for them only the return value is checked.
    if (Manifest* list = repository.getManifest().manifestForKind(static_cast<RecordKind>(c.kind))) {
      EXPECT_EQ(list->getState(11), ManifestState::Removed);
    }
  }
  // Read before the call with the Scene kind, to show that marking single records does not set the
  // flag for the whole scene.
  EXPECT_FALSE(repository.getManifest().isSceneRemoved());
  EXPECT_TRUE(repository.markChanged(11, RecordKind::Scene));
  EXPECT_TRUE(repository.getManifest().isSceneRemoved());
  // The kind has a list, so it is the invalid id that makes this fail.
  EXPECT_FALSE(repository.markChanged(quillo::data::invalidIdentifier, RecordKind::Light));
}

TEST(SceneRepositoryTest, RecordUpsertOfAKindWithoutList) {
  SceneRepository repository(kScene);
  const ManifestEntry& entry = repository.recordUpsert(3, 99, static_cast<RecordKind>(7), 8);
  // The function returns a reference even when there is no list to record in; callers then get an
  // empty entry, so they must check the kind and not the reference.
  EXPECT_EQ(entry, ManifestEntry{});
  EXPECT_FALSE(repository.markChanged(3, static_cast<RecordKind>(8)));
  EXPECT_FALSE(repository.hasManifest()) << "kinds without a list record nothing";
  const ManifestEntry& light = repository.recordUpsert(3, 99, RecordKind::Light, 520);
  EXPECT_EQ(light.hash, 99u);
  // The state is stored as passed in, without working out whether the record is new.
  EXPECT_EQ(repository.getManifest().lightManifest().getState(3), 520u);
}

// The steps build on each other in one repository, so their order matters. While motion blur is
// on, a new frame moves the current one to previous: from 0 and 10, frame 11 gives 10 and 11. Mode
// 1 is motion blur alone and mode 2 is motion blur with a sequence. With motion blur off the mode
// is 0 even for a sequence, and frame 40 is ignored, so turning it back on at 13 gives 12 and 13.
TEST(SceneRepositoryTest, RenderSettingsDriveTheFrameClock) {
  const struct {
    const char* name;
    bool motionBlur;
    bool sequence;
    std::int32_t frame;
    std::int32_t mode;
    std::int64_t previous;
    std::int64_t current;
  } steps[] = {
      {"motion blur at frame 10", true, false, 10, 1, 0, 10},
      {"frame 11", true, false, 11, 1, 10, 11},
      {"sequence at frame 12", true, true, 12, 2, 11, 12},
      {"motion blur off: frames stay", false, true, 40, 0, 11, 12},
      {"back on", true, true, 13, 2, 12, 13},
  };
  SceneRepository repository(kScene);
  // The same clock object is read after every step, so an upsert has to update it in place; a
  // clock swapped for a new one would leave this reference behind.
  const auto& clock = *repository.getFrameClock();
  EXPECT_EQ(clock.snapshot(), (FrameClock::State{0, -1, 0}));
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    auto settings = makeRenderSettings(1, 0.0f);
    settings->motionBlurEnabled = s.motionBlur;
    settings->frameSequenceEnabled = s.sequence;
    settings->absoluteFrame = s.frame;
    ASSERT_TRUE(repository.upsertRenderSettings(settings));
    EXPECT_EQ(clock.snapshot(), (FrameClock::State{s.mode, s.previous, s.current}));
  }
}

TEST(SceneRepositoryTest, RenderSettingsUpsertIsLogged) {
  // The capture must exist before the upsert, or the message would be missed.
  kalvo::test::LogCapture capture;
  SceneRepository repository(kScene);
  auto settings = makeRenderSettings(21, 0.0f);
  settings->name = "Final";
  ASSERT_TRUE(repository.upsertRenderSettings(settings));
  EXPECT_TRUE(capture.contains(Level::Debug, "[SceneRepository] Upsert Render Setting [ID=21], Final"))
      << capture.text();
}

// The render settings last stored decide what makeMatrixValue returns: without motion blur a value
// with no previous matrix, with motion blur one that has a previous matrix, and for a sequence an
// animated_swap, the type tied to the frame clock.
TEST(SceneRepositoryTest, MatrixValueFollowsTheMotionMode) {
  SceneRepository repository(kScene);
  const struct {
    bool motionBlur;
    bool sequence;
    bool hasPrevious;
    bool followsClock;
  } cases[] = {{false, false, false, false}, {true, false, true, false}, {true, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "motion blur " << c.motionBlur << " sequence " << c.sequence);
    auto settings = makeRenderSettings(1, 0.0f);
    settings->motionBlurEnabled = c.motionBlur;
    settings->frameSequenceEnabled = c.sequence;
    ASSERT_TRUE(repository.upsertRenderSettings(settings));
    auto stream = repository.makeMatrixValue();
    EXPECT_EQ(stream->hasPrevious(), c.hasPrevious);
    // A new value starts as the zero matrix, not the identity, so it must be filled before it is
    // used as a transform.
    EXPECT_EQ(stream->current(), glm::mat4(0.0f));
    EXPECT_EQ(dynamic_cast<quillo::data::animated_swap<glm::mat4>*>(stream.get()) != nullptr, c.followsClock);
  }
}

// Plays a frame sequence with motion blur by calling atFrame and then sendInstance for each frame.
// The order matters, because the upsert of an instance goes by the frame the clock shows at that
// moment. The instance is always id 4, so each send continues or restarts the same stream. The
// tests use the frame number as the x position, which makes a previous transform show the frame it
// came from.
class SceneRepositoryMotionTest : public testing::Test {
protected:
  void atFrame(std::int32_t frame) {
    auto settings = makeRenderSettings(1, 0.0f);
    settings->motionBlurEnabled = true;
    settings->frameSequenceEnabled = true;
    settings->absoluteFrame = frame;
    // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails, not
    // the calling test.
    ASSERT_TRUE(m_repository.upsertRenderSettings(settings));
  }
  std::shared_ptr<const InstanceSettings> sendInstance(float x) {
    // EXPECT_TRUE because this function returns a value. What it returns is the record the
    // repository stored, whose stream may hold a previous transform that the sent instance knew
    // nothing of.
    EXPECT_TRUE(m_repository.upsertInstance(makeInstance(4, 77, x)));
    return m_repository.findInstance(4);
  }
  static float x(const glm::mat4& m) { return m[3][0]; }

  SceneRepository m_repository{kScene};
};

TEST_F(SceneRepositoryMotionTest, ConsecutiveFramesKeepThePreviousTransform) {
  atFrame(10);
  auto atTen = sendInstance(10.0f);
  atFrame(11);
  auto atEleven = sendInstance(11.0f);
  EXPECT_EQ(x(atEleven->transform->current()), 11.0f);
  EXPECT_EQ(x(atEleven->transform->previous()), 10.0f);
  // The record stored at frame 10 may still be held by an update: it keeps its own stream.
  ASSERT_NE(atTen->transform, nullptr);
  EXPECT_EQ(x(atTen->transform->current()), 10.0f);
  EXPECT_NE(atTen->transform.get(), atEleven->transform.get());
}

// Frame 12 is skipped, so the transform of frame 11 is not that of the frame before. The stream
// restarts with 13 as both current and previous, which means no motion for this frame; carrying 11
// over would blur across two frames.
TEST_F(SceneRepositoryMotionTest, AJumpRestartsTheStream) {
  atFrame(10);
  sendInstance(10.0f);
  atFrame(11);
  sendInstance(11.0f);
  atFrame(13);
  auto atThirteen = sendInstance(13.0f);
  EXPECT_EQ(x(atThirteen->transform->current()), 13.0f);
  EXPECT_EQ(x(atThirteen->transform->previous()), 13.0f);
}

// The instance first gets a stream of the interactive kind, which does not follow the clock. Once
// the sequence starts, the next upsert must swap it for an animated_swap, and from then on
// previous transforms carry over as usual: frame 12 sees 11.
TEST_F(SceneRepositoryMotionTest, AStreamStoredBeforeTheSequenceIsRestarted) {
  auto settings = makeRenderSettings(1, 0.0f);
  settings->motionBlurEnabled = true;
  settings->absoluteFrame = 10;
  ASSERT_TRUE(m_repository.upsertRenderSettings(settings));
  sendInstance(10.0f);  // interactive motion blur: the instance keeps its own stream
  atFrame(11);
  auto atEleven = sendInstance(11.0f);
  EXPECT_NE(dynamic_cast<const quillo::data::animated_swap<glm::mat4>*>(atEleven->transform.get()), nullptr);
  atFrame(12);
  auto atTwelve = sendInstance(12.0f);
  EXPECT_EQ(x(atTwelve->transform->previous()), 11.0f);
}

// The clock already has frame 10 as previous, but the instance was not sent then. Its previous
// transform is therefore its own current one, not the zero matrix that a new stream starts with.
TEST_F(SceneRepositoryMotionTest, ANewInstanceStartsAStream) {
  atFrame(10);
  atFrame(11);
  auto first = sendInstance(11.0f);
  EXPECT_EQ(x(first->transform->previous()), 11.0f);
  EXPECT_NE(dynamic_cast<const quillo::data::animated_swap<glm::mat4>*>(first->transform.get()), nullptr);
}

TEST(SceneRepositoryTest, GeometryUploadCreatesAnUnannouncedMesh) {
  SceneRepository repository(kScene);
  const std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Uploads take the model first and the mesh second, the reverse of makeMesh: 70 ends up in
  // MeshId and 7 is the id the mesh is found by.
  ASSERT_TRUE(repository.upsertVertices(70, 7, vertices));
  auto mesh = repository.findMesh(7);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->MeshId, Identifier{70});
  EXPECT_EQ(mesh->geometry.getVertexCount(), 3u);
  const Manifest& meshes = repository.getManifest().meshManifest();
  EXPECT_EQ(meshes.getState(7), ManifestState::New | ManifestState::Vertices | ManifestState::Changed);

  EXPECT_FALSE(repository.upsertVertices(70, 7, vertices)) << "the same array again";
  EXPECT_EQ(meshes.getState(7), ManifestState::New | ManifestState::Vertices | ManifestState::Changed);

  // False means that no array was stored, not that nothing happened: mesh 8 is created before the
  // empty array is turned down, and no list mentions it.
  EXPECT_FALSE(repository.upsertNormals(70, 8, {})) << "an empty array";
  EXPECT_NE(repository.findMesh(8), nullptr) << "the mesh it had to create stays";
  EXPECT_FALSE(repository.getManifest().meshManifest().has(8));
}

TEST(SceneRepositoryTest, GeometryUploadsOfEachArray) {
  // The upload lambdas hold these arrays by reference, so they must outlive the table. All have
  // three elements, so one expected count serves every row.
  const std::vector<glm::vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<glm::vec2> uvs{{0, 0}, {1, 0}, {0, 1}};
  const std::vector<std::uint32_t> indices{0, 1, 2};
  const struct {
    const char* name;
    std::function<bool(SceneRepository&)> upload;
    std::function<const Manifest&(const SceneManifest&)> list;
    // Each array has its own bit next to the 1 of a change: 17 is 16 + 1, 33 is 32 + 1, 65 is 64 +
    // 1 and 257 is 256 + 1.
    std::uint64_t bits;
    std::function<std::size_t(const Submesh&)> count;
  } cases[] = {
      {"vertices", [&](SceneRepository& r) { return r.upsertVertices(1, 2, positions); },
       [](const SceneManifest& m) -> const Manifest& { return m.vertexManifest(); }, 17,
       [](const Submesh& s) { return s.geometry.getVertexCount(); }},
      {"normals", [&](SceneRepository& r) { return r.upsertNormals(1, 2, positions); },
       [](const SceneManifest& m) -> const Manifest& { return m.normalManifest(); }, 33,
       [](const Submesh& s) { return s.geometry.getNormalCount(); }},
      {"texture coordinates", [&](SceneRepository& r) { return r.upsertTexcoords(1, 2, uvs); },
       [](const SceneManifest& m) -> const Manifest& { return m.texcoordManifest(); }, 65,
       [](const Submesh& s) { return s.geometry.getTexcoordCount(); }},
      {"indices", [&](SceneRepository& r) { return r.upsertIndices(1, 2, indices); },
       [](const SceneManifest& m) -> const Manifest& { return m.indexManifest(); }, 257,
       [](const Submesh& s) { return s.geometry.getIndexCount(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRepository repository(kScene);
    ASSERT_TRUE(repository.upsertMeshSettings(makeMesh(2, 1, true)));
    repository.takeManifest();
    // Held across the upload to show that the repository stores a new record instead of writing
    // into the one that others may still be reading.
    auto before = repository.findMesh(2);
    ASSERT_TRUE(c.upload(repository));
    auto after = repository.findMesh(2);
    EXPECT_EQ(c.count(*after), 3u);
    EXPECT_EQ(c.count(*before), 0u) << "the stored record must not change";
    // The first change after a hand-over: the new mesh list has no entry yet, so it reads as New.
    EXPECT_EQ(repository.getManifest().meshManifest().getState(2), ManifestState::New | c.bits);
    // An upload is recorded twice, in the mesh list and in the list of its own array. Both use the
    // mesh id 2 as key, not the model id 1.
    EXPECT_TRUE(c.list(repository.getManifest()).has(2));
  }
}

TEST(SceneRepositoryTest, GeometryUploadRefusesMeshIdZero) {
  SceneRepository repository(kScene);
  const std::vector<glm::vec3> vertices{{0, 0, 0}};
  EXPECT_FALSE(repository.upsertVertices(1, 0, vertices));
  EXPECT_FALSE(repository.upsertVertices(1, quillo::data::invalidIdentifier, vertices));
  // Unlike an empty array for a valid id, a refused id does not leave a mesh behind.
  EXPECT_TRUE(repository.getDescription().getMeshes().empty());
}

// An array equal to the last one received is normally turned down. Deleting the mesh has to forget
// what was received as well; otherwise the second upload would count as a repeat and the new mesh
// would stay without vertices.
TEST(SceneRepositoryTest, AMeshRemovedAndSentAgainGetsItsGeometryBack) {
  SceneRepository repository(kScene);
  const std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ASSERT_TRUE(repository.upsertMeshSettings(makeMesh(2, 1, true)));
  ASSERT_TRUE(repository.upsertVertices(1, 2, vertices));
  ASSERT_TRUE(repository.deleteMesh(2));
  ASSERT_TRUE(repository.upsertMeshSettings(makeMesh(2, 1, true)));
  EXPECT_TRUE(repository.upsertVertices(1, 2, vertices));
  EXPECT_EQ(repository.findMesh(2)->geometry.getVertexCount(), 3u);
}

// Settings arrive without geometry, so storing them as they come would wipe the vertices uploaded
// earlier. The upsert has to carry the arrays and their hash over to the new record while it takes
// the new visibility.
TEST(SceneRepositoryTest, MeshSettingsKeepTheReceivedGeometry) {
  SceneRepository repository(kScene);
  const std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ASSERT_TRUE(repository.upsertVertices(1, 2, vertices));
  ASSERT_TRUE(repository.upsertMeshSettings(makeMesh(2, 1, false)));
  auto mesh = repository.findMesh(2);
  EXPECT_FALSE(mesh->IsVisible);
  EXPECT_EQ(mesh->geometry.getVertexCount(), 3u);
  EXPECT_NE(mesh->GeometryHash, 0u);
  // The memory of the received array survives the settings upsert too, so the same vertices still
  // count as a repeat.
  EXPECT_FALSE(repository.upsertVertices(1, 2, vertices)) << "still the array received";
}

// Only the material id differs between the two meshes, and that alone must count as changed mesh
// settings: the state goes to 9, as in the mesh row of the kind table.
TEST(SceneRepositoryTest, MaterialAssignmentChangesAreRecorded) {
  SceneRepository repository(kScene);
  ASSERT_TRUE(repository.upsertMeshSettings(makeMesh(2, 1, true)));
  auto reassigned = makeMesh(2, 1, true);
  reassigned->Material.MaterialId = 44;
  ASSERT_TRUE(repository.upsertMeshSettings(reassigned));
  EXPECT_EQ(repository.getManifest().meshManifest().getState(2), 9u);
  EXPECT_EQ(repository.findMesh(2)->Material.MaterialId, Identifier{44});
}

}  // namespace
}  // namespace pryden::shared
