#include "engine/RendererFrameHost.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../renderer/scene/detail/SceneBuilder.h"
#include "base/cg/Camera.h"
#include "base/cg/Image.h"
#include "engine/EngineFramePresentation.h"
#include "engine/PrydenApi.h"
#include "engine/RenderApiImpl.h"
#include "engine/RendererComponents.h"
#include "engine/SceneApiAdapter.h"
#include "engine/ShadingSteps.h"
#include "engine/settings/FrameInfo.h"
#include "engine/settings/SettingsManager.h"
#include "engine/settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/shading/LightCompositionPass.h"
#include "renderer/shading/PostEffectsPass.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

constexpr int kSize = 64;
constexpr auto kBeauty = static_cast<std::uint32_t>(shared::MultiPassTarget::Beauty);

// The whole road of a render request: records into the application repository, the facade's
// render call, the scene API's update step, the presentation driving the output composer and the
// renderer, and the broker holding the finished image.
class RendererFrameHostGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    SettingsRegistry::instance().reset();
    SettingsRegistry::instance().registerEngineDefaults(SettingsManager(), shared::VersionInformation(), 3);
    m_parts = installRenderer(m_components);
    ASSERT_TRUE(m_components.renderer->initialize(kSize, kSize));
    m_components.exporter->initialize(*m_components.renderer);
    m_components.composer->setupCompositions(*m_components.renderer, m_broker, *m_components.exporter,
                                             *m_components.presenter);
    m_components.presenter->initialize(*m_components.renderer);
    m_host = std::make_unique<RendererFrameHost>(*m_parts.renderer, *m_parts.composer, *m_parts.exporter);
    m_host->bind(RendererFrameHostBindings{[this]() -> quillo::cg::Camera& { return m_camera; },
                                           [this]() -> quillo::cg::Camera& { return m_camera; }, [] { return 3; },
                                           [] { return false; }, [] { return glm::ivec2(kSize, kSize); }, {}});
    m_presentation = std::make_unique<EngineFramePresentation>(*m_host);
    m_adapter = std::make_unique<SceneApiAdapter>(m_main, m_preview, m_renderApi, &m_broker);
  }
  void TearDown() override {
    m_adapter.reset();
    m_presentation.reset();
    m_host.reset();
    m_components.presenter->release();
    m_components.composer->release();
    m_components.exporter->release();
    m_components.renderer->cleanup();
    m_components = EngineComponents();
    DefaultMaterials::release();
    SettingsRegistry::instance().reset();
    SourceDataGLTest::TearDown();
  }

  // A 64 x 64 scene with one quad facing the camera at the origin.
  test::SceneBuilder& scene() { return *m_builder; }
  void publish() { m_repository.addScene(m_builder->repository().getDescription()); }
  void newScene(int number) {
    m_sceneNumber = number;
    m_builder = std::make_unique<test::SceneBuilder>(test::sceneUuid(number));
  }

  // Publishes the scene, asks the facade for its beauty image and lets the scene API take the
  // update; the ticket, 0 when none was handed out.
  std::uint64_t requestBeauty() {
    publish();
    shared::PrydenApi facade(&m_main, &m_preview, &m_broker, &m_repository, &m_renderApi);
    const std::uint64_t ticket = facade.render(test::sceneUuid(m_sceneNumber), kBeauty, false);
    takeUpdates();
    return ticket;
  }
  void takeUpdates() {
    bool switched = false;
    while (!m_main.empty()) {
      m_adapter->update(m_camera, 0.016, switched);
    }
  }
  void renderOnce() {
    m_frame.renderMode = 3;
    const auto active = m_adapter->getActiveScene();
    m_presentation->renderScene(m_frame, active.get());
  }

  EngineComponents m_components;
  RendererParts m_parts;
  std::unique_ptr<RendererFrameHost> m_host;
  std::unique_ptr<EngineFramePresentation> m_presentation;
  shared::SceneUpdateQueue m_main;
  shared::SceneUpdateQueue m_preview;
  shared::RenderRequestBroker m_broker;
  shared::ApplicationRepository m_repository;
  SettingsRegistry m_apiRegistry;
  RenderApiImpl m_renderApi{m_apiRegistry};
  std::unique_ptr<SceneApiAdapter> m_adapter;
  int m_sceneNumber = 3;
  std::unique_ptr<test::SceneBuilder> m_builder = std::make_unique<test::SceneBuilder>(test::sceneUuid(3));
  quillo::cg::Camera m_camera{"CameraEntity"};
  FrameInfo m_frame;
};

TEST_F(RendererFrameHostGLTest, RenderRequestComesBackToTheBrokerWithItsImage) {
  m_apiRegistry.registerSettings<SettingsKey::RenderMode>(3);
  scene().mesh(10, 100);
  scene().instance(20, 100);
  const std::uint64_t ticket = requestBeauty();
  ASSERT_NE(ticket, 0u);
  ASSERT_NE(m_adapter->getActiveScene(), nullptr);
  renderOnce();
  const shared::RenderTargetId target{static_cast<std::int32_t>(kBeauty), 0};
  EXPECT_EQ(m_broker.getCompositionStatus(ticket, {target}), shared::RenderRequestBroker::statusFinished);
  const auto composition = m_broker.getRenderComposition(ticket, target);
  ASSERT_TRUE(composition);
  ASSERT_TRUE(composition->image);
  EXPECT_EQ(composition->image->width, kSize);
  EXPECT_EQ(composition->image->height, kSize);
}

TEST_F(RendererFrameHostGLTest, PlanarAndCubicOperationsRenderTheirFaces) {
  struct Case {
    const char* name;
    bool spherical;
    std::vector<int> faces;
  };
  const Case cases[] = {{"planar", false, {-1}}, {"six cube faces", true, {0, 1, 2, 3, 4, 5}}};
  int number = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newScene(number++);
    scene().camera([&c](shared::CameraSettings& camera) { camera.sphericalEnabled = c.spherical; });
    scene().mesh(10, 100);
    scene().instance(20, 100);
    publish();
    shared::PrydenApi facade(&m_main, &m_preview, &m_broker, &m_repository, &m_renderApi);
    ASSERT_TRUE(facade.pushSceneUpdate(test::sceneUuid(m_sceneNumber)));
    takeUpdates();
    std::vector<int> faces;
    m_parts.renderer->getTimedPasses().setStepObserver([this, &faces](const std::string& name, int) {
      if (name == "gbuffer-scene") {
        faces.push_back(m_parts.composer->getOperation().faceIndex);
      }
    });
    renderOnce();
    EXPECT_EQ(faces, c.faces);
    EXPECT_TRUE(m_parts.renderer->getOutput());
    renderOnce();
    const std::size_t inUse = RenderBufferPool::instance()->getInUseCount();
    renderOnce();
    EXPECT_EQ(RenderBufferPool::instance()->getInUseCount(), inUse) << "a frame hands back what it borrows";
    m_parts.renderer->getTimedPasses().setStepObserver({});
  }
}

// A Lambertian quad under one directional light seen straight on, over a plain background, tone
// mapping off: the background pixels hold the background colour, the quad's pixels albedo * I * C
// (the light-unit convention), and the broker holds the request's image.
TEST_F(RendererFrameHostGLTest, LambertianQuadAndBackgroundMatchTheirAnalyticValues) {
  m_apiRegistry.registerSettings<SettingsKey::RenderMode>(3);
  const glm::vec3 background{0.2f, 0.3f, 0.4f};
  shared::SceneSettings settings(test::sceneUuid(3));
  settings.backgroundColor = background;
  settings.backgroundOpacity = 1.0f;
  scene().repository().setSceneSettings(settings);
  scene().camera([](shared::CameraSettings& camera) {
    camera.nearPlane = 0.1f;
    camera.farPlane = 100.0f;
  });
  shared::MaterialSettings material(7);
  material.Diffuse.Enabled = true;
  material.Diffuse.Color = glm::vec3(0.5f, 0.25f, 0.75f);
  material.Reflectance.Enabled = false;
  scene().material(material);
  scene().mesh(10, 100, 7);
  scene().instance(20, 100, glm::vec3(0.0f, 0.0f, -5.0f));
  shared::Light light = test::makeLight(30, shared::Light::typeDirectional);
  light.source.intensity = 0.8f;
  light.source.color = glm::vec3(1.0f, 1.0f, 0.5f);
  light.source.specularEnabled = false;
  scene().light(light);
  const std::uint64_t ticket = requestBeauty();
  ASSERT_NE(ticket, 0u);
  renderOnce();

  const auto output = m_parts.renderer->getOutput();
  ASSERT_TRUE(output);
  const auto* texture = output->getTexture();
  ASSERT_NE(texture, nullptr);
  std::vector<float> pixels(static_cast<std::size_t>(kSize * kSize * 4));
  glGetTextureImage(texture->getTextureId(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(float)),
                    pixels.data());
  const auto at = [&pixels](int x, int y) {
    const float* p = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
    return glm::vec4(p[0], p[1], p[2], p[3]);
  };
  const glm::vec3 lit = material.Diffuse.Color * light.source.intensity * light.source.color;
  // The quad covers the middle 40 % of the view (half size 1 at distance 5 under a half angle of
  // 26.6 degrees); the corners and the centre are well away from its edges.
  for (const auto& [x, y] : {std::pair{32, 32}, std::pair{28, 36}, std::pair{36, 28}}) {
    const glm::vec4 value = at(x, y);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(value[c], lit[c], 0.02f * lit[c]) << "lit pixel (" << x << ", " << y << ") channel " << c;
    }
  }
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{61, 2}, std::pair{2, 61}, std::pair{61, 61}}) {
    const glm::vec4 value = at(x, y);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(value[c], background[c], 1.0e-3f) << "background pixel (" << x << ", " << y << ") channel " << c;
    }
    EXPECT_NEAR(value.a, 1.0f, 1.0e-3f) << "the background is opaque";
  }
  const shared::RenderTargetId target{static_cast<std::int32_t>(kBeauty), 0};
  EXPECT_EQ(m_broker.getCompositionStatus(ticket, {target}), shared::RenderRequestBroker::statusFinished);
  const auto composition = m_broker.getRenderComposition(ticket, target);
  ASSERT_TRUE(composition && composition->image);
  EXPECT_EQ(composition->image->width, kSize);
}

// F6 and the depth and normal switches reload through the renderer slot: the shading passes'
// programs, made only by the passes, are rebuilt with the renderer's G-buffer conventions, and the
// two that take the shadow debug switches follow the renderer's toggle.
TEST_F(RendererFrameHostGLTest, ReloadRebuildsTheShadingPassesPrograms) {
  auto& slot = dynamic_cast<PrydenRendererSlot&>(*m_components.renderer);
  quillo::gl::Shader* composition = slot.shading().getCompositionPass()->getCompositionShader();
  quillo::gl::Shader* post = slot.shading().getPostEffectsPass()->getShader();
  ASSERT_TRUE(composition != nullptr && post != nullptr);
  EXPECT_EQ(composition->getMacroDefinitions().at("PRYD_REVERSE_ZBUFFER"), "1");
  EXPECT_EQ(post->getMacroDefinitions().at("PRYD_DEBUG_SHADOW_INTENSITY"), "0");
  post->setMacroDefinitions({{"KALVO_RELOAD_PROBE", "1"}});
  ASSERT_TRUE(post->needsRebuild());

  slot.setReverseZ(false);
  slot.reloadShaders();
  EXPECT_FALSE(post->needsRebuild()) << "the reload rebuilt the post-effects program";
  EXPECT_EQ(composition->getMacroDefinitions().at("PRYD_REVERSE_ZBUFFER"), "0");
  EXPECT_FALSE(composition->needsRebuild());

  m_parts.renderer->toggleShadowDebugDefines(true, false);
  EXPECT_EQ(post->getMacroDefinitions().at("PRYD_DEBUG_SHADOW_INTENSITY"), "1");
  EXPECT_EQ(composition->getMacroDefinitions().at("PRYD_DEBUG_SHADOW_INTENSITY"), "1");
  EXPECT_FALSE(post->needsRebuild());
}

}  // namespace
}  // namespace pryden
