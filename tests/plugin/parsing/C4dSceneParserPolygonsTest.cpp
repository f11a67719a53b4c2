/*
 * Parses polygon objects built in memory and checks the submeshes, own instances, hashes and
 * timeline entries that come out. A test adds objects and tags through the document builder, runs
 * a parse, and looks the results up in the shared description by ids derived from the host object.
 * The scene hook's ids and parse cache outlive a single parse, and the tests on kept ids, cached
 * geometry and repeated winding rely on that. Timeline counts tell whether a later parse did the
 * geometry work again or took it from the cache.
 */
#include <set>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "base/data/Profiler.h"
#include "detail/ParseTest.h"
#include "host/fixtures/Geometry.h"
#include "host/render/VolumeData.h"
#include "host/values/GeData.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/parsing/PolygonObjectSettings.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Submesh.h"

namespace pryden {
namespace {

using namespace kvhost;
using quillo::data::Identifier;
using shared::Submesh;

// Lookups from a host object to its parsed records. They read the description as it stands, so
// they are of use only after a parse has assigned the object its id.
class C4dSceneParserPolygonsTest : public test::ParseTest {
protected:
  // The submeshes the description holds of the object, by index.
  std::vector<std::shared_ptr<const Submesh>> submeshesOf(const BaseObject* object, std::size_t count) {
    std::vector<std::shared_ptr<const Submesh>> found;
    for (std::size_t i = 0; i < count; ++i) {
      // A result is pushed for each index whether or not a mesh was found, so a position in the
      // list stays the submesh's index and a missing one can be checked there.
      found.push_back(description.findMesh(parser.makeSubmeshId(PrydenIdUtils::getId(object), i)));
    }
    return found;
  }
  std::shared_ptr<const shared::InstanceSettings> ownInstanceOf(const BaseObject* object) {
    // An object's own instance is stored under the pair (0, model id). Asking for the same pair
    // after the parse gives the id the parse used, not a new one.
    return description.findInstance(hook->getSceneIds()->getOrCreateId(Identifier(0), PrydenIdUtils::getId(object)));
  }
  std::vector<std::uint32_t> indicesOf(const Submesh& submesh) {
    // An absent index array becomes an empty list, so a comparison fails with readable values
    // instead of dereferencing null.
    const auto indices = submesh.geometry.getIndices();
    return indices ? std::vector<std::uint32_t>(indices->begin(), indices->end()) : std::vector<std::uint32_t>{};
  }
};

TEST_F(C4dSceneParserPolygonsTest, ACubeWithoutRestrictedTagsIsOneSubmeshWithItsSettingsAndHashes) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  ASSERT_TRUE(parser.parse());
  const Identifier id = PrydenIdUtils::getId(cube);
  ASSERT_TRUE(id.isAssigned());
  const auto submesh = submeshesOf(cube, 1)[0];
  ASSERT_NE(submesh, nullptr);
  EXPECT_EQ(submesh->Name, "Cube: Single buffer");
  EXPECT_EQ(submesh->MeshName, "Cube");
  EXPECT_EQ(submesh->HostPath, "/Cube");
  EXPECT_EQ(submesh->MeshId, id);
  EXPECT_TRUE(submesh->IsVisible);
  EXPECT_EQ(submesh->CullBackface, 2);
  EXPECT_FALSE(submesh->CompositeBackground);
  // Without a compositing tag the list still has its twelve entries, each 0.
  EXPECT_EQ(submesh->ObjectCompositeId, std::vector<std::uint32_t>(12, 0));
  EXPECT_FALSE(submesh->Material.MaterialId.isValid()) << "no texture tag";
  // The cube has six quads. Corners are not shared between faces, so there are 6 * 4 = 24
  // vertices, and two triangles a quad give 6 * 2 * 3 = 36 indices.
  EXPECT_EQ(submesh->geometry.getVertexCount(), 24u);
  EXPECT_EQ(submesh->geometry.getIndexCount(), 36u);
  EXPECT_FALSE(description.hasMesh(parser.makeSubmeshId(id, 1)));

  // Each part hash is the chain of its array's hash; the geometry hash chains the parts.
  const auto chained = [](std::uint64_t arrayHash) {
    std::uint64_t h = 0;
    quillo::data::hashCombine(h, arrayHash);
    return h;
  };
  EXPECT_EQ(submesh->VertexHash, chained(quillo::data::hashVec3Array(*submesh->geometry.getVertices())));
  EXPECT_EQ(submesh->NormalHash, chained(quillo::data::hashVec3Array(*submesh->geometry.getNormals())));
  EXPECT_EQ(submesh->TexcoordHash, chained(quillo::data::hashVec2Array(*submesh->geometry.getTexcoords())));
  EXPECT_EQ(submesh->IndexHash, chained(quillo::data::hashIndexArray(*submesh->geometry.getIndices())));
  // The hashes are taken again on a copy. Equal values show that the stored ones belong to the
  // final fields, with nothing changed after they were computed.
  Submesh recomputed = *submesh;
  recomputed.updateHash();
  EXPECT_EQ(recomputed.Hash, submesh->Hash);
  EXPECT_EQ(recomputed.GeometryHash, submesh->GeometryHash);
  EXPECT_NE(submesh->GeometryHash, 0u);

  const auto instance = ownInstanceOf(cube);
  ASSERT_NE(instance, nullptr) << "the model's own instance";
  EXPECT_EQ(instance->modelId, id);
  // No colour was set on the cube, and its instance is then white with full alpha.
  EXPECT_EQ(instance->color, glm::vec4(1.0f));
  EXPECT_EQ(instance->hash, instance->computeHash());
}

TEST_F(C4dSceneParserPolygonsTest, TwoGroupsGiveThreeSubmeshesWhoseIdsStay) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  BaseMaterial* red = doc.addMaterial(kMaterialStandard, "Red");
  BaseMaterial* green = doc.addMaterial(kMaterialStandard, "Green");
  BaseMaterial* blue = doc.addMaterial(kMaterialStandard, "Blue");
  // Selections hold polygon indices. Top takes one of the six quads and Sides two, which leaves
  // three for the default group: 6, 12 and 18 indices in the table below.
  doc.addSelectionTag(*cube, "Top", {3});
  doc.addSelectionTag(*cube, "Sides", {4, 5});
  // The tag without a selection covers what the restricted ones leave over. Its group has index 0,
  // and the restricted groups follow in the order of their tags.
  doc.addTextureTag(*cube, red);
  TextureTag* topTag = doc.addTextureTag(*cube, green, "Top");
  // The projection code is translated on the way: the host's 3 set here is expected as 4 in the
  // submesh's material.
  topTag->SetParameter(DescID(kTextureProjection), GeData(Int32(3)));
  doc.addTextureTag(*cube, blue, "Sides");
  ASSERT_TRUE(parser.parse());
  const auto submeshes = submeshesOf(cube, 3);
  std::set<Identifier> ids;
  const struct {
    const char* name;
    BaseMaterial* material;
    std::size_t indices;
  } expected[] = {{"Cube: Default buffer", red, 18}, {"Cube: Top", green, 6}, {"Cube: Sides", blue, 12}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    ASSERT_NE(submeshes[i], nullptr);
    EXPECT_EQ(submeshes[i]->Name, expected[i].name);
    EXPECT_EQ(submeshes[i]->Material.MaterialId, PrydenIdUtils::getId(expected[i].material));
    EXPECT_EQ(submeshes[i]->Material.Hash, submeshes[i]->Material.computeHash());
    EXPECT_EQ(submeshes[i]->geometry.getIndexCount(), expected[i].indices);
    ids.insert(submeshes[i]->id);
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(submeshes[1]->Material.Projection, 4) << "the group's own tag's projection";
  // The reader of the test services records what it was asked for, so this covers the requests of
  // the whole parse: shader images wanted, nothing forced.
  for (const auto& request : services.reader->requests) {
    EXPECT_FALSE(request.force);
    EXPECT_TRUE(request.shaderImages);
  }

  freshDescription();
  // With the description and the parse cache both emptied, neither can supply the old ids. A
  // submesh must still get the id it had, or the same group would count as another mesh.
  hook->getSceneParseCache()->clear();
  ASSERT_TRUE(parseAgain());
  const auto again = submeshesOf(cube, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_NE(again[i], nullptr);
    EXPECT_EQ(again[i]->id, submeshes[i]->id);
  }
}

TEST_F(C4dSceneParserPolygonsTest, TheWindingFollowsTheSignOfTheDeterminant) {
  // The determinants are 1, -1 and 0. Only the positive one turns the host's 0, 1, 2 into 0, 2, 1;
  // zero falls on the same side as negative.
  const struct {
    const char* what;
    Matrix matrix;
    std::vector<std::uint32_t> indices;
  } cases[] = {
      {"not mirrored: the host's winding reversed", Matrix(), {0, 2, 1}},
      {"mirrored in x: the host's winding", Matrix(Vector(), {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 1, 2}},
      {"flat in z, determinant 0: counts as mirrored", Matrix(Vector(), {1, 0, 0}, {0, 1, 0}, {0, 0, 0}), {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The document grows by one triangle a case and the earlier ones are parsed again with it;
    // looking up by object keeps the cases apart.
    PolygonObject* triangle = doc.addPolygonObject(c.what, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    triangle->SetMl(c.matrix);
    ASSERT_TRUE(parseAgain());
    const auto submesh = submeshesOf(triangle, 1)[0];
    ASSERT_NE(submesh, nullptr);
    EXPECT_EQ(indicesOf(*submesh), c.indices);
  }
}

TEST_F(C4dSceneParserPolygonsTest, MirroringByTheMatrixAloneWindsTheCachedObjectAgain) {
  PolygonObject* triangle = doc.addPolygonObject("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  ASSERT_TRUE(parseAgain());
  ASSERT_EQ(indicesOf(*submeshesOf(triangle, 1)[0]), (std::vector<std::uint32_t>{0, 2, 1}));
  // No host data changes, so only the winding can tell the cache that the triangles must turn.
  triangle->SetMl(Matrix(Vector(), {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(indicesOf(*submeshesOf(triangle, 1)[0]), (std::vector<std::uint32_t>{0, 1, 2}));
  // The timeline counts over all parses of the test: one for the first and one for the mirrored
  // parse. The third adds none, as the cached triangles already have the winding it needs.
  EXPECT_EQ(timelineCount("parse geometry"), 2u);
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(timelineCount("parse geometry"), 2u) << "and stays cached while it stays mirrored";
}

TEST_F(C4dSceneParserPolygonsTest, AnObjectWithoutPolygonsGivesEachSubmeshOneZeroVertex) {
  // The only host point is (1, 2, 3), so the zero vertex expected below cannot be a copy of it.
  PolygonObject* empty = doc.addPolygonObject("Empty", {{1, 2, 3}}, {});
  empty->removePolygonData();
  doc.addSelectionTag(*empty, "Sel", {0});
  doc.addTextureTag(*empty, doc.addMaterial(kMaterialStandard, "Mat"), "Sel");
  ASSERT_TRUE(parser.parse());
  // The restricted tag still splits the object, so indices 0 and 1 both have a submesh. Neither
  // name carries a group suffix, unlike those of an object with polygons.
  for (const auto& submesh : submeshesOf(empty, 2)) {
    ASSERT_NE(submesh, nullptr);
    EXPECT_EQ(submesh->Name, "Empty");
    ASSERT_EQ(submesh->geometry.getVertexCount(), 1u);
    EXPECT_EQ((*submesh->geometry.getVertices())[0], glm::vec3(0.0f));
    EXPECT_EQ((*submesh->geometry.getNormals())[0], glm::vec3(0.0f));
    EXPECT_EQ((*submesh->geometry.getTexcoords())[0], glm::vec2(0.0f));
    EXPECT_EQ(submesh->geometry.getIndexCount(), 0u);
    EXPECT_EQ(submesh->IndexHash, 0u) << "a part not set keeps hash 0";
  }
}

TEST_F(C4dSceneParserPolygonsTest, AnInheritedUnrestrictedTagCoversNoSubmeshBesideRestrictedOnes) {
  BaseMaterial* inherited = doc.addMaterial(kMaterialStandard, "Inherited");
  BaseMaterial* own = doc.addMaterial(kMaterialStandard, "Own");
  BaseObject* parent = doc.addObject(kObjectBase, "Parent");
  // Both objects below inherit this tag, but only Split has a restricted one of its own. The five
  // quads outside its selection then stay without a material and do not fall back to the inherited
  // one.
  doc.addTextureTag(*parent, inherited);
  PolygonObject* split =
      doc.addPolygonObject("Split", fixtures::cubePoints(), fixtures::cubePolygons(), parent);
  doc.addSelectionTag(*split, "Top", {3});
  doc.addTextureTag(*split, own, "Top");
  PolygonObject* whole = doc.addPolygonObject("Whole", fixtures::cubePoints(), fixtures::cubePolygons(), parent);
  ASSERT_TRUE(parser.parse());
  const auto parts = submeshesOf(split, 2);
  EXPECT_FALSE(parts[0]->Material.MaterialId.isValid()) << "the inherited tag beside restricted ones";
  EXPECT_EQ(parts[1]->Material.MaterialId, PrydenIdUtils::getId(own));
  EXPECT_EQ(submeshesOf(whole, 1)[0]->Material.MaterialId, PrydenIdUtils::getId(inherited))
      << "without restricted tags the inherited one covers the object";
}

TEST_F(C4dSceneParserPolygonsTest, ObjectBufferIdsAreCutToTwelveOrPaddedAndTheCompositingSwitchRead) {
  const std::vector<std::int32_t> fifteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const struct {
    const char* name;
    std::vector<std::int32_t> ids;
    Int32 background;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"Fifteen", fifteen, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"Three", {7, 8, 9}, 0, {7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PolygonObject* object = doc.addPolygonObject(c.name, fixtures::quadPoints(), fixtures::quadPolygons());
    BaseTag* compositing = doc.addTag(*object, kTagCompositing);
    compositing->SetParameter(DescID(1004), GeData(c.background));
    // The buffer ids are answered by the test's query service, keyed by the tag, while the
    // background switch is read from the tag's parameter 1004. Both have to be set for the same
    // tag.
    queries->objectBufferIds[compositing] = c.ids;
    ASSERT_TRUE(parseAgain());
    const auto submesh = submeshesOf(object, 1)[0];
    // The list has a fixed length of twelve: of fifteen ids the last three, 13 to 15, are dropped,
    // and three ids are followed by nine zeros.
    EXPECT_EQ(submesh->ObjectCompositeId, c.expected);
    EXPECT_EQ(submesh->CompositeBackground, c.background != 0);
  }
}

TEST_F(C4dSceneParserPolygonsTest, FlagsWithoutMeshBitsParseNoPolygonObject) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  // Clearing the mesh bits leaves the rest of a full parse in place, so the parse itself succeeds
  // while the walk and a direct call both yield no mesh.
  C4dSceneParser& noMeshes = newParser(ParseFlags::kFull & ~ParseFlags::kMeshes);
  ASSERT_TRUE(noMeshes.parse());
  EXPECT_EQ(noMeshes.parsePolygonObject(PrydenIdUtils::getId(cube), cube, Matrix()), nullptr);
  EXPECT_TRUE(description.getMeshes().empty());
  // A null object gives null too, even with an id.
  EXPECT_EQ(parser.parsePolygonObject(Identifier(5), nullptr, Matrix()), nullptr);

  const auto settings = parser.parsePolygonObject(PrydenIdUtils::getId(cube), cube, Matrix());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->name, "Cube");
  EXPECT_EQ(settings->visible, 1);
  // Visibility needs the object enabled and the parse state renderable. Each is switched off while
  // the other is on, which is why the object is enabled again before the state is changed.
  cube->SetDeformMode(false);
  EXPECT_EQ(parser.parsePolygonObject(PrydenIdUtils::getId(cube), cube, Matrix())->visible, 0) << "disabled";
  cube->SetDeformMode(true);
  parser.state.renderVisible = false;
  EXPECT_EQ(parser.parsePolygonObject(PrydenIdUtils::getId(cube), cube, Matrix())->visible, 0) << "not renderable";
}

TEST_F(C4dSceneParserPolygonsTest, WithoutGeometryBitsCurrentSubmeshesTravelWithTheirCachedHashes) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  doc.addSelectionTag(*cube, "Top", {3});
  doc.addTextureTag(*cube, doc.addMaterial(kMaterialStandard, "Top material"), "Top");
  // This full parse fills the cache with the hashes that the parses without geometry hand on
  // below.
  ASSERT_TRUE(parseAgain());
  const auto first = submeshesOf(cube, 2);

  const auto settingsOnly = [&] {
    // The fresh description holds nothing of the earlier parse, so a mesh found afterwards was
    // handed over by this one.
    freshDescription();
    return parseAgain(ParseFlags::kFull & ~ParseFlags::kGeometry);
  };
  ASSERT_TRUE(settingsOnly());
  const auto handed = submeshesOf(cube, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(handed[i], nullptr) << "handed over without geometry";
    EXPECT_TRUE(handed[i]->geometry.isEmpty());
    EXPECT_EQ(handed[i]->VertexHash, first[i]->VertexHash);
    EXPECT_EQ(handed[i]->NormalHash, first[i]->NormalHash);
    EXPECT_EQ(handed[i]->TexcoordHash, first[i]->TexcoordHash);
    EXPECT_EQ(handed[i]->IndexHash, first[i]->IndexHash);
    EXPECT_EQ(handed[i]->GeometryHash, first[i]->GeometryHash);
    EXPECT_EQ(handed[i]->Material.Hash, first[i]->Material.Hash);
  }
  for (shared::Manifest* list : {&manifest.vertexManifest(), &manifest.normalManifest(),
                                 &manifest.texcoordManifest(), &manifest.indexManifest()}) {
    EXPECT_TRUE(list->getChangedIds().empty()) << "no array counts as changed, so none is uploaded";
    for (const auto& entry : list->entryList()) {
      // The entries carry their hashes although no array came with them; 0 would be the value of a
      // part that was never set.
      EXPECT_NE(entry.hash, 0u);
    }
  }
  EXPECT_EQ(timelineCount("parse geometry"), 1u);

  // Only the second submesh goes stale, yet the first is held back as well. Without geometry bits
  // the stale one cannot be rebuilt, so the object is handed over whole or not at all.
  hook->getSceneParseCache()->eraseSubmesh(first[1]->id);
  ASSERT_TRUE(settingsOnly());
  EXPECT_TRUE(description.getMeshes().empty()) << "one stale submesh: none is handed over";
}

TEST_F(C4dSceneParserPolygonsTest, TheModelsOwnInstanceKeepsItsIdAndGetsItsPreviousTransform) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  const Matrix placed(Vector(10, 20, 30), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  cube->SetMl(placed);
  cube->SetParameter(DescID(kObjectColor), GeData(Vector(0.25, 0.5, 1)));
  ASSERT_TRUE(parseAgain());
  const auto instance = ownInstanceOf(cube);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->color, glm::vec4(0.25f, 0.5f, 1.0f, 1.0f));
  EXPECT_EQ(instance->currentTransform(), C4dHelper::toRendererMatrix(placed));
  EXPECT_FALSE(instance->hasPreviousTransform()) << "no motion blur";

  const Matrix step(Vector(1, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  C4dSceneParser& moving = newParser();
  // The motion has to be recorded in this parser's own io before it parses, so the parser is made
  // first and the manifest is prepared by hand.
  recordMotion(*moving.io, cube, nullptr, step);
  manifest.prepareForParse(ParseFlags::kFull);
  ASSERT_TRUE(moving.parse());
  const auto blurred = ownInstanceOf(cube);
  EXPECT_EQ(blurred->id, instance->id) << "the pair (0, model id) keeps its id";
  ASSERT_TRUE(blurred->hasPreviousTransform());
  EXPECT_EQ(blurred->currentTransform(), C4dHelper::toRendererMatrix(placed));
  // Both matrices only move, so their offsets add up: (1, 0, 0) and (10, 20, 30) put the previous
  // transform at (11, 20, 30) in host coordinates, while the current one stays at (10, 20, 30).
  EXPECT_EQ(blurred->previousTransform(), C4dHelper::toRendererMatrix(step * placed))
      << "the recorded matrix applied after the global one";

  C4dSceneParser& unrecorded = newParser();
  PolygonObject* other = doc.addPolygonObject("Other", fixtures::quadPoints(), fixtures::quadPolygons());
  ASSERT_TRUE(unrecorded.parse());
  EXPECT_FALSE(ownInstanceOf(other)->hasPreviousTransform()) << "motion blur without a recorded matrix";
}

TEST_F(C4dSceneParserPolygonsTest, TheParseTimesItsStepsInItsTimelineAndTheBuffersInTheDefaultOne) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  doc.addSelectionTag(*cube, "Top", {3});
  doc.addTextureTag(*cube, doc.addMaterial(kMaterialStandard, "Mat"), "Top");
  quillo::data::TimelineLogger& defaults = quillo::data::Profiler::instance().getDefaultTimelineLogger();
  const auto countIn = [](const quillo::data::TimelineLogger& logger, const std::string& name,
                          const std::string& category) {
    std::size_t count = 0;
    for (const auto& entry : logger.getEntries()) {
      count += entry->name == name && entry->category == category ? 1 : 0;
    }
    return count;
  };
  // The default logger belongs to the one Profiler instance and may already hold entries of
  // earlier tests, so only the difference is compared.
  const std::size_t buffersBefore = countIn(defaults, "mesh-buffers", "parsing");
  ASSERT_TRUE(parser.parse());
  // The default group and Top make two submesh entries, while the normals and the geometry are
  // prepared once for the object and shared by both.
  const struct {
    const char* name;
    std::size_t count;
  } expected[] = {{"", 1},
                  {"parse all objects", 1},
                  {"parse object: Cube", 1},
                  {"extract mat-groups", 1},
                  {"generate submeshes", 2},
                  {"init normals", 1},
                  {"parse geometry", 1}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(countIn(timeline, e.name, "parsing poly-object"), e.count);
  }
  EXPECT_EQ(countIn(defaults, "mesh-buffers", "parsing"), buffersBefore + 1) << "one extraction for both submeshes";

  // The object is marked as changed though its data is the same. The next parse therefore hashes
  // the host buffers, finds the hash it knows and skips the triangles, so their count stays at the
  // first parse's 1.
  cube->markChanged(kDirtyData);
  ASSERT_TRUE(parseAgain());
  EXPECT_EQ(countIn(timeline, "hash c4d buffers", "parsing poly-object"), 1u);
  EXPECT_EQ(countIn(timeline, "parse geometry", "parsing poly-object"), 1u);
}

}  // namespace
}  // namespace pryden
