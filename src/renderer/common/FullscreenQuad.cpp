/*
 * Supplies the shared geometry for screen-space passes and cube draws, along with a textured blit
 * and a direct texel copy. initialize creates both quads, the blit shader and its sampler, and has
 * to run before the quads are drawn; the cube builds itself on first use. render and renderNdc
 * leave the program and viewport to the caller, while renderTexture sets its own program and ends
 * in render. The draw methods unbind their vertex array afterwards. cleanup zeroes the GL names,
 * so initialize can build everything again.
 */
#include "renderer/common/FullscreenQuad.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gl/Helper.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/ShapeMesh.h"
#include "renderer/constants/SamplerDefinitions.h"

namespace pryden {

namespace {

// Two counter-clockwise triangles that share the diagonal from top left to bottom right; the
// texture coordinates below follow the same vertex order.
constexpr std::array<float, 18> kQuadPositions = {-1, 1, 0, -1, -1, 0, 1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
constexpr std::array<float, 12> kQuadTexcoords = {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1};
// Each vertex is x, y, z, u, v. The strip order is top left, bottom left, top right, bottom right,
// which covers the same square with four vertices.
constexpr std::array<float, 20> kNdcVertices = {-1, 1, 0, 0, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0};

template <std::size_t N>
GLuint makeStaticBuffer(const std::array<float, N>& values) {
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferData(buffer, static_cast<GLsizeiptr>(sizeof(values)), values.data(), GL_STATIC_DRAW);
  return buffer;
}

// The offset counts bytes from the start of a vertex within its binding, which lets two attributes
// share one interleaved buffer.
void setAttribute(GLuint vertexArray, GLuint attribute, GLuint binding, GLint components, GLuint offset) {
  glVertexArrayAttribFormat(vertexArray, attribute, components, GL_FLOAT, GL_FALSE, offset);
  glVertexArrayAttribBinding(vertexArray, attribute, binding);
  glEnableVertexArrayAttrib(vertexArray, attribute);
}

// Deletes through the callback, then reports any GL error pending at that point, whatever raised it.
template <typename Delete>
void deleteChecked(GLuint& name, Delete deleteName, const char* what) {
  deleteName(1, &name);
  if (quillo::gl::Helper::hasError()) {
    LOG(WARNING) << "[FullscreenQuad] " << quillo::gl::Helper::getErrorString(what);
  }
  // A zero name tells the create methods that nothing is left to replace, and GL ignores a
  // deletion of 0.
  name = 0;
}

}  // namespace

glm::ivec2 FullscreenQuad::blitTaps(glm::ivec2 textureSize, glm::ivec2 viewportSize) {
  if (textureSize == viewportSize) {
    return {0, 0};
  }
  glm::ivec2 taps{1, 1};
  for (int axis = 0; axis < 2; ++axis) {
    // An enlarged axis keeps 1 tap, and so does an empty viewport, which would otherwise divide by
    // zero.
    if (viewportSize[axis] > 0 && textureSize[axis] > viewportSize[axis]) {
      const float texelsPerPixel = static_cast<float>(textureSize[axis]) / static_cast<float>(viewportSize[axis]);
      // The small subtraction keeps float noise just above a whole ratio from adding a tap. 1920
      // texels over 960 pixels give ceil(1.999) = 2, 1500 over 1000 give 2, and 4096 over 256
      // would give 16 but is held at 8.
      taps[axis] = std::clamp(static_cast<int>(std::ceil(texelsPerPixel - 1e-3f)), 1, kMaxBlitTaps);
    }
  }
  return taps;
}

bool FullscreenQuad::copyTexels(const quillo::gl::Texture& source, const quillo::gl::Texture& destination) {
  // The copy moves raw texels without scaling or conversion, hence the demand for equal formats
  // and sizes.
  const bool isCopyable = source.getFormat().target == GL_TEXTURE_2D &&
                          destination.getFormat().target == GL_TEXTURE_2D &&
                          source.getFormat().internalFormat == destination.getFormat().internalFormat &&
                          source.getWidth() == destination.getWidth() && source.getHeight() == destination.getHeight();
  if (!isCopyable) {
    return false;
  }
  glCopyImageSubData(source.getTextureId(), GL_TEXTURE_2D, 0, 0, 0, 0, destination.getTextureId(), GL_TEXTURE_2D, 0,
                     0, 0, 0, source.getWidth(), source.getHeight(), 1);
  return true;
}

FullscreenQuad& FullscreenQuad::instance() {
  // Constructed on the first call and without GL work, so a context is needed only from initialize
  // on.
  static FullscreenQuad quad;
  return quad;
}

FullscreenQuad::FullscreenQuad() = default;

FullscreenQuad::~FullscreenQuad() {
  // Program exit: the context may be gone, so the names are forgotten, not deleted.
  (void)m_blitShader.release();
  (void)m_blitSampler.release();
}

void FullscreenQuad::initialize() {
  createQuadBuffers();
  createNdcQuadBuffers();
  m_blitShader = quillo::gl::Shader::createFromFiles("Blit Composite Shader", "data/fullscreen.vs",
                                                     "data/basicTexture.fs", {}, {});
  (void)quillo::gl::Shader::loadAndCompile(m_blitShader.get(), false);
  m_blitSampler = std::make_unique<quillo::gl::SamplerState>(samplers::clampToEdgeLinearSampler());
}

void FullscreenQuad::createQuadBuffers() {
  // Calling initialize again deletes the earlier names first, since overwriting them would leak
  // the GL objects.
  if (m_quadVertexArray != 0) {
    cleanupQuadBufferBindings();
  }
  glCreateVertexArrays(1, &m_quadVertexArray);
  glObjectLabel(GL_VERTEX_ARRAY, m_quadVertexArray, -1, "FxQuad:VAO");
  m_quadPositionBuffer = makeStaticBuffer(kQuadPositions);
  m_quadTexcoordBuffer = makeStaticBuffer(kQuadTexcoords);
  // Strides in bytes: three floats per position make 12, two per texture coordinate make 8.
  glVertexArrayVertexBuffer(m_quadVertexArray, 0, m_quadPositionBuffer, 0, 12);
  glVertexArrayVertexBuffer(m_quadVertexArray, 1, m_quadTexcoordBuffer, 0, 8);
  setAttribute(m_quadVertexArray, 0, 0, 3, 0);
  setAttribute(m_quadVertexArray, 1, 1, 2, 0);
}

void FullscreenQuad::createNdcQuadBuffers() {
  if (m_ndcVertexArray != 0) {
    cleanupNdcQuadBufferBindings();
  }
  glCreateVertexArrays(1, &m_ndcVertexArray);
  glObjectLabel(GL_VERTEX_ARRAY, m_ndcVertexArray, -1, "FxQuad:NDC_VAO");
  m_ndcBuffer = makeStaticBuffer(kNdcVertices);
  // Five floats make a stride of 20 bytes. Both attributes read binding 0, with the texture
  // coordinates starting after the 12 bytes of position.
  glVertexArrayVertexBuffer(m_ndcVertexArray, 0, m_ndcBuffer, 0, 20);
  setAttribute(m_ndcVertexArray, 0, 0, 3, 0);
  setAttribute(m_ndcVertexArray, 1, 0, 2, 12);
}

void FullscreenQuad::render() const {
  glBindVertexArray(m_quadVertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

void FullscreenQuad::renderNdc() const {
  glBindVertexArray(m_ndcVertexArray);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
}

void FullscreenQuad::renderTexture(const quillo::gl::Texture* texture) const {
  if (texture == nullptr || m_blitShader == nullptr) {
    return;
  }
  // The program has to be current before the uTaps uniform is set, because glUniform2i writes to
  // the program in use.
  m_blitShader->use();
  m_blitShader->setTexture("uDiffuseTexture", texture->getTextureId(), texture->getFormat().target, 0,
                           m_blitSampler.get());
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  // Entries 2 and 3 of the viewport are its width and height, so the caller must set the viewport
  // before the blit for the taps to fit the target.
  const glm::ivec2 taps = blitTaps({texture->getWidth(), texture->getHeight()}, {viewport[2], viewport[3]});
  glUniform2i(m_blitShader->getUniformLocation("uTaps"), taps.x, taps.y);
  render();
}

void FullscreenQuad::cleanup() {
  cleanupQuadBufferBindings();
  cleanupNdcQuadBufferBindings();
  m_blitShader.reset();
  m_blitSampler.reset();
}

void FullscreenQuad::cleanupQuadBufferBindings() {
  deleteChecked(m_quadPositionBuffer, glDeleteBuffers, ": FxQuad:Position_VBO");
  deleteChecked(m_quadTexcoordBuffer, glDeleteBuffers, ": FxQuad:Uv_VBO");
  deleteChecked(m_quadVertexArray, glDeleteVertexArrays, ": FxQuad:VAO");
}

void FullscreenQuad::cleanupNdcQuadBufferBindings() {
  deleteChecked(m_ndcBuffer, glDeleteBuffers, ": FxQuad:NDC_VBO");
  deleteChecked(m_ndcVertexArray, glDeleteVertexArrays, ": FxQuad:NDC_VAO");
}

CubeMesh& CubeMesh::instance() {
  static CubeMesh cube;
  return cube;
}

void CubeMesh::render() {
  // The vertex array name doubles as the built flag; release zeroes it, which makes the next draw
  // upload the cube again.
  if (m_vertexArray == 0) {
    const std::vector<glm::vec3> positions = generateCubePositions();
    glCreateBuffers(1, &m_vertexBuffer);
    glNamedBufferData(m_vertexBuffer, static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec3)),
                      positions.data(), GL_STATIC_DRAW);
    glCreateVertexArrays(1, &m_vertexArray);
    glObjectLabel(GL_VERTEX_ARRAY, m_vertexArray, -1, "CubeMesh");
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_vertexBuffer, 0, 12);
    setAttribute(m_vertexArray, 0, 0, 3, 0);
  }
  glBindVertexArray(m_vertexArray);
  // Six faces of two triangles with three vertices each make 36.
  glDrawArrays(GL_TRIANGLES, 0, 36);
  glBindVertexArray(0);
}

void CubeMesh::release() {
  if (m_vertexBuffer != 0) {
    glDeleteBuffers(1, &m_vertexBuffer);
    m_vertexBuffer = 0;
  }
  if (m_vertexArray != 0) {
    glDeleteVertexArrays(1, &m_vertexArray);
    m_vertexArray = 0;
  }
}

}  // namespace pryden
