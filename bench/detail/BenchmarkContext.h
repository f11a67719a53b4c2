#pragma once

// The hidden GLFW window with an OpenGL 4.5 core context that the GPU benchmarks draw in, made once
// per program, and the source tree as the data root (shaders, example scenes). Needs an X display.

#include <filesystem>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "base/data/Folders.h"

namespace kalvo::bench {

// False when no context could be made (no display, no 4.5 core context, GLEW failed).
inline bool makeBenchmarkContext(const char* title) {
  static GLFWwindow* window = nullptr;
  if (window != nullptr) {
    return true;
  }
  if (!glfwInit()) {
    return false;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  window = glfwCreateWindow(64, 64, title, nullptr, nullptr);
  if (window == nullptr) {
    return false;
  }
  glfwMakeContextCurrent(window);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  quillo::data::setDataRoot(std::filesystem::path(KALVO_SOURCE_DIR));
  return true;
}

}  // namespace kalvo::bench
