/*
 * Drives the culling pass on a live GL context and judges it by what it leaves behind: buffer
 * sizes and flags, shader macros, program state, logged warnings and counters. A test edits the
 * shared settings, or the hardware limits, in place and then calls cull(), which is where a change
 * takes effect, so buffers and programs are queried after a cull. Expected sizes are clusters
 * times list capacity times four bytes for the lists, and clusters times four bytes for the flags.
 */
#include "renderer/lights/ClusteredShadingPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "detail/BufferReadback.h"
#include "detail/ClusterCameras.h"
#include "detail/ClusterFixture.h"
#include "gl/Shader.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::cg::Camera;
using quillo::logging::Level;

constexpr std::uint32_t kTypeMask = 0xFu;
constexpr std::uint32_t kOverflow = 0x10u;


// A work group size query writes three integers, hence the array; the x size is returned and the
// name is ignored, so callers pass nullptr for it. The -1 entries come back if GL rejects the
// query and writes nothing.
GLint uniformInt(GLuint program, const char* name, GLenum query) {
  GLint values[3] = {-1, -1, -1};
  if (query == GL_COMPUTE_WORK_GROUP_SIZE) {
    glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, values);
    return values[0];
  }
  glGetUniformiv(program, glGetUniformLocation(program, name), values);
  return values[0];
}

// Reads from the program object itself, so the program need not be bound. An unknown name gives
// location -1, GL then writes nothing, and the result stays -1.
float uniformFloat(GLuint program, const char* name) {
  float value = -1.0f;
  glGetUniformfv(program, glGetUniformLocation(program, name), &value);
  return value;
}

class ClusteredShadingPassGLTest : public test::ClusterGLFixture {
protected:
  // A small grid, so that llvmpipe culls quickly.
  void useSmallGrid() {
    // 8 * 6 * 12 gives 576 clusters, and four entries of four bytes each make 9216 bytes of lists.
    settings().froxelCountX = 8;
    settings().froxelCountY = 6;
    settings().froxelCountZ = 12;
    settings().maxLightsPerFroxel = 4;
    settings().activateClusteredShading = true;
  }
};

TEST_F(ClusteredShadingPassGLTest, DefaultGridBuffersHaveTheirSizesAndPersistentFlags) {
  settings().activateClusteredShading = true;
  EXPECT_FALSE(pass().isEnabled());
  EXPECT_EQ(pass().getVisibleLightsBuffer(), 0u) << "no buffers before the first culling";
  cull(test::perspectiveClusterCamera());
  EXPECT_TRUE(pass().isEnabled());
  const GLuint lists = pass().getVisibleLightsBuffer();
  const GLuint flags = pass().getClusterFlagsBuffer();
  ASSERT_NE(lists, 0u);
  ASSERT_NE(flags, 0u);
  // 32 * 32 * 64 clusters are 65536; with 64 entries of 4 bytes each the lists take 16777216
  // bytes, and one 4-byte word per cluster makes the flags 262144.
  EXPECT_EQ(test::bufferParameter(lists, GL_BUFFER_SIZE), 16777216);
  EXPECT_EQ(test::bufferParameter(flags, GL_BUFFER_SIZE), 262144);
  for (const GLuint buffer : {lists, flags}) {
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_IMMUTABLE_STORAGE), GL_TRUE);
    // 0xC3 is GL_MAP_READ_BIT, GL_MAP_WRITE_BIT, GL_MAP_PERSISTENT_BIT and GL_MAP_COHERENT_BIT
    // together (0x01 + 0x02 + 0x40 + 0x80). The exact comparison also fails on an extra bit.
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_STORAGE_FLAGS), 0xC3);
  }
  EXPECT_EQ(pass().getClusterSize(0), 32u);
  EXPECT_EQ(pass().getClusterSize(1), 32u);
  EXPECT_EQ(pass().getClusterSize(2), 64u);
  EXPECT_EQ(pass().getMaxLightsPerCluster(), 64u);
  EXPECT_FLOAT_EQ(pass().getDepthDistributionFactor(), 1.2f);
  EXPECT_EQ(pass().getStatistics().dispatches, 1u);
  EXPECT_EQ(pass().getPerspectiveShader()->getName(), "Perspective Clustered Culling Shader");
  EXPECT_EQ(pass().getOrthographicShader()->getName(), "Orthographic Clustered Culling Shader");
  EXPECT_EQ(pass().getOrthographicShader()->getMacroDefinitions().at("ORTHOGRAPHIC_PROJECTION"), "");
  // count() is used because at() would throw for a key that is expected to be missing.
  EXPECT_EQ(pass().getPerspectiveShader()->getMacroDefinitions().count("ORTHOGRAPHIC_PROJECTION"), 0u);
}

TEST_F(ClusteredShadingPassGLTest, ClusterSizeOfAnUnknownAxisIsZeroWithAWarning) {
  kalvo::test::LogCapture log;
  EXPECT_EQ(pass().getClusterSize(3), 0u);
  EXPECT_TRUE(log.contains(Level::Warning, "Invalid dimension for cluster size: 3")) << log.text();
}

// Each change of the registered settings does only the work it needs, in the order of the rows.
TEST_F(ClusteredShadingPassGLTest, SettingChangesDoOnlyTheWorkTheyNeed) {
  useSmallGrid();
  const Camera camera = test::perspectiveClusterCamera();
  // This first cull pays for the initial buffers and shaders, so the rows below measure just their
  // own change.
  cull(camera);
  ASSERT_TRUE(pass().isEnabled());

  struct Row {
    const char* name;
    std::function<void(ClusteredShadingSettings&)> change;
    std::uint64_t allocations;
    std::uint64_t shaderLoads;
    std::uint64_t dispatches;
  };
  // Rows build on each other, as the settings are not put back between them. The thread count is
  // compiled into the shader and costs a load, the cluster count sizes the buffers, and the list
  // capacity does both. While off, changes stay pending: the new froxelCountY costs its allocation
  // at the next switch on, and the capacity of 5 costs an allocation and a load.
  const Row rows[] = {
      {"nothing", [](ClusteredShadingSettings&) {}, 0, 0, 1},
      {"depth distribution factor", [](ClusteredShadingSettings& s) { s.depthDistributionFactor = 1.7f; }, 0, 0, 1},
      {"attenuation threshold", [](ClusteredShadingSettings& s) { s.attenuationThreshold = 0.01f; }, 0, 0, 1},
      {"threads in work group", [](ClusteredShadingSettings& s) { s.threadsInWorkGroup = 2; }, 0, 1, 1},
      {"lights per cluster", [](ClusteredShadingSettings& s) { s.maxLightsPerFroxel = 6; }, 1, 1, 1},
      {"cluster count", [](ClusteredShadingSettings& s) { s.froxelCountX = 10; }, 1, 0, 1},
      {"debug froxels", [](ClusteredShadingSettings& s) { s.debugFroxels = true; }, 0, 0, 1},
      {"switched off", [](ClusteredShadingSettings& s) { s.activateClusteredShading = false; }, 0, 0, 0},
      {"cluster count while off", [](ClusteredShadingSettings& s) { s.froxelCountY = 7; }, 0, 0, 0},
      {"switched on again", [](ClusteredShadingSettings& s) { s.activateClusteredShading = true; }, 1, 0, 1},
      {"off again", [](ClusteredShadingSettings& s) { s.activateClusteredShading = false; }, 0, 0, 0},
      {"lights per cluster while off", [](ClusteredShadingSettings& s) { s.maxLightsPerFroxel = 5; }, 0, 0, 0},
      {"on with the new capacity", [](ClusteredShadingSettings& s) { s.activateClusteredShading = true; }, 1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy, so that the numbers from before the cull are kept for the subtraction.
    const ClusteredShadingStatistics before = pass().getStatistics();
    const GLuint lists = pass().getVisibleLightsBuffer();
    row.change(settings());
    cull(camera);
    const ClusteredShadingStatistics& after = pass().getStatistics();
    EXPECT_EQ(after.bufferAllocations - before.bufferAllocations, row.allocations);
    EXPECT_EQ(after.shaderLoads - before.shaderLoads, row.shaderLoads);
    EXPECT_EQ(after.dispatches - before.dispatches, row.dispatches);
    EXPECT_EQ(pass().isEnabled(), settings().activateClusteredShading);
    if (!settings().activateClusteredShading) {
      EXPECT_EQ(pass().getVisibleLightsBuffer(), lists) << "the buffers stay while off";
      EXPECT_EQ(glIsBuffer(lists), GL_TRUE);
    }
  }
  const GLuint program = pass().getPerspectiveShader()->getProgram();
  EXPECT_FLOAT_EQ(uniformFloat(program, "uLightsDepthDistributionFactor"), 1.7f);
  EXPECT_FLOAT_EQ(uniformFloat(program, "uAttenuationThreshold"), 0.01f);
  EXPECT_EQ(uniformInt(program, nullptr, GL_COMPUTE_WORK_GROUP_SIZE), 2);
  EXPECT_EQ(pass().getClusterSize(0), 10u);
  EXPECT_EQ(pass().getClusterSize(1), 7u) << "recomputed when switched on";
  // The rows add up to a 10 x 7 x 12 grid with lists of 5: 840 clusters at 20 bytes each are 16800
  // bytes.
  EXPECT_EQ(test::bufferParameter(pass().getVisibleLightsBuffer(), GL_BUFFER_SIZE), 10 * 7 * 12 * 5 * 4);
  EXPECT_EQ(pass().getPerspectiveShader()->getMacroDefinitions().at("MAX_LIGHTS_PER_FROXEL"), "5")
      << "the lists the shader writes match the buffers";
  EXPECT_EQ(test::bufferParameter(pass().getClusterFlagsBuffer(), GL_BUFFER_SIZE), 10 * 7 * 12 * 4);
}

TEST_F(ClusteredShadingPassGLTest, DisabledCullingDispatchesNothingAndLeavesTheListsAlone) {
  useSmallGrid();
  addLight(shared::Light::typeDirectional);
  cull(test::perspectiveClusterCamera());
  const std::vector<std::uint8_t> culled = test::readBuffer(pass().getVisibleLightsBuffer());
  settings().activateClusteredShading = false;
  // The extra light changes the input, so that a dispatch could show in the lists.
  addLight(shared::Light::typeDirectional);
  cull(test::perspectiveClusterCamera());
  EXPECT_FALSE(pass().isEnabled());
  EXPECT_EQ(test::readBuffer(pass().getVisibleLightsBuffer()), culled) << "no culling ran";
}

TEST_F(ClusteredShadingPassGLTest, HardwareLimitsClampGroupsAndThreadsWithAWarning) {
  useSmallGrid();
  settings().maxLightsPerFroxel = 32;
  // Limits of 4 and 5 lie below the 8 and 12 groups asked for on x and z, while y has room for its
  // 6. The thread width of 16 is below the capacity of 32, so here the hardware decides the thread
  // count.
  hardware().maxComputeWorkGroupCount = {4, 65535, 5};
  hardware().maxComputeWorkGroupSize[0] = 16;
  kalvo::test::LogCapture log;
  cull(test::perspectiveClusterCamera());
  EXPECT_TRUE(log.contains(Level::Warning, "Clustered Shading Dispatch Groups 8:6:12 exceed hardware limits 4:65535:5"))
      << log.text();
  EXPECT_EQ(pass().getClusterSize(0), 4u);
  EXPECT_EQ(pass().getClusterSize(1), 6u);
  EXPECT_EQ(pass().getClusterSize(2), 5u);
  // 8 * 6 * 12 * 4 is 2304 bytes; the clamped 4 x 6 x 5 grid would need just 480.
  EXPECT_EQ(test::bufferParameter(pass().getClusterFlagsBuffer(), GL_BUFFER_SIZE), 8 * 6 * 12 * 4)
      << "the buffers keep the unclamped size";
  for (quillo::gl::Shader* shader : {pass().getPerspectiveShader(), pass().getOrthographicShader()}) {
    EXPECT_EQ(shader->getMacroDefinitions().at("THREADS_IN_WORKGROUP"), "16");
    EXPECT_EQ(shader->getMacroDefinitions().at("MAX_LIGHTS_PER_FROXEL"), "32");
    EXPECT_EQ(uniformInt(shader->getProgram(), nullptr, GL_COMPUTE_WORK_GROUP_SIZE), 16);
  }

  // The list capacity bounds the threads as well.
  settings().maxLightsPerFroxel = 3;
  cull(test::perspectiveClusterCamera());
  EXPECT_EQ(pass().getPerspectiveShader()->getMacroDefinitions().at("THREADS_IN_WORKGROUP"), "3");
}

TEST_F(ClusteredShadingPassGLTest, GridTooLargeForAStorageBlockKeepsClusteringOff) {
  // 256 cubed is 2^24 clusters; 256 entries of 4 bytes add another factor of 2^10.
  settings().froxelCountX = 256;
  settings().froxelCountY = 256;
  settings().froxelCountZ = 256;
  settings().maxLightsPerFroxel = 256;  // 2^34 bytes of lists
  settings().activateClusteredShading = true;
  kalvo::test::LogCapture log;
  cull(test::perspectiveClusterCamera());
  EXPECT_TRUE(log.contains(Level::Warning, "17179869184 bytes of light lists")) << log.text();
  EXPECT_FALSE(pass().isEnabled()) << "consumers take the path without clusters";
  EXPECT_EQ(pass().getVisibleLightsBuffer(), 0u);
  EXPECT_EQ(pass().getStatistics().dispatches, 0u);
  cull(test::perspectiveClusterCamera());
  // The failed attempt counts as one allocation, and the second cull with unchanged settings adds
  // none.
  EXPECT_EQ(pass().getStatistics().bufferAllocations, 1u) << "not retried every frame";

  useSmallGrid();
  cull(test::perspectiveClusterCamera());
  EXPECT_TRUE(pass().isEnabled()) << "a workable grid switches it on again";
  EXPECT_EQ(pass().getStatistics().dispatches, 1u);
}

}  // namespace
}  // namespace pryden
