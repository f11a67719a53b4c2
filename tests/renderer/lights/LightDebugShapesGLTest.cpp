/*
 * Draws the debug shapes of point, spot and area lights into a small off-screen target and judges
 * them by how many pixels light up. The fixture sets up the target, the camera and a plain line
 * shader; litPixels clears, lets the light draw and reads the image back. The test first expects
 * shapes from each light, then switches drawing off and expects an empty image from the same
 * lights and components.
 */
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "detail/LightFixtures.h"
#include "gl/Shader.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/SpotLight.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using test::FakeLightComponent;

constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;
uniform mat4 uModelMatrix;
void main() { gl_Position = uProjectionMatrix * uViewMatrix * uModelMatrix * vec4(aPosition, 1.0); }
)";
// The output is a constant white, so a covered pixel counts as lit whatever colour the light asks
// for.
constexpr const char* kFragment = R"(
uniform vec4 uColor;
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// 40 world units fall on 32 pixels, so a pixel is 1.25 units wide and a 20-unit edge covers 16
// pixels.
constexpr int kSize = 32;

// The line shader of the debug-light step over a 32 x 32 target that sees [-20, 20] in x and y.
class LightDebugShapesGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    glCreateTextures(GL_TEXTURE_2D, 1, &m_target);
    glTextureStorage2D(m_target, 1, GL_RGBA8, kSize, kSize);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kSize, kSize);
    glCreateVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    m_shader = std::make_unique<quillo::gl::Shader>("debug lines");
    m_shader->addSource(GL_VERTEX_SHADER, kVertex);
    m_shader->addSource(GL_FRAGMENT_SHADER, kFragment);
    ASSERT_TRUE(m_shader->compile(true));
    m_shader->use();
    m_shader->setUniform("uViewMatrix", glm::lookAt(glm::vec3(0, 0, 50), glm::vec3(0), glm::vec3(0, 1, 0)));
    // Seen from z = 50, near 1 and far 100 keep everything between z = 49 and z = -50, so shapes
    // around the origin are not clipped in depth.
    m_shader->setUniform("uProjectionMatrix", glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, 1.0f, 100.0f));
    m_shader->setUniform("uModelMatrix", glm::mat4(1.0f));
  }
  void TearDown() override {
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &m_vertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_target);
    m_shader.reset();
    GlTestContext::TearDown();
  }

  // Lit pixels after drawing the model's shapes into a cleared target.
  int litPixels(LightModel& model, FakeLightComponent& component) {
    const float black[4] = {0, 0, 0, 0};
    // Clearing on each call keeps the counts independent; otherwise the later checks for zero
    // would see the earlier shapes.
    glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, black);
    model.renderDebugShapes(component, *m_shader);
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glGetTextureImage(m_target, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()), pixels.data());
    int lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      // Looking at the red byte is enough, because the shader writes white and the clear writes
      // zero.
      lit += pixels[i] > 0 ? 1 : 0;
    }
    return lit;
  }

  GLuint m_target = 0;
  GLuint m_framebuffer = 0;
  GLuint m_vertexArray = 0;
  std::unique_ptr<quillo::gl::Shader> m_shader;
};

TEST_F(LightDebugShapesGLTest, ShapesOfEachLightUntilSwitchedOff) {
  FakeLightComponent point(0);
  point.light.volumetrics.extinctionShadowRange = 10.0f;
  PointLight pointLight;
  EXPECT_EQ(litPixels(pointLight, point), 0) << "the range box only with extinction";
  point.light.volumetrics.extinctionEnabled = true;
  EXPECT_GT(litPixels(pointLight, point), 40);
  float matrix[16] = {};
  // The uniform is read back from the program itself, in the column order that make_mat4 expects,
  // so it shows what the next draw would use.
  glGetUniformfv(m_shader->getProgram(), glGetUniformLocation(m_shader->getProgram(), "uModelMatrix"), matrix);
  EXPECT_EQ(glm::make_mat4(matrix), glm::mat4(1.0f)) << "the model matrix is put back";

  FakeLightComponent spot(1);
  spot.light.spot.outerAngle = 1.0f;
  spot.light.source.falloff = glm::vec2(0.0f, 15.0f);
  // The quarter turn about x carries -z to +y, so the light points across the camera's view and
  // not along it.
  spot.world = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));  // looking up +y
  SpotLight spotLight;
  EXPECT_GT(litPixels(spotLight, spot), 10);

  FakeLightComponent area(3);
  area.light.area.size = glm::vec3(20.0f, 10.0f, 1.0f);
  AreaLight areaLight;
  const int outline = litPixels(areaLight, area);
  EXPECT_GT(outline, 30);
  EXPECT_LT(outline, 200) << "an outline, not a filled rectangle";

  // The casts give the braced list a single element type. Each toggle must return false, which
  // also shows that the flag belongs to one light: a shared flag would flip back to true on the
  // second call.
  for (LightModel* light : {static_cast<LightModel*>(&pointLight), static_cast<LightModel*>(&spotLight),
                            static_cast<LightModel*>(&areaLight)}) {
    EXPECT_FALSE(light->toggleDebugDraw());
  }
  EXPECT_EQ(litPixels(pointLight, point), 0);
  EXPECT_EQ(litPixels(spotLight, spot), 0);
  EXPECT_EQ(litPixels(areaLight, area), 0);
}

}  // namespace
}  // namespace pryden
