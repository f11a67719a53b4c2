#include "app/ProcessRegistries.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "gl/SamplerState.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

class ProcessRegistriesGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    const char* root = std::getenv("KALVO_TEST_DATA");
    ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
    quillo::data::setDataRoot(std::filesystem::path(root));
  }
  void TearDown() override {
    quillo::data::setDataRoot(std::nullopt);
    GlTestContext::TearDown();
  }
};

TEST_F(ProcessRegistriesGLTest, SharedGlObjectsAreReleasedWhileTheContextLivesAndOnlyOnce) {
  setUpProcessRegistries();
  const std::size_t samplers = quillo::gl::SamplerState::getLiveSamplerCount();
  FullscreenQuad& quad = FullscreenQuad::instance();
  quad.initialize();
  CubeMesh::instance().render();
  const GLuint quadArray = quad.getQuadVertexArray();
  const GLuint cubeBuffer = CubeMesh::instance().getVertexBuffer();
  ASSERT_TRUE(glIsVertexArray(quadArray));
  ASSERT_TRUE(glIsBuffer(cubeBuffer));
  EXPECT_EQ(quillo::gl::SamplerState::getLiveSamplerCount(), samplers + 1);  // the blit sampler

  releaseSharedGlObjects();
  EXPECT_FALSE(glIsVertexArray(quadArray));
  EXPECT_FALSE(glIsBuffer(cubeBuffer));
  EXPECT_EQ(quad.getQuadVertexArray(), 0u);
  EXPECT_EQ(quad.getBlitShader(), nullptr);
  EXPECT_EQ(CubeMesh::instance().getVertexBuffer(), 0u);
  EXPECT_EQ(quillo::gl::SamplerState::getLiveSamplerCount(), samplers);

  releaseSharedGlObjects();  // nothing left: no GL error (checked by the fixture), nothing counted twice
  EXPECT_EQ(quillo::gl::SamplerState::getLiveSamplerCount(), samplers);
}

}  // namespace
}  // namespace pryden
