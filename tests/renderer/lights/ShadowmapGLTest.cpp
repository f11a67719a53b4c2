/*
 * Runs the shadow maps against a real GL context and reads back what they did to it. A map takes
 * layers from a shared pool in allocateBuffers, and render then draws the casters of a fake scene
 * into them if the map is marked for update. The fake scene counts its draws and can call back in
 * the middle of one, which is where the tests inspect viewport, framebuffer, winding and uniforms.
 * Some maps come from the factory, others are built directly to control each step.
 */
#include "renderer/lights/Shadowmap.h"

#include <glm/gtc/matrix_transform.hpp>

#include "detail/LightFixtures.h"
#include "detail/ShadowGLFixture.h"
#include "logging/LogMessage.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/ShadowmapFactory.h"
#include "renderer/lights/SpotLight.h"
#include "renderer/targets/RenderToTextureBuffer.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;

class ShadowmapGLTest : public test::ShadowGLFixture {};

// The size of 256 is relied on below as the expected resolution and as the viewport width during a
// draw.
FakeLightComponent shadowedLight(std::int32_t type) {
  FakeLightComponent component(type);
  component.light.shadow.type = 1;
  component.light.shadow.shadowMap.sizePx = 256;
  return component;
}

TEST_F(ShadowmapGLTest, FactoryKindPerLightTypeWithItsLayers) {
  struct Case {
    std::int32_t type;
    bool isOneSided;
    std::int32_t cascades;
    int buffers;
  };
  // The buffer count follows different fields by light type. A point light has 2 even when
  // one-sided, a spot light 1 whatever its cascade count, a directional light one per cascade, and
  // an area light 2, or 1 when one-sided.
  const Case cases[] = {{0, false, 4, 2}, {0, true, 4, 2}, {1, false, 4, 1}, {2, false, 4, 4},
                        {2, false, 3, 3}, {3, false, 4, 2}, {3, true, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " one-sided " << c.isOneSided << " cascades " << c.cascades);
    FakeLightComponent component = shadowedLight(c.type);
    component.light.source.oneSided = c.isOneSided;
    component.light.shadow.cascades.count = c.cascades;
    // The map dies at the end of each pass and returns its layers before the next case allocates.
    // That is why each case can expect slot 0 and layers counted from 0.
    const std::unique_ptr<IShadowmap> map = ShadowmapFactory::create(component);
    ASSERT_NE(map, nullptr);
    switch (c.type) {
      case 1:
        EXPECT_NE(dynamic_cast<Shadowmap*>(map.get()), nullptr);
        break;
      case 2:
        EXPECT_NE(dynamic_cast<CascadedShadowmaps*>(map.get()), nullptr);
        EXPECT_TRUE(map->isCascaded());
        break;
      default:
        EXPECT_NE(dynamic_cast<DualParaboloidShadowmap*>(map.get()), nullptr);
        EXPECT_EQ(map->isDualParaboloid(), 1);
    }
    EXPECT_EQ(map->getBufferCount(), c.buffers);
    EXPECT_EQ(map->getResolution(), 256);
    ASSERT_NE(map->getTexture(), nullptr);
    EXPECT_EQ(map->getTexture(), m_pool->getSlot(0).texture.get());
    EXPECT_EQ(map->getBufferSlot(), 0);
    for (int i = 0; i < c.buffers; ++i) {
      EXPECT_EQ(map->getBuffers()[static_cast<std::size_t>(i)]->getLayer(), i) << "consecutive layers";
    }
    // A new map starts marked, so its first render draws. The first toggle returns false because
    // culling starts switched on.
    EXPECT_TRUE(map->needsUpdate());
    EXPECT_FALSE(map->toggleCulling());
    EXPECT_FALSE(map->toggleDebugDraw());
  }
  // This is read after the loop, when no map is alive any more.
  EXPECT_EQ(m_pool->getMemoryStatistics(), 0u) << "every map gave its layers back";
}

TEST_F(ShadowmapGLTest, CascadeCountIsClampedToTheEightTheTablesHold) {
  // 9 is lowered to 8, while 0 and -3 are raised to 1. The warning quotes the requested count, not
  // the one taken.
  for (const auto& [requested, taken] : {std::pair{9, 8}, std::pair{0, 1}, std::pair{-3, 1}}) {
    kalvo::test::LogCapture log;
    FakeLightComponent component = shadowedLight(2);
    component.light.shadow.cascades.count = requested;
    const std::unique_ptr<IShadowmap> map = ShadowmapFactory::create(component);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getBufferCount(), taken);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                             "Cascade count " + std::to_string(requested) + " is outside 1 to 8"));
  }
}

TEST_F(ShadowmapGLTest, LaterMapOfTheSameSizeMarksTheEarlierOne) {
  FakeLightComponent first = shadowedLight(1);
  FakeLightComponent second = shadowedLight(1);
  const std::unique_ptr<IShadowmap> a = ShadowmapFactory::create(first);
  // A new map is already marked, so the mark is cleared first. Otherwise the check after the
  // second allocation would pass without the pool having done anything.
  a->setNeedsUpdate(false);
  std::unique_ptr<IShadowmap> b = ShadowmapFactory::create(second);
  EXPECT_TRUE(a->needsUpdate()) << "the shared array was rebuilt";
  EXPECT_EQ(b->getBufferSlot(), 1);
  // The mark is cleared again to show that giving a layer back also invalidates the remaining map,
  // which keeps its slot but needs its depth drawn anew.
  a->setNeedsUpdate(false);
  b.reset();
  EXPECT_TRUE(a->needsUpdate());
  EXPECT_EQ(a->getBufferSlot(), 0);
}

// A spot light at the origin looking down -z with a cone of 0.5 radians.
struct SpotFixture {
  // The angle and range are set before updateShadowCamera, which works from the component as it is
  // at that moment. The first box lies on the axis 50 units ahead, well within the range of 500.
  // The third is about 100 aside and 10 ahead, some 84 degrees off the axis and far outside the
  // cone.
  SpotFixture() : component(shadowedLight(1)) {
    component.light.spot.outerAngle = 0.5f;
    component.light.shadow.customShadowRange = 500.0f;
    scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-1, -1, -51), glm::vec3(1, 1, -49)));   // in the cone
    scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-1, -1, 49), glm::vec3(1, 1, 51)));     // behind
    scene.addCaster(quillo::cg::BoundingBox(glm::vec3(99, -1, -11), glm::vec3(101, 1, -9)));  // aside
    SpotLight().updateShadowCamera(component, scene, quillo::cg::Camera());
  }
  FakeLightComponent component;
  FakeLightScene scene;
};

TEST_F(ShadowmapGLTest, PlanarMapCullsAgainstTheSpotCone) {
  SpotFixture fixture;
  test::StubShaderLibrary shaders;
  Shadowmap map;
  map.allocateBuffers(fixture.component);
  map.render(fixture.component, shaders, fixture.scene, quillo::cg::Camera());
  EXPECT_FALSE(map.needsUpdate());
  ASSERT_EQ(map.getStatistics().size(), 1u);
  // Of the three casters, the box on the axis is drawn, and those behind and aside are culled.
  EXPECT_EQ(map.getStatistics()[0].text, "Rendered: 1 Culled: 2");
  EXPECT_EQ(map.getStatistics()[0].color, IShadowmap::kDebugColors[0]);
  EXPECT_EQ(fixture.scene.lastShaders.plain, shaders.depth.get());
  EXPECT_EQ(fixture.scene.lastShaders.tessellated, shaders.tessellated.get());
  EXPECT_FLOAT_EQ(map.getCullingCone().angle, 0.5f);

  map.toggleCulling();
  // The first render cleared the mark. Without setting it again the second render would be skipped
  // and the old statistics would remain.
  map.setNeedsUpdate(true);
  map.render(fixture.component, shaders, fixture.scene, quillo::cg::Camera());
  EXPECT_EQ(map.getStatistics()[0].text, "Rendered: 3 Culled: 0");
}

TEST_F(ShadowmapGLTest, PlanarMapRendersOnlyWhenMarkedAndHoldingALayer) {
  SpotFixture fixture;
  test::StubShaderLibrary shaders;
  Shadowmap map;
  // No layer has been allocated yet, so render must return before drawing and leave the mark for a
  // later call.
  map.render(fixture.component, shaders, fixture.scene, quillo::cg::Camera());
  EXPECT_EQ(fixture.scene.drawListCalls, 0);
  EXPECT_TRUE(map.needsUpdate()) << "a map without a layer keeps its mark";

  map.allocateBuffers(fixture.component);
  map.setNeedsUpdate(false);
  // Four different values make a mix-up between viewport components show.
  glViewport(1, 2, 3, 4);
  map.render(fixture.component, shaders, fixture.scene, quillo::cg::Camera());
  EXPECT_EQ(fixture.scene.drawListCalls, 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 3);

  // A rendering map puts back what it changed.
  map.setNeedsUpdate(true);
  // Depth testing is switched off beforehand so that the render has to enable it for the draw and
  // disable it again afterwards.
  glDisable(GL_DEPTH_TEST);
  GLint viewportDuringDraw[4] = {};
  GLint framebufferDuringDraw = -1;
  // State is sampled inside the draw because render restores it before returning. The locals are
  // captured by reference and outlive the render call. A framebuffer of -1 would show that the
  // callback never ran.
  fixture.scene.onDrawList = [&](const ShadowCasterShaders&, const ShadowUniformCallback&) {
    glGetIntegerv(GL_VIEWPORT, viewportDuringDraw);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebufferDuringDraw);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  };
  map.render(fixture.component, shaders, fixture.scene, quillo::cg::Camera());
  EXPECT_EQ(viewportDuringDraw[2], 256);
  EXPECT_EQ(framebufferDuringDraw, static_cast<GLint>(map.getBuffers()[0]->getFramebuffer().getId()));
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[3], 4);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLint framebuffer = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // Zero is the default framebuffer, which was bound before the render.
  EXPECT_EQ(framebuffer, 0);
}

// A point light is given to a planar map on purpose, by building the map directly. The layer is
// needed, since render would otherwise return early. The scene is empty, so the warning does not
// depend on there being a caster to test.
TEST_F(ShadowmapGLTest, PlanarCullingOfOtherLightTypesIsReported) {
  FakeLightComponent component = shadowedLight(0);
  FakeLightScene scene;
  test::StubShaderLibrary shaders;
  Shadowmap map;
  map.allocateBuffers(component);
  kalvo::test::LogCapture log;
  map.render(component, shaders, scene, quillo::cg::Camera());
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Shadow-map culling not implemented for light-type: Point"));
}

TEST_F(ShadowmapGLTest, ParaboloidHemispheresCullByTheLightPlaneAndKeepTheFrontFace) {
  FakeLightComponent component = shadowedLight(0);
  // The light at (0, 5, 0), its local z axis along world +x.
  component.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 0)) *
                    glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
  component.shadowNear = 0.5f;
  component.shadowFar = 40.0f;
  // The view matrix is the inverse of the world matrix, so both describe the same light space, in
  // which the hemispheres are split at local z = 0.
  component.camera.updateViewMatrix(glm::inverse(component.world));
  FakeLightScene scene;
  // World x of -20 to -10 becomes local z of -20 to -10, because local z points along +x and the
  // light is at x = 0. The second box straddles the dividing plane and so belongs to both
  // hemispheres.
  scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-20, 0, -1), glm::vec3(-10, 2, 1)));  // local -z side
  scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-1, 4, -1), glm::vec3(1, 6, 1)));     // around the light
  test::StubShaderLibrary shaders;
  std::vector<GLint> frontFaces;
  std::vector<float> directions;
  scene.onDrawList = [&](const ShadowCasterShaders& used, const ShadowUniformCallback& setUniforms) {
    EXPECT_EQ(used.plain, shaders.paraboloid.get());
    EXPECT_EQ(used.tessellated, nullptr);
    GLint frontFace = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    frontFaces.push_back(frontFace);
    // The scene callback has to apply the uniforms itself. They are read back from the program
    // after this, once per hemisphere.
    setUniforms(*used.plain);
    directions.push_back(uniformFloat(*used.plain, "uParaboloidHemisphereDir"));
    EXPECT_FLOAT_EQ(uniformFloat(*used.plain, "uLightNearPlane"), 0.5f);
    EXPECT_FLOAT_EQ(uniformFloat(*used.plain, "uLightFarPlane"), 40.0f);
  };

  DualParaboloidShadowmap map;
  map.allocateBuffers(component);
  glFrontFace(GL_CCW);
  map.render(component, shaders, scene, quillo::cg::Camera());
  // The two passes use opposite windings, since flipping the hemisphere direction mirrors the
  // projected triangles.
  EXPECT_EQ(frontFaces, (std::vector<GLint>{GL_CW, GL_CCW}));
  EXPECT_EQ(directions, (std::vector<float>{1.0f, -1.0f}));
  const std::vector<ShadowStatisticsEntry> statistics = map.getStatistics();
  // The first pass, with direction 1, culls the box on the local -z side and draws the straddling
  // one. The second, with direction -1, draws both.
  EXPECT_EQ(statistics[0].text, "Front (-Z) -> Rendered: 1 Culled: 1");
  EXPECT_EQ(statistics[1].text, "Back  (+Z) -> Rendered: 2 Culled: 0");
  GLint frontFace = 0;
  glGetIntegerv(GL_FRONT_FACE, &frontFace);
  EXPECT_EQ(frontFace, GL_CCW);
  EXPECT_FALSE(map.needsUpdate());

  // A one-sided area light: one hemisphere, direction -1, counter-clockwise.
  FakeLightComponent area = shadowedLight(3);
  area.light.source.oneSided = true;
  // The scene keeps its callback from the first half, which checks for planes of 0.5 and 40, so
  // this light needs the same values.
  area.shadowNear = 0.5f;
  area.shadowFar = 40.0f;
  DualParaboloidShadowmap single;
  single.allocateBuffers(area);
  ASSERT_EQ(single.getBufferCount(), 1);
  frontFaces.clear();
  directions.clear();
  // Starting clockwise makes the restore visible: the single pass draws counter-clockwise, so a
  // missing restore would leave the wrong winding. In the first half the last pass already ended
  // on the starting value.
  glFrontFace(GL_CW);
  single.render(area, shaders, scene, quillo::cg::Camera());
  EXPECT_EQ(frontFaces, (std::vector<GLint>{GL_CCW}));
  EXPECT_EQ(directions, (std::vector<float>{-1.0f}));
  // The second statistics entry exists even with one buffer and stays at zero.
  EXPECT_EQ(single.getStatistics()[1].text, "Back  (+Z) -> Rendered: 0 Culled: 0");
  glGetIntegerv(GL_FRONT_FACE, &frontFace);
  EXPECT_EQ(frontFace, GL_CW);
  glFrontFace(GL_CCW);
}

TEST_F(ShadowmapGLTest, ParaboloidMapWaitsForItsShader) {
  FakeLightComponent component = shadowedLight(0);
  FakeLightScene scene;
  test::StubShaderLibrary shaders;
  // A null paraboloid shader stands for one that is not available yet. The map must skip the draw
  // and keep its mark, so that a later frame can still render it.
  shaders.paraboloid.reset();
  DualParaboloidShadowmap map;
  map.allocateBuffers(component);
  map.render(component, shaders, scene, quillo::cg::Camera());
  EXPECT_EQ(scene.drawListCalls, 0);
  EXPECT_TRUE(map.needsUpdate());
}

}  // namespace
}  // namespace pryden
