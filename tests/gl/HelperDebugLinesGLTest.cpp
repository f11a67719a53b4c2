/*
 * Draws debug shapes into a 16 x 16 offscreen texture and judges them by single texels and by the
 * number of lit ones. The helpers use whatever program and vertex array the caller has bound, so
 * the fixture binds both and the tests check that the vertex array comes back unchanged.
 * Coordinates pass through the vertex shader untouched, which lets expected texels be worked out
 * by hand.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/BoundingBox.h"
#include "gl/DebugLineGeometry.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "support/GlTestContext.h"

namespace quillo::gl {
namespace {

// Positions must arrive at attribute 0, the one the line helpers feed.
const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
void main() { gl_Position = vec4(aPosition, 1.0); }
)";

const char* kFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Clip space drawn into a 16 x 16 target: texel (x, y) covers [-1 + x/8, -1 + (x+1)/8).
class HelperDebugLinesGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    glCreateTextures(GL_TEXTURE_2D, 1, &m_target);
    glTextureStorage2D(m_target, 1, GL_RGBA8, 16, 16);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, 16, 16);
    const float black[4] = {0, 0, 0, 0};
    glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, black);
    // Bound but left without attributes or buffers: the helpers have to set up what they need and
    // remove it again.
    glCreateVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    m_shader = std::make_unique<Shader>("debug-lines");
    m_shader->addSource(GL_VERTEX_SHADER, kVertex);
    m_shader->addSource(GL_FRAGMENT_SHADER, kFragment);
    ASSERT_TRUE(m_shader->compile(true));
    m_shader->use();
    m_shader->setUniform("uColor", glm::vec4(1, 1, 1, 1));
  }
  // Everything is unbound before it is deleted, and the shader is released while the context still
  // exists.
  void TearDown() override {
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &m_vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_target);
    m_shader.reset();
    GlTestContext::TearDown();
  }

  // Reads 256 texels of 4 bytes, hence 1024. Red alone counts, so lines drawn in pure green or
  // blue are not included.
  int litPixels() const {
    std::vector<glm::u8vec4> pixels(256);
    glGetTextureImage(m_target, 0, GL_RGBA, GL_UNSIGNED_BYTE, 1024, pixels.data());
    int lit = 0;
    for (const auto& p : pixels) {
      lit += p.r > 0 ? 1 : 0;
    }
    return lit;
  }
  glm::u8vec4 pixel(int x, int y) const {
    glm::u8vec4 value;
    glGetTextureSubImage(m_target, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, &value);
    return value;
  }

  GLuint m_target = 0;
  GLuint m_framebuffer = 0;
  GLuint m_vao = 0;
  std::unique_ptr<Shader> m_shader;
};

TEST_F(HelperDebugLinesGLTest, DrawsLinesWithTheCallersProgram) {
  // A horizontal line through the middle of row 8.
  Helper::drawLines({{-1.0f, 0.03f, 0}, {1.0f, 0.03f, 0}});
  // The height 0.03 maps to (0.03 + 1) * 8 = 8.24, clearly inside row 8. At exactly 0 the line
  // would lie on the border between rows 7 and 8.
  EXPECT_EQ(pixel(3, 8).r, 255);
  EXPECT_EQ(litPixels(), 16);
  // Starts at 1 so that a failed query cannot pass for a disabled attribute.
  GLint enabled = 1;
  glGetVertexArrayIndexediv(m_vao, 0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
}

TEST_F(HelperDebugLinesGLTest, FilledAndOutlinedQuads) {
  // The two vectors are half extents around the centre. The quad runs from -0.5 to 0.5, which is
  // texels 4 to 11 on both axes, or 8 * 8 = 64.
  Helper::drawQuad(glm::vec3(0), glm::vec3(0, 0.5f, 0), glm::vec3(0.5f, 0, 0), true);
  EXPECT_EQ(pixel(8, 8).r, 255);
  EXPECT_EQ(litPixels(), 64);
  const float black[4] = {0, 0, 0, 0};
  // The filled quad would otherwise still be counted below.
  glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, black);
  Helper::drawQuad(glm::vec3(0.03f, 0.03f, 0), glm::vec3(0, 0.5f, 0), glm::vec3(0.5f, 0, 0), false);
  EXPECT_EQ(pixel(8, 8).r, 0);  // the inside stays empty
  // Four sides of about 8 texels make roughly 32. The bounds are loose because corner texels may
  // be shared or left out by the rasteriser.
  EXPECT_GT(litPixels(), 16);
  EXPECT_LT(litPixels(), 40);
}

TEST_F(HelperDebugLinesGLTest, GridUploadedOnceDrawnFromItsBuffers) {
  std::vector<glm::vec3> points;
  std::vector<std::uint32_t> indices;
  // Moves the centre lines from 0, the border between texels 7 and 8, to 8.24, inside texel 8.
  const glm::mat4 nudge = glm::translate(glm::mat4(1.0f), glm::vec3(0.03f, 0.03f, 0));
  Helper::buildGrid(glm::vec3(1.5f, 1.5f, 0), {2, 2, 0}, nudge, points, indices);
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  Helper::uploadLineMesh(points, indices, vertexBuffer, indexBuffer);
  ASSERT_NE(vertexBuffer, 0u);
  Helper::drawIndexedLines(vertexBuffer, indexBuffer, static_cast<GLsizei>(indices.size()));
  // Drawing twice shows that the first draw left the buffers usable.
  Helper::drawIndexedLines(vertexBuffer, indexBuffer, static_cast<GLsizei>(indices.size()));
  EXPECT_EQ(pixel(8, 8).r, 255);  // the centre lines cross there
  EXPECT_GT(litPixels(), 30);
  GLint elements = -1;
  // The index buffer binding belongs to the vertex array, so one left behind would affect the
  // caller's own indexed draws.
  glGetVertexArrayiv(m_vao, GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
  EXPECT_EQ(elements, 0);
  // Takes both names by reference and sets them to 0, so they cannot be used after deletion.
  Helper::deleteLineMesh(vertexBuffer, indexBuffer);
  EXPECT_EQ(vertexBuffer, 0u);
  EXPECT_EQ(indexBuffer, 0u);
}

TEST_F(HelperDebugLinesGLTest, ShapesDrawWithoutGlErrors) {
  int axes = 0;
  Helper::drawBoundingBox(cg::BoundingBox(glm::vec3(-0.5f), glm::vec3(0.5f)));
  Helper::drawBox(cg::BoundingBox(glm::vec3(-0.5f), glm::vec3(0.5f)), glm::mat4(1.0f));
  Helper::drawCross(glm::vec3(0), 0.25f);
  Helper::drawArc(glm::mat4(1.0f), 0.5f, 0.0f, 3.0f, 8);
  Helper::drawCircle(glm::mat4(1.0f), 0.5f, 16);
  Helper::drawSpotCone(glm::mat4(1.0f), 0.8f, 0.9f, 16, 4);
  // The callback runs before each axis is drawn and lets the caller put the colour into its own
  // program, as the helper knows no uniform names.
  Helper::drawAxes(glm::mat4(1.0f), 0.9f, [&](const glm::vec4& colour) {
    ++axes;
    m_shader->setUniform("uColor", colour + glm::vec4(0, 0, 0, 1));
  });
  std::vector<glm::vec3> sphere;
  Helper::generateSphereStrip(glm::vec3(0), 0.5f, 32, sphere);
  // 32 steps around need 33 pairs, since the last repeats the first to close the ring: 16 * 33 * 2
  // = 1056 points.
  EXPECT_EQ(sphere.size(), 16u * 33u * 2u) << "16 bands of 33 point pairs, the points drawSphere draws";
  Helper::drawSphere(glm::vec3(0), 0.7f);
  EXPECT_EQ(axes, 3);
  EXPECT_GT(litPixels(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A core profile raises an error for draws without a vertex array. Finding neither an error nor a
// lit texel shows that the helpers return before drawing.
TEST_F(HelperDebugLinesGLTest, NothingDrawnWithoutVertexArray) {
  glBindVertexArray(0);
  Helper::drawLines({{-1.0f, 0.03f, 0}, {1.0f, 0.03f, 0}});
  Helper::drawQuad(glm::vec3(0), glm::vec3(0, 0.5f, 0), glm::vec3(0.5f, 0, 0), true);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(litPixels(), 0);
}

}  // namespace
}  // namespace quillo::gl
