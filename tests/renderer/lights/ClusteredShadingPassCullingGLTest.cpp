/*
 * Culls hand-placed lights into a grid of view clusters on the GPU and checks the resulting lists
 * and flags against a separate CPU calculation. The CPU side rebuilds each cluster's box and
 * sphere in view space, decides whether a light reaches it, and answers unsure where rounding
 * could tip the result; clusters with such a light get a weaker check. The first suite runs for
 * three cameras with lists short enough to overflow. The second uses a smaller grid and counts
 * drawn lines to check that the debug views freeze the culling camera and outline the right
 * clusters.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "detail/BufferReadback.h"
#include "detail/ClusterCameras.h"
#include "detail/ClusterFixture.h"
#include "gl/Shader.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::cg::Camera;

// Slots per cluster list. Several lights sit near the origin, so four slots are too few for some
// clusters, which the overflow checks depend on.
constexpr std::uint32_t kCapacity = 4;
const glm::uvec3 kGrid(8, 6, 12);

// A hand-placed white light of intensity 1 and the distance at which its radiance falls below the
// default threshold of 0.001, worked out by hand from its falloff (negative: it reaches nothing).
// The inverse-square lights take the falloff radius R that puts the cut-off where wanted:
// R / sqrt(0.001) = 31.6228 R.
struct PlacedLight {
  const char* name;
  // Also the bit set in a cluster's flag word: type 3 sets 1 << 3 = 8.
  std::int32_t type;
  glm::vec3 position;
  glm::vec3 direction;
  std::int32_t falloffType;
  // Takes the place of the falloff radius when that is 0, as for the light with 0.1, which reaches
  // 0.1 * 31.6228 = 3.16.
  float reference;
  float multiplier;
  glm::vec2 falloff;
  float clipFar;  // 0: no far clip
  // The expected reach, used by the CPU check only; placeLights does not hand it to the light.
  float range;
};

// The position in this table is the light's index in the cluster lists, so reordering rows also
// changes the indices tested at the end. Some ranges worked out: the first point light has
// 0.1264911 * 31.6228 = 4; the linear light fades from 1 to 3, so (3 - d) / 2 = 0.001 gives d =
// 2.998; the dim one starts at 0.0005, already below the threshold.
const PlacedLight kLights[] = {
    {"point", 0, {0, 0, 0}, {0, 0, -1}, 2, 1.0f, 1.0f, {0, 0.1264911f}, 0, 4.0f},
    {"spot", 1, {-4, 3, 0}, {1, -1, -1}, 2, 2.0f, 1.0f, {0, 0.3794733f}, 0, 12.0f},
    {"directional", 2, {0, 40, 0}, {0, -1, 0}, 0, 1.0f, 1.0f, {0, 0}, 0, -1.0f},
    {"linear area", 3, {2, -1, -3}, {0, 0, -1}, 1, 1.0f, 1.0f, {1, 3}, 0, 2.998f},
    {"behind the camera", 0, {6, 2, 25}, {0, 0, -1}, 2, 1.0f, 1.0f, {0, 0.0948683f}, 0, 3.0f},
    {"no multiplier", 0, {0, 0, 0}, {0, 0, -1}, 2, 1.0f, 0.0f, {0, 4}, 0, -1.0f},
    {"far clip", 0, {0.5f, 0, 0}, {0, 0, -1}, 0, 1.0f, 1.0f, {0, 0}, 3.0f, 3.0f},
    {"clamped and dim", 0, {0, 0.5f, 0}, {0, 0, -1}, 3, 1.0f, 0.0005f, {0, 0}, 0, -1.0f},
    {"inverse square from the custom distance", 0, {-0.5f, 0, 0}, {0, 0, -1}, 2, 0.1f, 1.0f, {0, 0}, 0, 3.16227766f},
    {"small point", 0, {0, 0, 0.5f}, {0, 0, -1}, 2, 1.0f, 1.0f, {0, 0.0632456f}, 0, 2.0f},
    {"distant point", 0, {-30, 0, -30}, {0, 0, -1}, 2, 1.0f, 1.0f, {0, 0.1581139f}, 0, 5.0f},
};
constexpr float kSpotOuterAngle = 0.6981317f;  // 40 degrees

// Unsure means too close to a limit to demand either answer.
enum class Reach { No, Yes, Unsure };

// A logical and of three values: No beats Unsure, and Yes needs both sides to be Yes.
Reach combine(Reach a, Reach b) {
  if (a == Reach::No || b == Reach::No) {
    return Reach::No;
  }
  return a == Reach::Yes && b == Reach::Yes ? Reach::Yes : Reach::Unsure;
}

// Within a thousandth of the distances involved, float rounding may decide either way.
Reach compare(float value, float limit, float scale) {
  // For a limit and scale of 4 the margin is 0.004: below 3.996 is Yes, above 4.004 is No. Scales
  // under 1 keep a margin of 0.001.
  const float margin = 1e-3f * std::max(1.0f, scale);
  return value < limit - margin ? Reach::Yes : value > limit + margin ? Reach::No : Reach::Unsure;
}

// The box serves the distance test, the sphere the spot cone test.
struct Cluster {
  glm::vec3 boxMin;
  glm::vec3 boxMax;
  glm::vec3 centre;
  float radius;
};

// The CPU view of a cluster: its corners in view space, their box and the sphere around them.
Cluster viewSpaceCluster(const Camera& camera, const glm::uvec3& cell, float depthFactor) {
  const auto corners = ClusteredShadingPass::computeClusterCorners(camera, cell, kGrid, depthFactor);
  Cluster cluster{glm::vec3(1e30f), glm::vec3(-1e30f), glm::vec3(0.0f), 0.0f};
  std::array<glm::vec3, 8> view{};
  for (std::size_t i = 0; i < 8; ++i) {
    view[i] = glm::vec3(camera.getViewMatrix() * glm::vec4(corners[i], 1.0f));
    cluster.boxMin = glm::min(cluster.boxMin, view[i]);
    cluster.boxMax = glm::max(cluster.boxMax, view[i]);
    cluster.centre += view[i] / 8.0f;
  }
  // A second pass, because the centre is final only after all eight corners are added.
  for (const glm::vec3& corner : view) {
    cluster.radius = std::max(cluster.radius, glm::distance(corner, cluster.centre));
  }
  return cluster;
}

Reach reaches(const PlacedLight& light, const Camera& camera, const Cluster& cluster) {
  // Must precede the range test: the directional light carries the range -1 but reaches every
  // cluster.
  if (light.type == 2) {
    return Reach::Yes;
  }
  if (light.range < 0.0f) {
    return Reach::No;
  }
  const glm::vec3 centre(camera.getViewMatrix() * glm::vec4(light.position, 1.0f));
  // Per axis at most one term is above zero, and both are zero inside the box. With a box from 1
  // to 2 and a light at 4 the terms are 0 and 2, so the light is 2 outside.
  const glm::vec3 outside = glm::max(cluster.boxMin - centre, glm::vec3(0.0f)) + glm::max(centre - cluster.boxMax, glm::vec3(0.0f));
  Reach reach = compare(glm::length(outside), light.range, light.range);
  if (light.type == 1) {
    const glm::vec3 axis = glm::normalize(glm::mat3(camera.getViewMatrix()) * glm::normalize(light.direction));
    const float cosHalf = std::cos(kSpotOuterAngle / 2.0f);
    const float sinHalf = std::sin(kSpotOuterAngle / 2.0f);
    const glm::vec3 v = cluster.centre - centre;
    const float along = glm::dot(v, axis);
    // Rounding can push the difference slightly below zero for a centre on the axis, and its root
    // would be NaN.
    const float across = std::sqrt(std::max(glm::dot(v, v) - along * along, 0.0f));
    const float scale = light.range + cluster.radius;
    // Inside the cone's side, in front of its far cap and not behind its apex.
    reach = combine(reach, compare(cosHalf * across - along * sinHalf, cluster.radius, scale));
    reach = combine(reach, compare(along, cluster.radius + light.range, scale));
    // A centre 3 behind the apex fails with a radius of 2.
    reach = combine(reach, compare(-along, cluster.radius, scale));
  }
  return reach;
}

struct CameraCase {
  const char* name;
  Camera camera;
};
// Found by GoogleTest through the struct's namespace; without it a failing case would print the
// raw bytes of the camera.
void PrintTo(const CameraCase& c, std::ostream* out) { *out << c.name; }

class ClusteredShadingPassCullingGLTest : public test::ClusterGLFixture,
                                          public testing::WithParamInterface<CameraCase> {
protected:
  void SetUp() override {
    ClusterGLFixture::SetUp();
    settings().froxelCountX = kGrid.x;
    settings().froxelCountY = kGrid.y;
    settings().froxelCountZ = kGrid.z;
    settings().maxLightsPerFroxel = kCapacity;
    settings().activateClusteredShading = true;
  }

  void placeLights() {
    for (const PlacedLight& placed : kLights) {
      test::FakeLightComponent& light = addLight(placed.type);
      light.light.name = placed.name;
      light.light.source.intensity = 1.0f;
      light.light.source.color = glm::vec3(1.0f);
      light.light.source.falloffType = placed.falloffType;
      light.light.source.customAttenuation = placed.reference;
      light.light.source.attenuationMultiplier = placed.multiplier;
      light.light.source.falloff = placed.falloff;
      light.light.source.clipFarEnabled = placed.clipFar > 0.0f;
      // A clipFar of 3 gives the range 1.5 to 3; with 0 the clip is off and the range is unused.
      light.light.source.clipFarRange = glm::vec2(placed.clipFar * 0.5f, placed.clipFar);
      light.light.spot.outerAngle = kSpotOuterAngle;
      light.light.spot.innerAngle = kSpotOuterAngle / 2.0f;
      // lookAt breaks down when up is parallel to the direction, as y would be for the light
      // pointing straight down, so x replaces it there.
      const glm::vec3 up = std::abs(glm::normalize(placed.direction).y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      // lookAt maps world to light space; its inverse is the light's world matrix, with local -z
      // along the direction.
      light.world = glm::inverse(glm::lookAt(placed.position, placed.position + placed.direction, up));
    }
  }

  // Reads a list up to its -1 end mark. A full list has no mark, so the loop also stops at the
  // capacity. Entries are four bytes: slot 2 of cluster 3 starts at (3 * 4 + 2) * 4 = 56.
  std::vector<std::int32_t> listOf(const std::vector<std::uint8_t>& lists, std::size_t cluster) const {
    std::vector<std::int32_t> entries;
    for (std::size_t i = 0; i < kCapacity; ++i) {
      const auto entry = test::readAt<std::int32_t>(lists, (cluster * kCapacity + i) * 4);
      if (entry == -1) {
        break;
      }
      entries.push_back(entry);
    }
    return entries;
  }
};

// Every cluster's list and flags against the same froxels worked out on the CPU; the clusters
// whose lists overflow are counted and logged once, not dropped silently.
TEST_P(ClusteredShadingPassCullingGLTest, ListsHoldTheLightsThatReachEachCluster) {
  const Camera& camera = GetParam().camera;
  placeLights();
  kalvo::test::LogCapture log;
  cull(camera);
  ASSERT_EQ(pass().getStatistics().dispatches, 1u);
  const std::vector<std::uint8_t> lists = test::readBuffer(pass().getVisibleLightsBuffer());
  const std::vector<std::uint8_t> flags = test::readBuffer(pass().getClusterFlagsBuffer());
  ASSERT_EQ(lists.size(), std::size_t{kGrid.x} * kGrid.y * kGrid.z * kCapacity * 4);

  int unsureClusters = 0;
  int overflowing = 0;
  std::vector<int> listedCount(std::size(kLights), 0);
  for (std::uint32_t z = 0; z < kGrid.z; ++z) {
    for (std::uint32_t y = 0; y < kGrid.y; ++y) {
      for (std::uint32_t x = 0; x < kGrid.x; ++x) {
        // Columns run fastest, then rows, then slices: cell (2, 3, 1) is (1 * 6 + 3) * 8 + 2 = 74.
        // Both buffers use this order.
        const std::size_t index = (std::size_t{z} * kGrid.y + y) * kGrid.x + x;
        SCOPED_TRACE("cluster " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z));
        const Cluster cluster = viewSpaceCluster(camera, {x, y, z}, settings().depthDistributionFactor);
        // Holds the certain lights, while possible adds the unsure ones, so equal sizes mean
        // nothing is in doubt.
        std::vector<std::int32_t> expected;
        std::vector<std::int32_t> possible;
        for (std::size_t l = 0; l < std::size(kLights); ++l) {
          const Reach reach = reaches(kLights[l], camera, cluster);
          if (reach == Reach::Yes) {
            expected.push_back(static_cast<std::int32_t>(l));
          }
          if (reach != Reach::No) {
            possible.push_back(static_cast<std::int32_t>(l));
          }
        }
        const std::vector<std::int32_t> listed = listOf(lists, index);
        const auto word = test::readAt<std::uint32_t>(flags, index * 4);
        for (const std::int32_t l : listed) {
          ++listedCount[static_cast<std::size_t>(l)];
        }
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
        // The flag word holds the entry count in its upper 16 bits, the light types in bits 0 to 3
        // and the overflow in bit 4 (0x10).
        EXPECT_EQ(word >> 16, listed.size()) << "entry count";
        std::uint32_t types = 0;
        for (const std::int32_t l : listed) {
          types |= 1u << kLights[l].type;
        }
        EXPECT_EQ(word & 0xFu, types) << "types present";
        // With a light in doubt the exact list is unknown, so the test only checks that no
        // impossible light got in.
        if (expected.size() != possible.size()) {
          ++unsureClusters;
          for (const std::int32_t l : listed) {
            EXPECT_TRUE(std::count(possible.begin(), possible.end(), l) == 1) << kLights[l].name;
          }
          continue;
        }
        const bool overflows = expected.size() > kCapacity;
        overflowing += overflows ? 1 : 0;
        // An overflowing list keeps the lowest indices: if lights 0, 1, 2, 6 and 8 reach a
        // cluster, it holds 0, 1, 2 and 6.
        expected.resize(std::min<std::size_t>(expected.size(), kCapacity));
        EXPECT_EQ(listed, expected);
        EXPECT_EQ((word & 0x10u) != 0, overflows) << "overflow flag";
      }
    }
  }
  const int clusterCount = static_cast<int>(kGrid.x * kGrid.y * kGrid.z);
  // Integer division: 576 / 50 = 11, so at most ten clusters may be unsure.
  EXPECT_LT(unsureClusters, clusterCount / 50) << "too many clusters decided by rounding";
  EXPECT_GT(overflowing, 0) << "the lights around the origin overflow some lists";
  std::uint32_t flagged = 0;
  for (std::size_t cluster = 0; cluster < static_cast<std::size_t>(clusterCount); ++cluster) {
    // Counted from the flags buffer, including the unsure clusters that the loop above skipped, so
    // it may exceed overflowing.
    flagged += (test::readAt<std::uint32_t>(flags, cluster * 4) & ClusteredShadingPass::kClusterOverflowFlag) != 0 ? 1u : 0u;
  }
  pass().collectOverflow();
  EXPECT_EQ(pass().getStatistics().overflowingClusters, flagged);
  EXPECT_GE(flagged, static_cast<std::uint32_t>(overflowing));
  const std::string warning = std::to_string(flagged) + " clusters are reached by more lights than their list of " +
                              std::to_string(kCapacity) + " holds";
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, warning)) << log.text();
  // Emptied so that a repeated warning from the second culling would show.
  log.clear();
  cull(camera);
  pass().collectOverflow();
  EXPECT_EQ(pass().getStatistics().overflowingClusters, flagged);
  EXPECT_EQ(pass().getStatistics().overflowingCullings, 2u);
  EXPECT_FALSE(log.contains("clusters are reached by more lights")) << "logged once, not every frame";
  for (const std::size_t l : {0u, 1u, 2u, 3u}) {
    EXPECT_GT(listedCount[l], 0) << kLights[l].name << " is listed somewhere";
  }
  // Lights 6, 8, 9 and 10 are in neither loop and rely on the comparison per cluster.
  for (const std::size_t l : {4u, 5u, 7u}) {
    EXPECT_EQ(listedCount[l], 0) << kLights[l].name << " is listed nowhere";
  }
}

// The last argument supplies the test name suffixes, which GoogleTest needs to be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Cameras, ClusteredShadingPassCullingGLTest,
                         testing::Values(CameraCase{"Perspective", test::perspectiveClusterCamera()},
                                         CameraCase{"LensShift", test::perspectiveClusterCamera(glm::dvec2(0.125, -0.0625))},
                                         CameraCase{"Orthographic", test::orthographicClusterCamera()}),
                         [](const auto& info) { return std::string(info.param.name); });

class ClusteredShadingPassDebugGLTest : public test::ClusterGLFixture {
protected:
  void SetUp() override {
    ClusterGLFixture::SetUp();
    settings().froxelCountX = 4;
    settings().froxelCountY = 3;
    settings().froxelCountZ = 5;
    settings().maxLightsPerFroxel = 8;
    settings().activateClusteredShading = true;
    m_lineShader = std::make_unique<quillo::gl::Shader>("Debug lines");
    // The picture does not matter, as the query counts primitives before clipping; the shader only
    // has to link and offer uColor.
    m_lineShader->addSource(GL_VERTEX_SHADER, "layout(location = 0) in vec3 aPosition;\n"
                                              "void main() { gl_Position = vec4(aPosition * 1e-3, 1.0); }\n");
    m_lineShader->addSource(GL_FRAGMENT_SHADER, "uniform vec4 uColor;\nout vec4 color;\n"
                                                "void main() { color = uColor; }\n");
    ASSERT_TRUE(m_lineShader->compile(true));
    glCreateVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glCreateQueries(GL_PRIMITIVES_GENERATED, 1, &m_query);
  }
  void TearDown() override {
    glDeleteQueries(1, &m_query);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &m_vertexArray);
    m_lineShader.reset();
    ClusterGLFixture::TearDown();
  }

  GLuint linesDrawn() {
    glBeginQuery(GL_PRIMITIVES_GENERATED, m_query);
    pass().renderDebugShapes(m_scene, *m_lineShader);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    // GL_QUERY_RESULT waits for the GPU, so the count is complete.
    glGetQueryObjectuiv(m_query, GL_QUERY_RESULT, &count);
    return count;
  }

  std::unique_ptr<quillo::gl::Shader> m_lineShader;
  GLuint m_vertexArray = 0;
  GLuint m_query = 0;
};

TEST_F(ClusteredShadingPassDebugGLTest, DebugViewsFreezeTheClustersAndDrawTheirOutlines) {
  // Three lights at one spot with reaches 1.5, 2.5 and 3.5, so clusters can hold different counts.
  for (int i = 0; i < 3; ++i) {
    test::FakeLightComponent& light = addLight(shared::Light::typePoint);
    light.light.source.intensity = 1.0f;
    light.light.source.color = glm::vec3(1.0f);
    light.light.source.falloffType = 2;
    // Reaching 1.5 + i: the radiance falls to the cut-off of 0.001 at 31.6228 times the radius.
    light.light.source.falloff = glm::vec2(0.0f, (1.5f + static_cast<float>(i)) / 31.6228f);
    light.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 0));
  }
  const Camera culled = test::perspectiveClusterCamera();
  cull(culled);
  EXPECT_EQ(linesDrawn(), 0u) << "nothing while both switches are off";
  // Kept from before the freeze, both to compare with and to count the occupied clusters from.
  const std::vector<std::uint8_t> lists = test::readBuffer(pass().getVisibleLightsBuffer());

  settings().debugFroxels = true;
  Camera moved = culled;
  moved.updateViewMatrix(glm::lookAt(glm::vec3(-10, 5, 3), glm::vec3(0), glm::vec3(0, 1, 0)));
  cull(moved);
  EXPECT_EQ(pass().getCullingCamera().getPosition(), culled.getPosition()) << "frozen while looked at";
  EXPECT_EQ(test::readBuffer(pass().getVisibleLightsBuffer()), lists) << "the clusters stay where they were culled";
  EXPECT_EQ(linesDrawn(), 4u * 3u * 5u * 12u) << "every cluster's twelve edges";

  // Only the clusters holding lights, coloured by their count.
  settings().debugFroxels = false;
  settings().debugCulledLights = true;
  cull(moved);
  std::uint32_t occupied = 0;
  std::uint32_t lastCount = 0;
  for (std::size_t cluster = 0; cluster < 4 * 3 * 5; ++cluster) {
    std::uint32_t count = 0;
    // The bound comes first, so a full list of eight does not read into the next cluster's.
    while (count < 8 && test::readAt<std::int32_t>(lists, (cluster * 8 + count) * 4) != -1) {
      ++count;
    }
    if (count > 0) {
      ++occupied;
      // The last occupied cluster in index order is the one whose colour uColor still holds after
      // drawing.
      lastCount = count;
    }
  }
  ASSERT_GT(occupied, 0u);
  ASSERT_LT(occupied, 4u * 3u * 5u);
  EXPECT_EQ(linesDrawn(), occupied * 12u);
  glm::vec4 color(0.0f);
  const GLuint program = m_lineShader->getProgram();
  glGetUniformfv(program, glGetUniformLocation(program, "uColor"), &color[0]);
  // Green is (count - 1) * 0.34 capped at 1: 0 for one light, 0.34 for two, 0.68 for three.
  EXPECT_EQ(color, glm::vec4(1.0f, std::min(1.0f, static_cast<float>(lastCount - 1) * 0.34f), 0.0f, 1.0f))
      << "red for one light to yellow for four";

  settings().debugCulledLights = false;
  cull(moved);
  EXPECT_EQ(pass().getCullingCamera().getPosition(), moved.getPosition()) << "follows the view again";
  settings().debugFroxels = true;
  settings().activateClusteredShading = false;
  cull(moved);
  EXPECT_EQ(linesDrawn(), 0u) << "nothing while culling is off";
}

// A debug view that is on before the pass ever culled freezes the first view it culls in (it had
// frozen the empty camera, whose clusters have no width and hold every light).
TEST_F(ClusteredShadingPassDebugGLTest, ADebugViewOnFromTheStartFreezesTheFirstView) {
  test::FakeLightComponent& light = addLight(shared::Light::typePoint);
  light.light.source.intensity = 1.0f;
  light.light.source.color = glm::vec3(1.0f);
  light.light.source.falloffType = 2;
  light.light.source.falloff = glm::vec2(0.0f, 1.5f / 31.6228f);
  light.world = glm::mat4(1.0f);
  settings().debugCulledLights = true;
  const Camera culled = test::perspectiveClusterCamera();
  cull(culled);
  EXPECT_EQ(pass().getCullingCamera().getPosition(), culled.getPosition());
  EXPECT_EQ(pass().getCullingCamera().getViewMatrix(), culled.getViewMatrix());
  Camera moved = culled;
  moved.updateViewMatrix(glm::lookAt(glm::vec3(-10, 5, 3), glm::vec3(0), glm::vec3(0, 1, 0)));
  cull(moved);
  EXPECT_EQ(pass().getCullingCamera().getPosition(), culled.getPosition()) << "frozen while looked at";
  const std::vector<std::uint8_t> lists = test::readBuffer(pass().getVisibleLightsBuffer());
  std::uint32_t occupied = 0;
  for (std::size_t cluster = 0; cluster < 4 * 3 * 5; ++cluster) {
    // A list whose first slot is -1 is empty; each list takes 8 slots of 4 bytes.
    occupied += test::readAt<std::int32_t>(lists, cluster * 8 * 4) != -1 ? 1u : 0u;
  }
  EXPECT_GT(occupied, 0u);
  EXPECT_LT(occupied, 4u * 3u * 5u) << "a light of reach 1.5 is not in every cluster";
}

}  // namespace
}  // namespace pryden
