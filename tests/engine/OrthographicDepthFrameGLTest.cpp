#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "detail/ShadedFrameFixture.h"
#include "gl/Helper.h"
#include "scenemodel/MaterialSettings.h"

namespace pryden {
namespace {

constexpr int kSize = 32;
constexpr float kHalfWidth = 10.0f;
constexpr float kEyeHeight = 50.0f;
constexpr float kNear = 10.0f;
constexpr float kFar = 200.0f;
constexpr float kBoxHalf = 4.0f;
constexpr float kBoxTop = 6.0f;

// Reads the shared depth helpers as every pass includes them, in the convention of the define, and
// for each texel of a depth texture writes its linear view depth (orthographic branch) and the view
// position rebuilt through the inverse projection.
class DepthReader {
public:
  explicit DepthReader(bool isReverse) {
    std::ifstream file(std::string(std::getenv("KALVO_TEST_DATA")) + "/data/Include/common.glsl");
    std::stringstream common;
    common << file.rdbuf();
    const std::string source = std::string("#version 450\n#define PRYD_REVERSE_ZBUFFER ") + (isReverse ? "1" : "0") +
                               "\n" + common.str() + R"(
layout(local_size_x = 1) in;
layout(binding = 0) uniform sampler2D uDepth;
uniform mat4 uInverseProjection;
uniform float uNear;
uniform float uFar;
uniform ivec2 uSize;
layout(std430, binding = 0) buffer Result { vec4 values[]; };
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  float z = texelFetch(uDepth, p, 0).r;
  vec2 uv = (vec2(p) + 0.5) / vec2(uSize);
  values[p.y * uSize.x + p.x] = vec4(linearViewDepth(z, uNear, uFar, true), viewPositionFromDepth(uv, z, uInverseProjection));
}
)";
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE) << "the shared depth helpers compile";
    m_program = glCreateProgram();
    glAttachShader(m_program, shader);
    glLinkProgram(m_program);
    glDeleteShader(shader);
  }
  ~DepthReader() { glDeleteProgram(m_program); }
  DepthReader(const DepthReader&) = delete;
  DepthReader& operator=(const DepthReader&) = delete;

  // (linear view depth, view position) per texel, bottom row first.
  std::vector<glm::vec4> read(GLuint depthTexture, const glm::mat4& projection) const {
    std::vector<glm::vec4> values(static_cast<std::size_t>(kSize * kSize));
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(values.size() * sizeof(glm::vec4)), nullptr, GL_STREAM_READ);
    glUseProgram(m_program);
    const glm::mat4 inverse = glm::inverse(projection);
    glUniformMatrix4fv(glGetUniformLocation(m_program, "uInverseProjection"), 1, GL_FALSE, &inverse[0][0]);
    glUniform1f(glGetUniformLocation(m_program, "uNear"), kNear);
    glUniform1f(glGetUniformLocation(m_program, "uFar"), kFar);
    glUniform2i(glGetUniformLocation(m_program, "uSize"), kSize, kSize);
    glBindTextureUnit(0, depthTexture);
    glBindSampler(0, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
    glDispatchCompute(kSize, kSize, 1);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glGetNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(values.size() * sizeof(glm::vec4)), values.data());
    glDeleteBuffers(1, &buffer);
    glUseProgram(0);
    return values;
  }

private:
  GLuint m_program = 0;
};

// A box on a floor seen straight from above through an orthographic camera, through the renderer's
// own frame in either depth convention: the G-buffer's depth, linearised by the shared helper and
// turned back into a view position through the camera's projection of that convention (as the
// passes that read depth do), gives the analytic distance and position of every pixel.
class OrthographicDepthFrameGLTest : public test::ShadedFrameFixture {
protected:
  OrthographicDepthFrameGLTest() : ShadedFrameFixture(kSize) {}

  std::shared_ptr<PrydenScene> boxScene() {
    test::SceneBuilder builder;
    builder.material(shared::MaterialSettings{7});
    test::addShape(builder, 10, 7, test::planeShape(3.0f * kHalfWidth), "Floor");
    test::addShape(builder, 20, 7,
                   test::boxShape(glm::vec3(-kBoxHalf, -kBoxHalf, 0.0f), glm::vec3(kBoxHalf, kBoxHalf, kBoxTop)),
                   "Box");
    builder.renderSettings([](shared::RenderSettings& s) { s.tonemappingEnabled = false; });
    return builder.build();
  }

  // Renders the frame and copies the G-buffer's depth as the passes after the geometry read it (at
  // the light composition); 0 when the step was not seen.
  GLuint copyGBufferDepth() {
    GLuint copy = 0;
    m_renderer->getTimedPasses().setStepObserver([&](const std::string& name, int) {
      const quillo::gl::Texture* depth = m_renderer->getGBufferDepthHandle().getTexture();
      if (copy != 0 || name != "composite-light-pass" || depth == nullptr) {
        return;
      }
      glCreateTextures(GL_TEXTURE_2D, 1, &copy);
      glTextureStorage2D(copy, 1, GL_DEPTH_COMPONENT32F, kSize, kSize);
      glCopyImageSubData(depth->getTextureId(), GL_TEXTURE_2D, 0, 0, 0, 0, copy, GL_TEXTURE_2D, 0, 0, 0, 0, kSize,
                         kSize, 1);
    });
    m_renderer->prepareScene(*m_scene, m_camera);
    m_renderer->renderFrame(m_operation, m_scene.get(), m_camera);
    m_renderer->updateDepthPeel();
    m_renderer->getTimedPasses().setStepObserver({});
    return copy;
  }
};

TEST_F(OrthographicDepthFrameGLTest, LinearisedDepthAndViewPositionAreTheAnalyticOnes) {
  for (const bool isReverse : {true, false}) {
    SCOPED_TRACE(isReverse ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverse);
    m_camera.setOrthographic(-kHalfWidth, kHalfWidth, kHalfWidth, -kHalfWidth, kNear, kFar);
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, kEyeHeight), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_scene = boxScene();
    m_renderer->updateAmbientOcclusionPass(m_scene.get());
    m_frameInfo.historyReset = true;
    const GLuint depth = copyGBufferDepth();
    ASSERT_NE(depth, 0u) << "the G-buffer's depth was seen by the light composition";
    quillo::cg::Camera passCamera = m_camera;
    passCamera.setReverseDepth(isReverse);
    passCamera.updateProjection();
    const std::vector<glm::vec4> values = DepthReader(isReverse).read(depth, passCamera.getProjectionMatrix());
    glDeleteTextures(1, &depth);
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec2 ndc = pixelNdc(x, y);
        const glm::vec2 onView = ndc * kHalfWidth;
        const bool onBox = std::abs(onView.x) < kBoxHalf && std::abs(onView.y) < kBoxHalf;
        const float distance = kEyeHeight - (onBox ? kBoxTop : 0.0f);
        const glm::vec4 v = values[static_cast<std::size_t>(y * kSize + x)];
        const bool isRight = std::abs(v.x - distance) < 1e-3f && std::abs(v.y - onView.x) < 1e-3f &&
                             std::abs(v.z - onView.y) < 1e-3f && std::abs(v.w + distance) < 1e-3f;
        if (!isRight && ++wrong <= 4) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": depth " << v.x << " and view position (" << v.y << ", "
                        << v.z << ", " << v.w << "), expected " << distance << " and (" << onView.x << ", "
                        << onView.y << ", " << -distance << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    m_scene.reset();
  }
}

}  // namespace
}  // namespace pryden
