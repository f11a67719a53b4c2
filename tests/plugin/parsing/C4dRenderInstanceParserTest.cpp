/*
 * Checks how instance objects in the host document become instance records that point to a shared
 * mesh. Most tests build a scene with links, run the scene parser and look at the description it
 * filled; others call the checksum, the instance parser or the cache directly. A record's id comes
 * from the path of instances leading to a model together with the model's own id, and the tests
 * rebuild that key to find the record they expect. The scene hook keeps ids and a parse cache
 * between parses, so a test that wants a full second pass must clear the cache as well as start a
 * new description.
 */
#include "plugin/parsing/C4dRenderInstanceParser.h"

#include <set>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "detail/ParseTest.h"
#include "host/HostState.h"
#include "host/fixtures/Geometry.h"
#include "host/nodes/InstanceObject.h"
#include "host/render/VolumeData.h"
#include "host/values/BaseContainer.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseCache.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Submesh.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using namespace kvhost;
using quillo::data::Identifier;
using quillo::logging::Level;

class C4dRenderInstanceParserTest : public test::ParseTest {
protected:
  // HostState is one object for the whole process, and one test switches the library off.
  // Resetting it here also works when a failed ASSERT leaves that test early.
  ~C4dRenderInstanceParserTest() override { HostState::instance().setMultiInstanceLibraryAvailable(true); }

  // The target may be null, for links that can only be set once a later object exists. Mode 1
  // gives one record per model reached, mode 2 one for each copy set on the instance.
  InstanceObject* addInstance(const String& name, BaseObject* target, Int32 mode = 1, BaseObject* parent = nullptr) {
    auto* instance = static_cast<InstanceObject*>(doc.addObject(kObjectInstance, name, parent));
    instance->GetDataInstance()->SetLink(kInstanceLink, target);
    instance->GetDataInstance()->SetInt32(kInstanceMode, mode);
    return instance;
  }
  PolygonObject* addCube(const String& name, BaseObject* parent = nullptr) {
    return doc.addPolygonObject(name, fixtures::cubePoints(), fixtures::cubePolygons(), parent);
  }
  // Enabled but not rendered: below a group whose render mode is off (its own mode inherits it).
  PolygonObject* addHiddenCube(const String& name) {
    BaseObject* group = doc.addObject(kObjectBase, name + " group");
    group->SetRenderMode(kModeOff);
    return addCube(name, group);
  }
  Identifier idOf(const BaseObject* object) const { return PrydenIdUtils::getId(object); }
  // The instance records the description holds of a model, by id.
  std::map<Identifier, std::shared_ptr<const shared::InstanceSettings>> instancesOf(const BaseObject* model) const {
    // The map holds shared pointers of its own, so records found here stay valid after the test
    // replaces the description.
    std::map<Identifier, std::shared_ptr<const shared::InstanceSettings>> found;
    for (const auto& [id, instance] : description.getInstances()) {
      if (instance->modelId == idOf(model)) {
        found.emplace(id, instance);
      }
    }
    return found;
  }
  // Goes through the whole list and counts matches, so that a mesh sent twice under different keys
  // shows as 2 and not just as present.
  std::size_t meshesOf(const BaseObject* model) const {
    std::size_t count = 0;
    for (const auto& [id, mesh] : description.getMeshes()) {
      count += mesh->MeshId == idOf(model) ? 1 : 0;
    }
    return count;
  }
  // Rebuilds the key for a path of instances: it starts at 0 and folds in the ids from the
  // outermost instance to the innermost. The order is part of the key, so {outer, inner} has to be
  // passed in just that order. Paired with the model's id in getOrCreateId, the key leads to the
  // record's id.
  std::uint64_t pathIdKey(std::initializer_list<const BaseObject*> instances) const {
    std::uint64_t key = 0;
    for (const BaseObject* instance : instances) {
      quillo::data::hashCombine(key, idOf(instance).value);
    }
    return key;
  }
};

TEST_F(C4dRenderInstanceParserTest, AnInstanceOfAHiddenObjectGivesItsMeshOnceAndOneRecord) {
  // The instances come before the object they draw, as the host inserts new objects at the top.
  InstanceObject* first = addInstance("First", nullptr);
  InstanceObject* second = addInstance("Second", nullptr);
  PolygonObject* hidden = addHiddenCube("Hidden");
  // The links are set only now because the hidden cube did not exist when the two instances were
  // made.
  first->GetDataInstance()->SetLink(kInstanceLink, hidden);
  second->GetDataInstance()->SetLink(kInstanceLink, hidden);
  second->SetMl(Matrix(Vector(300, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  hidden->SetMl(Matrix(Vector(0, 50, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));

  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(meshesOf(hidden), 1u);
  EXPECT_EQ(timelineCount("parse object: Hidden"), 1u) << "parsed once, after the walk reached it";
  const auto records = instancesOf(hidden);
  ASSERT_EQ(records.size(), 2u) << "one per instance; the hidden object's own record is not sent";
  // Key 0 is the empty path, that is, the object drawn by itself. getOrCreateId makes an id when
  // there is none yet, so what is checked is that no record was sent under it.
  EXPECT_FALSE(description.hasInstance(hook->getSceneIds()->getOrCreateId(Identifier(0), idOf(hidden))));
  // Asking again with the same key and model gives back the id the parser got, which is how the
  // test can name the record beforehand.
  const Identifier firstId = hook->getSceneIds()->getOrCreateId(Identifier(pathIdKey({first})), idOf(hidden));
  const Identifier secondId = hook->getSceneIds()->getOrCreateId(Identifier(pathIdKey({second})), idOf(hidden));
  ASSERT_TRUE(records.contains(firstId));
  ASSERT_TRUE(records.contains(secondId));
  EXPECT_NE(firstId, secondId);
  // The hidden cube sits at y = 50 and the first instance was never moved, so an identity matrix
  // proves that the 50 was left out.
  EXPECT_EQ(records.at(firstId)->currentTransform(), glm::mat4(1.0f)) << "the target's own placement does not count";
  EXPECT_EQ(records.at(secondId)->currentTransform(), C4dHelper::toRendererMatrix(second->GetMl()));
  EXPECT_EQ(records.at(secondId)->color, glm::vec4(1.0f));
}

TEST_F(C4dRenderInstanceParserTest, InstancesOfARenderedObjectAddRecordsBesideItsOwn) {
  PolygonObject* cube = addCube("Cube");
  addInstance("A", cube);
  addInstance("B", cube);
  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(meshesOf(cube), 1u);
  // The cube is rendered itself, so its own record joins those of A and B: 1 + 2 = 3, all sharing
  // the single mesh.
  EXPECT_EQ(instancesOf(cube).size(), 3u) << "its own and two instances";
  EXPECT_EQ(timelineCount("parse object: Cube"), 1u);
}

TEST_F(C4dRenderInstanceParserTest, AMultiInstanceGivesOneRecordPerCopy) {
  PolygonObject* hidden = addHiddenCube("Hidden");
  BaseObject* group = doc.addObject(kObjectBase, "Group");
  group->SetMl(Matrix(Vector(0, 0, 7), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  InstanceObject* multi = addInstance("Multi", hidden, 2, group);
  // One copy only moves, one also turns by 90 degrees and one also scales by 2. With turning and
  // scaling in play, multiplying the matrices in the wrong order gives a different result.
  const std::vector<InstanceCopy> copies{
      {Matrix(Vector(10, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), Vector(1, 0, 0)},
      {Matrix(Vector(20, 0, 0), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), Vector(0, 1, 0)},
      {Matrix(Vector(30, 5, 0), {2, 0, 0}, {0, 2, 0}, {0, 0, 2}), Vector(0.5, 0.25, 0)},
  };
  multi->setInstanceCopies(copies);
  multi->SetMl(Matrix(Vector(1, 2, 3), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  ASSERT_TRUE(parser.parse());

  const auto records = instancesOf(hidden);
  ASSERT_EQ(records.size(), 3u);
  // This is the plain path key of the multi-instance. It does not serve as a record key itself but
  // is folded into the key of each copy.
  const std::uint64_t sourceKey = pathIdKey({multi});
  // The source's matrix starts anew at the multi-instance: its own local matrix, not the group's.
  const glm::mat4 sourceMatrix = C4dHelper::toRendererMatrix(multi->GetMl());
  for (Int32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // A copy's key starts from 0 again and folds in the source key first, then the copy's index.
    // The index keeps the three records apart, since path and model are the same for all of them.
    std::uint64_t key = 0;
    quillo::data::hashCombine(key, sourceKey);
    quillo::data::hashCombine(key, i);
    const Identifier id = hook->getSceneIds()->getOrCreateId(Identifier(key), idOf(hidden));
    ASSERT_TRUE(records.contains(id));
    const auto& record = records.at(id);
    // The source matrix stands on the right and so applies first, the copy's matrix after it. For
    // the last copy the source's x of 1 is doubled and then moved by 30, which gives 32 in host
    // axes; the other order would give 31.
    EXPECT_EQ(record->currentTransform(), C4dHelper::toRendererMatrix(copies[i].matrix) * sourceMatrix);
    EXPECT_EQ(record->color, glm::vec4(C4dHelper::toVec3(copies[i].color), 1.0f));
  }

  // Without the host's multi-instance library there are no copies to draw.
  HostState::instance().setMultiInstanceLibraryAvailable(false);
  freshDescription();
  // Without clearing the cache the unchanged instance would not be sent again anyway, and the
  // empty result would say nothing about the library.
  hook->getSceneParseCache()->clear();
  ASSERT_TRUE(parseAgain());
  EXPECT_TRUE(instancesOf(hidden).empty());
}

// Three kinds of loop are built: an instance linked to itself, one linked to the group it sits in,
// and the pair A and B linked to each other. Each walk has to end without a record and without a
// warning. For the ancestor link this means that the cube in the group gets no second record
// either, although the group contains it.
TEST_F(C4dRenderInstanceParserTest, LinksBackToTheInstanceOrAnAncestorEndThere) {
  BaseObject* group = doc.addObject(kObjectBase, "Group");
  PolygonObject* inGroup = addCube("In group", group);
  InstanceObject* self = addInstance("Self", nullptr, 1, group);
  self->GetDataInstance()->SetLink(kInstanceLink, self);
  addInstance("Ancestor", group, 1, group);
  InstanceObject* a = addInstance("A", nullptr);
  InstanceObject* b = addInstance("B", a);
  a->GetDataInstance()->SetLink(kInstanceLink, b);
  kalvo::test::LogCapture log;
  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(instancesOf(inGroup).size(), 1u) << "its own record only";
  // The total is checked as well, so a stray record for some other model would also be noticed.
  EXPECT_EQ(description.getInstances().size(), 1u);
  EXPECT_FALSE(log.contains(Level::Warning, "render-instance"));
}

// The same hidden cube is reached by two paths, through the inner instance alone and through the
// outer one and then the inner. Each path needs its own key, or one record would replace the
// other.
TEST_F(C4dRenderInstanceParserTest, AnInstanceOfAnInstanceFollowsTheChainWithOneKeyPerPath) {
  PolygonObject* hidden = addHiddenCube("Hidden");
  InstanceObject* inner = addInstance("Inner", hidden);
  inner->SetRenderMode(kModeOff);
  InstanceObject* outer = addInstance("Outer", inner);
  outer->SetMl(Matrix(Vector(5, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  ASSERT_TRUE(parser.parse());
  const auto records = instancesOf(hidden);
  ASSERT_EQ(records.size(), 0u) << "the inner instance's render mode is off";

  // The undefined mode makes the inner instance follow its parents again. The new description and
  // the cleared cache below make the second parse start from nothing, so that both records have to
  // be made anew.
  inner->SetRenderMode(kModeUndefined);
  freshDescription();
  hook->getSceneParseCache()->clear();
  ASSERT_TRUE(parseAgain());
  const auto both = instancesOf(hidden);
  ASSERT_EQ(both.size(), 2u) << "the inner instance itself, and the outer one through it";
  const Identifier throughOuter =
      hook->getSceneIds()->getOrCreateId(Identifier(pathIdKey({outer, inner})), idOf(hidden));
  ASSERT_TRUE(both.contains(throughOuter));
  // The outer instance's offset of 5 is what places this record; the inner one is only the target
  // here.
  EXPECT_EQ(both.at(throughOuter)->currentTransform(), C4dHelper::toRendererMatrix(outer->GetMl()));
}

// A target whose own render mode is off is not drawn through an instance, while the hidden cube of
// the other tests can be, since its mode is only inherited from the group. Here that cube stays
// undrawn for another reason: its one instance sits below an object that is off.
TEST_F(C4dRenderInstanceParserTest, ARenderModeOffOnTheWayGivesNoInstances) {
  PolygonObject* hidden = addHiddenCube("Hidden");
  PolygonObject* off1 = addCube("Off itself");
  off1->SetRenderMode(kModeOff);
  addInstance("To an object that is off", off1);
  BaseObject* off = doc.addObject(kObjectBase, "Off");
  off->SetRenderMode(kModeOff);
  // Under an ancestor that is off, the instance is not renderable itself; an explicit on makes it
  // renderable again, but the ancestor still keeps it from drawing.
  InstanceObject* below = addInstance("Below", hidden, 1, off);
  below->SetRenderMode(kModeOn);
  ASSERT_TRUE(parser.parse());
  EXPECT_TRUE(instancesOf(hidden).empty());
  // A hidden mesh is parsed only when an instance that really draws asks for it, so the blocked
  // instance must not cause that work.
  EXPECT_EQ(meshesOf(hidden), 0u) << "nothing asks for the hidden mesh";
  EXPECT_TRUE(instancesOf(off1).empty()) << "the target's own render mode is off";
}

// Follows one cache entry through five parses: first filled, then unchanged, then with its record
// lost, then changed while the flag is off, and last changed with the flag on.
TEST_F(C4dRenderInstanceParserTest, ASecondCachedParseSendsNoInstanceAgainButStillParsesHiddenTargets) {
  PolygonObject* hidden = addHiddenCube("Hidden");
  InstanceObject* instance = addInstance("Instance", hidden);
  ASSERT_TRUE(parseAgain());
  ASSERT_EQ(instancesOf(hidden).size(), 1u);
  // This is a reference into the cache and is used again further down, so the cache must not be
  // cleared in this test.
  const SceneParseCache::InstanceEntry& entry = hook->getSceneParseCache()->instanceEntries.at(idOf(instance));
  EXPECT_EQ(entry.instances.size(), 1u);
  ASSERT_EQ(entry.targets.size(), 1u);
  EXPECT_EQ(entry.targets.begin()->first, idOf(hidden));

  freshDescription();
  ASSERT_TRUE(parseAgain());
  EXPECT_TRUE(description.getInstances().empty()) << "unchanged: not sent again";
  // Sending nothing must not look like a deletion. The manifest still has to list the record, not
  // marked for removal and with the hidden model as its parent.
  for (const auto& listed : manifest.instanceManifest().entryList()) {
    EXPECT_FALSE(manifest.instanceManifest().isMarkedRemove(listed.id)) << "but still present";
    EXPECT_EQ(listed.parentId, idOf(hidden));
  }
  // The count covers both parses, one each. The hidden target is visited again even though the
  // instance itself is skipped, and the loop after this checks that its mesh also stays listed.
  EXPECT_EQ(timelineCount("parse object: Hidden"), 2u) << "the hidden target is parsed again";
  for (const auto& listed : manifest.meshManifest().entryList()) {
    EXPECT_FALSE(manifest.meshManifest().isMarkedRemove(listed.id));
  }

  // The renderer lost the record: the entry is walked again and the record sent.
  const Identifier recordId = entry.instances.begin()->first;
  // The zeroed hash stands for the loss. The scene itself is unchanged, so only the manifest can
  // tell the parser to send this record again.
  manifest.instanceManifest().getOrCreateEntry(recordId).hash = 0;
  freshDescription();
  ASSERT_TRUE(parseAgain());
  EXPECT_TRUE(description.hasInstance(recordId));

  // Without the render-instance flag a changed checksum does not walk it; with it, it does.
  instance->SetMl(Matrix(Vector(0, 9, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  freshDescription();
  // The change must stay pending here. If this parse stored the new checksum without walking the
  // instance, the next one would see nothing new and the moved record would never be sent.
  ASSERT_TRUE(parseAgain(ParseFlags::kFull & ~ParseFlags::kRenderInstances));
  EXPECT_TRUE(description.getInstances().empty());
  ASSERT_TRUE(parseAgain());
  ASSERT_TRUE(description.hasInstance(recordId));
  EXPECT_EQ(description.findInstance(recordId)->currentTransform(), C4dHelper::toRendererMatrix(instance->GetMl()));
}

// The checksum decides whether a cached instance has to be walked again. For a plain object only
// its geometry should count, while an object inside a generator's cache also depends on the
// generator. 0 is kept for a null object, so a real one has to give something else.
TEST_F(C4dRenderInstanceParserTest, TheChecksumMovesWithThePointsAndOnlyThen) {
  PolygonObject* cube = addCube("Cube");
  const std::uint64_t before = renderInstanceChecksum(cube);
  EXPECT_NE(before, 0u);
  EXPECT_EQ(renderInstanceChecksum(nullptr), 0u);
  cube->SetMl(Matrix(Vector(1, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  doc.addObject(kObjectBase, "Child", cube);
  SelectionTag* selection = doc.addSelectionTag(*cube, "Sel", {0});
  const std::uint64_t withTag = renderInstanceChecksum(cube);
  selection->GetBaseSelect()->Select(2);
  EXPECT_EQ(renderInstanceChecksum(cube), withTag) << "neither its matrix, its children nor a tag's selection";
  // Moving a single point is enough; the number of points and polygons stays the same.
  cube->GetPointW()[0] = Vector(1, 2, 3);
  EXPECT_NE(renderInstanceChecksum(cube), before);

  // Inside a generator's cache the generator counts too: every kind of change for the types of
  // the list, the matrices for others.
  for (const Int32 type : {5118, 1900099}) {
    SCOPED_TRACE(type);
    BaseObject* generator = doc.addObject(type, "Generator", nullptr, {kObjectBase});
    PolygonObject* generated = doc.setPolygonCache(*generator, "Generated", fixtures::quadPoints(), fixtures::quadPolygons());
    const std::uint64_t inCache = renderInstanceChecksum(generated);
    doc.addTag(*generator, kTagCompositing);
    // Compares two truth values: the checksum has to change for 5118 and has to stay the same for
    // the other type.
    EXPECT_EQ(renderInstanceChecksum(generated) != inCache, type == 5118) << "a tag: a change of another kind";
    // A new starting value is needed because the tag has already changed the checksum for type
    // 5118. Compared with the older value, the matrix check would pass there even if the move had
    // no effect.
    const std::uint64_t afterTag = renderInstanceChecksum(generated);
    generator->SetMl(Matrix(Vector(0, 0, 1), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    EXPECT_NE(renderInstanceChecksum(generated), afterTag) << "a matrix change counts for every generator";
  }
}

// Two different ids can be missing. First the model has none, because it was added too late; then
// the model is known but no valid id can be made for the record. In both cases only the record
// concerned is left out, with a warning that names the model.
TEST_F(C4dRenderInstanceParserTest, ObjectsWithoutValidIdsAreSkippedWithTheirWarnings) {
  BaseObject* generator = doc.addObject(5118, "Generator");
  BaseObject* root = doc.setCache(*generator, kObjectBase, "Root");
  doc.addPolygonObject("Known", fixtures::quadPoints(), fixtures::quadPolygons(), root);
  InstanceObject* instance = addInstance("Instance", generator);
  C4dSceneParser::assignPrydenData(doc.document(), false, options);
  // Made after the ids were given: the cache parser never saw its path.
  doc.addPolygonObject("Unseen", fixtures::quadPoints(), fixtures::quadPolygons(), root);
  kalvo::test::LogCapture log;
  // The instance parser is called directly, so no ids are given out between adding the unseen
  // object and walking the instance.
  C4dRenderInstanceParser(parser).parseRenderInstances(instance, idOf(instance));
  EXPECT_TRUE(log.contains(Level::Warning, "Invalid model-id for render-instance [model: Unseen]")) << log.text();
  ASSERT_EQ(description.getInstances().size(), 1u) << "the known one only";
  // Assigning a new value keeps the object at the same address, so whatever points to the
  // description stays valid while the earlier record is gone.
  description = shared::SceneDescription(quillo::data::nilUuid());

  PolygonObject* cube = addCube("Cube");
  InstanceObject* toCube = addInstance("To cube", cube);
  C4dSceneParser::assignPrydenData(doc.document(), false, options);
  // The counter is set to 2^64 - 2, so the next id up is 2^64 - 1, the largest value, and the
  // record is expected to be refused. This has to come after the ids were assigned, or the cube
  // and its instance would not get valid ones.
  hook->getSceneIds()->setCurrent(SceneIds::Counter::Objects, Identifier(~std::uint64_t{0} - 1));
  log.clear();
  C4dRenderInstanceParser(parser).parseRenderInstances(toCube, idOf(toCube));
  EXPECT_TRUE(log.contains(Level::Warning, "Invalid id for render-instance [model: Cube]")) << log.text();
  EXPECT_TRUE(description.getInstances().empty());
}

// The motion is recorded for the pair of hidden object and instance, since one model can move
// differently through each object that instances it.
TEST_F(C4dRenderInstanceParserTest, MotionBlurTakesTheInstancingObjectsRecordedMatrix) {
  PolygonObject* hidden = addHiddenCube("Hidden");
  InstanceObject* instance = addInstance("Instance", hidden);
  instance->SetMl(Matrix(Vector(4, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  const Matrix motion(Vector(0, 1, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  recordMotion(io, hidden, instance, motion);
  ASSERT_TRUE(parser.parse());
  const auto records = instancesOf(hidden);
  ASSERT_EQ(records.size(), 1u);
  const auto& record = records.begin()->second;
  ASSERT_TRUE(record->hasPreviousTransform());
  EXPECT_EQ(record->currentTransform(), C4dHelper::toRendererMatrix(instance->GetMl()));
  // The motion applies on top of the current placement: the instance is at x = 4 and the motion
  // adds 1 in y, so the previous position is (4, 1, 0) in host axes.
  EXPECT_EQ(record->previousTransform(), C4dHelper::toRendererMatrix(motion) * record->currentTransform());
}

// Entry 1 draws only model 7, entry 2 draws models 7 and 8. That makes one entry run empty when 7
// is forgotten while the other keeps a target.
TEST_F(C4dRenderInstanceParserTest, CacheUpkeepForgetsTargetsAndPrunesEmptyEntries) {
  SceneParseCache& cache = *hook->getSceneParseCache();
  InstanceSource source;
  source.modelId = Identifier(7);
  cache.instanceEntries[Identifier(1)].targets[Identifier(7)] = source;
  cache.instanceEntries[Identifier(2)].targets[Identifier(7)] = source;
  source.modelId = Identifier(8);
  cache.instanceEntries[Identifier(2)].targets[Identifier(8)] = source;
  // Takes the model out of both entries but leaves the emptied one in place; removing it is the
  // separate pruning step below.
  cache.forgetTarget(Identifier(7));
  EXPECT_TRUE(cache.instanceEntries.at(Identifier(1)).targets.empty());
  EXPECT_EQ(cache.instanceEntries.at(Identifier(2)).targets.size(), 1u);
  cache.pruneInstanceEntries();
  EXPECT_FALSE(cache.instanceEntries.contains(Identifier(1)));
  EXPECT_TRUE(cache.instanceEntries.contains(Identifier(2)));
  cache.clear();
  EXPECT_TRUE(cache.empty());
}

}  // namespace
}  // namespace pryden
