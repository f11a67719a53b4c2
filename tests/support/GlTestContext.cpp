#include "support/GlTestContext.h"

#include <cstdio>

#include <GLFW/glfw3.h>

namespace kalvo::test {

namespace {

GLFWwindow* g_window = nullptr;
bool g_failed = false;

void onGlfwError(int code, const char* text) {
  std::fprintf(stderr, "GLFW error %d: %s\n", code, text);
}

bool createContext() {
  glfwSetErrorCallback(onGlfwError);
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
  if (g_window == nullptr) {
    return false;
  }
  glfwMakeContextCurrent(g_window);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    return false;
  }
  // glewInit leaves GL_INVALID_ENUM behind on core contexts.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

}  // namespace

void GlTestContext::SetUp() {
  if (g_window == nullptr && !g_failed) {
    g_failed = !createContext();
  }
  ASSERT_FALSE(g_failed) << "no OpenGL 4.5 core context (is an X server running?)";
  glfwMakeContextCurrent(g_window);
}

void GlTestContext::TearDown() {
  if (g_window == nullptr) {
    return;
  }
  GLenum error = glGetError();
  EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "GL error left behind: 0x" << std::hex << error;
  while (error != GL_NO_ERROR) {
    error = glGetError();
  }
}

GLFWwindow* GlTestContext::window() {
  return g_window;
}

}  // namespace kalvo::test
