/*
 * Builds small scenes with a GL context and checks what PrydenScene derives from them: objects,
 * draw lists, lights, shadow map marks, materials, camera, content names and draw order.
 * SceneBuilder records meshes, instances, lights and settings; build() turns them into a first
 * scene, and take() hands over later changes as an update for applyUpdate() on the same scene. A
 * change therefore has to be recorded before take() is called, and results are read after
 * applyUpdate(). Default materials, the image manager and the content metadata live outside a
 * scene, so tests that touch them rely on the fixture, a scope object or explicit removal to leave
 * nothing for the next test.
 */
#include "renderer/scene/PrydenScene.h"

#include <cmath>
#include <map>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "detail/SceneBuilder.h"
#include "detail/SceneTestSupport.h"
#include "detail/ShaderFixture.h"
#include "settings/SceneContentMetaData.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::data::Identifier;
using test::makeLight;
using test::SceneBuilder;

// Adds helpers that reduce a scene or a draw list to plain ids and counts, so that expectations
// can be written as literals.
class PrydenSceneGLTest : public test::ShaderFixture {
protected:
  void TearDown() override {
    // The default materials are held statically and outlive a scene. They are released before the
    // base class tears down its own part, so the order of these two calls matters.
    DefaultMaterials::release();
    ShaderFixture::TearDown();
  }
  // Object id -> instance count.
  static std::map<std::uint64_t, std::size_t> objectsOf(const PrydenScene& scene) {
    std::map<std::uint64_t, std::size_t> objects;
    for (const auto& [id, object] : scene.getPolygonObjects()) {
      objects[id.value] = object->getInstanceCount();
    }
    return objects;
  }
  // Counts objects, not entries: objects that share a material can sit in one entry, so
  // list.size() could be smaller than the number of things drawn.
  static std::size_t countIn(const DrawList& list) {
    std::size_t count = 0;
    for (const auto& entry : list) {
      count += entry.objects.size();
    }
    return count;
  }
  // A null material matches an entry of whatever material; with a material given, the object must
  // be filed under exactly that pointer. An object listed under another material then counts as
  // not found.
  static bool listHolds(const DrawList& list, std::uint64_t objectId, const Material* material = nullptr) {
    for (const auto& entry : list) {
      for (const auto& object : entry.objects) {
        if (object->getId() == Identifier(objectId) && (material == nullptr || entry.material == material)) {
          return true;
        }
      }
    }
    return false;
  }
};

// An object stands for a submesh, takes the submesh id and counts the instances whose model id
// equals the submesh's mesh id. Without such an instance there is no object at all, not one with a
// count of zero.
TEST_F(PrydenSceneGLTest, ExtractsOneObjectPerInstancedSubmesh) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> meshes;     // submesh id, mesh id
    std::vector<std::pair<std::uint64_t, std::uint64_t>> instances;  // instance id, model id
    std::map<std::uint64_t, std::size_t> objects;                    // object id, instances
  };
  // In the second case, submeshes 10 and 11 both belong to mesh 1, and instances 100 to 102 all
  // place mesh 1, so both objects report three instances. In the last case model 9 matches no
  // mesh, and the instance is ignored without disturbing the build.
  const Case cases[] = {
      {"a mesh nobody places", {{10, 1}}, {}, {}},
      {"two submeshes of one mesh, three instances", {{10, 1}, {11, 1}}, {{100, 1}, {101, 1}, {102, 1}},
       {{10, 3}, {11, 3}}},
      {"instances of the other mesh only", {{10, 1}, {20, 2}}, {{100, 2}}, {{20, 1}}},
      {"an instance of a mesh that is not there", {{10, 1}}, {{100, 9}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneBuilder builder;
    for (const auto& [id, meshId] : c.meshes) {
      builder.mesh(id, meshId);
    }
    for (const auto& [id, model] : c.instances) {
      builder.instance(id, model);
    }
    const auto scene = builder.build();
    EXPECT_EQ(objectsOf(*scene), c.objects);
    // No material is set up here, and the objects still have to reach the opaque list, one listing
    // per object however many instances it has.
    EXPECT_EQ(countIn(scene->getOpaqueDrawList()), c.objects.size());
  }
}

// Mode 1 forces the default light and mode 0 suppresses it. Mode 2 asks for it when nothing else
// lights the scene: an enabled light, a non-black ambient colour or image-based lighting each make
// it unnecessary, while a disabled light does not count.
TEST_F(PrydenSceneGLTest, DefaultLightRuleAndLightBoxes) {
  struct Case {
    const char* name;
    std::int32_t useDefaultLight;
    int lights;  // 0 none, 1 an enabled point light, 2 a disabled one
    glm::vec3 ambient;
    bool imageBasedLight;
    bool needsDefault;
  };
  // One non-zero channel is enough to count as ambient light, as the 0.1 in red shows. The
  // "always" row combines an active light with white ambient to prove that mode 1 ignores both.
  const Case cases[] = {
      {"no light, black ambient", 2, 0, glm::vec3(0.0f), false, true},
      {"an active light", 2, 1, glm::vec3(0.0f), false, false},
      {"only a disabled light", 2, 2, glm::vec3(0.0f), false, true},
      {"ambient light", 2, 0, glm::vec3(0.1f, 0.0f, 0.0f), false, false},
      {"image-based light", 2, 0, glm::vec3(0.0f), true, false},
      {"always", 1, 1, glm::vec3(1.0f), false, true},
      {"never", 0, 0, glm::vec3(0.0f), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneBuilder builder;
    builder.mesh(10, 1);
    builder.instance(100, 1, glm::vec3(0, 0, 0));
    builder.renderSettings([&c](shared::RenderSettings& rs) {
      rs.useDefaultLight = c.useDefaultLight;
      rs.ambientColor = c.ambient;
      rs.imageBasedLightingEnabled = c.imageBasedLight;
      // No image is added under this name, so the image-based case depends on the render settings
      // and not on an environment that was really loaded.
      rs.environmentTexture = c.imageBasedLight ? "shader://no-such-environment" : "";
    });
    if (c.lights > 0) {
      shared::Light light = makeLight(5, shared::Light::typePoint);
      light.enabled = c.lights == 1;
      // The light is placed far from the quad at the origin, so its box can be told apart from the
      // object's box in the combined bounds.
      light.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0));
      builder.light(light);
    }
    kalvo::test::LogCapture log;
    const auto scene = builder.build();
    EXPECT_EQ(scene->needsDefaultLight(), c.needsDefault);
    // The object box is taken on its own because the scene bounds may also include the light
    // boxes. Comparing the two shows whether a light has widened the bounds.
    const quillo::cg::BoundingBox objectBox = scene->getSceneAabb();
    if (c.lights == 0) {
      // With no light in the scene, the light box falls back to a unit cube around the origin
      // instead of being empty.
      EXPECT_EQ(scene->getLightShapeAabb(), quillo::cg::BoundingBox(glm::vec3(-0.5f), glm::vec3(0.5f)));
    } else if (c.lights == 1) {
      // The point light's shape reaches 5 units from its centre at x = 100, which gives 95 to 105
      // in x and -5 to 5 in y and z. The scene bounds then have to extend to 105 as well.
      EXPECT_EQ(scene->getLightShapeAabb(), quillo::cg::BoundingBox(glm::vec3(95, -5, -5), glm::vec3(105, 5, 5)));
      EXPECT_EQ(scene->getSceneBounds().max.x, 105.0f);
    } else {
      // A disabled light is different from having no light: the box is empty rather than the unit
      // cube, and it adds nothing to the scene bounds.
      EXPECT_TRUE(scene->getLightShapeAabb().isEmpty());
      EXPECT_EQ(scene->getSceneBounds(), objectBox);
    }
  }
}

// For an orthographic preset the scene replaces the depth placement of the camera with one fitted
// to the scene box, so near, far and the z translation come from the box and not from the camera
// settings.
TEST_F(PrydenSceneGLTest, OrthographicPresetsLookAlongTheSceneBox) {
  SceneBuilder builder;
  builder.mesh(10, 1);
  builder.instance(100, 1, glm::vec3(0, 0, 4));   // quad at z 4
  builder.instance(101, 1, glm::vec3(0, 0, -6));  // and at z -6
  builder.camera([](shared::CameraSettings& cs) {
    cs.projectionType = shared::CameraSettings::projectionOrthographic;
    cs.projectionPreset = 5;
    cs.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  });
  const auto scene = builder.build();
  // The expected numbers below hold only for a box from -6 to 4 in z, so the test stops here if
  // the quads were not placed that way.
  ASSERT_EQ(scene->getSceneAabb().min.z, -6.0f);
  ASSERT_EQ(scene->getSceneAabb().max.z, 4.0f);
  quillo::cg::Camera camera("CameraEntity");
  scene->updateCamera(camera, false);
  EXPECT_EQ(camera.getProjectionType(), quillo::cg::ProjectionType::Orthographic);
  EXPECT_EQ(camera.getProjectionPreset(), 5);
  EXPECT_FLOAT_EQ(camera.getNear(), 0.0f);
  // The box is 4 - (-6) = 10 deep, and a margin of 0.01 is added, so far becomes 10.01 with near
  // at 0.
  EXPECT_FLOAT_EQ(camera.getFar(), 10.01f);
  // Preset 5 starts at the maximum: -(4 + 0.01) = -4.01. The z value 3 from the view matrix set
  // above is overwritten, while the x value 1 survives.
  EXPECT_FLOAT_EQ(camera.getViewMatrix()[3][2], -4.01f);
  EXPECT_FLOAT_EQ(camera.getViewMatrix()[3][0], 1.0f);  // only z moves

  // Preset 6 starts from the minimum.
  builder.camera([](shared::CameraSettings& cs) { cs.projectionPreset = 6; });
  // The lambda changes just the preset, so this step relies on the builder keeping the
  // orthographic type from before. The depth then becomes -6 - 0.01 = -6.01.
  scene->applyUpdate(builder.take());
  scene->updateCamera(camera, false);
  EXPECT_FLOAT_EQ(camera.getViewMatrix()[3][2], -6.01f);
}

// Viewport 200 x 100 with 10 % overscan (220 x 110), final 300 x 200 (a2 = 1.5 < a1 = 2), fov scale
// 1.25, vertical field of view 90 degrees, film offset (0.1, 0.2):
// fitted final size 150 x 100, so fov = 2 atan(1 * 100 / 100) = pi / 2; aspect = 1.5 / 1.25 = 1.2;
// overscan fov = 2 atan(110 / 100), overscan aspect 2; the offset x shrinks by a2 / a1 to 0.075 and
// the shift is (0.075 * 200 / 220, 0.2 * 100 / 110).
TEST_F(PrydenSceneGLTest, PerspectiveCameraWithOverscanAndFilmOffset) {
  SceneBuilder builder;
  builder.renderSettings([](shared::RenderSettings& rs) {
    rs.viewport.width = 200;
    rs.viewport.height = 100;
    rs.viewport.finalWidth = 300;
    rs.viewport.finalHeight = 200;
    rs.viewport.fovScale = 1.25f;
    rs.viewport.overscanPercent = {10, 10};
  });
  builder.camera([](shared::CameraSettings& cs) {
    cs.verticalFov = glm::half_pi<float>();
    cs.filmOffset = {0.1, 0.2};
    cs.nearPlane = 2.0f;
    cs.farPlane = 900.0f;
    cs.volumetricsFarClip = 321.0f;
  });
  const auto scene = builder.build();
  quillo::cg::Camera camera("CameraEntity");
  // Passing true resets the camera history, which the comparison of previous and current matrices
  // at the end depends on.
  scene->updateCamera(camera, true);
  EXPECT_EQ(camera.getProjectionType(), quillo::cg::ProjectionType::Perspective);
  // The plain getters describe the overscanned image and the getRender ones the image without
  // overscan. Here the plain angle is about 95.5 degrees against 90 degrees for the render angle.
  EXPECT_NEAR(camera.getVerticalFov(), 2.0 * std::atan(1.1), 1e-6);
  EXPECT_NEAR(camera.getAspectRatio(), 2.0, 1e-6);
  EXPECT_NEAR(camera.getRenderVerticalFov(), glm::half_pi<double>(), 1e-6);
  EXPECT_NEAR(camera.getRenderAspectRatio(), 1.2, 1e-6);
  // Overscan makes the image larger while the shift stays the same in pixels, so the relative
  // offset shrinks: 0.075 becomes about 0.0682, and 0.2 becomes about 0.1818 in the next check.
  EXPECT_NEAR(camera.getFilmOffset().x, 0.075 * 200.0 / 220.0, 1e-9);
  EXPECT_NEAR(camera.getFilmOffset().y, 0.2 * 100.0 / 110.0, 1e-9);
  EXPECT_NEAR(camera.getRenderFilmOffset().x, 0.075, 1e-9);
  EXPECT_NEAR(camera.getRenderFilmOffset().y, 0.2, 1e-9);
  EXPECT_FLOAT_EQ(camera.getNear(), 2.0f);
  EXPECT_FLOAT_EQ(camera.getFar(), 900.0f);
  EXPECT_FLOAT_EQ(camera.getVolumetricsFarClip(), 321.0f);
  EXPECT_EQ(camera.getId(), Identifier(2));
  // A reset history leaves no motion from an earlier view.
  EXPECT_EQ(camera.getPreviousViewMatrix(), camera.getViewMatrix());
  EXPECT_EQ(camera.getPreviousProjectionMatrix(), camera.getProjectionMatrix());
}

// Transparency decides between the opaque and the transparent list, and CastShadow decides whether
// a transparent object also enters the shadow caster list. An unknown material id must not lose
// the object; it is drawn with the default material.
TEST_F(PrydenSceneGLTest, DrawListsFollowTheMaterials) {
  SceneBuilder builder;
  shared::MaterialSettings opaque(Identifier(1));
  opaque.Name = "Opaque";
  shared::MaterialSettings glass(Identifier(2));
  glass.Name = "Glass";
  glass.Transparency.Enabled = true;
  glass.Transparency.CastShadow = false;
  shared::MaterialSettings shadowGlass(Identifier(3));
  shadowGlass.Name = "ShadowGlass";
  shadowGlass.Transparency.Enabled = true;
  shadowGlass.Transparency.CastShadow = true;
  builder.material(opaque);
  builder.material(glass);
  builder.material(shadowGlass);
  builder.mesh(10, 1, 1);
  builder.mesh(20, 2, 2);
  builder.mesh(30, 3, 3);
  builder.mesh(40, 4, 77);  // no such material
  // Mesh ids 1 to 4 each get one instance, because a submesh without an instance would not appear
  // in a list and the negative checks would pass for the wrong reason.
  for (std::uint64_t model = 1; model <= 4; ++model) {
    builder.instance(100 + model, model);
  }
  const auto scene = builder.build();
  // Materials are looked up by id, and the raw pointer is compared with the one in the draw list
  // entry. That shows the list refers to the scene's own material and not merely to an equal one.
  const Material* glassMaterial = scene->getMaterials().at(2).get();
  EXPECT_TRUE(listHolds(scene->getOpaqueDrawList(), 10));
  EXPECT_TRUE(listHolds(scene->getTransparentDrawList(), 20, glassMaterial));
  EXPECT_FALSE(listHolds(scene->getShadowCasterDrawList(), 20));
  EXPECT_TRUE(listHolds(scene->getShadowCasterDrawList(), 30));
  EXPECT_TRUE(listHolds(scene->getOpaqueDrawList(), 40, DefaultMaterials::defaultMaterial().get()));
  EXPECT_TRUE(scene->hasTransparentMaterials());
  // Five rows: the two default materials, then the scene's.
  EXPECT_EQ(scene->getMaterialLookupTable().getRowCount(), 5u);

  // Disabling an object does not go through applyUpdate(), so the lists are rebuilt by hand before
  // they are read again.
  scene->getPolygonObjects().at(10)->setEnabled(false);
  scene->updateDrawLists();
  EXPECT_FALSE(listHolds(scene->getOpaqueDrawList(), 10));
  EXPECT_FALSE(listHolds(scene->getShadowCasterDrawList(), 10));
}

// A mesh sent without an instance has to be remembered, because the later update names just the
// instance and still has to yield an object.
TEST_F(PrydenSceneGLTest, InstancesThatArriveAfterTheirMeshGiveAnObject) {
  SceneBuilder builder;
  builder.mesh(10, 1);
  const auto scene = builder.build();
  EXPECT_TRUE(scene->getPolygonObjects().empty());

  builder.instance(100, 1, glm::vec3(3, 0, 0));
  scene->applyUpdate(builder.take());
  ASSERT_EQ(objectsOf(*scene), (std::map<std::uint64_t, std::size_t>{{10, 1}}));
  EXPECT_TRUE(listHolds(scene->getOpaqueDrawList(), 10));
  // The quad reaches 1 unit from its centre, so an instance at x = 3 ends at 4. This also shows
  // that the scene box is recomputed by an update.
  EXPECT_FLOAT_EQ(scene->getSceneAabb().max.x, 4.0f);

  builder.instance(101, 1, glm::vec3(-3, 0, 0));
  scene->applyUpdate(builder.take());
  // The second instance joins the existing object and raises its count to 2; it does not create
  // another object.
  EXPECT_EQ(objectsOf(*scene), (std::map<std::uint64_t, std::size_t>{{10, 2}}));
}

// Deleting a mesh drops its object and its draw list entries, and later updates must neither bring
// it back nor rebuild the objects they do not concern.
TEST_F(PrydenSceneGLTest, MeshRemovalAndResendNeverLoseOrResurrectObjects) {
  SceneBuilder builder;
  builder.mesh(10, 1);
  builder.mesh(20, 2);
  builder.instance(100, 1);
  builder.instance(200, 2);
  const auto scene = builder.build();
  ASSERT_EQ(scene->getPolygonObjects().size(), 2u);
  // Keeping a shared pointer lets the later check compare identity, which an equal but newly built
  // object would fail.
  const auto kept = scene->getPolygonObjects().at(20);

  EXPECT_TRUE(builder.repository().deleteMesh(10));
  scene->applyUpdate(builder.take());
  EXPECT_EQ(objectsOf(*scene), (std::map<std::uint64_t, std::size_t>{{20, 1}}));
  EXPECT_FALSE(listHolds(scene->getOpaqueDrawList(), 10));
  EXPECT_EQ(scene->getPolygonObjects().at(20), kept) << "an unchanged object keeps its identity";

  // An update that does not name the removed mesh leaves it removed.
  builder.camera([](shared::CameraSettings& cs) { cs.nearPlane = 3.0f; });
  scene->applyUpdate(builder.take());
  EXPECT_FALSE(scene->getPolygonObjects().contains(10));

  // Sent again, with its instance, it is back.
  builder.mesh(10, 1);
  builder.instance(100, 1);
  scene->applyUpdate(builder.take());
  EXPECT_EQ(objectsOf(*scene), (std::map<std::uint64_t, std::size_t>{{10, 1}, {20, 1}}));
  EXPECT_TRUE(listHolds(scene->getOpaqueDrawList(), 10));
}

// The manifest state decides how a light record is handled: a new one adds a component, a change
// is written into the existing component, and a change for a light the scene does not hold is
// refused.
TEST_F(PrydenSceneGLTest, LightUpdatesByManifestState) {
  test::RegistryScope registry;
  SceneBuilder builder;
  builder.light(makeLight(5, shared::Light::typePoint));
  const auto scene = builder.build();
  // After this call the scene's updates also keep the content lists current, which is why the
  // names are checked below without another refresh.
  scene->refreshContentMetaData(*registry.metaData());
  ASSERT_EQ(scene->getLights().size(), 1u);
  const auto first = scene->getLights().at(5);
  EXPECT_EQ(first->getName(), "Light 5");

  // New light (state 512) and a change of the first one, which keeps its component.
  builder.light(makeLight(6, shared::Light::typeSpot));
  shared::Light changed = makeLight(5, shared::Light::typePoint);
  changed.source.intensity = 7.0f;
  builder.light(changed);
  scene->applyUpdate(builder.take());
  ASSERT_EQ(scene->getLights().size(), 2u);
  // The pointer is unchanged and the new intensity can be read through the old reference, so
  // holders of a light component see updates without fetching it again.
  EXPECT_EQ(scene->getLights().at(5), first);
  EXPECT_FLOAT_EQ(first->getLight().source.intensity, 7.0f);
  EXPECT_EQ(registry.metaData()->lightNames, (std::vector<std::string>{"Light 5", "Light 6"}));

  // Removed, and then a changed state for it without "new": it stays gone, with a warning.
  EXPECT_TRUE(builder.repository().deleteLight(6));
  scene->applyUpdate(builder.take());
  EXPECT_FALSE(scene->getLights().contains(6));
  builder.light(makeLight(6, shared::Light::typeSpot));
  // The builder has just recorded light 6 as part of an update; this overrides its manifest entry
  // with the state Changed, producing a change for a light that the scene has already dropped.
  static_cast<void>(builder.repository().recordUpsert(6, 12345, shared::RecordKind::Light, shared::ManifestState::Changed));
  // The capture starts right before the update, so the warning found below can only come from this
  // applyUpdate().
  kalvo::test::LogCapture log;
  scene->applyUpdate(builder.take());
  EXPECT_FALSE(scene->getLights().contains(6));
  EXPECT_TRUE(log.contains("incorrect manifest update state for light: 6"));

  // Removing the last light empties the list and keeps the selection at 0.
  registry.metaData()->selectedLight = 3;
  EXPECT_TRUE(builder.repository().deleteLight(5));
  scene->applyUpdate(builder.take());
  EXPECT_TRUE(scene->getLights().empty());
  EXPECT_TRUE(registry.metaData()->lightNames.empty());
  EXPECT_EQ(registry.metaData()->selectedLight, 0);
}

// The size rule is part of the render settings, so a change there has to reach lights that the
// update itself does not name, and their shadow maps have to be redrawn at the new size.
TEST_F(PrydenSceneGLTest, ShadowMapSizeRuleReachesEveryLight) {
  SceneBuilder builder;
  shared::Light small = makeLight(5, shared::Light::typeSpot, 1);
  small.shadow.shadowMap.sizePx = 1024;
  shared::Light large = makeLight(6, shared::Light::typeSpot, 1);
  large.shadow.shadowMap.sizePx = 4096;
  builder.light(small);
  builder.light(large);
  const auto scene = builder.build();
  // Without a rule in the settings the override is -1, meaning that no size is imposed on the
  // light.
  EXPECT_EQ(scene->getLights().at(5)->getLight().shadow.shadowMap.sizeOverride, -1);

  builder.renderSettings([](shared::RenderSettings& rs) {
    rs.useMaxShadowMapSize = true;
    rs.maxShadowMapSize = 2048;
  });
  // The marks are cleared first; a map still marked from the build would make the needsUpdate()
  // checks below pass without the settings having had an effect.
  for (const auto& [id, light] : scene->getLights()) {
    light->getShadowMap()->setNeedsUpdate(false);
  }
  scene->applyUpdate(builder.take());
  // The override is the smaller of the light's own size and the maximum: min(1024, 2048) = 1024
  // here and min(4096, 2048) = 2048 for light 6. Both maps are marked, including the one whose
  // size in pixels stays at 1024.
  EXPECT_EQ(scene->getLights().at(5)->getLight().shadow.shadowMap.sizeOverride, 1024);
  EXPECT_EQ(scene->getLights().at(6)->getLight().shadow.shadowMap.sizeOverride, 2048);
  for (const auto& [id, light] : scene->getLights()) {
    ASSERT_NE(light->getShadowMap(), nullptr);
    EXPECT_TRUE(light->getShadowMap()->needsUpdate()) << id;
  }
}

// Cascades are fitted to the camera's view, so a camera change makes them stale while a spot
// light's map stays valid. Geometry and material changes can alter what casts a shadow and
// therefore mark both.
TEST_F(PrydenSceneGLTest, ShadowMapsAreInvalidatedByWhatChanged) {
  SceneBuilder builder;
  builder.light(makeLight(5, shared::Light::typeSpot, 1));
  builder.light(makeLight(6, shared::Light::typeDirectional, 1));
  builder.mesh(10, 1);
  builder.instance(100, 1);
  const auto scene = builder.build();
  // The raw pointers are used across several updates. That works as long as the light components
  // and their maps stay in place, and no case below changes a light.
  IShadowmap* planar = scene->getLights().at(5)->getShadowMap();
  IShadowmap* cascaded = scene->getLights().at(6)->getShadowMap();
  ASSERT_NE(planar, nullptr);
  ASSERT_NE(cascaded, nullptr);
  ASSERT_TRUE(cascaded->isCascaded());
  EXPECT_TRUE(scene->hasCascadedShadows());
  const auto clearMarks = [&] {
    planar->setNeedsUpdate(false);
    cascaded->setNeedsUpdate(false);
  };

  struct Case {
    const char* name;
    std::function<void()> change;
    bool planarMarked;
    bool cascadedMarked;
  };
  // The changes are stored as functions and run one by one in the loop. Recording them while the
  // table is built would put them all into the first update. Material 9 is used by no mesh and
  // still marks both maps.
  const Case cases[] = {
      {"camera move", [&] { builder.camera([](shared::CameraSettings& cs) { cs.nearPlane = 4.0f; }); }, false, true},
      {"instance move", [&] { builder.instance(100, 1, glm::vec3(1, 0, 0)); }, true, true},
      {"material change", [&] {
         shared::MaterialSettings material(Identifier(9));
         builder.material(material);
       }, true, true},
      {"nothing", [] {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one scene, so marks left by the previous case have to be cleared before the
    // next change is applied.
    clearMarks();
    c.change();
    scene->applyUpdate(builder.take());
    EXPECT_EQ(planar->needsUpdate(), c.planarMarked);
    EXPECT_EQ(cascaded->needsUpdate(), c.cascadedMarked);
  }
}

// A changed material keeps its object, as a light does, while the lookup table, the SSR flag and
// the name list are derived again from the materials that remain.
TEST_F(PrydenSceneGLTest, MaterialUpdatesByManifestState) {
  test::RegistryScope registry;
  SceneBuilder builder;
  shared::MaterialSettings red(Identifier(1));
  red.Name = "Red";
  builder.material(red);
  const auto scene = builder.build();
  scene->refreshContentMetaData(*registry.metaData());
  const auto material = scene->getMaterials().at(1);

  red.Name = "Crimson";
  builder.material(red);
  shared::MaterialSettings blue(Identifier(2));
  blue.Name = "Blue";
  blue.Reflectance.SSRREnabled = true;
  builder.material(blue);
  scene->applyUpdate(builder.take());
  EXPECT_EQ(scene->getMaterials().at(1), material);
  EXPECT_EQ(material->getName(), "Crimson");
  EXPECT_TRUE(scene->hasSsrMaterials());
  // Two default rows plus materials 1 and 2 make four; after material 2 is deleted, three are
  // left.
  EXPECT_EQ(scene->getMaterialLookupTable().getRowCount(), 4u);
  EXPECT_EQ(registry.metaData()->materialNames, (std::vector<std::string>{"Crimson", "Blue"}));

  registry.metaData()->selectedMaterial = 1;
  EXPECT_TRUE(builder.repository().deleteMaterial(2));
  scene->applyUpdate(builder.take());
  EXPECT_FALSE(scene->getMaterials().contains(2));
  // Blue was the one material with SSR enabled, so the flag has to fall back to false once it is
  // gone.
  EXPECT_FALSE(scene->hasSsrMaterials());
  EXPECT_EQ(scene->getMaterialLookupTable().getRowCount(), 3u);
  // With one name left, index 0 is the last valid one, and the selection of 1 is pulled back to
  // it.
  EXPECT_EQ(registry.metaData()->selectedMaterial, 0);
}

// An update counts as a change even if it carries no records, because it can bring a new output to
// render into. Finishing a frame clears the changed mark and releases that output.
TEST_F(PrydenSceneGLTest, AnUpdateWithoutChangesStillReplacesTheOutputAndMarksTheScene) {
  SceneBuilder builder;
  const auto output = shared::RenderOutputDescription::create(builder.repository());
  const auto scene = builder.build();
  // All bits set is the ticket value of a scene that has not received an output yet.
  EXPECT_EQ(scene->getRenderTicket(), ~std::uint64_t{0});
  scene->onFrameFinished();
  EXPECT_FALSE(scene->isChanged());

  const auto update = builder.take(output);
  scene->applyUpdate(update);
  EXPECT_TRUE(scene->isChanged());
  EXPECT_EQ(scene->getOutputDescription(), output);
  EXPECT_EQ(scene->getLastUpdate(), update);
  scene->onFrameFinished();
  EXPECT_EQ(scene->getOutputDescription(), nullptr);
  EXPECT_EQ(scene->getRenderTicket(), output->ticket) << "taken from the last update once the output is released";
}

// An image uploaded again under the same name (a new modification hash) reloads the background and
// the environment, as it reloads material slots.
TEST_F(PrydenSceneGLTest, BackgroundAndEnvironmentReloadWhenTheirImageIsUploadedAgain) {
  // The manager is shared by the whole process, so the images are removed again at the end of the
  // test; otherwise their names would still be taken for a later one.
  auto& images = ImageResourceManager::getInstance();
  auto background = test::makeImage("shader://background", 1);
  auto environment = test::makeFloatImage("shader://environment", 64, 32, [](int, int) { return glm::vec3(0.5f); });
  ASSERT_TRUE(images.addImage(background));
  ASSERT_TRUE(images.addImage(environment));

  SceneBuilder builder;
  // The scene settings are copied, edited and written back as a whole, so the fields not touched
  // here keep their values.
  shared::SceneSettings settings = builder.repository().getDescription().getSceneSettings();
  settings.hasBackgroundObject = true;
  settings.backgroundTexture = "shader://background";
  builder.repository().setSceneSettings(settings);
  builder.renderSettings([](shared::RenderSettings& rs) { rs.environmentTexture = "shader://environment"; });
  const auto scene = builder.build();
  ASSERT_NE(scene->getBackgroundTexture(), nullptr);
  ASSERT_NE(scene->getEnvironmentHandle(), nullptr);
  EXPECT_EQ(scene->getBackgroundHandle()->getImageHash(), 1u);
  ASSERT_NE(scene->getPrefilteredEnvironment(), nullptr);

  // The old image is taken out before another is added under the same name. The settings keep
  // naming the same image, so the name alone gives the scene no sign that the content differs.
  ASSERT_TRUE(images.removeImage("shader://background"));
  ASSERT_TRUE(images.removeImage("shader://environment"));
  background = test::makeImage("shader://background", 2, 4, 0x20);
  environment = test::makeFloatImage("shader://environment", 64, 32, [](int, int) { return glm::vec3(2.0f); });
  environment->modificationHash = 7;
  ASSERT_TRUE(images.addImage(background));
  ASSERT_TRUE(images.addImage(environment));

  // The ambient colour has nothing to do with the textures; it merely gives the update some
  // content. The reload must follow from comparing image hashes, since no texture setting changes.
  builder.renderSettings([](shared::RenderSettings& rs) { rs.ambientColor = glm::vec3(0.25f); });
  scene->applyUpdate(builder.take());
  EXPECT_EQ(scene->getBackgroundHandle()->getImageHash(), 2u);
  EXPECT_EQ(scene->getEnvironmentHandle()->getImageHash(), 7u);

  EXPECT_TRUE(images.removeImage("shader://background"));
  EXPECT_TRUE(images.removeImage("shader://environment"));
}

// A full refresh and a partial update treat selections differently, and the lists belong to one
// scene at a time, recorded by sceneId.
TEST_F(PrydenSceneGLTest, ContentListsAndSelections) {
  test::RegistryScope registry;
  SceneBuilder builder;
  builder.light(makeLight(5, shared::Light::typePoint));
  builder.light(makeLight(6, shared::Light::typePoint));
  shared::MaterialSettings material(Identifier(1));
  material.Name = "Paint";
  builder.material(material);
  builder.mesh(10, 1, 1, "Left");
  builder.mesh(20, 2, 1, "Right");
  builder.instance(100, 1);
  builder.instance(200, 2);
  const auto scene = builder.build();
  auto& metaData = *registry.metaData();
  // Index 1 would be valid for two lights and two meshes, so the zeros expected after the refresh
  // show a reset and not a clamp.
  metaData.selectedLight = 1;
  metaData.selectedMesh = 1;
  metaData.selectedMaterial = 1;
  scene->refreshContentMetaData(metaData);
  EXPECT_EQ(metaData.sceneId, scene->getId());
  EXPECT_EQ(metaData.lightNames, (std::vector<std::string>{"Light 5", "Light 6"}));
  EXPECT_EQ(metaData.materialNames, (std::vector<std::string>{"Paint"}));
  ASSERT_EQ(metaData.meshNames.size(), 2u);
  // rfind with position 0 tests for a prefix, which leaves room for something after the given mesh
  // name.
  EXPECT_EQ(metaData.meshNames[0].rfind("Left", 0), 0u);
  EXPECT_EQ(metaData.selectedLight, 0) << "every refresh starts the selections again";
  EXPECT_EQ(metaData.selectedMesh, 0);
  EXPECT_EQ(metaData.selectedMaterial, 0);

  // A partial update keeps a selection that still fits and clamps one that does not.
  metaData.selectedMesh = 1;
  EXPECT_TRUE(builder.repository().deleteMesh(20));
  scene->applyUpdate(builder.take());
  EXPECT_EQ(metaData.meshNames.size(), 1u);
  // After mesh 20 is deleted one name remains, so index 1 no longer fits and becomes 0.
  EXPECT_EQ(metaData.selectedMesh, 0);

  // Lists of another scene are left alone.
  SceneBuilder other(test::sceneUuid(2));
  const auto otherScene = other.build();
  // Refreshing a single list does nothing while sceneId names the first scene.
  // updateSceneContentMetaData() below is what switches the metadata to the other scene, replacing
  // the id and the lists together.
  refreshLightNames(metaData, otherScene.get());
  EXPECT_EQ(metaData.lightNames.size(), 2u);
  updateSceneContentMetaData(metaData, otherScene.get());
  EXPECT_TRUE(metaData.lightNames.empty());
  EXPECT_TRUE(metaData.meshNames.empty());
  EXPECT_EQ(metaData.sceneId, otherScene->getId());
}

// Lights and volumes are added in descending order so that the ascending order of the results
// cannot be a side effect of insertion.
TEST_F(PrydenSceneGLTest, TheLightAndVolumeBuffersReadTheScene) {
  SceneBuilder builder;
  builder.light(makeLight(6, shared::Light::typeSpot));
  builder.light(makeLight(5, shared::Light::typePoint));
  shared::Light off = makeLight(7, shared::Light::typePoint);
  off.enabled = false;
  builder.light(off);
  EXPECT_TRUE(builder.repository().upsertVolume(std::make_shared<shared::VolumeObject>(Identifier(30))));
  EXPECT_TRUE(builder.repository().upsertVolume(std::make_shared<shared::VolumeObject>(Identifier(20))));
  const auto scene = builder.build();
  const auto components = scene->getLightComponents();
  ASSERT_EQ(components.size(), 3u);
  EXPECT_EQ(components[0]->getLight().id, Identifier(5)) << "ascending id";
  const auto volumes = scene->getVolumeObjects();
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0]->id, Identifier(20));

  quillo::cg::Camera camera("CameraEntity");
  // The light buffer takes the camera as an input, so the camera is brought up to date first.
  scene->updateCamera(camera, true);
  scene->getLightBuffer().update(*scene, camera, {});
  scene->getVolumeBuffer().update(*scene);
  // getLightComponents() returns three lights including the disabled one, while the buffer holds
  // the two that are enabled.
  EXPECT_EQ(scene->getLightBuffer().getLights().size(), 2u) << "the disabled light is not collected";
  EXPECT_NE(scene->getLightRecordBuffer(), 0u);
  EXPECT_EQ(scene->getVolumeBuffer().getVolumeCount(), 2);
}

// Drawing can remember which objects passed the filter. A second pass with reuseCulling then draws
// the same selection without asking the filter, and both passes must leave the GL state as they
// found it.
TEST_F(PrydenSceneGLTest, DrawListWalkRestoresStateAndReusesCulling) {
  SceneBuilder builder;
  builder.mesh(10, 1);
  builder.mesh(20, 2);
  builder.instance(100, 1);
  builder.instance(200, 2);
  const auto scene = builder.build();
  const auto shader = buildPrimitiveGbuffer();
  const ShaderVariantPair pair{shader.get(), nullptr};
  int filterCalls = 0;
  const auto filter = [&filterCalls](const PolygonObject& object) {
    ++filterCalls;
    return object.getId() == Identifier(10);
  };
  glEnable(GL_CULL_FACE);
  std::pair<std::int32_t, std::int32_t> counters{0, 0};
  scene->renderOpaqueObjects(pair, {}, filter, &counters, PrydenScene::managedFaceCulling, nullptr);
  // The first number counts drawn objects and the second the rejected ones: 10 passes the filter
  // and 20 does not.
  EXPECT_EQ(counters, (std::pair<std::int32_t, std::int32_t>{1, 1}));
  EXPECT_EQ(filterCalls, 2);
  // Face culling was switched on before the pass, and managedFaceCulling lets the pass change it,
  // so it has to be restored afterwards.
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  counters = {0, 0};
  scene->renderOpaqueObjects(pair, {}, filter, &counters, PrydenScene::reuseCulling, nullptr);
  EXPECT_EQ(counters, (std::pair<std::int32_t, std::int32_t>{1, 0})) << "culled once, not counted again";
  // The count stays at 2 because the result of the first pass is used again; a new walk would have
  // made it 4. The reusing pass therefore has to come after one that did the culling.
  EXPECT_EQ(filterCalls, 2);
  glDisable(GL_CULL_FACE);
  // No texture may stay bound on the first 16 units, or a later pass could sample it by accident.
  for (int unit = 0; unit < 16; ++unit) {
    EXPECT_EQ(boundTexture(unit), 0u) << unit;
  }

  ShadowCasterStatistics statistics;
  // Both quads lie near the origin, so the box test accepts both, giving two rendered and none
  // culled.
  scene->renderShadowCasters({shader.get(), nullptr}, {},
                             [](const quillo::cg::BoundingBox& box) { return box.min.x < 100.0f; }, &statistics);
  EXPECT_EQ(statistics.rendered, 2u);
  EXPECT_EQ(statistics.culled, 0u);
}

// Sorting orders objects by depth along the view direction and then merges neighbours of one
// material into an entry. Fewer entries mean fewer material switches, but depth comes first.
TEST_F(PrydenSceneGLTest, OpaqueObjectsAreDrawnFrontToBack) {
  // Quads along z; materials 1 and 2. Neighbours of one material share an entry.
  SceneBuilder builder;
  shared::MaterialSettings first(Identifier(1));
  first.Name = "First";
  shared::MaterialSettings second(Identifier(2));
  second.Name = "Second";
  builder.material(first);
  builder.material(second);
  const std::pair<std::uint64_t, float> placed[] = {{10, -5.0f}, {20, 0.0f}, {30, 5.0f}, {40, 4.0f}};
  for (const auto& [id, z] : placed) {
    // Each mesh uses its own id as the model id, so every object has one instance at its own
    // depth. Object 20 alone gets material 2 and can split the others into separate entries.
    builder.mesh(id, id, id == 20 ? 2 : 1);
    builder.instance(id * 10, id, glm::vec3(0.0f, 0.0f, z));
  }
  const auto scene = builder.build();
  const auto shader = buildPrimitiveGbuffer();
  const ShaderVariantPair pair{shader.get(), nullptr};
  // The filter sees the objects in the order they are walked, so recording ids in it and accepting
  // each one reveals the real draw order.
  const auto drawOrder = [&]() {
    std::vector<std::uint64_t> order;
    scene->renderOpaqueObjects(
        pair, {},
        [&order](const PolygonObject& object) {
          order.push_back(object.getId().value);
          return true;
        },
        nullptr, 0, nullptr);
    return order;
  };
  struct Case {
    const char* name;
    glm::vec3 eye;
    std::vector<std::uint64_t> order;
    std::size_t entries;
  };
  // From z = 10 the depths are 5 for 30, 6 for 40, 10 for 20 and 15 for 10. Objects 30 and 40
  // share an entry, but 20 lies between them and 10, which makes three entries. From the side all
  // depths are 10, so the list's grouping by material remains, with two entries.
  const Case cases[] = {
      {"seen from +z", glm::vec3(0.0f, 0.0f, 10.0f), {30, 40, 20, 10}, 3},
      {"seen from -z", glm::vec3(0.0f, 0.0f, -10.0f), {10, 20, 40, 30}, 3},
      {"seen from the side, all at one depth: list order", glm::vec3(10.0f, 0.0f, 0.0f), {10, 30, 40, 20}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the view matrix is needed, since the depth is measured in view space. Plain distance
    // from the eye would differ between the objects in the side view, where they have to tie.
    scene->sortOpaqueFrontToBack(glm::lookAt(c.eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(drawOrder(), c.order);
    EXPECT_EQ(scene->getOpaqueDrawOrder().size(), c.entries);
  }
  scene->updateDrawLists();
  EXPECT_EQ(drawOrder(), (std::vector<std::uint64_t>{10, 30, 40, 20})) << "rebuilt lists drop the sorted order";
}

}  // namespace
}  // namespace pryden
