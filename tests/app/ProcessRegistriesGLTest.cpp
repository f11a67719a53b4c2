/*
 * Checks in a live OpenGL context that releasing the shared quad and cube deletes their GL objects
 * and clears their handles, and that a second release changes nothing.
 */
#include "app/ProcessRegistries.h"

#include <gtest/gtest.h>

#include "gl/SamplerState.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

using ProcessRegistriesGLTest = kalvo::test::SourceDataGLTest;

TEST_F(ProcessRegistriesGLTest, SharedGlObjectsAreReleasedWhileTheContextLivesAndOnlyOnce) {
  setUpProcessRegistries();
  // Other samplers may be alive already, so the later checks compare against this count instead of
  // zero.
  const std::size_t samplers = quillo::gl::SamplerState::getLiveSamplerCount();
  FullscreenQuad& quad = FullscreenQuad::instance();
  quad.initialize();
  // Nothing initializes the cube explicitly; drawing it once is enough to give it a buffer.
  CubeMesh::instance().render();
  // The names are copied now because the getters return 0 after the release, and only the old
  // names can prove the deletion.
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
