/*
 * Turns GLFW windows into the GLX handles GlContextShare works with and registers their contexts
 * there.
 */
#include "platform/glshare/GlfwContexts.h"

#include <GL/glx.h>
// Only GLX's natives: GLFW's X11 ones would need the RandR headers.
#define GLFW_EXPOSE_NATIVE_GLX
#define GLFW_NATIVE_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

// Declared by hand with C linkage, as GLFW's X11 native header section is not enabled above; it
// must match the library's own signature.
extern "C" Display* glfwGetX11Display(void);

namespace quillo::platform {

GlContextHandle glContextOf(GLFWwindow* window) {
  return window != nullptr ? static_cast<GlContextHandle>(glfwGetGLXContext(window)) : nullptr;
}

GlDrawableHandle glDrawableOf(GLFWwindow* window) {
  return window != nullptr ? static_cast<GlDrawableHandle>(glfwGetGLXWindow(window)) : 0;
}

void* glfwDisplay() { return glfwGetX11Display(); }

void registerGlfwContext(GLFWwindow* window, GLFWwindow* sharedWith) {
  // A null window yields a null context, which registerContext ignores; a null partner puts the
  // context in a fresh group.
  GlContextShare::registerContext(glContextOf(window), glDrawableOf(window), glfwDisplay(), glContextOf(sharedWith));
}

}  // namespace quillo::platform
