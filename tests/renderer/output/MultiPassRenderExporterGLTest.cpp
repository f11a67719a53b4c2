#include "renderer/output/MultiPassRenderExporter.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "gl/Texture.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;

class FakeRenderer : public IMultiPassRenderer {
public:
  std::shared_ptr<RenderBufferHandle> getOutput() override { return output; }
  IRenderResultProducer* getInputTarget(MultiPassInput input) override {
    auto it = targets.find(input);
    return it == targets.end() ? nullptr : it->second;
  }
  std::vector<IRenderResultProducer*> getReflectionTargets() override { return {}; }
  std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) override {
    return result;
  }
  std::shared_ptr<RenderBufferHandle> applyAntiAliasing(const quillo::gl::Texture&) override {
    ++filterCalls;
    return filtered;
  }

  std::shared_ptr<RenderBufferHandle> output;
  std::shared_ptr<RenderBufferHandle> filtered;
  std::map<MultiPassInput, IRenderResultProducer*> targets;
  int filterCalls = 0;
};

class FakeScene : public IMultiPassScene {
public:
  bool hasActiveOutputRequest() const override { return true; }
  std::vector<shared::RenderTargetId> getRequestedPasses() const override { return requested; }
  const shared::RenderSettings* getRenderSettings() const override { return &settings; }

  std::vector<shared::RenderTargetId> requested;
  shared::RenderSettings settings{quillo::data::Identifier()};
};

class Receiver : public IRenderResultReceiver {
public:
  void receiveRenderResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target) override {
    results.emplace_back(std::move(result), target);
  }
  std::vector<std::pair<std::shared_ptr<RenderBufferHandle>, shared::RenderTargetId>> results;
};

class MultiPassRenderExporterGLTest : public kalvo::test::GlTestContext {
protected:
  RenderBufferPool m_pool;
  FakeRenderer m_renderer;
  FakeScene m_scene;
  Receiver m_receiver;
};

TEST_F(MultiPassRenderExporterGLTest, PassThroughTargetsShareTheLightHandleAndUnknownBitsWarn) {
  BufferedRenderTarget light("Light & Shadow", m_pool);
  ASSERT_TRUE(light.initializeColorBuffer(16, 16, defaultColorFormat(), 3));
  m_renderer.targets[MultiPassInput::LightAndShadow] = &light;
  m_scene.requested = {{2, 0}, {4, 0}, {8, 0}, {131072, 0}};
  kalvo::test::LogCapture log;
  {
    MultiPassRenderExporter exporter(m_pool);
    exporter.prepareExports(&m_renderer, &m_scene);
    light.bind();
    const auto diffuse = light.getColorBuffer(0);
    const auto specular = light.getColorBuffer(1);
    light.unbind();
    exporter.storeRenderResults(m_receiver, &m_renderer, &m_scene);
    // Diffuse and specular are the renderer's textures themselves; the shadow export is not built
    // yet and fails like the bit outside the table.
    ASSERT_EQ(m_receiver.results.size(), 2u);
    EXPECT_EQ(m_receiver.results[0].first->getTexture(), diffuse->getTexture());
    EXPECT_EQ(m_receiver.results[1].first->getTexture(), specular->getTexture());
    EXPECT_TRUE(log.contains(Level::Warning, "ERROR exporting MultiPassTarget: Shadow")) << log.text();
    EXPECT_TRUE(log.contains(Level::Warning, "ERROR exporting MultiPassTarget: 00000000000000100000000000000000"))
        << log.text();
    exporter.releaseInputs(m_renderer);
  }
}

TEST_F(MultiPassRenderExporterGLTest, AntiAliasingOnlyForFlaggedTargetsWhenAsked) {
  auto texture = std::shared_ptr<quillo::gl::Texture>(quillo::gl::Texture::create2d(8, 8, defaultColorFormat()));
  m_renderer.output = RenderBufferHandle::makeExternal(texture, RenderBufferType::Color);
  m_renderer.filtered = RenderBufferHandle::makeExternal(texture, RenderBufferType::Color);
  MultiPassRenderExporter exporter(m_pool);
  EXPECT_EQ(exporter.exportTarget(m_renderer, m_scene, {1, 0}), m_renderer.output);
  EXPECT_EQ(m_renderer.filterCalls, 0) << "MultiPassAntiAliasing is off";
  m_scene.settings.multiPassAntiAliasing = true;
  EXPECT_EQ(exporter.exportTarget(m_renderer, m_scene, {1, 0}), m_renderer.filtered);
  EXPECT_EQ(m_renderer.filterCalls, 1);
  EXPECT_EQ(exporter.getChannelCount(1), 4);
}

TEST_F(MultiPassRenderExporterGLTest, AmbientOcclusionWithoutInputIsAWhiteRgb8Image) {
  MultiPassRenderExporter exporter(m_pool);
  ASSERT_TRUE(exporter.getExportTarget().initializeSingleColorBuffer(8, 4, defaultColorFormat()));
  kalvo::test::LogCapture log;
  m_scene.requested = {{64, 0}};
  exporter.storeRenderResults(m_receiver, &m_renderer, &m_scene);
  ASSERT_EQ(m_receiver.results.size(), 1u);
  const quillo::gl::Texture* texture = m_receiver.results[0].first->getTexture();
  ASSERT_NE(texture, nullptr);
  GLint format = 0;
  glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB8);
  std::vector<unsigned char> pixels(8 * 4 * 3, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(texture->getTextureId(), 0, GL_RGB, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()),
                    pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (unsigned char value : pixels) {
    ASSERT_EQ(value, 255);
  }
  EXPECT_TRUE(log.contains(Level::Warning, "Unable to get AO result for multi-pass export")) << log.text();
}

}  // namespace
}  // namespace pryden
