#include "host/gl/ViewGlContexts.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "engine/GlfwWindowManager.h"
#include "settings/SettingsRegistry.h"
#include "settings/WindowSettings.h"
#include "host/scenario/HostScenario.h"
#include "platform/glshare/GlContextShare.h"
#include "support/DisplayRetry.h"
#include "support/LogCapture.h"

extern "C" int XInitThreads();

namespace kvhost {
namespace {

using quillo::platform::GlContextShare;

// As the test host does: X11 is made thread-safe before anything talks to it, because the engine's
// thread below creates its window while the test's thread holds the views' contexts.
const int g_xThreads = XInitThreads();

// A thread that steps through its work when the test lets it, one step at a time.
class Stepper {
public:
  void waitFor(int step) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_step >= step; });
  }
  void advance(int step) {
    {
      std::lock_guard lock(m_mutex);
      m_step = step;
    }
    m_changed.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_step = 0;
};

// The colour every texel of the engine's texture holds.
constexpr std::uint8_t kTexel[4] = {255, 128, 0, 255};

class ViewGlContextsGLTest : public ::testing::Test {
protected:
  void SetUp() override {
    pryden::SettingsRegistry::instance().reset();
    pryden::SettingsRegistry::instance().registerSettings<pryden::SettingsKey::WindowSettings>();
    document = host.newDocument("Views");
    active = host.addView(document, true, false);
    render = host.addView(document, false, true);
    active->setFrameSize(32, 16);
    render->setFrame(4, 2, 20, 10);  // 16 x 8
  }
  void TearDown() override {
    GlContextShare::setShareFailure(std::nullopt);
    pryden::SettingsRegistry::instance().reset();
  }

  // Xvfb refuses a connection now and then right after a process closed its last one.
  bool make(ViewGlContexts& contexts, bool share) {
    return kalvo::test::retryWhileDisplayRefuses(
        [&](bool& isRefused) {
          isRefused = true;
          return contexts.create(*document, share);
        },
        10, std::chrono::milliseconds(50));
  }

  HostScenario host;
  BaseDocument* document = nullptr;
  BaseDraw* active = nullptr;
  BaseDraw* render = nullptr;
};

GLuint compile(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// Draws the texture over the bound framebuffer through a sampler: what the presenter does with
// the engine's frames.
void sampleOverTheView(GLuint texture) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, R"(#version 450 core
    out vec2 uv;
    void main() {
      vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
      uv = p;
      gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
    })");
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, R"(#version 450 core
    in vec2 uv;
    layout(binding = 0) uniform sampler2D image;
    out vec4 color;
    void main() { color = texture(image, uv); })");
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_EQ(linked, GL_TRUE);
  GLuint vertexArray = 0;
  glCreateVertexArrays(1, &vertexArray);
  glUseProgram(program);
  glBindVertexArray(vertexArray);
  glBindTextureUnit(0, texture);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glFinish();
  glBindTextureUnit(0, 0);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
}

TEST_F(ViewGlContextsGLTest, ATextureMadeOnTheEngineThreadIsSampledByTheHostsViewAfterTheShare) {
  ViewGlContexts contexts;
  ASSERT_TRUE(make(contexts, true));
  ASSERT_NE(contexts.shareRootWindow(), nullptr);
  ASSERT_EQ(GlContextShare::currentContext(), nullptr);  // the views' contexts wait to be made current
  void* const hostContext = render->glContext()->context();

  // The engine thread: its window manager creates its window sharing with the host's root, makes
  // a texture, and then releases its context or ends as it is told.
  Stepper engine;
  Stepper test;
  void* engineContext = nullptr;
  GLuint texture = 0;
  bool isReady = false;
  bool keptGlfw = false;
  std::thread thread([&] {
    pryden::GlfwWindowManager manager;
    manager.setShareWindow(static_cast<GLFWwindow*>(GlContextShare::shareRootWindow()));
    pryden::DisplaySettings display;
    display.width = 8;
    display.height = 8;
    display.hidden = true;
    display.samples = 0;
    isReady = manager.setupDisplay(display, {});
    if (isReady) {
      glCreateTextures(GL_TEXTURE_2D, 1, &texture);
      glTextureStorage2D(texture, 1, GL_RGBA8, 4, 4);
      std::vector<std::uint8_t> texels;
      for (int i = 0; i < 16; ++i) {
        texels.insert(texels.end(), std::begin(kTexel), std::end(kTexel));
      }
      glTextureSubImage2D(texture, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glFinish();
      engineContext = GlContextShare::currentContext();
    }
    engine.advance(1);
    test.waitFor(1);
    (void)GlContextShare::makeCurrent(nullptr, 0);  // the yield of the share handshake
    engine.advance(2);
    test.waitFor(2);
    manager.terminate();
    keptGlfw = glfwGetTime() > 0.0;  // GLFW stays initialised for the host
    engine.advance(3);
  });
  engine.waitFor(1);
  ASSERT_TRUE(isReady);
  ASSERT_NE(engineContext, nullptr);
  EXPECT_TRUE(GlContextShare::isInRootGroup(engineContext));

  // While the engine's context is current on its thread, neither order may share.
  {
    kalvo::test::LogCapture log;
    EXPECT_FALSE(GlContextShare::shareLists(hostContext, engineContext));
    EXPECT_EQ(GlContextShare::lastError(), quillo::platform::kGlShareBusy);
    EXPECT_FALSE(GlContextShare::shareLists(engineContext, hostContext));
    EXPECT_EQ(GlContextShare::lastError(), quillo::platform::kGlShareBusy);
    EXPECT_TRUE(log.contains("a context is current on another thread")) << log.text();
  }
  test.advance(1);
  engine.waitFor(2);
  EXPECT_TRUE(GlContextShare::shareLists(hostContext, engineContext));
  EXPECT_EQ(GlContextShare::lastError(), 0u);

  ASSERT_TRUE(render->makeGlContextCurrent());
  EXPECT_EQ(GlContextShare::currentContext(), hostContext);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  sampleOverTheView(texture);
  const std::vector<std::uint8_t> pixels = render->glContext()->readPixels();
  ASSERT_EQ(pixels.size(), 16u * 8u * 4u);  // the render view's frame size
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 4),
              std::vector<std::uint8_t>(std::begin(kTexel), std::end(kTexel)))
        << "pixel " << i / 4;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  render->glContext()->release();

  // The engine's window manager ends: the host's windows and GLFW stay.
  test.advance(2);
  engine.waitFor(3);
  thread.join();
  EXPECT_TRUE(keptGlfw);
  EXPECT_FALSE(GlContextShare::isInRootGroup(engineContext));
  ASSERT_TRUE(active->makeGlContextCurrent());
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<std::uint8_t> cleared = active->glContext()->readPixels();
  ASSERT_EQ(cleared.size(), 32u * 16u * 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(cleared.begin(), cleared.begin() + 4), (std::vector<std::uint8_t>{0, 255, 0, 255}));
  active->glContext()->release();
}

TEST_F(ViewGlContextsGLTest, TheViewsContextsAreMadeInTheirOrderAndShareUnlessTheScenarioFails) {
  render->setContextOrder(0);
  active->setContextOrder(1);
  ViewGlContexts contexts;
  ASSERT_TRUE(make(contexts, true));
  EXPECT_EQ(contexts.count(), 2u);
  // The render view's context came first: it is the root.
  EXPECT_EQ(GlContextShare::shareRoot(), render->glContext()->context());
  void* const a = active->glContext()->context();
  void* const b = render->glContext()->context();
  EXPECT_TRUE(GlContextShare::shareLists(a, b));

  kalvo::test::LogCapture log;
  host.failGlContextSharing(1234);
  EXPECT_FALSE(GlContextShare::shareLists(a, b));
  EXPECT_EQ(GlContextShare::lastError(), 1234u);
  EXPECT_TRUE(log.contains("failed as the test host asked (1234)")) << log.text();
  host.failGlContextSharing(std::nullopt);
  EXPECT_TRUE(GlContextShare::shareLists(a, b));
  EXPECT_FALSE(GlContextShare::shareLists(a, nullptr));
  EXPECT_EQ(GlContextShare::lastError(), quillo::platform::kGlShareInvalidHandle);

  // The framebuffer follows the frame; a context current on another thread cannot be taken.
  ASSERT_TRUE(active->makeGlContextCurrent());
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 32, 16}));
  active->setFrame(10, 10, 50, 30);
  ASSERT_TRUE(active->makeGlContextCurrent());
  EXPECT_EQ(active->glContext()->readPixels().size(), 40u * 20u * 4u);
  bool tookIt = true;
  std::uint32_t error = 0;
  std::thread([&] {
    tookIt = active->makeGlContextCurrent();
    error = GlContextShare::lastError();
  }).join();
  EXPECT_FALSE(tookIt);
  EXPECT_EQ(error, quillo::platform::kGlShareBusy);
  active->glContext()->release();
  active->setFrameSize(0, 0);
  EXPECT_FALSE(active->makeGlContextCurrent());
  EXPECT_TRUE(log.contains("[Host] A view's frame of 0 x 0 cannot be drawn into")) << log.text();
}

TEST_F(ViewGlContextsGLTest, AHostOfApiVersion24000SharesNothing) {
  EXPECT_TRUE(host.hostInterface().sharesGlContexts());
  host.setInterfaceVersion(kApiVersionWithoutSharedContexts);
  ASSERT_FALSE(host.hostInterface().sharesGlContexts());
  ViewGlContexts contexts;
  ASSERT_TRUE(make(contexts, host.hostInterface().sharesGlContexts()));
  EXPECT_EQ(contexts.shareRootWindow(), nullptr);
  EXPECT_EQ(GlContextShare::shareRoot(), nullptr);
  EXPECT_FALSE(GlContextShare::shareLists(active->glContext()->context(), render->glContext()->context()));
  EXPECT_EQ(GlContextShare::lastError(), quillo::platform::kGlShareNotShareable);
  ASSERT_TRUE(render->makeGlContextCurrent());  // each view still draws with its own
  render->glContext()->release();
}

}  // namespace
}  // namespace kvhost
