/*
 * Runs the irregular z-buffer shaders on a tiny scene and checks the buffers and the image they
 * leave. The construct step links a node for each screen pixel into the list of the light texel it
 * projects to, drawOccluder marks the nodes behind the caster, and the resolve pass turns the
 * marks into visibility. The steps share the grid and node buffers, so they must run in that order
 * with a memory barrier after each write.
 */
#include <cstring>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "detail/SourceDataGLTest.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/LightShaderLibrary.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr int kScreen = 8;  // screen pixels per side; the plane z = 0 spans [-2, 2]^2 over them
constexpr int kGrid = 8;    // light texels per side
constexpr TextureFormat kRgba32f{GL_TEXTURE_2D, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};

// One list entry, read back from the node buffer byte for byte. The next field is the index of
// another node, and a negative value ends the list.
struct Node {
  float position[3];
  int next;
  int occluded;
  int pixel;
  int pad[2];
};
// SetUp allocates 32 bytes per node, so a change of this size would shift each node after the
// first on readback.
static_assert(sizeof(Node) == 32);

// Pixel centres lie 0.5 apart from -1.75 to 1.75. Columns 3 and 4 sit at -0.25 and 0.25, so no
// sample falls on the shadow boundary x = 0.
glm::vec3 planePoint(int x, int y) {
  return {((x + 0.5f) / kScreen * 2.0f - 1.0f) * 2.0f, ((y + 0.5f) / kScreen * 2.0f - 1.0f) * 2.0f, 0.0f};
}

// The three irregular-z-buffer passes on a plane under a light four units above it, with an
// occluder covering x < 0 half way up: the list construction, the occlusion test of the caster's
// triangles, and the per-pixel resolve. The shadow boundary falls between pixel columns, so the
// result is exact.
class IrregularZBufferGLTest : public test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
    m_library.loadShaders();
    std::vector<float> positions, normals;
    for (int y = 0; y < kScreen; ++y) {
      for (int x = 0; x < kScreen; ++x) {
        const glm::vec3 p = planePoint(x, y);
        positions.insert(positions.end(), {p.x, p.y, p.z, 1.0f});
        normals.insert(normals.end(), {0.0f, 0.0f, 1.0f, 0.5f});
      }
    }
    m_positions = Texture::create2dWithData(kScreen, kScreen, positions.data(), kRgba32f);
    m_normals = Texture::create2dWithData(kScreen, kScreen, normals.data(), kRgba32f);
    const GLbitfield flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glCreateBuffers(1, &m_grid);
    glNamedBufferStorage(m_grid, kGrid * kGrid * 4, nullptr, flags | GL_DYNAMIC_STORAGE_BIT);
    glCreateBuffers(1, &m_nodes);
    glNamedBufferStorage(m_nodes, kScreen * kScreen * 32, nullptr, flags | GL_DYNAMIC_STORAGE_BIT);
    // In the grid -1 means an empty list. In the nodes it marks entries the shader has not
    // written: their occluded field would read -1 and fail the comparison with 0.
    const GLint empty = -1;
    glClearNamedBufferData(m_grid, GL_R32I, GL_RED_INTEGER, GL_INT, &empty);
    glClearNamedBufferData(m_nodes, GL_R32I, GL_RED_INTEGER, GL_INT, &empty);
  }
  // The textures are reset here because the member destructors run only after the base class has
  // torn down.
  void TearDown() override {
    glDeleteBuffers(1, &m_grid);
    glDeleteBuffers(1, &m_nodes);
    m_positions.reset();
    m_normals.reset();
    FullscreenQuad::instance().cleanup();
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SourceDataGLTest::TearDown();
  }

  void construct() {
    quillo::gl::Shader* shader = m_library.getIzbConstructionShader();
    ASSERT_TRUE(shader != nullptr && shader->getProgram() != 0);
    shader->use();
    shader->setUniform("uLightGridSizePx", kGrid);
    shader->setUniform("uLightViewMatrix", m_view);
    shader->setUniform("uLightProjMatrix", m_projection);
    shader->setUniform("uLightPosition", m_light);
    glBindTextureUnit(0, m_positions->getTextureId());
    glBindTextureUnit(1, m_normals->getTextureId());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, m_grid);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, m_nodes);
    // One work group per screen pixel.
    glDispatchCompute(kScreen, kScreen, 1);
    // The storage barrier makes the lists visible to the occluder pass, and the buffer update
    // barrier to the readback in nodes and heads.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
  }

  // Rasterizes the caster from the light with one viewport pixel per light texel. The result goes
  // into the node buffer, so depth testing is off to keep fragments from being rejected and depth
  // writes are off for the draw.
  void drawOccluder() {
    quillo::gl::Shader* shader = m_library.getIzbVisibilityShader();
    ASSERT_TRUE(shader != nullptr && shader->getProgram() != 0);
    shader->use();
    shader->setUniform("uModelMatrix", glm::mat4(1.0f));
    shader->setUniform("uViewMatrix", m_view);
    shader->setUniform("uProjectionMatrix", m_projection);
    shader->setUniform("uLightGridSizePx", kGrid);
    shader->setUniform("uLightPosition", m_light);
    shader->setUniform("uDisplacementType", 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, m_grid);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, m_nodes);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kGrid, kGrid);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    test::drawOccluderPatches();
    glDepthMask(GL_TRUE);
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
  }

  // Element i belongs to screen pixel i, counted row by row, which the first test verifies through
  // the pixel field.
  std::vector<Node> nodes() const {
    std::vector<Node> values(kScreen * kScreen);
    glGetNamedBufferSubData(m_nodes, 0, static_cast<GLsizeiptr>(values.size() * sizeof(Node)), values.data());
    return values;
  }
  std::vector<int> heads() const {
    std::vector<int> values(kGrid * kGrid);
    glGetNamedBufferSubData(m_grid, 0, static_cast<GLsizeiptr>(values.size() * 4), values.data());
    return values;
  }

  LightShaderLibrary m_library;
  std::unique_ptr<Texture> m_positions;
  std::unique_ptr<Texture> m_normals;
  GLuint m_grid = 0;
  GLuint m_nodes = 0;
  glm::vec3 m_light{0, 0, 4};
  // Built from m_light, which must therefore stay declared before it.
  glm::mat4 m_view = glm::lookAt(m_light, glm::vec3(0), glm::vec3(0, 1, 0));
  // At distance 4 the 90 degree view spans [-4, 4], so the plane fills only the middle 4 x 4 of
  // the 8 x 8 light texels, with four pixels in each.
  glm::mat4 m_projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f);
};

TEST_F(IrregularZBufferGLTest, EveryPixelIsListedUnderTheLightTexelItProjectsTo) {
  construct();
  const std::vector<Node> all = nodes();
  const std::vector<int> grid = heads();
  std::set<int> reached;
  for (int cell = 0; cell < kGrid * kGrid; ++cell) {
    // The step limit ends the walk if the links form a loop; a correct list holds at most 64
    // nodes.
    for (int node = grid[cell], steps = 0; node >= 0 && steps < 100; node = all[node].next, ++steps) {
      EXPECT_TRUE(reached.insert(node).second) << "node " << node << " listed twice";
      const glm::vec4 clip = m_projection * m_view * glm::vec4(planePoint(node % kScreen, node / kScreen), 1.0f);
      const glm::vec2 uv = glm::vec2(clip) / clip.w * 0.5f + 0.5f;
      // Node 0 at (-1.75, -1.75) has uv 0.28125 on both axes, which times 8 is 2.25, so it belongs
      // to cell 2 * 8 + 2 = 18.
      EXPECT_EQ(static_cast<int>(uv.y * kGrid) * kGrid + static_cast<int>(uv.x * kGrid), cell) << node;
    }
  }
  // Together with the check for duplicates, this proves that each pixel is in exactly one list.
  EXPECT_EQ(reached.size(), static_cast<std::size_t>(kScreen * kScreen));
  for (int i = 0; i < kScreen * kScreen; ++i) {
    EXPECT_EQ(all[i].pixel, i);
    EXPECT_EQ(all[i].occluded, 0);
    EXPECT_NEAR(all[i].position[0], planePoint(i % kScreen, i / kScreen).x, 1e-2f);
  }
}

// The edge of the caster lies in the plane x = 0 along with the light, so its shadow also ends at
// x = 0: columns 0 to 3 are marked and 4 to 7 are not.
TEST_F(IrregularZBufferGLTest, CastersMarkExactlyTheSamplesBehindThem) {
  construct();
  drawOccluder();
  const std::vector<Node> all = nodes();
  for (int i = 0; i < kScreen * kScreen; ++i) {
    EXPECT_EQ(all[i].occluded, planePoint(i % kScreen, i / kScreen).x < 0.0f ? 1 : 0) << i;
  }

  quillo::gl::Shader* resolve = m_library.getIzbResolveShader();
  ASSERT_TRUE(resolve != nullptr && resolve->getProgram() != 0);
  auto target = Texture::create2d(kScreen, kScreen, kRgba32f);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target->getTextureId(), 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, kScreen, kScreen);
  resolve->use();
  // glUniform2ui writes to the program in use, so it has to follow use().
  glUniform2ui(glGetUniformLocation(resolve->getProgram(), "uWindowSize"), kScreen, kScreen);
  // The resolve pass reads the nodes from binding 0, where the two earlier passes had the grid.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, m_nodes);
  FullscreenQuad::instance().render();
  const std::vector<float> visibility = test::readTexture(target->getTextureId(), GL_RGBA, kScreen, kScreen, 4);
  for (int i = 0; i < kScreen * kScreen; ++i) {
    EXPECT_EQ(visibility[i * 4], planePoint(i % kScreen, i / kScreen).x < 0.0f ? 0.0f : 1.0f) << i;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace
}  // namespace pryden
