/*
 * These tests drive whole parses of a cube with two materials and read from the timeline how often
 * its geometry was extracted. The cache lives in the scene hook, so it carries over from one parse
 * to the next while each parse gets a new IO and parser. A first parse fills the cache, an edit or
 * a cache change follows, and the next parse shows whether the stored hashes saved the work. The
 * remaining tests call the cache directly, for its effect on the manifest and for how its host
 * buffer and group hashes are built.
 */
#include "plugin/parsing/SceneParseCache.h"

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "detail/ParseTest.h"
#include "host/fixtures/Geometry.h"
#include "host/nodes/VariableTag.h"
#include "host/values/GeData.h"
#include "plugin/parsing/C4dRenderInstanceParser.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "scenemodel/Submesh.h"

namespace pryden {
namespace {

using namespace kvhost;
using quillo::data::Identifier;
using shared::Manifest;

class SceneParseCacheTest : public test::ParseTest {
protected:
  // The first texture tag names no selection and the second is limited to "Top", which holds
  // polygon 3 alone. The cube therefore parses into two submeshes: index 0 in red for the other
  // faces, index 1 in blue for the top face.
  SceneParseCacheTest() {
    cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
    material = doc.addMaterial(kMaterialStandard, "Red");
    doc.addTextureTag(*cube, material);
    top = doc.addSelectionTag(*cube, "Top", {3});
    doc.addTextureTag(*cube, doc.addMaterial(kMaterialStandard, "Blue"), "Top");
  }

  SceneParseCache& cache() { return *hook->getSceneParseCache(); }
  Identifier cubeId() const { return PrydenIdUtils::getId(cube); }
  // The timeline is shared by all parses of a test, so this is a running total: an unchanged
  // number means the last parse extracted nothing.
  std::size_t extractions() const { return timelineCount("parse geometry"); }
  std::vector<shared::ManifestEntry> changed(Manifest& list) const { return list.getChangedIds(); }

  PolygonObject* cube = nullptr;
  BaseMaterial* material = nullptr;
  SelectionTag* top = nullptr;
};

// The steps build on each other: each edit is made on the state the previous parse stored, and the
// extraction total goes 1, 1, 1, 2, 2.
TEST_F(SceneParseCacheTest, TheCacheDecidesWhetherAnObjectsGeometryIsExtractedAgain) {
  // The first parse: nothing is known, so every submesh is stale and the geometry is extracted.
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 1u);
  ASSERT_EQ(cache().submeshes.size(), 2u);
  ASSERT_TRUE(cache().hostBuffers.contains(cubeId()));
  // Held by value, because the parse after the point edit replaces the entry and the old hashes
  // are still needed for comparison.
  const SceneParseCache::HostBufferHashes first = cache().hostBuffers.at(cubeId());
  const std::vector<shared::ManifestEntry> vertices = manifest.vertexManifest().entryList();
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_NE(vertices[0].hash, 0u);

  // No edits: nothing extracted, the array lists unchanged and nothing left marked for removal.
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 1u);
  // parseAgain has the manifest mark its entries for removal before parsing. A parse that skips
  // the extraction must still take those marks off, or the unchanged submeshes would count as
  // gone.
  for (Manifest* list : {&manifest.vertexManifest(), &manifest.normalManifest(), &manifest.texcoordManifest(),
                         &manifest.indexManifest(), &manifest.meshManifest()}) {
    EXPECT_TRUE(changed(*list).empty());
    for (const shared::ManifestEntry& entry : list->entryList()) {
      EXPECT_FALSE(list->isMarkedRemove(entry.id));
    }
  }
  EXPECT_EQ(manifest.vertexManifest().entryList(), vertices);

  // The checksum moves (a data change the host reports) while the host data stays: nothing extracted.
  cube->markChanged(kDirtyData);
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 1u);

  // The points move: extracted again, and the new host hashes replace the old.
  cube->GetPointW()[0] = Vector(-150, -100, -100);
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 2u);
  EXPECT_NE(cache().hostBuffers.at(cubeId()).pointHash, first.pointHash);
  EXPECT_EQ(cache().hostBuffers.at(cubeId()).polygonHash, first.polygonHash);
  // Both submeshes were extracted again, but only the one using point 0 has new vertex contents,
  // so an extraction alone does not make an array count as changed.
  ASSERT_EQ(changed(manifest.vertexManifest()).size(), 1u) << "the top face does not touch point 0";
  EXPECT_EQ(changed(manifest.vertexManifest())[0].id, parser.makeSubmeshId(cubeId(), 0));
  // Moving a point leaves the polygons as they were, so no index array may be reported.
  EXPECT_EQ(changed(manifest.indexManifest()).size(), 0u);

  // Another selection of the same number of groups without a change the checksum sees: nothing
  // extracted, and the stored group hash stays.
  const std::uint64_t groupHash = cache().groupHashes.at(cubeId());
  const std::uint64_t checksum = renderInstanceChecksum(cube);
  // "Top" grows from {3} to {3, 4}. The group hash takes in selection sizes, so storing it anew
  // would give another value; the equal hash below shows that the stored one was left alone.
  top->GetBaseSelect()->Select(4);
  // Without this precondition the parse could extract for another reason and the expectations
  // after it would prove nothing.
  ASSERT_EQ(renderInstanceChecksum(cube), checksum) << "a selection tag's change is no data change of the object";
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 2u);
  EXPECT_EQ(cache().groupHashes.at(cubeId()), groupHash);
}

// Each of the three cases adds exactly one extraction to the total, which goes from 1 to 4
// although the document is never edited.
TEST_F(SceneParseCacheTest, AClearedCacheOrAStaleSubmeshExtractsAgain) {
  ASSERT_TRUE(parseAgain());
  cache().clear();
  EXPECT_TRUE(cache().empty());
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 2u);

  // Only submesh 1 is forgotten and submesh 0 is still known. The count still rises by one, since
  // extraction works on the whole object and not on single submeshes.
  cache().eraseSubmesh(parser.makeSubmeshId(cubeId(), 1));
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 3u) << "one submesh unknown to the cache";

  // The parsers hold a pointer to this member, so assigning it here changes the mode of the next
  // parse.
  options = ParseOptions::finalRender();
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(extractions(), 4u) << "a final render uses no cache";
}

// When a submesh is current the parser skips its arrays, so the cache check itself has to keep the
// ids alive in the manifest. The test calls the check alone, without a parse that could unmark
// them by another route.
TEST_F(SceneParseCacheTest, ACurrentSubmeshKeepsItsIdsPresentInTheManifest) {
  ASSERT_TRUE(parseAgain());
  const Identifier submesh = parser.makeSubmeshId(cubeId(), 0);
  const Identifier red = PrydenIdUtils::getId(material);
  ASSERT_EQ(cache().submeshes.at(submesh).materialId, red);
  (void)manifest.materialManifest().getOrCreateEntry(red);

  // Marks the entries as the start of a transfer does. The loop then confirms the marks, so that
  // finding them gone later can only come from isSubmeshCurrent.
  manifest.prepareForParse(ParseFlags::kFull);
  for (Manifest* list : {&manifest.meshManifest(), &manifest.vertexManifest(), &manifest.materialManifest()}) {
    // The material list is keyed by the material's id, the other two by the submesh's id.
    ASSERT_TRUE(list->isMarkedRemove(list == &manifest.materialManifest() ? red : submesh));
  }
  // A copy of the record the parse made, so it matches the cache at first and can be renamed below
  // without touching the description.
  auto probe = std::make_shared<shared::Submesh>(*description.findMesh(submesh));
  EXPECT_TRUE(cache().isSubmeshCurrent(tracking, probe.get()));
  for (Manifest* list : {&manifest.meshManifest(), &manifest.vertexManifest(), &manifest.normalManifest(),
                         &manifest.texcoordManifest(), &manifest.indexManifest(),
                         &manifest.materialAssignmentManifest()}) {
    EXPECT_FALSE(list->isMarkedRemove(submesh));
  }
  EXPECT_FALSE(manifest.materialManifest().isMarkedRemove(red));

  probe->MeshName = "Renamed";
  // The cache compares the stored hash, so the new name counts only once the hash has been
  // updated.
  probe->updateHash();
  EXPECT_FALSE(cache().isSubmeshCurrent(tracking, probe.get())) << "its settings hash differs";
  // A null submesh is answered with false, which sends the caller the way of a stale one.
  EXPECT_FALSE(cache().isSubmeshCurrent(tracking, nullptr));
}

// Each edit must move its own hash and leave the other three alone; a hash that also followed
// foreign data would cause needless extractions.
TEST_F(SceneParseCacheTest, EachHostBufferHashFollowsItsOwnData) {
  PolygonObject* object = doc.addPolygonObject("Obj", fixtures::quadPoints(), fixtures::quadPolygons());
  BaseObject* parent = doc.addObject(kObjectBase, "Parent");
  // The object is taken out and put back under the parent, which holds the only UVW tag. A nonzero
  // UVW hash then proves that the lookup goes up the hierarchy.
  object->Remove();
  doc.document()->InsertObject(object, parent, nullptr);
  auto* uvw = static_cast<UVWTag*>(doc.addTag(*parent, kTagUVW));
  // One entry has to exist for the last edit in the table, which writes entry 0.
  ASSERT_TRUE(uvw->Resize(1));
  BaseTag* phong = doc.addTag(*object, kTagPhong);
  const Identifier id(77);

  using Hashes = SceneParseCache::HostBufferHashes;
  const Hashes before = SceneParseCache::hashHostBuffers(object, id);
  EXPECT_TRUE(before.computed);
  EXPECT_EQ(before.objectId, id);
  EXPECT_NE(before.polygonHash, 0u);
  EXPECT_NE(before.pointHash, 0u);
  EXPECT_NE(before.normalHash, 0u) << "a phong tag";
  EXPECT_NE(before.uvwHash, 0u) << "the parent's UVW tag";

  const struct {
    const char* what;
    std::function<void()> edit;
    // Points to the one hash member that the edit is expected to change.
    std::uint64_t Hashes::*moves;
  } edits[] = {
      {"points", [&] { object->GetPointW()[1] = Vector(60, -50, 0); }, &Hashes::pointHash},
      {"polygons", [&] { object->GetPolygonW()[0] = CPolygon(0, 1, 2); }, &Hashes::polygonHash},
      {"the phong angle limit", [&] { phong->SetParameter(DescID(1001), GeData(Int32(1))); }, &Hashes::normalHash},
      {"the phong angle", [&] { phong->SetParameter(DescID(1002), GeData(0.5)); }, &Hashes::normalHash},
      {"a phong-break selection", [&] { object->setPhongBreak(BaseSelect()); }, &Hashes::normalHash},
      {"the UVW data", [&] { uvw->SetEntry(0, {{0.5, 0, 0}, {}, {}, {}}); }, &Hashes::uvwHash},
  };
  // The edits add up on the same object, so each result is compared with the one just before it
  // and not with the initial state.
  Hashes last = before;
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    e.edit();
    const Hashes now = SceneParseCache::hashHostBuffers(object, id);
    for (std::uint64_t Hashes::*hash : {&Hashes::polygonHash, &Hashes::pointHash, &Hashes::normalHash, &Hashes::uvwHash}) {
      // Covers both directions: for the "points" edit the comparison must be true for pointHash
      // and false for polygonHash, normalHash and uvwHash.
      EXPECT_EQ(now.*hash != last.*hash, hash == e.moves);
    }
    last = now;
  }

  // A normal tag takes the phong tag's place: its data changes count.
  auto* normals = static_cast<VariableTag*>(doc.addTag(*object, kTagNormal));
  const Hashes withNormals = SceneParseCache::hashHostBuffers(object, id);
  EXPECT_NE(withNormals.normalHash, last.normalHash);
  // The angle goes from 0.5 to 0.75, an edit that moved the normal hash in the table above while
  // no normal tag was present.
  phong->SetParameter(DescID(1002), GeData(0.75));
  EXPECT_EQ(SceneParseCache::hashHostBuffers(object, id).normalHash, withNormals.normalHash) << "the phong tag no longer counts";
  ASSERT_TRUE(normals->Resize(1));
  EXPECT_NE(SceneParseCache::hashHostBuffers(object, id).normalHash, withNormals.normalHash);

  // Missing data gives 0 for each part, which is why the checks above expect nonzero hashes where
  // data or a tag exists.
  PolygonObject* bare = doc.addPolygonObject("Bare", {}, {});
  bare->removePointData();
  bare->removePolygonData();
  const Hashes none = SceneParseCache::hashHostBuffers(bare, id);
  EXPECT_EQ(none.polygonHash, 0u);
  EXPECT_EQ(none.pointHash, 0u);
  EXPECT_EQ(none.normalHash, 0u);
  EXPECT_EQ(none.uvwHash, 0u);
}

// Rebuilds the group hash by hand to pin down what goes into it and in which order, then checks
// that the group and dirty lookups treat an unknown id as changed.
TEST_F(SceneParseCacheTest, TheGroupHashChainsCountNamesAndSelectionSizes) {
  SelectionTag* side = doc.addSelectionTag(*cube, "Side", {0, 1, 5});
  const std::vector<MaterialGroup> groups{{top->GetBaseSelect(), nullptr, "Top"},
                                          {side->GetBaseSelect(), nullptr, "Side"},
                                          {nullptr, nullptr, ""}};
  // The chain starts at 0 and takes the group count, 3, then each named group's name and number of
  // selected polygons: "Top" with {3} gives 1, "Side" with {0, 1, 5} gives 3. The third group is
  // part of the count but adds no link of its own.
  std::uint64_t expected = 0;
  quillo::data::hashCombine(expected, std::uint64_t{3});
  quillo::data::hashCombine(expected, std::string_view("Top"));
  quillo::data::hashCombine(expected, std::int32_t{1});
  quillo::data::hashCombine(expected, std::string_view("Side"));
  quillo::data::hashCombine(expected, std::int32_t{3});
  std::uint64_t hash = 0;
  // The hash is handed out through the last argument even when the answer is "changed", so the
  // caller can store it without computing it again.
  EXPECT_TRUE(cache().hasGroupHashChanged(Identifier(5), groups, hash)) << "no entry";
  EXPECT_EQ(hash, expected) << "the unnamed group without selection adds nothing";
  cache().storeGroupHash(Identifier(5), hash);
  EXPECT_FALSE(cache().hasGroupHashChanged(Identifier(5), groups, hash));
  EXPECT_TRUE(cache().hasObjectDirtyChanged(Identifier(5), 1));
  cache().storeObjectDirty(Identifier(5), 1);
  EXPECT_FALSE(cache().hasObjectDirtyChanged(Identifier(5), 1));
  // A stored value counts only for an equal one: after storing 1, asking with 2 reports a change.
  EXPECT_TRUE(cache().hasObjectDirtyChanged(Identifier(5), 2));
}

}  // namespace
}  // namespace pryden
