/*
 * Checks the pass's static arithmetic on the CPU, without a GL context. Cluster corners are
 * projected back through the camera and compared with the image cell and slice depth they came
 * from, and slice depths and thread counts are checked directly. The depth formula is written out
 * a second time in the corner test, so a change to the distribution has to be made there too.
 */
#include "renderer/lights/ClusteredShadingPass.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "detail/ClusterCameras.h"
#include "settings/HardwareCapabilities.h"

namespace pryden {
namespace {

using quillo::cg::Camera;


// Clusters are tiles of the image: each corner projects to the window position of its cell, lens
// shift included, and lies at its slice's depth.
TEST(ClusteredShadingPassTest, ClusterCornersProjectOntoTheirImageCells) {
  struct Case {
    const char* name;
    Camera camera;
  };
  const Case cases[] = {{"perspective", test::perspectiveClusterCamera()},
                        {"perspective with lens shift", test::perspectiveClusterCamera(glm::dvec2(0.125, -0.0625))},
                        {"orthographic", test::orthographicClusterCamera()}};
  const glm::uvec3 grid(8, 6, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isOrthographic = c.camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
    const glm::mat4 viewProjection = c.camera.getProjectionMatrix() * c.camera.getViewMatrix();
    // The first cell, an inner one and the last one; the last reaches the right, top and far
    // limits of the grid.
    for (const glm::uvec3 cell : {glm::uvec3(0, 0, 0), glm::uvec3(3, 2, 5), glm::uvec3(7, 5, 11)}) {
      const auto corners = ClusteredShadingPass::computeClusterCorners(c.camera, cell, grid, 1.2f);
      for (std::size_t i = 0; i < 8; ++i) {
        const glm::vec4 clip = viewProjection * glm::vec4(corners[i], 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Corners run around each face as left-bottom, right-bottom, right-top, left-top. Indices
        // 0 to 3 are the near face and 4 to 7 the far face, which repeats the same order.
        const bool isRight = i % 4 == 1 || i % 4 == 2;
        const bool isTop = i % 4 >= 2;
        // Cell edges divide the range -1 to 1 evenly: on a grid of 8, cell 3 spans x from -0.25 to
        // 0.
        const glm::vec2 expected(-1.0f + 2.0f * static_cast<float>(cell.x + (isRight ? 1 : 0)) / grid.x,
                                 -1.0f + 2.0f * static_cast<float>(cell.y + (isTop ? 1 : 0)) / grid.y);
        EXPECT_NEAR(ndc.x, expected.x, 1e-4f) << "corner " << i;
        EXPECT_NEAR(ndc.y, expected.y, 1e-4f) << "corner " << i;
        // Depth is measured along the viewing direction, not as distance from the eye, so the four
        // corners of a face share one value.
        const float depth = glm::dot(corners[i] - c.camera.getPosition(), c.camera.getForwardVector());
        const std::uint32_t slice = cell.z + (i < 4 ? 0u : 1u);
        const double t = static_cast<double>(slice) / grid.z;
        const double near = c.camera.getNear();
        const double far = c.camera.getFar();
        // The exponential term runs from 0 at t = 0 to 1 at t = 1, so both clip planes are met
        // exactly. Slice 6 of 12 has t = 0.5, which gives about 0.35 of the range in perspective;
        // the orthographic case is linear and gives 0.5.
        const double expectedDepth =
            isOrthographic ? near + t * (far - near) : near + (far - near) * (std::exp2(std::pow(t, 1.2)) - 1.0);
        EXPECT_NEAR(depth, expectedDepth, 1e-3) << "corner " << i;
      }
    }
  }
}

TEST(ClusteredShadingPassTest, SlicesStartAtTheNearPlaneEndAtTheFarPlaneAndGrow) {
  for (const bool isOrthographic : {false, true}) {
    SCOPED_TRACE(isOrthographic ? "orthographic" : "perspective");
    EXPECT_FLOAT_EQ(ClusteredShadingPass::sliceDepth(0, 16, 2.0f, 100.0f, 1.2f, isOrthographic), 2.0f);
    EXPECT_FLOAT_EQ(ClusteredShadingPass::sliceDepth(16, 16, 2.0f, 100.0f, 1.2f, isOrthographic), 100.0f);
    float previousThickness = 0.0f;
    for (std::uint32_t i = 0; i < 16; ++i) {
      const float thickness = ClusteredShadingPass::sliceDepth(i + 1, 16, 2.0f, 100.0f, 1.2f, isOrthographic) -
                              ClusteredShadingPass::sliceDepth(i, 16, 2.0f, 100.0f, 1.2f, isOrthographic);
      if (isOrthographic) {
        // The orthographic grid ignores the distribution factor: 98 units over 16 slices are 6.125
        // each.
        EXPECT_NEAR(thickness, 98.0f / 16.0f, 1e-4f);
      } else {
        // Starting from a previous thickness of 0, this also demands that the first slice is not
        // empty.
        EXPECT_GT(thickness, previousThickness) << "slice " << i;
      }
      previousThickness = thickness;
    }
  }
}

TEST(ClusteredShadingPassTest, ThreadsNeverExceedTheListCapacityOrTheHardware) {
  struct Case {
    std::uint32_t preferred;
    std::uint32_t capacity;
    std::uint32_t hardwareX;
    std::int32_t invocations;
    std::uint32_t threads;
  };
  // The result is the smallest of the four inputs, but at least 1. After the first row, where
  // nothing cuts the preferred 64, the limit comes in turn from the list capacity (32), the group
  // width (128), the invocations (96) and the lower bound for a preference of 0.
  const Case cases[] = {{64, 64, 1024, 1024, 64}, {128, 32, 1024, 1024, 32}, {256, 256, 128, 1024, 128},
                        {256, 256, 1024, 96, 96}, {0, 64, 1024, 1024, 1}};
  for (const Case& c : cases) {
    ClusteredShadingSettings settings;
    settings.threadsInWorkGroup = c.preferred;
    settings.maxLightsPerFroxel = c.capacity;
    HardwareCapabilities hardware;
    hardware.maxComputeWorkGroupSize[0] = c.hardwareX;
    hardware.maxComputeWorkGroupInvocations = c.invocations;
    EXPECT_EQ(ClusteredShadingPass::computeThreadCount(settings, hardware), c.threads)
        << c.preferred << " preferred, " << c.capacity << " per list, " << c.hardwareX << " wide";
  }
}

}  // namespace
}  // namespace pryden
