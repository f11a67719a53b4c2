/*
 * Compiles a small compute shader around the cluster include and compares its slice and cell
 * lookups with the slicing that the culling pass computes on the CPU. The test takes a depth from
 * each slice, uploads the depths, runs the shader once and reads back two slices per depth,
 * perspective first and orthographic second, followed by three cell indices. The expected list has
 * the same pair layout, so both are indexed alike.
 */
#include <memory>
#include <vector>

#include "gl/ResourceLoader.h"
#include "gl/Shader.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "support/SourceDataGLTest.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// What consumers of the culled lists compute with data/Include/clusters.glsl: the slice of each
// sample depth (perspective and orthographic) and the cluster of each sample pixel.
constexpr const char* kProbe = R"(
#include "data/Include/clusters.glsl"
layout(local_size_x = 1) in;
layout(std430, binding = 0) readonly buffer Depths { float depths[]; };
layout(std430, binding = 1) writeonly buffer Slices { uint slices[]; };
uniform uint uCount;
uniform uint uSliceCount;
uniform float uNear;
uniform float uFar;
uniform float uFactor;
void main() {
  for (uint i = 0u; i < uCount; ++i) {
    slices[2u * i] = clusterSliceOfDepth(depths[i], uSliceCount, uNear, uFar, uFactor);
    slices[2u * i + 1u] = clusterSliceOfDepthOrthographic(depths[i], uSliceCount, uNear, uFar);
  }
  uvec3 size = uvec3(8u, 6u, uSliceCount);
  uvec3 corner = clusterOfPixel(vec2(0.999, 0.999), 3u, size);
  uvec3 origin = clusterOfPixel(vec2(0.0, -0.5), 0u, size);
  uvec3 inner = clusterOfPixel(vec2(0.3, 0.55), 2u, size);
  slices[2u * uCount] = clusterIndex(corner, size);
  slices[2u * uCount + 1u] = clusterIndex(origin, size);
  slices[2u * uCount + 2u] = clusterIndex(inner, size);
}
)";

// Marks a result that is not compared; real slices here end at 11, so the value cannot clash.
constexpr std::uint32_t kUnchecked = 0xFFFFFFFFu;

class ClusterIncludeGLTest : public kalvo::test::SourceDataGLTest {};

TEST_F(ClusterIncludeGLTest, ConsumersFindTheSliceAndCellTheCullingUsed) {
  quillo::gl::IncludeSet includes;
  auto shader = std::make_unique<quillo::gl::Shader>("Cluster include probe");
  // Resolves the #include line, which plain GLSL does not have.
  shader->addSource(GL_COMPUTE_SHADER, quillo::gl::ResourceLoader::preprocessShader(kProbe, includes, ""));
  kalvo::test::LogCapture log;
  ASSERT_TRUE(shader->compile(true)) << log.text();

  const std::uint32_t sliceCount = 12;
  const float nearPlane = 1.0f;
  const float farPlane = 50.0f;
  const float factor = 1.2f;
  // The middle of every slice of both slicings, and depths outside the range.
  std::vector<float> depths;
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < sliceCount; ++i) {
    for (const bool isOrthographic : {false, true}) {
      // The midpoint keeps clear of the slice borders, where rounding could pick the neighbour.
      const float low = ClusteredShadingPass::sliceDepth(i, sliceCount, nearPlane, farPlane, factor, isOrthographic);
      const float high = ClusteredShadingPass::sliceDepth(i + 1, sliceCount, nearPlane, farPlane, factor, isOrthographic);
      depths.push_back((low + high) / 2.0f);
      // Each depth is checked against the slicing it came from only.
      expected.push_back(isOrthographic ? kUnchecked : i);
      expected.push_back(isOrthographic ? i : kUnchecked);
    }
  }
  // Nearer than the near plane of 1: both lookups clamp to slice 0.
  depths.push_back(0.1f);
  expected.push_back(0);
  expected.push_back(0);
  // Beyond the far plane of 50: both clamp to the last slice, 11.
  depths.push_back(500.0f);
  expected.push_back(sliceCount - 1);
  expected.push_back(sliceCount - 1);

  GLuint buffers[2] = {0, 0};
  glCreateBuffers(2, buffers);
  glNamedBufferStorage(buffers[0], static_cast<GLsizeiptr>(depths.size() * 4), depths.data(), 0);
  // Twelve slices in two slicings plus two outside depths make 26 depths, so 2 * 26 + 3 = 55
  // results.
  const std::size_t resultCount = 2 * depths.size() + 3;
  glNamedBufferStorage(buffers[1], static_cast<GLsizeiptr>(resultCount * 4), nullptr, 0);
  shader->use();
  shader->setUniform("uCount", static_cast<GLuint>(depths.size()));
  shader->setUniform("uSliceCount", sliceCount);
  shader->setUniform("uNear", nearPlane);
  shader->setUniform("uFar", farPlane);
  shader->setUniform("uFactor", factor);
  shader->setShaderStorageBuffer(buffers[0], 0);
  shader->setShaderStorageBuffer(buffers[1], 1);
  // One invocation is enough, as the shader loops over uCount itself.
  glDispatchCompute(1, 1, 1);
  // Without the barrier the readback could miss the shader's writes.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  std::vector<std::uint32_t> results(resultCount);
  glGetNamedBufferSubData(buffers[1], 0, static_cast<GLsizeiptr>(resultCount * 4), results.data());
  glDeleteBuffers(2, buffers);

  for (std::size_t i = 0; i < depths.size(); ++i) {
    for (std::size_t slicing = 0; slicing < 2; ++slicing) {
      const std::uint32_t want = expected[2 * i + slicing];
      if (want != kUnchecked) {
        EXPECT_EQ(results[2 * i + slicing], want) << "depth " << depths[i] << (slicing == 0 ? " perspective" : " orthographic");
      }
    }
  }
  const std::size_t cells = 2 * depths.size();
  // 0.999 * 8 and 0.999 * 6 truncate to column 7 and row 5, so the index is 23 * 8 + 7 = 191.
  EXPECT_EQ(results[cells], (3u * 6u + 5u) * 8u + 7u) << "the last cell of slice 3";
  EXPECT_EQ(results[cells + 1], 0u) << "clamped into the first cell";
  // 0.3 * 8 = 2.4 and 0.55 * 6 = 3.3 give column 2 and row 3 of slice 2, index 122.
  EXPECT_EQ(results[cells + 2], (2u * 6u + 3u) * 8u + 2u);
}

}  // namespace
}  // namespace pryden
