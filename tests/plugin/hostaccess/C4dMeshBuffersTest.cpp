/*
 * Checks how a host polygon object becomes vertex and index arrays for the renderer, how its
 * bounds are computed, and how UVW coordinates are regenerated from a texture tag. Each test
 * builds objects through the document builder, attaches tags or selections, calls the helper and
 * compares the results exactly. The vertex arrays of a buffer run in parallel and its indices
 * point into them. Handedness changes on the way, so expected positions, normals and bounds have z
 * negated.
 */
#include "plugin/hostaccess/C4dMeshBuffers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/TextureTag.h"
#include "host/nodes/VariableTag.h"
#include "host/scenario/HostScenario.h"
#include "host/values/GeData.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::logging::Level;

std::vector<std::uint32_t> indicesOf(const MeshBuffers& buffers) {
  return {buffers.indices->begin(), buffers.indices->end()};
}

class C4dMeshBuffersTest : public ::testing::Test {
protected:
  // An entry holds the four corners of one polygon, so the entry count is the number of polygons
  // the tag reaches. The tag is resized first because SetEntry writes by index.
  UVWTag* addUvw(BaseObject& object, const std::vector<UVWStruct>& entries) {
    auto* tag = static_cast<UVWTag*>(doc.addTag(object, kTagUVW));
    EXPECT_TRUE(tag->Resize(static_cast<Int32>(entries.size())));
    for (std::size_t k = 0; k < entries.size(); ++k) {
      tag->SetEntry(static_cast<Int32>(k), entries[k]);
    }
    return tag;
  }
  std::vector<MeshBuffers> buffersOf(const BaseObject* object, bool notMirrored = true,
                                     const std::vector<MaterialGroup>& groups = {},
                                     std::span<const Vector32> normals = {}, bool deduplicate = true) {
    return C4dHelper::getMeshBuffers(object, deduplicate, normals, groups, notMirrored);
  }

  HostScenario host;
  DocumentBuilder doc;
};

// Both triangles share the diagonal 0-2. Four vertices serve six indices because the two triangles
// have the same normal at the corners they share.
TEST_F(C4dMeshBuffersTest, AQuadrangleIsTwoTrianglesWoundByTheMirrorFlag) {
  PolygonObject* quad = doc.addPolygonObject("Quad", fixtures::quadPoints(), fixtures::quadPolygons());
  const auto notMirrored = buffersOf(quad, true);
  ASSERT_EQ(notMirrored.size(), 1u);
  EXPECT_EQ(notMirrored[0].name, "Quad: Single buffer");
  EXPECT_EQ(notMirrored[0].positions->size(), 4u);
  EXPECT_EQ(notMirrored[0].normals->size(), 4u);
  EXPECT_EQ(notMirrored[0].texcoords->size(), 4u);
  EXPECT_EQ(indicesOf(notMirrored[0]), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
  // Passing false keeps the corner order, 0 1 2 and 0 2 3, while true swaps the last two indices
  // of each triangle, 0 2 1 and 0 3 2.
  const auto mirrored = buffersOf(quad, false);
  EXPECT_EQ(indicesOf(mirrored[0]), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // The face normal of the host's counter-clockwise square is +z, which the renderer sees as -z.
  EXPECT_EQ((*mirrored[0].normals)[0], glm::vec3(0, 0, -1));
  EXPECT_EQ((*mirrored[0].texcoords)[0], glm::vec2(0, 0)) << "no UVW tag";
}

// With face normals the three faces meeting at a corner disagree, which gives 6 x 4 = 24 vertices;
// with one normal per corner the 8 points are enough. The index count is 6 faces x 2 triangles x 3
// = 36 either way.
TEST_F(C4dMeshBuffersTest, ACubeSharesCornersOnlyWhereTheirNormalsAgree) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  const auto faceNormals = buffersOf(cube);
  ASSERT_EQ(faceNormals.size(), 1u);
  EXPECT_EQ(faceNormals[0].positions->size(), 24u) << "each face's corners carry its own normal";
  EXPECT_EQ(faceNormals[0].indices->size(), 36u);

  // Phong normals pointing away from the centre agree at every shared corner.
  const auto points = fixtures::cubePoints();
  std::vector<Vector32> phong;
  // The array holds four normals per polygon in the order a, b, c, d, so 24 for the cube. Each is
  // computed from the point alone, so polygons that share a point produce identical floats and
  // their vertices can merge.
  for (const CPolygon& polygon : fixtures::cubePolygons()) {
    for (Int32 corner : {polygon.a, polygon.b, polygon.c, polygon.d}) {
      const Vector p = points[corner] * (1.0 / points[corner].GetLength());
      phong.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
  }
  const auto smooth = buffersOf(cube, true, {}, phong);
  EXPECT_EQ(smooth[0].positions->size(), 8u);
  EXPECT_EQ(smooth[0].indices->size(), 36u);

  // The index array stays empty in this mode, so the vertices have to be taken three at a time, 12
  // x 3 = 36.
  const auto unmerged = buffersOf(cube, true, {}, phong, false);
  EXPECT_EQ(unmerged[0].positions->size(), 36u) << "without merging three vertices per triangle";
  EXPECT_EQ(unmerged[0].normals->size(), 36u);
  EXPECT_EQ(unmerged[0].texcoords->size(), 36u);
  EXPECT_TRUE(unmerged[0].indices->empty());
}

TEST_F(C4dMeshBuffersTest, PositionsMirrorZAndTextureCoordinatesFlipV) {
  PolygonObject* triangle = doc.addPolygonObject("Tri", {{1, 2, 3}, {4, 2, 3}, {1, 5, 3}}, {{0, 1, 2}});
  // A triangle leaves the entry's fourth corner unused, and the third component, 0.5 at corner b,
  // is dropped. With v turned into 1 - v, 0.25 becomes 0.75 and 1 becomes 0; these fractions are
  // exact in binary, so plain equality holds.
  addUvw(*triangle, {{{0.25, 0.25, 0}, {1, 0.25, 0.5}, {0.25, 1, 0}, {0, 0, 0}}});
  const auto buffers = buffersOf(triangle, false);
  ASSERT_EQ(buffers[0].positions->size(), 3u);
  EXPECT_EQ((*buffers[0].positions)[0], glm::vec3(1, 2, -3));
  EXPECT_EQ((*buffers[0].texcoords)[0], glm::vec2(0.25f, 0.75f));
  EXPECT_EQ((*buffers[0].texcoords)[1], glm::vec2(1.0f, 0.75f));
  EXPECT_EQ((*buffers[0].texcoords)[2], glm::vec2(0.25f, 0.0f));
  EXPECT_EQ(indicesOf(buffers[0]), (std::vector<std::uint32_t>{0, 1, 2}));
}

// Selections may overlap: polygon 1 is in Top and in Side and lands in both buffers. Polygons 0, 2
// and 4 are in no selection and go to buffer 0. A group with nothing to draw still keeps its
// buffer, so group i is found at buffer i + 1.
TEST_F(C4dMeshBuffersTest, GroupsTakeTheirSelectionsAndBufferZeroTheRest) {
  PolygonObject* cube = doc.addPolygonObject("Cube", fixtures::cubePoints(), fixtures::cubePolygons());
  SelectionTag* top = doc.addSelectionTag(*cube, "Top", {3, 1});
  SelectionTag* side = doc.addSelectionTag(*cube, "Side", {1, 5});
  SelectionTag* none = doc.addSelectionTag(*cube, "None", {40});
  const std::vector<MaterialGroup> groups{{top->GetBaseSelect(), nullptr, "Top"},
                                          {side->GetBaseSelect(), nullptr, "Side"},
                                          {none->GetBaseSelect(), nullptr, "None"}};
  const auto buffers = buffersOf(cube, true, groups);
  ASSERT_EQ(buffers.size(), 4u);
  const struct {
    const char* name;
    std::size_t triangles;
  } expected[] = {{"Cube: Default buffer", 3 * 2}, {"Cube: Top", 2 * 2}, {"Cube: Side", 2 * 2}, {"Cube: None", 0}};
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(buffers[i].name, expected[i].name);
    EXPECT_EQ(buffers[i].indices->size(), 3 * expected[i].triangles);
    EXPECT_EQ(buffers[i].positions->size(), 4 * expected[i].triangles / 2);
  }
  EXPECT_TRUE(buffers[3].positions->empty()) << "a group whose selection holds no polygon";
}

// The child has no UVW tag, so the parent's is used. Its single entry serves polygon 0; polygon 1
// has none and gets (0, 0) without the flip, since a flipped zero would have v = 1.
TEST_F(C4dMeshBuffersTest, TextureCoordinatesComeFromTheNearestTagAboveAndStopWhereTheTagEnds) {
  BaseObject* parent = doc.addObject(kObjectBase, "Parent");
  addUvw(*parent, {{{0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}}});
  PolygonObject* child =
      doc.addPolygonObject("Child", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}, parent);
  const auto buffers = buffersOf(child);
  ASSERT_EQ(buffers[0].texcoords->size(), 6u) << "the two triangles face apart";
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*buffers[0].texcoords)[i], glm::vec2(0.5f, 0.5f)) << "the parent's tag, entry 0";
  }
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ((*buffers[0].texcoords)[i], glm::vec2(0.0f, 0.0f)) << "beyond the tag's one entry";
  }
}

// With three points the valid indices are 0 to 2, so 7, -1 and the 3 in the last polygon's fourth
// corner are outside. That last polygon is dropped whole, although its first three corners would
// make a valid triangle.
TEST_F(C4dMeshBuffersTest, PolygonsOutsideThePointsAreLeftOutWithOneWarning) {
  PolygonObject* broken = doc.addPolygonObject("Broken", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                               {{0, 1, 2}, {0, 1, 7}, {-1, 1, 2}, {0, 2, 1, 3}});
  kalvo::test::LogCapture log;
  const auto buffers = buffersOf(broken);
  EXPECT_EQ(buffers[0].indices->size(), 3u) << "only the first triangle";
  EXPECT_EQ(buffers[0].positions->size(), 3u);
  EXPECT_TRUE(
      log.contains(Level::Warning, "[Mesh] Broken: 3 polygons left out, each with a point index outside the 3 points"))
      << log.text();
  EXPECT_EQ(C4dHelper::getObjectBounds(broken), (std::array<float, 6>{0, 0, 0, 1, 1, 0}));
}

// Two polygons need 2 x 4 = 8 phong normals; with only 4 the whole array is set aside, even for
// polygon 0, which it would cover. The normals given point along x so that using them would show.
// The two polygons run in opposite directions, hence the opposite signs and eight unmerged
// vertices.
TEST_F(C4dMeshBuffersTest, AShortPhongNormalArrayGivesTheFaceNormals) {
  PolygonObject* quad = doc.addPolygonObject("Quad", fixtures::quadPoints(), {{0, 1, 2, 3}, {0, 3, 2, 1}});
  const std::vector<Vector32> tooFew(4, Vector32{1, 0, 0});
  kalvo::test::LogCapture log;
  const auto buffers = buffersOf(quad, true, {}, tooFew);
  EXPECT_TRUE(log.contains(Level::Warning, "[Mesh] Quad: 4 phong normals for 2 polygons; the face normals stand in"))
      << log.text();
  ASSERT_EQ(buffers[0].normals->size(), 8u);
  EXPECT_EQ((*buffers[0].normals)[0], glm::vec3(0, 0, -1));
  EXPECT_EQ((*buffers[0].normals)[4], glm::vec3(0, 0, 1));
}

// A null object yields an inverted box, minimum +infinity and maximum -infinity, which leaves a
// box it is merged with unchanged. An object lacking points or polygons yields zeros instead, even
// "No polygons", which still has the point (1, 1, 1).
TEST_F(C4dMeshBuffersTest, ObjectsWithoutDataGiveNoBuffersAndTheirBounds) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(buffersOf(nullptr).empty());
  EXPECT_EQ(C4dHelper::getObjectBounds(nullptr), (std::array<float, 6>{inf, inf, inf, -inf, -inf, -inf}));

  PolygonObject* noPoints = doc.addPolygonObject("No points", {}, {{0, 1, 2}});
  noPoints->removePointData();
  PolygonObject* noPolygons = doc.addPolygonObject("No polygons", {{1, 1, 1}}, {});
  noPolygons->removePolygonData();
  BaseObject* null = doc.addObject(kObjectBase, "Null");
  for (const BaseObject* object : {static_cast<BaseObject*>(noPoints), static_cast<BaseObject*>(noPolygons), null}) {
    SCOPED_TRACE(object->GetName().utf8());
    EXPECT_TRUE(buffersOf(object).empty());
    EXPECT_EQ(C4dHelper::getObjectBounds(object), (std::array<float, 6>{0, 0, 0, 0, 0, 0}));
  }

  PolygonObject* box = doc.addPolygonObject("Box", {{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}}, {{0, 1, 2}});
  // Negating z also swaps its ends: host values 3, 6 and -7 become -3, -6 and 7, so the range is
  // -6 to 7.
  EXPECT_EQ(C4dHelper::getObjectBounds(box), (std::array<float, 6>{-1, -5, -6, 4, 2, 7}));
}

TEST_F(C4dMeshBuffersTest, RefreshingUVWCoordinatesPutsTheTagsValuesBack) {
  PolygonObject* quad = doc.addPolygonObject("Quad", fixtures::quadPoints(), fixtures::quadPolygons());
  BaseMaterial* material = doc.addMaterial(kMaterialStandard, "Mat");
  TextureTag* tag = doc.addTextureTag(*quad, material);
  BaseTag* after = doc.addTag(*quad, kTagCompositing);
  // These fractions are not exact in binary, so a round trip through float would change them and
  // fail the equality below.
  const Vector rotation{0.1, 0.2, 0.3};
  ASSERT_TRUE(tag->SetParameter(DescID(kTextureRotation), GeData(rotation)));
  ASSERT_TRUE(tag->SetParameter(DescID(kTextureSize), GeData(Vector(100, 100, 1))));

  const struct {
    Int32 projection;
    bool generates;
    UInt32 writes;
  } cases[] = {
      {kProjectionUVW, false, 0},
      {4, true, 4},  // switched to 0 and back, and the rotation nudged and put back
      {0, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.projection);
    ASSERT_TRUE(tag->SetParameter(DescID(kTextureProjection), GeData(c.projection)));
    // Read after the projection is set, so that write is not counted and the difference covers the
    // helper alone.
    const UInt32 before = tag->GetDirty(kDirtyData);
    UVWTag* uvw = C4dHelper::forceRefreshUVWCoordinates(quad, tag);
    EXPECT_EQ(uvw != nullptr, c.generates);
    EXPECT_EQ(tag->GetDirty(kDirtyData) - before, c.writes);
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kTextureProjection), c.projection);
    EXPECT_EQ(tag->GetDataInstance()->GetVector(kTextureRotation), rotation) << "exactly, in double precision";
    if (uvw == nullptr) {
      EXPECT_EQ(tag->GetNext(), after);
      continue;
    }
    EXPECT_EQ(tag->GetNext(), uvw) << "right after the texture tag";
    EXPECT_EQ(uvw->GetObject(), quad);
    EXPECT_EQ(uvw->GetDataCount(), 1);
    // The flat projection of the 100 x 100 square over a texture of that size: u and v from 0 to 1.
    EXPECT_EQ(uvw->GetEntry(0).a, Vector(0, 1, 0));
    EXPECT_EQ(uvw->GetEntry(0).c, Vector(1, 0, 0));
    // Without freeing it, the tag of one case would still be on the quad when the next case runs.
    BaseTag* generated = uvw;
    BaseTag::Free(generated);
  }
}

}  // namespace
}  // namespace pryden
