#include "renderer/shading/ForwardRenderPass.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"

namespace pryden {
namespace {

// A camera without a previous view (identity) moves from its own view: no motion on its first
// frame; afterwards the stored previous view is used.
TEST(ForwardRenderPassTest, PreviousViewFallsBackToTheCurrentOne) {
  quillo::cg::Camera camera("camera");
  camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
  camera.storePreviousMatrices();
  const glm::mat4 first = camera.getViewMatrix();
  camera.updateViewMatrix(glm::lookAt(glm::vec3(1, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
  EXPECT_EQ(ForwardRenderPass::previousView(camera), first);

  quillo::cg::Camera fresh("fresh");
  fresh.updateViewMatrix(glm::lookAt(glm::vec3(0, 2, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
  EXPECT_EQ(fresh.getPreviousViewMatrix(), glm::mat4(1.0f));
  EXPECT_EQ(ForwardRenderPass::previousView(fresh), fresh.getViewMatrix());
}

}  // namespace
}  // namespace pryden
