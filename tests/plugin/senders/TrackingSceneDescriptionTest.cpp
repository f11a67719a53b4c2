/*
 * Checks the layer that takes scene records from a parser, compares their hashes with the manifest
 * lists and forwards to a SceneDescription what the renderer still needs. A setter records the
 * hash, the state and a cleared Removed mark in the list of its kind, and without a manifest it
 * forwards each record it is given. Six kinds share one table of steps through KindAccess and run;
 * meshes spread over six lists and have tables of their own. A step names by index the record the
 * description should hold afterwards, and that record is compared by address.
 */
#include "plugin/senders/TrackingSceneDescription.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::data::invalidIdentifier;
using quillo::logging::Level;

// These are bits that can be combined, as in New | Removed. State 0 belongs to an entry the
// renderer holds that was found again unchanged.
constexpr std::uint64_t New = ManifestState::New;
constexpr std::uint64_t Changed = ManifestState::Changed;
constexpr std::uint64_t Removed = ManifestState::Removed;

// What a list records of one id after a call; `exists` false for no entry.
struct Recorded {
  bool exists = false;
  std::uint64_t hash = 0;
  std::uint64_t state = 0;
  // Separate from the state: after a repeat with the same hash this drops to false, while New or
  // Changed stays in the state.
  bool isChanged = false;
  // Entries created by a setter start with this unset id, whereas those the tests put in as the
  // renderer's carry 0, or a model id for instances.
  Identifier parentId = invalidIdentifier;
};
constexpr Recorded nothing{};
constexpr Recorded entry(std::uint64_t hash, std::uint64_t state, bool isChanged,
                         Identifier parentId = invalidIdentifier) {
  return {true, hash, state, isChanged, parentId};
}

Recorded recordedIn(const Manifest& list, const Identifier& id) {
  // Asked first so that reading an id the list lacks does not depend on how getEntry treats it.
  if (!list.has(id)) {
    return nothing;
  }
  const ManifestEntry& e = list.getEntry(id);
  return {true, e.hash, list.getState(id), list.isChanged(id), e.parentId};
}

void expectRecorded(const Recorded& actual, const Recorded& expected) {
  EXPECT_EQ(actual.exists, expected.exists);
  // The fields mean something only if both entries exist; a missing one then gives a single
  // failure instead of five.
  if (actual.exists && expected.exists) {
    EXPECT_EQ(actual.hash, expected.hash);
    EXPECT_EQ(actual.state, expected.state);
    EXPECT_EQ(actual.isChanged, expected.isChanged);
    EXPECT_EQ(actual.parentId, expected.parentId);
  }
}

enum class Kind { Instance, Light, Material, Volume, Camera, RenderSettings };

const char* nameOf(Kind kind) {
  // Indexed by the enum's value, so the names have to stay in the order of Kind.
  const char* names[] = {"instance", "light", "material", "volume", "camera", "render settings"};
  return names[static_cast<int>(kind)];
}

// One kind's record, setter, list and the description's record of an id, behind one face.
struct KindAccess {
  // A shared pointer to void still destroys the record as its real type, so records of any kind
  // can be kept in one list.
  std::function<std::shared_ptr<const void>(Identifier id, std::uint64_t hash, Identifier modelId)> make;
  std::function<void(TrackingSceneDescription&, std::shared_ptr<const void>)> set;
  std::function<Manifest&(SceneManifest&)> list;
  // Returns a bare address, which is enough to tell which step's record the description holds.
  std::function<const void*(const SceneDescription&, Identifier)> described;
};

// `fill` gives a new record its hash and, for instances, its model id.
template <typename T>
KindAccess accessOf(void (TrackingSceneDescription::*setter)(std::shared_ptr<const T>),
                    Manifest& (SceneManifest::*list)(), void (*fill)(T&, std::uint64_t hash, Identifier modelId),
                    const void* (*described)(const SceneDescription&, Identifier)) {
  // The record type is erased here and restored by the cast in the setter. That cast is valid only
  // because both functions come from the same T, so a record made by one KindAccess must not be
  // passed to another.
  return {[fill](Identifier id, std::uint64_t hash, Identifier modelId) -> std::shared_ptr<const void> {
            auto record = std::make_shared<T>(id);
            fill(*record, hash, modelId);
            return record;
          },
          [setter](TrackingSceneDescription& tracking, std::shared_ptr<const void> record) {
            (tracking.*setter)(std::static_pointer_cast<const T>(std::move(record)));
          },
          [list](SceneManifest& manifest) -> Manifest& { return (manifest.*list)(); }, described};
}

KindAccess accessFor(Kind kind) {
  using T = TrackingSceneDescription;
  using M = SceneManifest;
  using D = const SceneDescription&;
  // The record type is spelled out in each call because it cannot be deduced from a lambda. Given
  // the type, lambdas without captures convert to the function pointers accessOf expects.
  switch (kind) {
    case Kind::Instance:
      return accessOf<InstanceSettings>(
          &T::setInstance, &M::instanceManifest,
          [](InstanceSettings& r, std::uint64_t hash, Identifier modelId) {
            r.hash = hash;
            // Only instances make use of the model id; the other fill functions ignore it.
            r.modelId = modelId;
          },
          [](D d, Identifier id) -> const void* { return d.findInstance(id).get(); });
    case Kind::Light:
      return accessOf<Light>(
          &T::setLight, &M::lightManifest, [](Light& r, std::uint64_t hash, Identifier) { r.hash = hash; },
          [](D d, Identifier id) -> const void* { return d.findLight(id).get(); });
    case Kind::Material:
      return accessOf<MaterialSettings>(
          &T::setMaterial, &M::materialManifest,
          [](MaterialSettings& r, std::uint64_t hash, Identifier) { r.setHash(hash); },
          [](D d, Identifier id) -> const void* { return d.findMaterial(id).get(); });
    case Kind::Volume:
      return accessOf<VolumeObject>(
          &T::setVolume, &M::volumeManifest, [](VolumeObject& r, std::uint64_t hash, Identifier) { r.Hash = hash; },
          [](D d, Identifier id) -> const void* { return d.findVolume(id).get(); });
    case Kind::Camera:
      return accessOf<CameraSettings>(
          &T::setCamera, &M::cameraManifest, [](CameraSettings& r, std::uint64_t hash, Identifier) { r.hash = hash; },
          [](D d, Identifier id) -> const void* {
            // The description is asked for its one camera, not for a camera by id, so the id has
            // to be compared here. Otherwise a camera held under another id would count as found.
            return d.getCamera() && d.getCamera()->id == id ? d.getCamera().get() : nullptr;
          });
    case Kind::RenderSettings:
      return accessOf<RenderSettings>(
          &T::setRenderSettings, &M::renderSettingsManifest,
          [](RenderSettings& r, std::uint64_t hash, Identifier) { r.hash = hash; },
          [](D d, Identifier id) -> const void* {
            return d.getRenderSettings() && d.getRenderSettings()->id == id ? d.getRenderSettings().get() : nullptr;
          });
  }
  // Reached only for a value outside the enum. The functions are then empty, and calling one
  // throws.
  return {};
}

// SetEmpty passes a null record to the setter. MarkAll bypasses the setters and marks the list
// itself, as happens before a parse.
enum class Op { Set, SetEmpty, MarkAll };

struct Step {
  Op op;
  std::uint64_t id;
  std::uint64_t hash;
  // The step whose record the description holds under the id afterwards; -1 for none.
  int described;
  Recorded recorded;  // the list's entry of the id afterwards
  // Differs from the renderer's model id 30, so a setter that failed to record the new one would
  // be noticed.
  std::uint64_t modelId = 40;
};

struct Case {
  const char* name;
  bool hasManifest;
  // The renderer already holds the id 5 with hash 7 (and, for instances, model id 30).
  bool isOnRenderer;
  std::vector<Step> steps;
};

// Plays one case for one kind with its own description and manifest. After each step it checks
// which record the description holds and what the list says about the step's id. A MarkAll step
// uses its id only for these checks.
void run(Kind kind, const Case& c) {
  SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.name);
  const KindAccess access = accessFor(kind);
  SceneDescription description(quillo::data::randomUuid());
  SceneManifest manifest;
  if (c.isOnRenderer) {
    // The three values are the id, the related id and the hash, so an instance starts as {5, 30,
    // 7} and the other kinds as {5, 0, 7}.
    access.list(manifest) = Manifest(std::vector<ManifestEntry>{{5, kind == Kind::Instance ? 30 : 0, 7}});
  }
  // The manifest exists even when it is not handed over, so the checks can show that its lists
  // stayed empty.
  TrackingSceneDescription tracking(&description, c.hasManifest ? &manifest : nullptr);
  // Keeps the records alive to the end. If one were freed, a later record could get the same
  // address and the comparison would pass for the wrong step.
  std::vector<std::shared_ptr<const void>> given;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // Something is added for each step, null where there is no record, so that an index in this
    // list equals the step number.
    given.push_back(step.op == Op::Set ? access.make(step.id, step.hash, step.modelId) : nullptr);
    switch (step.op) {
      case Op::Set:
      case Op::SetEmpty:
        access.set(tracking, given.back());
        break;
      case Op::MarkAll:
        access.list(manifest).markAllRemoved();
        break;
    }
    const void* described = access.described(description, step.id);
    EXPECT_EQ(described, step.described < 0 ? nullptr : given[static_cast<std::size_t>(step.described)].get());
    expectRecorded(recordedIn(access.list(manifest), step.id), step.recorded);
  }
}

// Instances record their model id; the other kinds leave the related id unset.
Recorded withModel(Kind kind, Recorded recorded, std::uint64_t modelId = 40) {
  // An expectation of no entry stays as it is, because there is no related id to fill in.
  if (kind == Kind::Instance && recorded.exists) {
    recorded.parentId = modelId;
  }
  return recorded;
}

// Repeats the same cases for six kinds, since they are to follow the same rules for adding,
// updating and keeping a record.
TEST(TrackingSceneDescriptionTest, TrackedSettersOfEveryKind) {
  for (const Kind kind :
       {Kind::Instance, Kind::Light, Kind::Material, Kind::Volume, Kind::Camera, Kind::RenderSettings}) {
    auto r = [kind](Recorded recorded) { return withModel(kind, recorded); };
    // What the renderer's entry carries until the first setter call. Expectations for a mere
    // MarkAll use it directly, while those after a setter go through r, which puts in model id 40
    // for instances.
    const Identifier onRendererModel = kind == Kind::Instance ? 30 : 0;
    // In the Update case, 9 against the renderer's 7 is forwarded as Changed, and a repeated 9 is
    // not. Going back to 7 is forwarded again, because the comparison is with the last recorded
    // hash and not with the renderer's first one. A new entry starts at hash 0, so a new record of
    // hash 0 looks unchanged and is held back. For id 0 the entry stays at hash 0 whatever is
    // given.
    const Case cases[] = {
        {"without a manifest repeats are forwarded too", false, false,
         {{Op::Set, 5, 7, 0, nothing}, {Op::Set, 5, 7, 1, nothing}, {Op::Set, 5, 8, 2, nothing}}},
        {"without a manifest an empty record is ignored", false, false, {{Op::SetEmpty, 5, 0, -1, nothing}}},
        {"a new record is an Add, forwarded once", true, false,
         {{Op::Set, 5, 7, 0, r(entry(7, New, true))},
          {Op::MarkAll, 5, 0, 0, r(entry(7, New | Removed, true))},
          {Op::Set, 5, 7, 0, r(entry(7, New, false))}}},
        {"the renderer's record found unchanged is kept and dropped", true, true,
         {{Op::MarkAll, 5, 0, -1, entry(7, Removed, false, onRendererModel)},
          {Op::Set, 5, 7, -1, r(entry(7, 0, false, 0))}}},
        {"the renderer's record found changed is an Update", true, true,
         {{Op::MarkAll, 5, 0, -1, entry(7, Removed, false, onRendererModel)},
          {Op::Set, 5, 9, 1, r(entry(9, Changed, true, 0))},
          {Op::Set, 5, 9, 1, r(entry(9, Changed, false, 0))},
          {Op::Set, 5, 7, 3, r(entry(7, Changed, true, 0))}}},
        {"id 0 is never forwarded", true, false,
         {{Op::Set, 0, 7, -1, r(entry(0, New, false))}, {Op::Set, 0, 8, -1, r(entry(0, New, false))}}},
        {"a new record of hash 0 is not forwarded", true, false, {{Op::Set, 5, 0, -1, r(entry(0, New, false))}}},
        {"an empty record records nothing", true, false, {{Op::SetEmpty, 5, 0, -1, nothing}}},
    };
    for (const Case& c : cases) {
      run(kind, c);
    }
  }
}

// The related id is written even when the hash is equal. The first step records model 41 but
// forwards nothing, because a change of model alone does not count as a change; the second differs
// in its hash, 8 against 7, and is forwarded.
TEST(TrackingSceneDescriptionTest, InstancesRecordTheirModelEvenWhenUnchanged) {
  const Case c{"unchanged instance of another model", true, true,
               {{Op::Set, 5, 7, -1, entry(7, 0, false, 41), 41}, {Op::Set, 5, 8, 1, entry(8, Changed, true, 42), 42}}};
  run(Kind::Instance, c);
}

// The invalid id is treated like any other: the first call is an Add and the repeat is held back.
// The warning comes on top and does not stop the tracking.
TEST(TrackingSceneDescriptionTest, InvalidCameraAndRenderSettingsIdsAreTrackedWithAWarning) {
  const struct {
    Kind kind;
    const char* warning;
  } kinds[] = {{Kind::Camera, "tracking invalid camera id"}, {Kind::RenderSettings, "tracking invalid rendersettings id"}};
  const std::uint64_t invalid = invalidIdentifier.value;
  for (const auto& k : kinds) {
    kalvo::test::LogCapture capture;
    run(k.kind, {"invalid id", true, false,
                 {{Op::Set, invalid, 7, 0, entry(7, New, true)}, {Op::Set, invalid, 7, 0, entry(7, New, false)}}});
    int warnings = 0;
    for (const auto& message : capture.messages()) {
      // The comparison counts as 1 or 0, so this adds up the matching messages.
      warnings += message.level == Level::Warning && message.text.find(k.warning) != std::string::npos;
    }
    // One warning for each of the two calls, including the second, which forwards nothing.
    EXPECT_EQ(warnings, 2) << capture.text();
    // Emptied so that the two runs below can show they add no warning: a valid id gives none, and
    // neither does an invalid one without a manifest.
    capture.clear();
    run(k.kind, {"valid id", true, false, {{Op::Set, 3, 7, 0, entry(7, New, true)}}});
    run(k.kind, {"invalid id without a manifest", false, false, {{Op::Set, invalid, 7, 0, nothing}}});
    EXPECT_FALSE(capture.contains(Level::Warning, k.warning)) << capture.text();
  }
}

// Settings, vertex, normal, texture-coordinate, index and material-assignment hashes, in the
// order of the lists below.
using MeshHashes = std::array<std::uint64_t, 6>;
using MeshLists = std::array<Recorded, 6>;

std::array<Manifest*, 6> meshListsOf(SceneManifest& m) {
  // The same index means the same list in the hashes, the expectations and the held and after
  // arrays, so a change of order here must be made in meshWith and the tables too.
  return {&m.meshManifest(),     &m.vertexManifest(), &m.normalManifest(),
          &m.texcoordManifest(), &m.indexManifest(),  &m.materialAssignmentManifest()};
}

std::shared_ptr<const Submesh> meshWith(std::uint64_t id, const MeshHashes& h) {
  auto mesh = std::make_shared<Submesh>();
  mesh->id = id;
  mesh->Hash = h[0];
  mesh->VertexHash = h[1];
  mesh->NormalHash = h[2];
  mesh->TexcoordHash = h[3];
  mesh->IndexHash = h[4];
  // The hash for the material assignment list is taken from the mesh's Material and not from a
  // field beside the other five.
  mesh->Material.Hash = h[5];
  return mesh;
}

// Six different values, so a hash compared with or stored in the wrong list gives a visible
// mismatch.
constexpr MeshHashes onRenderer{1, 2, 3, 4, 5, 6};

// The renderer's lists: those held give id 3 its hash of onRenderer, all marked before the parse.
void holdOnRenderer(const std::array<Manifest*, 6>& lists, const std::array<bool, 6>& held) {
  for (std::size_t i = 0; i < 6; ++i) {
    if (held[i]) {
      *lists[i] = Manifest(std::vector<ManifestEntry>{{3, 0, onRenderer[i]}});
      // With the mark set beforehand, a test can tell the entries a call has visited from those it
      // left alone.
      lists[i]->markAllRemoved();
    }
  }
}

struct MeshStep {
  bool isEmpty;
  std::uint64_t id;
  MeshHashes hashes;
  // The index of the step whose mesh the description holds afterwards, or -1 for none.
  int described;
  MeshLists recorded;
};

MeshLists allLists(Recorded recorded) { return {recorded, recorded, recorded, recorded, recorded, recorded}; }
// The renderer's entries of id 3 after a call that found each list's hash as recorded.
MeshLists keptOnRenderer() {
  MeshLists lists;
  // State 0 means that the Removed mark set before the parse is gone and that neither New nor
  // Changed was added.
  for (std::size_t i = 0; i < 6; ++i) lists[i] = entry(onRenderer[i], 0, false, 0);
  return lists;
}
// Takes the expectation for unchanged lists and replaces a single one, counted from 0: settings
// are 0, normals 2 and the material assignment 5.
MeshLists keptOnRendererBut(std::size_t list, Recorded recorded) {
  MeshLists lists = keptOnRenderer();
  lists[list] = recorded;
  return lists;
}

// A mesh is forwarded when the description does not hold it yet, even if its hashes all match the
// renderer's. After that it takes a change of geometry or material assignment: normal hash 30
// instead of 3 replaces the described mesh, while settings hash 8 instead of 1 is only recorded.
// In the last step for id 0 the lists record no change, so what triggers the forwarding there is
// the difference from the described mesh, whose hashes were all 0.
TEST(TrackingSceneDescriptionTest, MeshesFollowGeometryPresenceAndMaterialAssignment) {
  const struct {
    const char* name;
    bool hasManifest;
    bool isOnRenderer;  // every list holds id 3 with the hashes onRenderer
    std::vector<MeshStep> steps;
  } cases[] = {
      {"without a manifest repeats are forwarded too", false, false,
       {{false, 3, onRenderer, 0, allLists(nothing)}, {false, 3, onRenderer, 1, allLists(nothing)}}},
      {"an empty record is ignored", true, false, {{true, 3, {}, -1, allLists(nothing)}}},
      {"unchanged geometry reaches an empty description once", true, true,
       {{false, 3, onRenderer, 0, keptOnRenderer()}, {false, 3, onRenderer, 0, keptOnRenderer()}}},
      {"another material assignment replaces the described mesh", true, true,
       {{false, 3, onRenderer, 0, keptOnRenderer()},
        {false, 3, {1, 2, 3, 4, 5, 9}, 1, keptOnRendererBut(5, entry(9, Changed, true, 0))}}},
      {"a settings change alone is recorded, not forwarded", true, true,
       {{false, 3, onRenderer, 0, keptOnRenderer()},
        {false, 3, {8, 2, 3, 4, 5, 6}, 0, keptOnRendererBut(0, entry(8, Changed, true, 0))}}},
      {"a geometry change forwards the mesh", true, true,
       {{false, 3, onRenderer, 0, keptOnRenderer()},
        {false, 3, {1, 2, 30, 4, 5, 6}, 1, keptOnRendererBut(2, entry(30, Changed, true, 0))}}},
      {"a new mesh is an Add in every list", true, false,
       {{false, 3, onRenderer, 0,
         {entry(1, New, true), entry(2, New, true), entry(3, New, true), entry(4, New, true), entry(5, New, true),
          entry(6, New, true)}}}},
      {"id 0 and hash 0 follow the presence rule only", true, false,
       {{false, 0, {0, 0, 0, 0, 0, 0}, 0, allLists(entry(0, New, false))},
        {false, 0, {0, 0, 0, 0, 0, 0}, 0, allLists(entry(0, New, false))},
        {false, 0, {1, 2, 3, 4, 5, 9}, 2, allLists(entry(0, New, false))}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneDescription description(quillo::data::randomUuid());
    SceneManifest manifest;
    const auto lists = meshListsOf(manifest);
    if (c.isOnRenderer) {
      holdOnRenderer(lists, {true, true, true, true, true, true});
    }
    TrackingSceneDescription tracking(&description, c.hasManifest ? &manifest : nullptr);
    std::vector<std::shared_ptr<const Submesh>> given;
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      const MeshStep& step = c.steps[s];
      SCOPED_TRACE("step " + std::to_string(s));
      // As in run, the list stays aligned with the step numbers and keeps the meshes alive for the
      // comparison by address.
      given.push_back(step.isEmpty ? nullptr : meshWith(step.id, step.hashes));
      tracking.setMesh(given.back());
      EXPECT_EQ(description.findMesh(step.id),
                step.described < 0 ? nullptr : given[static_cast<std::size_t>(step.described)]);
      for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("list " + std::to_string(i));
        expectRecorded(recordedIn(*lists[i], step.id), step.recorded[i]);
        if (step.recorded[i].exists) {
          // One setMesh call has to clear the mark in all six lists; a mark left in one would
          // report that part of a mesh still in the scene as removed.
          EXPECT_FALSE(lists[i]->isMarkedRemove(step.id));
        }
      }
    }
  }
}

// The question may come before a mesh is built, with only some hashes known. The lists are visited
// in a fixed order up to the first mismatch, and a visited entry loses its Removed mark, even the
// one that differs. With vertex hash 20 against 2, the settings and vertex entries are kept and
// the four after them stay marked. An id missing from the mesh list ends the query before any
// other list is touched.
TEST(TrackingSceneDescriptionTest, IsMeshUnchanged) {
  using H = std::optional<std::uint64_t>;
  struct Query {
    // An empty value means the hash was not given: it is not compared, and the mark in its list
    // stays. A row can stop early, because the members it leaves out are empty too.
    H settings = {}, vertices = {}, normals = {}, texcoords = {}, indices = {}, materialAssignment = {};
  };
  const struct {
    const char* name;
    bool hasManifest;
    // With a manifest: which lists hold id 3 (hashes onRenderer), all marked Removed; without
    // one: whether the description holds mesh 3 with those hashes.
    std::array<bool, 6> held;
    Query query;
    bool expected;
    // Afterwards, per list: 0 absent, 1 still marked Removed, 2 kept (mark cleared).
    std::array<int, 6> after;
  } cases[] = {
      {"no manifest, mesh not described", false, {}, {}, false, {}},
      {"no manifest, described, nothing given", false, {true}, {}, true, {}},
      {"no manifest, described, all equal", false, {true}, {1, 2, 3, 4, 5, 6}, true, {}},
      {"no manifest, another normal hash", false, {true}, {H{}, H{}, 30}, false, {}},
      {"not in the mesh list", true, {false, true, true, true, true, true}, {H{}, 2}, false, {0, 1, 1, 1, 1, 1}},
      {"in the mesh list, nothing given, no geometry entries", true, {true}, {}, true, {1, 0, 0, 0, 0, 0}},
      {"all equal keeps every entry", true, {true, true, true, true, true, true}, {1, 2, 3, 4, 5, 6}, true,
       {2, 2, 2, 2, 2, 2}},
      {"another vertex hash stops there", true, {true, true, true, true, true, true}, {1, 20, 3, 4, 5, 6}, false,
       {2, 2, 1, 1, 1, 1}},
      {"a missing normal entry is created with hash 0", true, {true, true, false, true, true, true},
       {H{}, H{}, 3, 4}, false, {1, 1, 2, 1, 1, 1}},
      {"a missing entry matches hash 0", true, {true, true, false, true, true, true}, {H{}, H{}, 0, 4}, true,
       {1, 1, 2, 2, 1, 1}},
  };
  // Where the normal list lacks the id, the query creates an entry with hash 0. Asked for 3 it
  // therefore answers false and never gets to the texture coordinates; asked for 0 it matches,
  // goes on to compare texture coordinate hash 4 and keeps that entry as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneDescription description(quillo::data::randomUuid());
    SceneManifest manifest;
    const auto lists = meshListsOf(manifest);
    if (c.hasManifest) {
      holdOnRenderer(lists, c.held);
    } else if (c.held[0]) {
      // Put straight into the description, since without a manifest the described mesh is the only
      // thing to compare with.
      description.upsertMesh(meshWith(3, onRenderer));
    }
    TrackingSceneDescription tracking(&description, c.hasManifest ? &manifest : nullptr);
    const Query& q = c.query;
    EXPECT_EQ(tracking.isMeshUnchanged(3, q.settings, q.vertices, q.normals, q.texcoords, q.indices,
                                       q.materialAssignment),
              c.expected);
    // The expectations per list describe the manifest, which the tracking was not given in these
    // cases.
    if (!c.hasManifest) {
      continue;
    }
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("list " + std::to_string(i));
      EXPECT_EQ(lists[i]->has(3), c.after[i] != 0);
      // False for an absent id as well as for a kept one, so it takes the check above to tell the
      // two apart.
      EXPECT_EQ(lists[i]->isMarkedRemove(3), c.after[i] == 1);
      // The query never records a given hash, so even a mismatch must not make an entry look like
      // a pending update.
      EXPECT_FALSE(lists[i]->isChanged(3));
    }
  }
}

// First shows that version and scene settings reach the description and that the getters read from
// it, then that reset cuts the connection to both the description and the manifest.
TEST(TrackingSceneDescriptionTest, UntrackedSettersGettersAndReset) {
  SceneDescription description(quillo::data::randomUuid());
  SceneManifest manifest;
  TrackingSceneDescription tracking(&description, &manifest);
  VersionInformation version;
  version.application = "Kalvo for Cinema 4D";
  version.major = 2021;
  tracking.setPluginVersion(version);
  tracking.setPluginVersion(version);
  EXPECT_EQ(description.getVersion(), version);
  SceneSettings settings(description.getSceneId());
  settings.name = u"Scene \u00e9";
  tracking.setSceneSettings(settings);
  ASSERT_NE(tracking.getSceneSettings(), nullptr);
  EXPECT_EQ(tracking.getSceneSettings()->name, u"Scene \u00e9");
  EXPECT_EQ(tracking.getRenderSettings(), nullptr);
  auto renderSettings = std::make_shared<RenderSettings>(4);
  renderSettings->hash = 11;
  tracking.setRenderSettings(renderSettings);
  // The same pointer comes back, so the record is shared and not copied on its way through.
  EXPECT_EQ(tracking.getRenderSettings(), renderSettings);

  // From here on the getters return null and the setters do nothing, although the description and
  // the manifest still exist.
  tracking.reset();
  EXPECT_EQ(tracking.getRenderSettings(), nullptr);
  EXPECT_EQ(tracking.getSceneSettings(), nullptr);
  auto light = std::make_shared<Light>(8);
  light->hash = 3;
  tracking.setLight(light);
  // Would be forwarded and recorded as new if the connection were still there, because neither the
  // description nor the lists know mesh 3.
  tracking.setMesh(meshWith(3, onRenderer));
  tracking.setPluginVersion(VersionInformation{});
  EXPECT_FALSE(description.findLight(8));
  EXPECT_FALSE(manifest.lightManifest().has(8));
  EXPECT_FALSE(manifest.vertexManifest().has(3));
  // Still the version set before the reset, which shows that the empty one was not passed on.
  EXPECT_EQ(description.getVersion(), version);
  // Without a description or a manifest there is nothing to compare with, and the answer is false
  // even though no hash was given.
  EXPECT_FALSE(tracking.isMeshUnchanged(3, {}, {}, {}, {}, {}, {}));
}

}  // namespace
}  // namespace pryden::shared
