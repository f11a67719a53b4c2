/*
 * Draws one quad through the real forward shader and compares the program's uniforms and the
 * rendered texels with values worked out on the CPU. SetUp compiles the shader, places an
 * orthographic camera and builds a float framebuffer and a vertex array. A test makes the program
 * current, passes camera, settings and light count through setUniforms, and the lighting test adds
 * setMaterial and draw. Uniform values persist in the program, so that test sets the material once
 * and repeats only setUniforms before its second draw.
 */
#include "renderer/shading/ForwardRenderPass.h"

#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "detail/LightRecords.h"
#include "detail/ShadingGLFixture.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/scene/LightComponent.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr int kSize = 16;
// Float texels are neither clamped to 1 nor rounded to 8 bits, which the 1e-5 tolerances below
// depend on.
constexpr TextureFormat kRgba32f{GL_TEXTURE_2D, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};

// Both glm and glGetUniformfv use column-major order, so the 16 floats land in place without a
// transpose. If the name has no active uniform, GL reports an error and writes nothing; the matrix
// then stays at -1 and the comparison fails.
glm::mat4 readMatrix(const Shader& shader, const char* name) {
  glm::mat4 value(-1.0f);
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name), &value[0][0]);
  return value;
}

// The forward shader on a plane z = 0 facing +z that fills a 16 x 16 orthographic view of [-2, 2]^2,
// lit from the light buffer.
class ForwardRenderPassGLTest : public test::ShadingGLFixture {
protected:
  void SetUp() override {
    ShadingGLFixture::SetUp();
    m_shader = Shader::createFromFiles("Forward Shader", "data/PolygonObject/defaultgbuffer.vs", "data/forwardShader.fs",
                                       {}, {});
    ASSERT_TRUE(Shader::loadAndCompile(m_shader.get(), true));
    kalvo::test::waitUntilReady(m_shader.get());
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_camera.setOrthographic(-2.0f, 2.0f, 2.0f, -2.0f, 0.1f, 100.0f);
    m_colour = Texture::create2d(kSize, kSize, kRgba32f);
    m_depth = Texture::create2d(
        kSize, kSize, TextureFormat{GL_TEXTURE_2D, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, false});
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_colour->getTextureId(), 0);
    glNamedFramebufferTexture(m_framebuffer, GL_DEPTH_ATTACHMENT, m_depth->getTextureId(), 0);
    // A quad of two triangles: position, texture coordinate, normal, tangent.
    const std::vector<float> vertices = {-2, -2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 2, -2, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1,
                                         2,  2,  0, 1, 1, 0, 0, 1, 1, 0, 0, 1, -2, -2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1,
                                         2,  2,  0, 1, 1, 0, 0, 1, 1, 0, 0, 1, -2, 2,  0, 0, 1, 0, 0, 1, 1, 0, 0, 1};
    glCreateBuffers(1, &m_vertexBuffer);
    glNamedBufferStorage(m_vertexBuffer, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(), 0);
    glCreateVertexArrays(1, &m_vertexArray);
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_vertexBuffer, 0, 12 * 4);
    const int sizes[4] = {3, 2, 3, 4};
    int offset = 0;
    // The offsets run 0, 3, 5, 8 floats, or 0, 12, 20, 32 bytes, and the sizes add up to the 12
    // floats of the stride. A change to the vertex layout has to change the sizes, the stride and
    // the data together.
    for (GLuint attribute = 0; attribute < 4; ++attribute) {
      glEnableVertexArrayAttrib(m_vertexArray, attribute);
      glVertexArrayAttribFormat(m_vertexArray, attribute, sizes[attribute], GL_FLOAT, GL_FALSE,
                                static_cast<GLuint>(offset * 4));
      glVertexArrayAttribBinding(m_vertexArray, attribute, 0);
      offset += sizes[attribute];
    }
  }
  void TearDown() override {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteFramebuffers(1, &m_framebuffer);
    m_colour.reset();
    m_depth.reset();
    m_shader.reset();
    ShadingGLFixture::TearDown();
  }

  // A grey Lambertian material without specular layer, in the specular workflow.
  void setMaterial(const glm::vec3& albedo) {
    // With identity model matrices the quad's vertices are already world positions, so the
    // expected light can be computed at z = 0 directly.
    m_shader->setUniform("uModelMatrix", glm::mat4(1.0f));
    m_shader->setUniform("uPrevModelMatrix", glm::mat4(1.0f));
    m_shader->setUniform("uDiffuseColor", albedo);
    m_shader->setUniform("uShaderworkflow", 1);
    // Zero specular colour and brightness leave only the diffuse term, which is what the analytic
    // reference covers.
    m_shader->setUniform("uSpecularColor", glm::vec3(0.0f));
    m_shader->setUniform("uSpecularBrightness", 0.0f);
    m_shader->setUniform("uGlossiness", 0.5f);
    m_shader->setUniform("uEmissiveColor", glm::vec3(0.0f));
    m_shader->setUniform("uTextureTiling", glm::vec2(1.0f));
    m_shader->setUniform("uTextureRepeat", glm::vec2(1.0f));
  }
  // Uses whichever program is current, so the caller must have called use() and set the uniforms
  // first.
  std::vector<glm::vec4> draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 0);
    // glClear obeys the depth mask. Were the mask off, the second draw of a test would meet its
    // own depths from the first, and the default GL_LESS test rejects equal depths.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(m_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisable(GL_DEPTH_TEST);
    return kalvo::test::readRgbaTexels(*m_colour);
  }

  std::unique_ptr<Shader> m_shader;
  quillo::cg::Camera m_camera{"render camera"};
  shared::RenderSettings m_settings{quillo::data::Identifier()};
  std::unique_ptr<Texture> m_colour;
  std::unique_ptr<Texture> m_depth;
  // TearDown also runs when an assertion stops SetUp early; names still at 0 are ignored by the
  // glDelete calls.
  GLuint m_framebuffer = 0;
  GLuint m_vertexBuffer = 0;
  GLuint m_vertexArray = 0;
};

// The uniforms the forward path sets, read back from the program. (The previous view and the
// render projection feed no output of this program, so GL drops them; previousView is tested on
// its own.)
TEST_F(ForwardRenderPassGLTest, SetsTheCameraSettingsAndLightCountUniforms) {
  m_settings.ambientColor = glm::vec3(0.1f, 0.2f, 0.3f);
  m_settings.outputColorProfile = 3;
  m_settings.outputGamma = 1.8f;
  quillo::cg::Camera fresh("fresh");
  fresh.setTransform(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
  m_shader->use();
  ForwardRenderPass::setUniforms(*m_shader, fresh, m_settings, 4);
  EXPECT_EQ(kalvo::test::readUniformVec3(*m_shader, "uEyePositionWorld"), glm::vec3(1, 2, 3));
  EXPECT_EQ(kalvo::test::readUniformVec3(*m_shader, "uAmbientColor"), m_settings.ambientColor);
  EXPECT_EQ(kalvo::test::readUniformInt(*m_shader, "uDistributionFunction"), 1);
  EXPECT_EQ(kalvo::test::readUniformInt(*m_shader, "uOutputColorProfile"), 3);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*m_shader, "uGamma"), 1.8f);
  EXPECT_EQ(kalvo::test::readUniformInt(*m_shader, "uLightCount"), 4);

  // Looking down from y = 1 gives the view matrix a rotation as well as a translation, so a
  // transposed upload would not compare equal.
  m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 1, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
  ForwardRenderPass::setUniforms(*m_shader, m_camera, m_settings, 0);
  EXPECT_EQ(readMatrix(*m_shader, "uViewMatrix"), m_camera.getViewMatrix());
  EXPECT_EQ(readMatrix(*m_shader, "uProjectionMatrix"), m_camera.getProjectionMatrix());
}

// Without lights the plane shows albedo x ambient; with a point light (linear output) it shows the
// analytic radiance albedo x I x C x attenuation x cos within 2 %, as the deferred path does.
TEST_F(ForwardRenderPassGLTest, LightsThePlaneInTheRenderersLightUnits) {
  const glm::vec3 albedo(0.5f, 0.8f, 0.25f);
  m_settings.outputColorProfile = 2;
  m_settings.ambientColor = glm::vec3(0.2f, 0.1f, 0.4f);
  m_shader->use();
  setMaterial(albedo);
  ForwardRenderPass::setUniforms(*m_shader, m_camera, m_settings, 0);
  // The expected colour is (0.5 x 0.2, 0.8 x 0.1, 0.25 x 0.4) = (0.1, 0.08, 0.1) at each texel,
  // because the quad fills the view.
  for (const glm::vec4& texel : draw()) {
    expectNear(texel, glm::vec4(albedo * m_settings.ambientColor, 1.0f), 1e-5f);
  }

  const shared::Light record =
      test::makeLight(1, shared::Light::typePoint, 3.0f, {1.0f, 0.9f, 0.7f}, {0.4f, -0.6f, 1.2f}, {0, 0, -1});
  LightComponent light(record);
  PrydenLightBuffer buffer;
  test::BufferScene scene;
  scene.components = {&light};
  scene.buffer = &buffer;
  buffer.update(scene, m_camera, {});
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer.getLightBuffer());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, buffer.getCascadeBuffer());
  // Ambient goes to zero so that the second image holds the point light's contribution alone.
  m_settings.ambientColor = glm::vec3(0.0f);
  ForwardRenderPass::setUniforms(*m_shader, m_camera, m_settings, 1);
  const auto texels = draw();
  for (int y = 1; y < kSize; y += 4) {
    for (int x = 2; x < kSize; x += 4) {
      // Maps the texel centre to normalised device coordinates and then to the view's half extent
      // of 2. For x = 2 that is (2.5 / 16 x 2 - 1) x 2 = -1.375, and for y = 1 it is -1.625. Row 0
      // is the bottom row.
      const glm::vec3 point(((x + 0.5f) / kSize * 2.0f - 1.0f) * 2.0f, ((y + 0.5f) / kSize * 2.0f - 1.0f) * 2.0f, 0.0f);
      const glm::dvec3 expected = glm::dvec3(albedo) * test::analyticDiffuse(record, point);
      const glm::vec4& actual = texels[static_cast<std::size_t>(y * kSize + x)];
      for (int c = 0; c < 3; ++c) {
        // The small absolute term keeps the bound above zero where the expected radiance is close
        // to zero.
        EXPECT_NEAR(actual[c], expected[c], 0.02 * expected[c] + 1e-5) << x << ", " << y << " channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace pryden
