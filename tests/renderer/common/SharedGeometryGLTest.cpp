/*
 * Checks the geometry that renderers share by reading it back from GL: buffer contents, vertex
 * array layouts and the number of triangles a draw yields. Small helpers do the reading, and
 * expectShapeBuffers combines them for the scene shapes. The fixture switches rasterisation off,
 * so draws can be counted without producing pixels; the blit test switches it on again because it
 * compares colours. FullscreenQuad and CubeMesh are shared instances, so each test that fills one
 * also empties it before it ends.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "detail/SourceDataGLTest.h"
#include "gl/Helper.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/common/ShapeMesh.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Sizes the result from what GL reports and not from what the test expects, so a buffer that is
// too long or too short fails the comparison as well. The named calls leave the buffer bindings
// alone.
template <typename T>
std::vector<T> readBuffer(GLuint buffer) {
  GLint64 size = 0;
  glGetNamedBufferParameteri64v(buffer, GL_BUFFER_SIZE, &size);
  std::vector<T> values(static_cast<std::size_t>(size) / sizeof(T));
  glGetNamedBufferSubData(buffer, 0, size, values.data());
  return values;
}

// The vertex buffers are compared as tightly packed floats, so vectors are unrolled in the same x,
// y, z order.
std::vector<float> flatten(const std::vector<glm::vec3>& values) {
  std::vector<float> flat;
  for (const auto& v : values) {
    flat.insert(flat.end(), {v.x, v.y, v.z});
  }
  return flat;
}

std::vector<float> flatten(const std::vector<glm::vec2>& values) {
  std::vector<float> flat;
  for (const auto& v : values) {
    flat.insert(flat.end(), {v.x, v.y});
  }
  return flat;
}

// The first four values belong to the attribute itself. Stride and buffer belong to the binding
// point it reads through, whose index is in binding.
struct AttributeState {
  GLint enabled;
  GLint size;
  GLint binding;
  GLint relativeOffset;
  GLint stride;
  GLint buffer;
};

AttributeState attribute(GLuint vertexArray, GLuint index) {
  AttributeState s{};
  glGetVertexArrayIndexediv(vertexArray, index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.enabled);
  glGetVertexArrayIndexediv(vertexArray, index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.size);
  glGetVertexArrayIndexediv(vertexArray, index, GL_VERTEX_ATTRIB_BINDING, &s.binding);
  glGetVertexArrayIndexediv(vertexArray, index, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &s.relativeOffset);
  // Stride and buffer belong to the binding the attribute reads from; GL answers them only for the
  // bound vertex array.
  glBindVertexArray(vertexArray);
  glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, static_cast<GLuint>(s.binding), &s.stride);
  glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, static_cast<GLuint>(s.binding), &s.buffer);
  // No vertex array stays bound, so a later draw that works must have bound its own.
  glBindVertexArray(0);
  return s;
}

// Counts the triangles a draw produces.
template <typename Draw>
GLuint64 primitivesOf(Draw draw) {
  GLuint query = 0;
  // This query counts primitives before rasterisation, so it still works while the fixture
  // discards them all.
  glCreateQueries(GL_PRIMITIVES_GENERATED, 1, &query);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  draw();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint64 count = 0;
  // Asking for GL_QUERY_RESULT waits until the GPU has the answer, so no separate flush or polling
  // is needed.
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
  glDeleteQueries(1, &query);
  return count;
}

class SharedGeometryGLTest : public test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    // Any program will do for counting primitives: rasterisation is off.
    m_program = quillo::gl::Shader::createFromFiles("counter", "data/fullscreen.vs", "data/basicTexture.fs", {}, {});
    ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(m_program.get(), true));
    // The program has to stay current for the whole test, because the shapes' draws are counted
    // with whatever program is in use.
    m_program->use();
    glEnable(GL_RASTERIZER_DISCARD);
  }
  void TearDown() override {
    glDisable(GL_RASTERIZER_DISCARD);
    // GL puts off deleting a program that is still current, so it is taken out of use before its
    // owner is reset.
    glUseProgram(0);
    m_program.reset();
    SourceDataGLTest::TearDown();
  }
  std::unique_ptr<quillo::gl::Shader> m_program;
};

// Compares a shape with the mesh it was built from, then releases it. The shape must have been
// created with both texture coordinates and normals, since all three attributes are checked, and
// it is empty when this returns.
template <typename Shape>
void expectShapeBuffers(Shape& shape, const ShapeMesh& mesh, GLuint64 triangles) {
  const DrawableBuffers& buffers = shape.getBuffers();
  EXPECT_EQ(readBuffer<float>(buffers.getPositionBuffer()), flatten(mesh.positions));
  EXPECT_EQ(readBuffer<float>(buffers.getTexcoordBuffer()), flatten(mesh.texcoords));
  EXPECT_EQ(readBuffer<float>(buffers.getNormalBuffer()), flatten(mesh.normals));
  GLint usage = 0;
  glGetNamedBufferParameteriv(buffers.getPositionBuffer(), GL_BUFFER_USAGE, &usage);
  EXPECT_EQ(usage, GL_STATIC_DRAW);
  // A shape is counted in one of two ways: without indices by its vertex count, with indices by
  // its index count, which leaves the vertex count at 0.
  if (mesh.indices.empty()) {
    EXPECT_FALSE(buffers.isIndexed());
    EXPECT_EQ(buffers.getIndexBuffer(), 0u);
    EXPECT_EQ(buffers.getVertexCount(), mesh.positions.size());
  } else {
    EXPECT_TRUE(buffers.isIndexed());
    EXPECT_EQ(buffers.getVertexCount(), 0u);
    EXPECT_EQ(readBuffer<std::uint32_t>(buffers.getIndexBuffer()), mesh.indices);
    GLint elementBuffer = 0;
    // The element buffer binding is stored in the vertex array. Without it there, binding the
    // vertex array alone would not give an indexed draw its indices.
    glGetVertexArrayiv(buffers.getVertexArray(), GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(static_cast<GLuint>(elementBuffer), buffers.getIndexBuffer());
  }
  // Attribute 0 is the position, 1 the texture coordinate and 2 the normal. Each one has its own
  // buffer and a binding point of the same number.
  const GLuint expectedBuffers[3] = {buffers.getPositionBuffer(), buffers.getTexcoordBuffer(), buffers.getNormalBuffer()};
  const GLint sizes[3] = {3, 2, 3};
  for (GLuint i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const AttributeState state = attribute(buffers.getVertexArray(), i);
    EXPECT_EQ(state.enabled, GL_TRUE);
    EXPECT_EQ(state.size, sizes[i]);
    EXPECT_EQ(state.binding, static_cast<GLint>(i));
    // Four bytes per float and no padding give strides of 12, 8 and 12.
    EXPECT_EQ(state.stride, sizes[i] * 4);
    EXPECT_EQ(static_cast<GLuint>(state.buffer), expectedBuffers[i]);
  }
  EXPECT_EQ(primitivesOf([&] { shape.draw(); }), triangles);
  shape.release();
  // The reference taken at the top still belongs to the shape, so it shows the state after the
  // release.
  EXPECT_EQ(buffers.getVertexArray(), 0u);
  EXPECT_EQ(buffers.getIndexCount(), 0u);
  // Drawing a released shape has to be harmless and produce nothing.
  EXPECT_EQ(primitivesOf([&] { shape.draw(); }), 0u);
}

TEST_F(SharedGeometryGLTest, SceneDrawablesHoldTheirShapesExactly) {
  {
    // The inner scope ends the quad's life before the next check, which expects the instance
    // pointer to go back to null with it.
    SceneQuad quad;
    EXPECT_EQ(SceneQuad::instance(), &quad);
    quad.createGeometry(true, true);
    expectShapeBuffers(quad, generateQuadMesh(), 2);
  }
  EXPECT_EQ(SceneQuad::instance(), nullptr);
  SceneDisk disk;
  disk.createGeometry(true, true);
  expectShapeBuffers(disk, generateDiskMesh(48, 1.0f, 1.0f), 48);
  SceneSphere sphere;
  sphere.createGeometry(true, true);
  // Each of the 36 * 36 cells gives two triangles, 2592 in all.
  expectShapeBuffers(sphere, generateSphereMesh(36, 36), 36 * 36 * 2);
}

TEST_F(SharedGeometryGLTest, OptionalBuffersAreMadeOnlyWhenAsked) {
  SceneDisk disk;
  disk.createGeometry(false, false);
  const DrawableBuffers& buffers = disk.getBuffers();
  EXPECT_NE(buffers.getPositionBuffer(), 0u);
  EXPECT_EQ(buffers.getTexcoordBuffer(), 0u);
  EXPECT_EQ(buffers.getNormalBuffer(), 0u);
  EXPECT_NE(buffers.getIndexBuffer(), 0u);
  // With no buffer behind them, attributes 1 and 2 also have to stay disabled in the vertex array.
  EXPECT_EQ(attribute(buffers.getVertexArray(), 1).enabled, GL_FALSE);
  EXPECT_EQ(attribute(buffers.getVertexArray(), 2).enabled, GL_FALSE);
  disk.release();
}

TEST_F(SharedGeometryGLTest, FullscreenQuadBuffersAndLayouts) {
  FullscreenQuad& quad = FullscreenQuad::instance();
  quad.initialize();
  EXPECT_EQ(readBuffer<float>(quad.getQuadPositionBuffer()),
            (std::vector<float>{-1, 1, 0, -1, -1, 0, 1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}));
  // Here v is 1 at the top edge, the opposite of the quad from generateQuadMesh, so the two are
  // not interchangeable for textured draws.
  EXPECT_EQ(readBuffer<float>(quad.getQuadTexcoordBuffer()), (std::vector<float>{0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1}));
  // Four vertices of x, y, z, u, v are interleaved in strip order: top left, bottom left, top
  // right, bottom right. Five floats give the stride of 20 checked below, and u starts after three
  // of them, at byte 12.
  EXPECT_EQ(readBuffer<float>(quad.getNdcBuffer()),
            (std::vector<float>{-1, 1, 0, 0, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0}));
  const AttributeState position = attribute(quad.getQuadVertexArray(), 0);
  const AttributeState texcoord = attribute(quad.getQuadVertexArray(), 1);
  EXPECT_EQ(position.stride, 12);
  EXPECT_EQ(texcoord.stride, 8);
  EXPECT_EQ(static_cast<GLuint>(texcoord.buffer), quad.getQuadTexcoordBuffer());
  const AttributeState ndcPosition = attribute(quad.getNdcVertexArray(), 0);
  const AttributeState ndcTexcoord = attribute(quad.getNdcVertexArray(), 1);
  EXPECT_EQ(ndcPosition.stride, 20);
  EXPECT_EQ(ndcTexcoord.stride, 20);
  EXPECT_EQ(ndcTexcoord.relativeOffset, 12);
  EXPECT_EQ(ndcTexcoord.size, 2);
  // Both versions cover the screen with two triangles, one from six separate vertices and the
  // other from four shared ones.
  EXPECT_EQ(primitivesOf([&] { quad.render(); }), 2u);
  EXPECT_EQ(primitivesOf([&] { quad.renderNdc(); }), 2u);
  ASSERT_NE(quad.getBlitShader(), nullptr);
  EXPECT_TRUE(quad.getBlitShader()->isReady());
  ASSERT_NE(quad.getBlitSampler(), nullptr);
  EXPECT_EQ(quad.getBlitSampler()->getDesc().name, "ClampToEdgeLinearSampler");
  quad.cleanup();
  EXPECT_EQ(quad.getQuadVertexArray(), 0u);
  EXPECT_EQ(quad.getNdcBuffer(), 0u);
  EXPECT_EQ(quad.getBlitShader(), nullptr);
}

TEST_F(SharedGeometryGLTest, RenderTextureWithoutTextureDrawsNothing) {
  FullscreenQuad& quad = FullscreenQuad::instance();
  quad.initialize();
  // Program 0 is a known starting point. If it is still current afterwards, the null texture was
  // turned away before the blit shader was put to use.
  glUseProgram(0);
  EXPECT_EQ(primitivesOf([&] { quad.renderTexture(nullptr); }), 0u);
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  quad.cleanup();
}

// The blit copies at the texture's own size texel for texel (a spike beside zeros leaks nothing),
// averages every covered texel into a smaller target (a one-texel stripe of period 4 becomes its
// mean, where one filtered read per pixel would see 0 or 1) and interpolates into a larger one.
TEST_F(SharedGeometryGLTest, RenderTextureCopiesExactlyAndFiltersBySize) {
  // Pixels are read back here, so the discard set by the fixture has to be lifted first.
  glDisable(GL_RASTERIZER_DISCARD);
  FullscreenQuad& quad = FullscreenQuad::instance();
  quad.initialize();
  // The blit draws with this shader, so the test waits for it to finish building before the first
  // case.
  kalvo::test::waitUntilReady(quad.getBlitShader());
  // Lambdas without captures turn into these function pointers, so each case carries its own
  // source pattern and expected result. In the doubling case target column 3 samples at 3.5 * 0.5
  // - 0.5 = 1.25, while column 0 gives -0.25 and is clamped to 0.
  struct Case {
    const char* name;
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
    float (*source)(int, int);
    float (*expected)(int, int);
    float tolerance;
  } cases[] = {
      {"same size", 16, 8, 16, 8, [](int x, int y) { return x == 5 && y == 3 ? 1.0e4f : 0.001f * x; },
       [](int x, int y) { return x == 5 && y == 3 ? 1.0e4f : 0.001f * x; }, 0.0f},
      {"a quarter wide", 16, 8, 4, 8, [](int x, int) { return x % 4 == 1 ? 1.0f : 0.0f; },
       [](int, int) { return 0.25f; }, 1e-5f},
      {"half in both axes", 16, 8, 8, 4, [](int x, int y) { return static_cast<float>((x + y) % 2); },
       [](int, int) { return 0.5f; }, 1e-5f},
      {"twice as large", 4, 4, 8, 8, [](int x, int) { return static_cast<float>(x); },
       // Bilinear between texel centres, clamped at the edges.
       [](int x, int) { return std::clamp((static_cast<float>(x) + 0.5f) * 0.5f - 0.5f, 0.0f, 3.0f); }, 1e-3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quillo::gl::TextureFormat rgba32f;
    rgba32f.generateMipmaps = false;
    rgba32f.internalFormat = GL_RGBA32F;
    rgba32f.pixelFormat = GL_RGBA;
    rgba32f.dataType = GL_FLOAT;
    const auto value = c.source;
    const auto source = kalvo::test::makeRgbaTexture(c.sourceWidth, c.sourceHeight, rgba32f, [value](int x, int y) {
      return glm::vec4(value(x, y), 1.0f, 0.0f, 1.0f);
    });
    GLuint target = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    glTextureStorage2D(target, 1, GL_RGBA32F, c.targetWidth, c.targetHeight);
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The viewport spans the whole target, so every pixel that is compared has been drawn.
    glViewport(0, 0, c.targetWidth, c.targetHeight);
    quad.renderTexture(source.get());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<float> read(static_cast<std::size_t>(4 * c.targetWidth * c.targetHeight));
    // The size is in bytes: four per float, with four floats per pixel already counted in read.
    glGetTextureImage(target, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(read.size() * 4), read.data());
    for (int y = 0; y < c.targetHeight; ++y) {
      for (int x = 0; x < c.targetWidth; ++x) {
        const float red = read[static_cast<std::size_t>(4 * (y * c.targetWidth + x))];
        // The same-size case has a tolerance of 0, so even the slightest filtering next to the
        // spike of 10000 would fail.
        EXPECT_NEAR(red, c.expected(x, y), c.tolerance) << x << ", " << y;
      }
    }
    // These are bare GL names with no owning object, so each case deletes its own.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
  }
  quad.cleanup();
}

// A copy without a draw happens only between 2D textures of one format and one size; anything else
// is refused and leaves the destination as it was, for the caller to draw.
TEST_F(SharedGeometryGLTest, TexelCopyOnlyBetweenTexturesOfOneFormatAndSize) {
  const auto format = [](GLenum internalFormat) {
    quillo::gl::TextureFormat f;
    f.generateMipmaps = false;
    f.internalFormat = internalFormat;
    f.pixelFormat = GL_RGBA;
    f.dataType = GL_FLOAT;
    return f;
  };
  const auto source = kalvo::test::makeRgbaTexture(8, 4, format(GL_RGBA32F), [](int x, int y) {
    // The red spike marks a single texel and green has a different value in each column, so a
    // shifted or partial copy would not match.
    return glm::vec4(1.0e4f * static_cast<float>(x == 3 && y == 1), 0.001f * static_cast<float>(x), 0.0f, 1.0f);
  });
  const struct {
    const char* name;
    int width, height;
    GLenum internalFormat;
    bool copies;
  } cases[] = {
      {"same format and size", 8, 4, GL_RGBA32F, true},
      {"wider", 16, 4, GL_RGBA32F, false},
      {"another format", 8, 4, GL_RGBA16F, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The uniform 0.5 occurs nowhere in the source, so it shows whether a refused copy really left
    // the destination alone.
    const auto destination = kalvo::test::makeRgbaTexture(c.width, c.height, format(c.internalFormat),
                                                          [](int, int) { return glm::vec4(0.5f); });
    EXPECT_EQ(FullscreenQuad::copyTexels(*source, *destination), c.copies);
    const auto copied = kalvo::test::readRgbaTexels(*destination);
    const auto original = kalvo::test::readRgbaTexels(*source);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // The source is 8 texels wide, hence y * 8. The wider case never evaluates this index,
        // which would run past the source's 32 texels.
        const glm::vec4 want = c.copies ? original[static_cast<std::size_t>(y * 8 + x)] : glm::vec4(0.5f);
        EXPECT_EQ(copied[static_cast<std::size_t>(y * c.width + x)], want) << x << ", " << y;
      }
    }
  }
}

TEST_F(SharedGeometryGLTest, ErrorPendingBeforeCleanupIsReportedOnTheFirstDeletion) {
  FullscreenQuad& quad = FullscreenQuad::instance();
  quad.initialize();
  kalvo::test::LogCapture capture;
  glEnable(0xFFFF);  // leaves GL_INVALID_ENUM behind
  // Cleanup picks up the waiting error at its first deletion, the position buffer, and logs it
  // under that name. Reading a GL error clears it, so the texture coordinate buffer is not
  // reported too.
  quad.cleanup();
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "GL_INVALID_ENUM - : FxQuad:Position_VBO"))
      << capture.text();
  EXPECT_FALSE(capture.contains(": FxQuad:Uv_VBO"));
}

TEST_F(SharedGeometryGLTest, CubeIsBuiltOnFirstDrawAndAgainAfterRelease) {
  CubeMesh& cube = CubeMesh::instance();
  // The cube is shared and may already be built, so releasing it gives the test a known empty
  // start.
  cube.release();
  EXPECT_EQ(cube.getVertexArray(), 0u);
  EXPECT_EQ(primitivesOf([&] { cube.render(); }), 12u);
  const GLuint vertexArray = cube.getVertexArray();
  const GLuint vertexBuffer = cube.getVertexBuffer();
  EXPECT_EQ(readBuffer<float>(vertexBuffer), flatten(generateCubePositions()));
  // 36 vertices of three floats at four bytes each are 432 bytes.
  EXPECT_EQ(readBuffer<float>(vertexBuffer).size() * sizeof(float), 432u);
  // A second draw has to reuse the geometry; the same vertex array name shows that nothing was
  // rebuilt.
  cube.render();
  EXPECT_EQ(cube.getVertexArray(), vertexArray);
  cube.release();
  EXPECT_EQ(cube.getVertexBuffer(), 0u);
  EXPECT_FALSE(glIsBuffer(vertexBuffer));
  EXPECT_EQ(primitivesOf([&] { cube.render(); }), 12u);
  // Only a nonzero name is asked for, because GL may hand out a freed name again and the new one
  // could equal the old.
  EXPECT_NE(cube.getVertexArray(), 0u);
  // The instance outlives the test, so its GL objects are given up while the context is still
  // there.
  cube.release();
}

}  // namespace
}  // namespace pryden
