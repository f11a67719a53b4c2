#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "settings/SSAODebugSettings.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"
#include "detail/FloorAndWall.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// The AO GL tests' scene: a camera 1.5 above a floor (y = 0) looking towards a wall (z = -4, up
// to y = 2.2) that meets it, sky above; or, with `m_isPlaneOnly`, looking down at the floor alone.
// The 48 x 48 G-buffer (three colour attachments and depth) is ray-cast on the CPU: albedo 0.5
// grey, world normal in attachment 1, depth of the camera's convention. AO radius 1.5, power 1.
// The derived test owns its passes and releases them in releasePasses.
class FloorAndWallAoFixture : public kalvo::test::SourceDataGLTest {
public:
  static constexpr int kSize = 48;

protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
    m_gbuffer = std::make_unique<BufferedRenderTarget>("GBuffer", m_pool);
    ASSERT_TRUE(m_gbuffer->initializeColorBuffer(kSize, kSize, defaultColorFormat(), 3));
    ASSERT_TRUE(m_gbuffer->attachDefaultDepthBuffer());
    m_settings.ambientOcclusionEnabled = true;
    m_settings.ambientOcclusionRadius = 1.5f;
    m_settings.ambientOcclusionPower = 1.0f;
    makeCamera();
  }
  void TearDown() override {
    m_aoInput.release();
    releasePasses();
    m_gbuffer.reset();
    SourceDataGLTest::TearDown();
  }
  virtual void releasePasses() = 0;

  void makeCamera() {
    const glm::mat4 view = m_isPlaneOnly
                               ? glm::lookAt(glm::vec3(0.0f, 3.0f, 0.0f), glm::vec3(0.0f, 0.0f, -0.5f), glm::vec3(0, 1, 0))
                               : glm::lookAt(glm::vec3(0.0f, 1.5f, 2.0f), glm::vec3(0.0f, 0.6f, -4.0f), glm::vec3(0, 1, 0));
    m_camera.emplace(view);
    m_camera->setReverseDepth(m_isReverseZ);
    m_camera->applyPerspective(glm::radians(70.0f), 1.0f, 0.1f, 50.0f);
  }

  // Casts the scene for the current camera into m_cast and the G-buffer; m_depthTexture is the
  // G-buffer's depth texture.
  void fillGBuffer() {
    m_cast = castFloorAndWall(*m_camera, kSize, m_isReverseZ, m_isCompressedNormals, !m_isPlaneOnly);
    m_gbuffer->bind();
    uploadFloorAndWall(*m_gbuffer, m_cast, kSize);
    m_depthTexture = m_gbuffer->getDepthBuffer()->getTexture();
    m_gbuffer->unbind();
  }

  AmbientOcclusionFrame frame(std::uint32_t viewId = 0, IDepthPeelSource* peels = nullptr) const {
    return AmbientOcclusionFrame{AoViewRecord{viewId, kSize, kSize}, *m_camera, &m_settings, false, m_debug, m_frame,
                                 peels};
  }

  // The AO the renderer receives.
  std::vector<float> finalAo() {
    const quillo::gl::Texture* texture = m_aoInput.getTexture(0);
    EXPECT_NE(texture, nullptr);
    return texture != nullptr ? kalvo::test::readRedTexels(*texture) : std::vector<float>();
  }

  // The lowest wall pixel of a column, where the wall meets the floor; -1 without wall.
  int cornerRow(int x) const {
    for (int y = 0; y < kSize; ++y) {
      if (m_cast.isWall[static_cast<std::size_t>(y * kSize + x)]) {
        return y;
      }
    }
    return -1;
  }

  RenderBufferPool m_pool;
  SamplerCache m_samplers;
  OutputConsumer m_renderer;
  ColorConsumerHandle m_aoInput;
  std::optional<quillo::cg::Camera> m_camera;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
  SSAODebugSettings m_debug;
  AoFrameState m_frame;
  bool m_isPlaneOnly = false;
  bool m_isReverseZ = false;
  bool m_isCompressedNormals = false;
  FloorAndWallGBuffer m_cast;
  const quillo::gl::Texture* m_depthTexture = nullptr;
};

}  // namespace pryden::test
