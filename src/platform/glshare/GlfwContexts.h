#pragma once

// The system handles behind a GLFW window's OpenGL context (GLX on this build), for GlContextShare.

#include "platform/glshare/GlContextShare.h"

struct GLFWwindow;

namespace quillo::platform {

// None / 0 for a null window or one without a context.
GlContextHandle glContextOf(GLFWwindow* window);
GlDrawableHandle glDrawableOf(GLFWwindow* window);
// The X display GLFW talks to; none before GLFW is initialised.
void* glfwDisplay();

// Registers a window's context created sharing with `sharedWith`'s (none: with nothing).
void registerGlfwContext(GLFWwindow* window, GLFWwindow* sharedWith);

}  // namespace quillo::platform
