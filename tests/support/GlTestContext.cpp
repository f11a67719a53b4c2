#include "support/GlTestContext.h"

#include "support/DisplayRetry.h"

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <GLFW/glfw3.h>

namespace kalvo::test {

namespace {

GLFWwindow* g_window = nullptr;
// Why there is no usable context; empty while there is one (or none was tried yet).
std::string g_failure;
bool g_tried = false;

constexpr const char* howToRun =
    "GL tests run on Mesa's software rasteriser under a private X server: run them through ./test.sh, "
    "or under tools/with-xvfb.sh with LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe";

void onGlfwError(int code, const char* text) {
  std::fprintf(stderr, "GLFW error %d: %s\n", code, text);
}

std::string display() {
  const char* value = std::getenv("DISPLAY");
  return value ? std::string("\"") + value + "\"" : std::string("not set");
}

const char* glText(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "(none)";
}

// Every GL test must see the same rasteriser, so that pixels agree on every machine: llvmpipe with a
// 4.5 core context. Anything else is refused with what was found instead.
std::string checkContext() {
  const auto context = GlTestContext::describeContext();
  if (context.renderer.find("llvmpipe") == std::string::npos || context.major != 4 || context.minor != 5 ||
      !context.isCore) {
    return "the GL context is \"" + context.renderer + "\", OpenGL " + std::to_string(context.major) + "." +
           std::to_string(context.minor) + (context.isCore ? " core" : " (not core)") + " (\"" + context.version +
           "\"), not llvmpipe with OpenGL 4.5 core. " + howToRun;
  }
  return {};
}

bool openWindow() {
  return retryWhileDisplayRefuses([](bool& isRefused) {
    // GLFW does not say why it failed: any failure to start or to open the window may be a refusal.
    isRefused = true;
    if (!glfwInit()) {
      return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    g_window = glfwCreateWindow(64, 64, "Kalvo GL test", nullptr, nullptr);
    if (g_window != nullptr) {
      return true;
    }
    glfwTerminate();
    return false;
  });
}

std::string createContext() {
  glfwSetErrorCallback(onGlfwError);
  if (!openWindow()) {
    return "no OpenGL 4.5 core context on DISPLAY " + display() + " (GLFW could not start or made no window). " +
           howToRun;
  }
  glfwMakeContextCurrent(g_window);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    return "GLEW could not load the OpenGL functions. " + std::string(howToRun);
  }
  // glewInit leaves GL_INVALID_ENUM behind on core contexts.
  while (glGetError() != GL_NO_ERROR) {
  }
  return checkContext();
}

}  // namespace

void GlTestContext::SetUp() {
  if (!g_tried) {
    g_tried = true;
    g_failure = createContext();
    // The renderer's state tracker reads the GL state back around every step of the frame and
    // throws when something outside a step changed it (KALVO_GL_STATE_CHECK=0 turns that off).
    setenv("KALVO_GL_STATE_CHECK", "1", 0);
  }
  if (!g_failure.empty()) {
    // Fixtures built on this one go on with GL calls after their base SetUp returns, and every GL
    // function is a null pointer without a context: the program stops here, saying why, instead of
    // crashing in one of them.
    ADD_FAILURE() << g_failure;
    std::fprintf(stderr, "[GlTestContext] stopping the test program: %s\n", g_failure.c_str());
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  glfwMakeContextCurrent(g_window);
}

void GlTestContext::TearDown() {
  if (g_window == nullptr || !g_failure.empty()) {
    return;
  }
  GLenum error = glGetError();
  EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "GL error left behind: 0x" << std::hex << error;
  while (error != GL_NO_ERROR) {
    error = glGetError();
  }
}

GlTestContext::ContextDescription GlTestContext::describeContext() {
  ContextDescription context;
  glGetIntegerv(GL_MAJOR_VERSION, &context.major);
  glGetIntegerv(GL_MINOR_VERSION, &context.minor);
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  context.isCore = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
  context.renderer = glText(GL_RENDERER);
  context.version = glText(GL_VERSION);
  return context;
}

GLFWwindow* GlTestContext::window() {
  return g_window;
}

}  // namespace kalvo::test
