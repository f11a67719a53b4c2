/*
 * Renders a four-layer cascaded shadow map of a fake scene and checks placement, culling, the
 * projection that reaches GL and the statistics text. The fixture sets up a light looking down, a
 * view along -z and two casters, then allocates the layers. The tests place the cascades from the
 * view first and render them second. An update mark links the two steps: a render clears it, and
 * while it is clear a moved view does not move the cascades.
 */
#include "renderer/lights/CascadedShadowmaps.h"

#include <glm/gtc/matrix_transform.hpp>

#include "detail/LightFixtures.h"
#include "detail/ShadowGLFixture.h"
#include "renderer/lights/DirectionalLight.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;

class CascadedShadowmapsGLTest : public test::ShadowGLFixture {
protected:
  void SetUp() override {
    ShadowGLFixture::SetUp();
    m_shadersOwned = std::make_unique<test::StubShaderLibrary>();
    m_shaders = m_shadersOwned.get();
    m_light.light.shadow.type = 1;
    m_light.light.shadow.shadowMap.sizePx = 256;
    m_light.light.shadow.cascades.count = 4;
    // A weight of 1 makes the splits purely logarithmic: with near 1 and far 100 they lie at
    // 100^(i/4), so 3.2, 10, 31.6 and 100.
    m_light.light.shadow.cascades.logSplitWeight = 1.0f;
    m_light.light.shadow.automaticShadowRangeEnabled = true;
    m_light.shrinksToWorld = false;
    // High above the scene, looking straight down (local -z is world -y).
    m_light.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 100, 0)) *
                    glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(1, 0, 0));
    DirectionalLight().updateShadowCamera(m_light, m_scene, m_view);
    // The view: at eye height, looking down -z, distances 1 to 100.
    m_view.applyPerspective(glm::radians(60.0f), 1.0f, 1.0f, 100.0f);
    m_view.updateViewMatrix(glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, -1), glm::vec3(0, 1, 0)));
    // 400 units wide, so it counts as rendered in each of the four cascades.
    m_scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-200, -1, -200), glm::vec3(200, 0, 200)));  // ground
    // Beyond the first cascade's far split (100^(1/4) = 3.2), inside the second's (10).
    m_scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-0.5f, 0, -8.5f), glm::vec3(0.5f, 1, -7.5f)));
    m_map.allocateBuffers(m_light);
  }

  void TearDown() override {
    // The shaders own GL programs, so they go before the base fixture is torn down.
    m_shadersOwned.reset();
    ShadowGLFixture::TearDown();
  }

  FakeLightComponent m_light{2};
  FakeLightScene m_scene;
  quillo::cg::Camera m_view;
  CascadedShadowmaps m_map;
  std::unique_ptr<test::StubShaderLibrary> m_shadersOwned;
  test::StubShaderLibrary* m_shaders = nullptr;
};

TEST_F(CascadedShadowmapsGLTest, FourCascadesRenderedAndCulledPerCascade) {
  ASSERT_EQ(m_map.getBufferCount(), 4);
  m_map.updateCascades(m_scene, m_light, m_view);
  // 100^(1/4) = 3.162, times 0.99 gives 3.131: the split ends one percent short.
  EXPECT_NEAR(m_map.getCascadeSplit().getFarSplitDistance(0), std::pow(100.0f, 0.25f) * 0.99f, 1e-3f);

  std::vector<bool> isDepthClamped;
  std::vector<glm::mat4> projections;
  m_scene.onDrawList = [&](const ShadowCasterShaders& used, const ShadowUniformCallback& setUniforms) {
    // Sampled during the draw, since clamping is off again once render returns.
    isDepthClamped.push_back(glIsEnabled(GL_DEPTH_CLAMP) == GL_TRUE);
    // Has to run before the readback, as it writes the uniform that is read from GL.
    setUniforms(*used.plain);
    glm::mat4 projection(0.0f);
    glGetUniformfv(used.plain->getProgram(), glGetUniformLocation(used.plain->getProgram(), "uProjectionMatrix"),
                   &projection[0][0]);
    projections.push_back(projection);
  };
  m_map.render(m_light, *m_shaders, m_scene, m_view);
  EXPECT_FALSE(m_map.needsUpdate());
  EXPECT_EQ(m_scene.drawListCalls, 4);
  EXPECT_EQ(isDepthClamped, (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_CLAMP)) << "clamping only while the cascades render";
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(projections[static_cast<std::size_t>(i)], m_map.getCascadeSplit().getProjectionMatrix(i)) << i;
  }

  const std::vector<ShadowStatisticsEntry> statistics = m_map.getStatistics();
  ASSERT_EQ(statistics.size(), 5u);
  // The small box lies 7.5 to 8.5 in front of the view, past the first split, so only cascade 0
  // culls it and the sum is 1 + 2 + 2 + 2 = 7.
  EXPECT_EQ(statistics[0].text, "[0] Rendered: 1 Culled: 1");
  EXPECT_EQ(statistics[1].text, "[1] Rendered: 2 Culled: 0");
  EXPECT_EQ(statistics[2].text, "[2] Rendered: 2 Culled: 0");
  EXPECT_EQ(statistics[3].text, "[3] Rendered: 2 Culled: 0");
  EXPECT_EQ(statistics[4].text, "[SUM] Rendered: 7 Culled: 1");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(statistics[static_cast<std::size_t>(i)].color, IShadowmap::kDebugColors[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(statistics[4].color, glm::vec4(1.0f));

  m_map.toggleCulling();
  // The first render cleared the mark, so it is set by hand. Without culling, four cascades draw
  // both casters: 4 * 2 = 8.
  m_map.setNeedsUpdate(true);
  m_map.render(m_light, *m_shaders, m_scene, m_view);
  EXPECT_EQ(m_map.getStatistics()[4].text, "[SUM] Rendered: 8 Culled: 0");
}

TEST_F(CascadedShadowmapsGLTest, CascadeUpdatesOffKeepTheLayersAndTheMark) {
  m_map.updateCascades(m_scene, m_light, m_view);
  m_light.cascadeUpdates = false;
  m_map.render(m_light, *m_shaders, m_scene, m_view);
  EXPECT_EQ(m_scene.drawListCalls, 0);
  // The skipped render keeps the mark, so the cascades are still due once updates are on again.
  EXPECT_TRUE(m_map.needsUpdate());

  // Unmarked, the cascades are not placed again either.
  m_light.cascadeUpdates = true;
  m_map.render(m_light, *m_shaders, m_scene, m_view);
  const glm::mat4 placed = m_map.getCascadeSplit().getProjectionMatrix(0);
  // Moves the view 50 units sideways, which would shift the cascades if the mark were still set.
  m_view.updateViewMatrix(glm::lookAt(glm::vec3(50, 2, 0), glm::vec3(50, 2, -1), glm::vec3(0, 1, 0)));
  m_map.updateCascades(m_scene, m_light, m_view);
  EXPECT_EQ(m_map.getCascadeSplit().getProjectionMatrix(0), placed);
}

TEST_F(CascadedShadowmapsGLTest, WithoutLayersOnlyTheSum) {
  // Never given buffers, so it has no layers and the sum stands alone.
  CascadedShadowmaps empty;
  const std::vector<ShadowStatisticsEntry> statistics = empty.getStatistics();
  ASSERT_EQ(statistics.size(), 1u);
  EXPECT_EQ(statistics[0].text, "[SUM] Rendered: 0 Culled: 0");
  empty.render(m_light, *m_shaders, m_scene, m_view);
  EXPECT_EQ(m_scene.drawListCalls, 0);
}

}  // namespace
}  // namespace pryden

