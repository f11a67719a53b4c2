#include "engine/RendererFrameHost.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../renderer/scene/detail/SceneBuilder.h"
#include "../renderer/targets/detail/ImageFixtures.h"
#include "base/cg/Camera.h"
#include "base/cg/Image.h"
#include "engine/EngineFramePresentation.h"
#include "engine/PrydenApi.h"
#include "engine/RenderApiImpl.h"
#include "engine/RendererComponents.h"
#include "engine/SceneApiAdapter.h"
#include "settings/FrameInfo.h"
#include "settings/ImageCacheConfigSettings.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsRegistry.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/shading/LightCompositionPass.h"
#include "renderer/shading/PostEffectsPass.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/LogCapture.h"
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
    m_host = std::make_unique<RendererFrameHost>(*m_parts.renderer, *m_parts.composer, *m_parts.exporter, &m_images);
    m_host->bind(RendererFrameHostBindings{
        [this]() -> quillo::cg::Camera& { return m_camera; }, [this]() -> quillo::cg::Camera& { return m_camera; },
        [this] { return m_renderMode; }, [] { return false; }, [] { return glm::ivec2(kSize, kSize); }, {},
        [this] { return m_presented; }});
    m_presentation = std::make_unique<EngineFramePresentation>(*m_host);
    m_adapter = std::make_unique<SceneApiAdapter>(m_main, m_preview, m_renderApi, &m_broker);
  }
  void TearDown() override {
    m_presented.reset();
    m_images.clear();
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

  // The renderer's final output as floats, bottom row first.
  std::vector<glm::vec4> readOutput() {
    std::vector<glm::vec4> pixels(static_cast<std::size_t>(kSize * kSize));
    const auto output = m_parts.renderer->getOutput();
    if (!output || output->getTexture() == nullptr) {
      ADD_FAILURE() << "no final output";
      return pixels;
    }
    glGetTextureImage(output->getTexture()->getTextureId(), 0, GL_RGBA, GL_FLOAT,
                      static_cast<GLsizei>(pixels.size() * sizeof(glm::vec4)), pixels.data());
    return pixels;
  }
  // The window's back buffer in 8 bits, bottom row first.
  std::vector<glm::u8vec4> readWindow() {
    glFinish();
    std::vector<glm::u8vec4> pixels(static_cast<std::size_t>(kSize * kSize));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  static glm::vec4 at(const std::vector<glm::vec4>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * kSize + x)];
  }

  EngineComponents m_components;
  RendererParts m_parts;
  ImageResourceManager m_images;
  std::int32_t m_renderMode = 3;
  std::shared_ptr<IPrydenScene> m_presented;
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

// Render mode 0 draws the selected texture of the image cache into the window at its own size,
// centred, bottom row of the image at the bottom, with the view's adjustments; an index past the
// cache draws nothing quietly, a texture dropped since the last collection draws nothing and warns.
TEST_F(RendererFrameHostGLTest, ImageCacheTextureIsShownRightWayUpWithItsAdjustments) {
  // 16 x 8, rows bottom first as the image loader stores them: red bottom left, green bottom right,
  // blue top left, white top right.
  auto image = test::makeImage("shader://quadrants", 1, quillo::cg::ColorSpace::Linear, 16, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool right = x >= 8;
      const bool top = y >= 4;
      const glm::u8vec4 colour = !top ? (right ? glm::u8vec4(0, 255, 0, 255) : glm::u8vec4(255, 0, 0, 255))
                                      : (right ? glm::u8vec4(255, 255, 255, 255) : glm::u8vec4(0, 0, 255, 255));
      std::memcpy(image->data() + (y * 16 + x) * 4, &colour, 4);
    }
  }
  auto handle = m_images.createTextureHandle(image);
  ASSERT_NE(handle, nullptr);
  m_images.collectGarbage();
  ASSERT_EQ(m_images.getLiveTextureKeys().size(), 1u);
  auto config = SettingsRegistry::instance().get<ImageCacheConfigSettings>();
  m_renderMode = 0;

  // A 16 x 8 image in the 64 x 64 window covers (24, 28) to (40, 36).
  struct Probe {
    int x, y;
    glm::u8vec3 plain;
  };
  const Probe probes[] = {{26, 29, {255, 0, 0}},     {37, 29, {0, 255, 0}}, {26, 34, {0, 0, 255}},
                          {37, 34, {255, 255, 255}}, {4, 4, {0, 0, 0}},     {60, 60, {0, 0, 0}}};
  struct Case {
    const char* name;
    std::int32_t selected;
    bool invert;
    bool drawn;
  };
  const Case cases[] = {{"selected", 0, false, true}, {"inverted", 0, true, true}, {"past the cache", 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config->selectedTexture = c.selected;
    config->invert = c.invert;
    kalvo::test::LogCapture capture;
    m_presentation->presentFrame(m_frame);
    const auto window = readWindow();
    for (const auto& probe : probes) {
      const bool inside = probe.x >= 24 && probe.x < 40 && probe.y >= 28 && probe.y < 36;
      glm::u8vec3 expected = probe.plain;
      if (inside && c.invert) {
        expected = glm::u8vec3(255) - expected;
      }
      if (inside && !c.drawn) {
        expected = glm::u8vec3(0);
      }
      const glm::u8vec4 got = window[static_cast<std::size_t>(probe.y * kSize + probe.x)];
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(got[channel], expected[channel], 1)
            << "window pixel (" << probe.x << ", " << probe.y << ") channel " << channel;
      }
    }
    EXPECT_FALSE(capture.contains("texture handle error for image cache textures"));
  }

  // The key stays listed until the next collection, but its texture went with the last holder.
  config->selectedTexture = 0;
  config->invert = false;
  handle.reset();
  kalvo::test::LogCapture capture;
  m_presentation->presentFrame(m_frame);
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "texture handle error for image cache textures"))
      << capture.text();
  const auto window = readWindow();
  EXPECT_EQ(window[static_cast<std::size_t>(29 * kSize + 26)], glm::u8vec4(0)) << "nothing drawn";
}

// While the material-preview scene is the one shown, the presentation renders it, not the active
// scene; with no scene to show the renderer is not asked for a frame.
TEST_F(RendererFrameHostGLTest, PresentationRendersTheSecondarySceneWhenItIsShown) {
  // Scenes whose updates the facade queues by their render target: the main queue, or the
  // material-preview queue.
  const auto publishScene = [this](int number, const glm::vec3& colour, shared::SceneRenderTarget target) {
    test::SceneBuilder builder(test::sceneUuid(number));
    shared::SceneSettings settings(test::sceneUuid(number));
    settings.backgroundColor = colour;
    settings.backgroundOpacity = 1.0f;
    settings.renderTarget = static_cast<std::int32_t>(target);
    builder.repository().setSceneSettings(settings);
    builder.mesh(10, 100);
    builder.instance(20, 100, glm::vec3(0.0f, 0.0f, -5.0f));
    m_repository.addScene(builder.repository().getDescription());
    shared::PrydenApi facade(&m_main, &m_preview, &m_broker, &m_repository, &m_renderApi);
    EXPECT_TRUE(facade.pushSceneUpdate(test::sceneUuid(number)));
  };
  const glm::vec3 mainColour{0.6f, 0.1f, 0.1f};
  const glm::vec3 previewColour{0.1f, 0.5f, 0.2f};
  publishScene(3, mainColour, shared::SceneRenderTarget::EditorViewport);
  takeUpdates();
  publishScene(5, previewColour, shared::SceneRenderTarget::MaterialPreview);
  EXPECT_FALSE(m_preview.empty());
  while (!m_preview.empty()) {
    (void)m_adapter->updateSecondaryScene(m_camera, 0.016);
  }
  ASSERT_NE(m_adapter->getActiveScene(), nullptr);
  ASSERT_NE(m_adapter->getSecondaryScene(), nullptr);
  ASSERT_NE(m_adapter->getSecondaryScene(), m_adapter->getActiveScene());

  struct Case {
    const char* name;
    bool showSecondary;
    glm::vec3 background;
  };
  const Case cases[] = {{"secondary", true, previewColour}, {"active", false, mainColour}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_presented = c.showSecondary ? m_adapter->getSecondaryScene() : m_adapter->getActiveScene();
    m_presentation->presentFrame(m_frame);
    const auto output = readOutput();
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{61, 61}}) {
      const glm::vec4 value = at(output, x, y);
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(value[channel], c.background[channel], 1.0e-3f)
            << "background pixel (" << x << ", " << y << ") channel " << channel;
      }
    }
  }

  m_presented.reset();
  int steps = 0;
  m_parts.renderer->getTimedPasses().setStepObserver([&steps](const std::string&, int) { ++steps; });
  m_presentation->presentFrame(m_frame);
  m_parts.renderer->getTimedPasses().setStepObserver({});
  EXPECT_EQ(steps, 0) << "no scene shown, no frame rendered";
}

// The geometry exports of a render request draw the scene's objects: two quads with different
// object-buffer ids, materials and instance colours give each its own value at pixels inside it and
// the cleared value outside both.
TEST_F(RendererFrameHostGLTest, GeometryExportsSeeTheScenesObjects) {
  using shared::MultiPassTarget;
  m_apiRegistry.registerSettings<SettingsKey::RenderMode>(3);
  scene().renderSettings([](shared::RenderSettings& settings) {
    settings.objectBufferTargets = {5};
    settings.imageBpp = 32;
  });
  scene().camera([](shared::CameraSettings& camera) {
    camera.nearPlane = 0.1f;
    camera.farPlane = 100.0f;
  });
  const glm::vec3 leftMaterial{1.0f, 0.0f, 0.0f};
  const glm::vec3 rightMaterial{0.0f, 0.0f, 1.0f};
  for (const auto& [id, colour] : {std::pair{7, leftMaterial}, std::pair{8, rightMaterial}}) {
    shared::MaterialSettings material(id);
    material.MatIdColor = colour;
    scene().material(material);
  }
  // Quads of half size 1 at distance 5, 1.2 either side of the axis: the left covers columns 4 to
  // 29, the right 35 to 60, both rows 19 to 44 of the 64 x 64 image.
  struct Quad {
    int mesh, model, instance, material;
    std::uint32_t objectBuffer;
    float x;
    glm::vec4 instanceColour;
  };
  const Quad quads[] = {{10, 100, 20, 7, 5, -1.2f, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)},
                        {11, 101, 21, 8, 9, 1.2f, glm::vec4(0.9f, 0.6f, 0.1f, 1.0f)}};
  for (const auto& quad : quads) {
    scene().mesh(quad.mesh, quad.model, quad.material);
    auto mesh = std::make_shared<shared::Submesh>(*scene().repository().getDescription().getMeshes().at(quad.mesh));
    mesh->ObjectCompositeId = {quad.objectBuffer};
    ASSERT_TRUE(scene().repository().upsertMeshSettings(mesh));
    auto instance = std::make_shared<shared::InstanceSettings>(quad.instance);
    instance->modelId = quad.model;
    instance->setCurrentTransform(glm::translate(glm::mat4(1.0f), glm::vec3(quad.x, 0.0f, -5.0f)));
    instance->color = quad.instanceColour;
    ASSERT_TRUE(scene().repository().upsertInstance(instance));
  }
  publish();
  shared::PrydenApi facade(&m_main, &m_preview, &m_broker, &m_repository, &m_renderApi);
  const auto mask = static_cast<std::uint32_t>(MultiPassTarget::ObjectId) |
                    static_cast<std::uint32_t>(MultiPassTarget::MaterialId) |
                    static_cast<std::uint32_t>(MultiPassTarget::InstanceColor);
  const std::uint64_t ticket = facade.render(test::sceneUuid(m_sceneNumber), mask, false);
  ASSERT_NE(ticket, 0u);
  takeUpdates();
  renderOnce();

  struct Case {
    const char* name;
    shared::RenderTargetId target;
    glm::vec4 left, right;
  };
  const glm::vec4 cleared(0.0f);
  const Case cases[] = {
      {"object id 5", {shared::RenderTargetId::ObjectIdType, 5}, glm::vec4(1.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)},
      {"material id", {static_cast<std::int32_t>(MultiPassTarget::MaterialId), 0}, glm::vec4(leftMaterial, 1.0f),
       glm::vec4(rightMaterial, 1.0f)},
      {"instance colour", {static_cast<std::int32_t>(MultiPassTarget::InstanceColor), 0}, quads[0].instanceColour,
       quads[1].instanceColour}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m_broker.getCompositionStatus(ticket, {c.target}), shared::RenderRequestBroker::statusFinished);
    const auto composition = m_broker.getRenderComposition(ticket, c.target);
    ASSERT_TRUE(composition && composition->image);
    const auto& image = *composition->image;
    ASSERT_EQ(image.width, kSize);
    ASSERT_EQ(image.height, kSize);
    ASSERT_EQ(image.imageDataType, quillo::cg::ImageDataType::Float);
    const int channels = image.channelCount;
    ASSERT_GE(channels, 1);
    const auto* values = reinterpret_cast<const float*>(image.data());
    const auto check = [&](int x, int y, const glm::vec4& expected, const char* where) {
      for (int channel = 0; channel < std::min(channels, 3); ++channel) {
        // Half-float export: colours within one step of 0.5 in 2^10.
        EXPECT_NEAR(values[(y * kSize + x) * channels + channel], expected[channel], 1.0e-3f)
            << where << " pixel (" << x << ", " << y << ") channel " << channel;
      }
    };
    check(16, 32, c.left, "left quad");
    check(12, 24, c.left, "left quad");
    check(47, 32, c.right, "right quad");
    check(52, 40, c.right, "right quad");
    check(32, 32, cleared, "between the quads");
    check(5, 60, cleared, "background");
  }
}

// F6 and the depth and normal switches reload through the renderer slot: the shading passes'
// programs, made only by the passes, are rebuilt with the renderer's G-buffer conventions, and the
// two that take the shadow debug switches follow the renderer's toggle.
TEST_F(RendererFrameHostGLTest, ReloadRebuildsTheShadingPassesPrograms) {
  auto& slot = dynamic_cast<PrydenRendererSlot&>(*m_components.renderer);
  quillo::gl::Shader* composition = slot.renderer().getCompositionPass()->getCompositionShader();
  quillo::gl::Shader* post = slot.renderer().getPostEffectsPass()->getShader();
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
