/*
 * Checks the read-only view that geometry exports take of a built scene. The fixture builds
 * one-quad objects with chosen materials and object-buffer ids; the test wraps the finished scene
 * in a RenderSceneView and compares its objects, materials and groups with the scene itself.
 * Objects come back as pointers that stay the same between calls, which lets the test use them as
 * map keys.
 */
#include "renderer/core/RenderSceneView.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "../scene/detail/SceneBuilder.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/PrydenScene.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

// What the geometry exports read of a render scene: its objects, grouped by material, with their
// object-buffer ids and material colours.
class RenderSceneViewGLTest : public kalvo::test::SourceDataGLTest {
protected:
  // The engine defaults are registered before a scene is built, on a registry cleared of earlier
  // tests.
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation());
  }
  void TearDown() override {
    // Released before the base class is torn down, while what it set up is still there.
    DefaultMaterials::release();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  // A quad of that mesh id with its own model and instance, carrying the object-buffer ids.
  void quad(test::SceneBuilder& builder, int mesh, int material, std::vector<std::uint32_t> objectBuffers) {
    // Ids are derived from the mesh id so that quads do not collide: mesh 10 gets model 110 and
    // instance 210.
    builder.mesh(mesh, mesh + 100, material);
    // Works on a copy of the stored record and puts it back through the repository, so the change
    // goes in as an ordinary update.
    auto record = std::make_shared<shared::Submesh>(*builder.repository().getDescription().getMeshes().at(mesh));
    record->ObjectCompositeId = std::move(objectBuffers);
    ASSERT_TRUE(builder.repository().upsertMeshSettings(record));
    builder.instance(mesh + 200, mesh + 100);
  }
};

TEST_F(RenderSceneViewGLTest, ExportsSeeEveryObjectOnceUnderItsMaterial) {
  test::SceneBuilder builder;
  shared::MaterialSettings opaque(7);
  opaque.MatIdColor = glm::vec3(1.0f, 0.0f, 0.0f);
  shared::MaterialSettings transparent(8);
  transparent.MatIdColor = glm::vec3(0.0f, 1.0f, 0.0f);
  transparent.Transparency.Enabled = true;
  builder.material(opaque);
  builder.material(transparent);
  // 4294967295 is the unsigned 32-bit form of -1. It is stored on purpose, so that the query for
  // -1 below shows that it does not count as a carried id.
  quad(builder, 10, 7, {5, 4294967295u});
  quad(builder, 11, 8, {6});
  quad(builder, 12, 99, {});  // a material the scene lacks: the default one
  const auto scene = builder.build();
  ASSERT_EQ(scene->getPolygonObjects().size(), 3u);
  const RenderSceneView view(scene);

  const auto objects = view.getPolygonObjects();
  ASSERT_EQ(objects.size(), 3u);
  std::map<std::uint64_t, const IExportDrawable*> byMaterial;
  std::size_t position = 0;
  // Walks the scene's map and the view's list side by side, which checks their order as well as
  // their content.
  for (const auto& [id, object] : scene->getPolygonObjects()) {
    SCOPED_TRACE(position);
    EXPECT_EQ(objects[position]->getMaterialId(), object->getMaterialId()) << "the scene's id order";
    EXPECT_TRUE(objects[position]->isEnabled());
    byMaterial[objects[position]->getMaterialId().value] = objects[position];
    ++position;
  }
  ASSERT_EQ(byMaterial.size(), 3u);
  EXPECT_EQ(view.getPolygonObjects(), objects) << "the same views on every call";

  struct IdCase {
    std::uint64_t material;
    std::int32_t id;
    bool carried;
  };
  // Covers an id the object has, one that belongs to another object, the -1 entry and an object
  // with no ids at all.
  const IdCase idCases[] = {{7, 5, true}, {7, 6, false}, {7, -1, false}, {8, 6, true}, {99, 0, false}};
  for (const auto& c : idCases) {
    SCOPED_TRACE(testing::Message() << "material " << c.material << ", object buffer " << c.id);
    EXPECT_EQ(byMaterial.at(c.material)->hasObjectBufferId(c.id), c.carried);
  }

  ASSERT_NE(view.findMaterial(7), nullptr);
  EXPECT_EQ(view.findMaterial(7)->getMaterialIdColor(), opaque.MatIdColor);
  EXPECT_EQ(view.findMaterial(99), nullptr) << "the exporter falls back on the default material";
  ASSERT_NE(view.getDefaultMaterial(), nullptr);

  // Opaque groups first (in the order their materials first appear), then the transparent one;
  // every object exactly once.
  const auto groups = view.getMaterialGroups();
  ASSERT_EQ(groups.size(), 3u);
  // A failed emplace reveals an object listed twice, and the final size of 3 reveals one left out.
  std::map<const IExportDrawable*, const IExportMaterial*> groupOf;
  for (const auto& group : groups) {
    ASSERT_NE(group.material, nullptr);
    for (const IExportDrawable* object : group.objects) {
      EXPECT_TRUE(groupOf.emplace(object, group.material).second) << "an object in two groups";
    }
  }
  EXPECT_EQ(groupOf.size(), 3u);
  EXPECT_EQ(groupOf.at(byMaterial.at(7)), view.findMaterial(7));
  // The object keeps its material id 99 but is grouped under the default material, as the scene
  // has no material 99.
  EXPECT_EQ(groupOf.at(byMaterial.at(99)), view.getDefaultMaterial());
  EXPECT_EQ(groups.back().material, view.findMaterial(8));
  EXPECT_EQ(groups.back().objects, std::vector<const IExportDrawable*>{byMaterial.at(8)});
}

}  // namespace
}  // namespace pryden
