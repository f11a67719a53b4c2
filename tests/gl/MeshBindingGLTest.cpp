/*
 * Draws small meshes into an 8x8 texture and reads single pixels back, so vertex streams, index
 * use and instance data are checked by what reaches the target. A mesh takes its per-vertex data
 * through the update calls and its per-instance colours and matrices through setWorldInstances(),
 * then draws with a shader the caller has built. The remaining tests query GL directly for the
 * attribute layout and for the ownership of the vertex array. The fixture supplies the target, a
 * clear to transparent black and a default shader.
 */
#include "gl/MeshBinding.h"

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Geometry.h"
#include "gl/Shader.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

// A mat4 attribute takes four consecutive locations, so the world matrix fills 4 to 7, the
// previous one 8 to 11, and the colour follows at 12. With uShowPrevious set, the previous
// translation is written out as red and green, which makes that stream visible in a pixel.
const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aWorld;
layout(location = 8) in mat4 aPrevWorld;
layout(location = 12) in vec4 aColor;
uniform int uShowPrevious;
out vec4 vColor;
void main() {
  gl_Position = aWorld * vec4(aPosition, 1.0);
  vColor = uShowPrevious != 0 ? vec4(aPrevWorld[3].xy, 0.0, 1.0) : aColor;
}
)";

const char* kFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Reads the position alone, because the patch test sets no instances.
const char* kPatchVertex = R"(
layout(location = 0) in vec3 aPosition;
void main() { gl_Position = vec4(aPosition, 1.0); }
)";

// With all levels at 1 a patch is not subdivided and comes out as the one triangle that went in.
const char* kPatchControl = R"(
layout(vertices = 3) out;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter[0] = 1.0;
  gl_TessLevelOuter[1] = 1.0;
  gl_TessLevelOuter[2] = 1.0;
  gl_TessLevelInner[0] = 1.0;
}
)";

// Weights the three corners by the barycentric coordinates, which reproduces the input triangle.
const char* kPatchEvaluation = R"(
layout(triangles) in;
void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position
      + gl_TessCoord.z * gl_in[2].gl_Position;
}
)";

const char* kPatchFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0); }
)";

// The left half of clip space, as two triangles.
const std::vector<glm::vec3> kQuad = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
// The same two triangles as kQuad with shared corners: indices 0, 1, 2 and 0, 2, 3. Indexed and
// plain draws must therefore cover the same pixels.
const std::vector<glm::vec3> kQuadCorners = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
const std::vector<std::uint32_t> kQuadIndices = {0, 1, 2, 0, 2, 3};

class MeshBindingGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    glCreateTextures(GL_TEXTURE_2D, 1, &m_target);
    glTextureStorage2D(m_target, 1, GL_RGBA8, 8, 8);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // One pixel per texel: clip x from -1 to 0 falls on columns 0 to 3, and 0 to 1 on columns 4 to
    // 7.
    glViewport(0, 0, 8, 8);
    const float black[4] = {0, 0, 0, 0};
    glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, black);

    m_shader = std::make_unique<Shader>("instances");
    m_shader->addSource(GL_VERTEX_SHADER, kVertex);
    m_shader->addSource(GL_FRAGMENT_SHADER, kFragment);
    ASSERT_TRUE(m_shader->compile(true));
    m_shader->use();
  }

  void TearDown() override {
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_target);
    // The shader has to be released while the context still exists, hence before the base class
    // tears it down.
    m_shader.reset();
    GlTestContext::TearDown();
  }

  // Reads from the texture itself, so the result does not depend on the bound framebuffer. Row 0
  // is the bottom row.
  glm::u8vec4 pixel(int x, int y) const {
    glm::u8vec4 value;
    glGetTextureSubImage(m_target, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, &value);
    return value;
  }

  GLuint m_target = 0;
  GLuint m_framebuffer = 0;
  std::unique_ptr<Shader> m_shader;
};

TEST_F(MeshBindingGLTest, DrawsEveryInstanceWithItsMatrixAndColour) {
  const struct {
    const char* label;
    bool indexed;
  } cases[] = {{"arrays", false}, {"elements", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const float black[4] = {0, 0, 0, 0};
    // Clears again for each case, or the pixels of the first draw would let the second one pass
    // without drawing.
    glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, black);
    MeshBinding mesh;
    if (c.indexed) {
      mesh.updatePositions(kQuadCorners);
      mesh.updateIndices(kQuadIndices);
    } else {
      mesh.updatePositions(kQuad);
    }
    const glm::mat4 left(1.0f);
    // Moves the left half by one unit in clip space, exactly onto the right half.
    const glm::mat4 right = glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0));
    mesh.setWorldInstances({{1, 0, 0, 1}, {0, 1, 0, 1}}, {left, right});
    ASSERT_TRUE(mesh.draw(*m_shader));
    EXPECT_EQ(pixel(1, 4), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(pixel(6, 4), glm::u8vec4(0, 255, 0, 255));
    GLint vao = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    // Drawing must leave no vertex array bound, as later GL calls could otherwise change this
    // mesh's state.
    EXPECT_EQ(vao, 0);
  }
}

TEST_F(MeshBindingGLTest, PreviousMatricesDefaultToTheCurrentOnes) {
  MeshBinding mesh;
  mesh.updatePositions(kQuad);
  m_shader->setUniform("uShowPrevious", 1);
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.25f, 0));
  mesh.setWorldInstances({{1, 1, 1, 1}}, {world});
  ASSERT_TRUE(mesh.draw(*m_shader));
  // With no previous matrices given, the current translation shows up: 0.5 * 255 rounds to 128 and
  // 0.25 * 255 to 64.
  EXPECT_EQ(pixel(3, 4), glm::u8vec4(128, 64, 0, 255));

  // Now the two differ. The quad still sits where world puts it, and its colour comes from the
  // translation (1, 0), so red is 255 and green 0.
  const glm::mat4 previous = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0));
  mesh.setWorldInstances({{1, 1, 1, 1}}, {world}, {previous});
  ASSERT_TRUE(mesh.draw(*m_shader));
  EXPECT_EQ(pixel(3, 4), glm::u8vec4(255, 0, 0, 255));
}

TEST_F(MeshBindingGLTest, ShortInstanceStreamsArePadded) {
  kalvo::test::LogCapture capture;
  MeshBinding mesh;
  mesh.updatePositions(kQuad);
  const glm::mat4 right = glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0));
  // Two matrices but one colour: the matrices decide the instance count and the colour stream is
  // filled up to it.
  mesh.setWorldInstances({{1, 0, 0, 1}}, {glm::mat4(1.0f), right});
  EXPECT_TRUE(capture.contains(Level::Warning, "Instance streams differ in length (2 matrices, 0 previous, 1 colours)"));
  EXPECT_EQ(mesh.getInstanceCount(), 2u);
  ASSERT_TRUE(mesh.draw(*m_shader));
  EXPECT_EQ(pixel(1, 4), glm::u8vec4(255, 0, 0, 255));
  EXPECT_EQ(pixel(6, 4), glm::u8vec4(255, 255, 255, 255));  // the missing colour reads white
}

TEST_F(MeshBindingGLTest, EmptyIndicesSwitchToArrays) {
  MeshBinding mesh;
  mesh.updatePositions(kQuad);
  // These three indices name the first triangle alone. Were they still in use after the empty
  // update, pixel (0, 7) would stay black.
  mesh.updateIndices(std::vector<std::uint32_t>{0, 1, 2});
  EXPECT_EQ(mesh.getIndexCount(), 3u);
  mesh.updateIndices({});
  EXPECT_EQ(mesh.getIndexCount(), 0u);
  mesh.setWorldInstances({{0, 0, 1, 1}}, {glm::mat4(1.0f)});
  ASSERT_TRUE(mesh.draw(*m_shader));
  // Both triangles drawn: the second one covers the top-left corner.
  EXPECT_EQ(pixel(0, 7), glm::u8vec4(0, 0, 255, 255));
}

TEST_F(MeshBindingGLTest, UpdatesFromGeometry) {
  cg::Geometry geometry;
  geometry.resizeVertices(4).assign(kQuadCorners.begin(), kQuadCorners.end());
  geometry.resizeIndices(6).assign(kQuadIndices.begin(), kQuadIndices.end());
  MeshBinding mesh;
  mesh.updateFromGeometry(&geometry);
  // A null geometry is ignored and keeps the earlier data, as the counts below show.
  mesh.updateFromGeometry(nullptr);
  EXPECT_EQ(mesh.getVertexCount(), 4u);
  EXPECT_EQ(mesh.getIndexCount(), 6u);
  mesh.setWorldInstances({{1, 0, 1, 1}}, {glm::mat4(1.0f)});
  ASSERT_TRUE(mesh.draw(*m_shader));
  EXPECT_EQ(pixel(0, 7), glm::u8vec4(255, 0, 255, 255));
}

TEST_F(MeshBindingGLTest, ShaderThatDoesNotValidateDrawsNothing) {
  Shader unbuilt("unbuilt");
  MeshBinding mesh;
  mesh.updatePositions(kQuad);
  mesh.setWorldInstances({{1, 0, 0, 1}}, {glm::mat4(1.0f)});
  kalvo::test::LogCapture capture;
  // The fixture's program is still current, so a draw issued despite the failed validation could
  // colour the pixel.
  EXPECT_FALSE(mesh.draw(unbuilt));
  EXPECT_EQ(pixel(1, 4), glm::u8vec4(0, 0, 0, 0));
  EXPECT_TRUE(capture.contains(Level::Warning, "Shader Validation failed"));
}

TEST_F(MeshBindingGLTest, DrawsPatchesOfThreeVertices) {
  Shader patches("patches");
  patches.addSource(GL_VERTEX_SHADER, kPatchVertex);
  patches.addSource(GL_TESS_CONTROL_SHADER, kPatchControl);
  patches.addSource(GL_TESS_EVALUATION_SHADER, kPatchEvaluation);
  patches.addSource(GL_FRAGMENT_SHADER, kPatchFragment);
  ASSERT_TRUE(patches.compile(true));
  patches.use();
  // Set to a wrong size on purpose, so the 3 read back afterwards must come from drawPatches().
  glPatchParameteri(GL_PATCH_VERTICES, 4);
  MeshBinding mesh;
  mesh.updatePositions(kQuadCorners);
  mesh.updateIndices(kQuadIndices);
  // Six indices make two patches of three. Pixel (1, 4) and the corner (0, 7) are both covered,
  // while the right half stays clear.
  mesh.drawPatches(patches);
  GLint vertices = 0;
  glGetIntegerv(GL_PATCH_VERTICES, &vertices);
  EXPECT_EQ(vertices, 3);
  EXPECT_EQ(pixel(1, 4), glm::u8vec4(0, 0, 255, 255));
  EXPECT_EQ(pixel(0, 7), glm::u8vec4(0, 0, 255, 255));
  EXPECT_EQ(pixel(6, 4), glm::u8vec4(0, 0, 0, 0));
}

// The attribute layout is the contract with the vertex shaders of the data folder.
TEST_F(MeshBindingGLTest, VertexLayoutIsTheShaderContract) {
  // Matrix columns are vec4 of 16 bytes, so location 6, the third column of the first matrix,
  // starts at 2 * 16 = 32 within a stride of 64. Divisor 0 advances per vertex and 1 per instance.
  const struct {
    GLuint location;
    GLint components, relativeOffset, stride, divisor;
  } layout[] = {
      {0, 3, 0, 12, 0},  {1, 2, 0, 8, 0},   {2, 3, 0, 12, 0},  {3, 4, 0, 16, 0},  {4, 4, 0, 64, 1},
      {5, 4, 16, 64, 1}, {6, 4, 32, 64, 1}, {7, 4, 48, 64, 1}, {8, 4, 0, 64, 1},  {9, 4, 16, 64, 1},
      {10, 4, 32, 64, 1}, {11, 4, 48, 64, 1}, {12, 4, 0, 16, 1},
  };
  MeshBinding mesh;
  const auto attribute = [&](GLuint location, GLenum name) {
    GLint value = -1;
    glGetVertexArrayIndexediv(mesh.getVao(), location, name, &value);
    return value;
  };
  // Stride and buffer belong to the attribute's vertex buffer binding.
  const auto binding = [&](GLuint location, GLenum name) {
    // glGetVertexAttribiv and the indexed query read the bound vertex array, unlike the direct
    // query above, so the mesh must be bound first. The attribute yields its binding index, and
    // that index yields the stride or buffer.
    mesh.bindVao();
    GLint index = -1;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_BINDING, &index);
    GLint value = -1;
    glGetIntegeri_v(name, static_cast<GLuint>(index), &value);
    glBindVertexArray(0);
    return value;
  };
  const auto buffer = [&](GLuint location) { return binding(location, GL_VERTEX_BINDING_BUFFER); };
  // Locations 4 to 12 are the instance streams. The vertex streams 0 to 3 are filled by the
  // updates below before they are checked.
  for (GLuint location = 4; location <= 12; ++location) {
    SCOPED_TRACE(location);
    EXPECT_NE(buffer(location), 0) << "instance streams have their buffer before any instance is set";
  }
  mesh.updatePositions(kQuadCorners);
  mesh.updateTexcoords(std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  mesh.updateNormals(std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)));
  mesh.updateTangents(std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, 1)));
  for (const auto& row : layout) {
    SCOPED_TRACE(row.location);
    EXPECT_EQ(attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    EXPECT_EQ(attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), row.components);
    EXPECT_EQ(attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
    EXPECT_EQ(attribute(row.location, GL_VERTEX_ATTRIB_RELATIVE_OFFSET), row.relativeOffset);
    EXPECT_EQ(binding(row.location, GL_VERTEX_BINDING_STRIDE), row.stride);
    EXPECT_EQ(attribute(row.location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), row.divisor);
    EXPECT_NE(buffer(row.location), 0);
  }
}

TEST_F(MeshBindingGLTest, OwnsItsNamesUntilTheLastHolder) {
  auto mesh = std::make_unique<MeshBinding>();
  const GLuint vao = mesh->getVao();
  EXPECT_TRUE(glIsVertexArray(vao));
  MeshBinding moved(std::move(*mesh));
  // The moved-from mesh gives up its name and holds 0, so destroying it next must not delete the
  // array the new holder uses.
  EXPECT_EQ(mesh->getVao(), 0u);
  mesh.reset();
  EXPECT_TRUE(glIsVertexArray(vao));
  EXPECT_EQ(moved.getVao(), vao);
  moved.setId(3);
  EXPECT_EQ(moved.toString().rfind("3 MeshBinding: (VAO:" + std::to_string(vao) + " VBOpos: ", 0), 0u);
  // The text ends in two spaces after the semicolon, four characters in total.
  EXPECT_EQ(moved.toString().substr(moved.toString().size() - 4), ");  ");
}

}  // namespace
}  // namespace quillo::gl
