/*
 * Gives each view a hidden GLFW window whose OpenGL context draws into a framebuffer of its own,
 * and takes it away again at the end. create starts GLFW, makes and loads the contexts, registers
 * them for sharing and hands them to the views. A frame then runs from makeCurrentAndBind, which
 * sizes the framebuffer, to release, with readPixels in between. The view holds its context;
 * ViewGlContexts holds the views, so that its destructor can clear them before GLFW ends.
 */
#include "host/gl/ViewGlContexts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "host/nodes/BaseDocument.h"
#include "logging/Log.h"
#include "platform/glshare/GlContextShare.h"
#include "platform/glshare/GlfwContexts.h"

namespace kvhost {
namespace {

using quillo::platform::GlContextShare;

// One view's context: its hidden window, and the framebuffer it draws into, owned here and made
// in this context (framebuffers are not shared between contexts).
class ViewGlContext final : public IViewGlContext {
public:
  explicit ViewGlContext(GLFWwindow* window)
      : m_window(window),
        m_context(quillo::platform::glContextOf(window)),
        m_drawable(quillo::platform::glDrawableOf(window)) {}

  // The framebuffer's name belongs to this context, so the context is made current for the
  // deletion and let go before its window is destroyed. The share registry forgets the context
  // while the handle still names a live one.
  ~ViewGlContext() override {
    if (m_framebuffer != 0 && GlContextShare::makeCurrent(m_context, m_drawable)) {
      deleteFramebuffer();
      (void)GlContextShare::makeCurrent(nullptr, 0);
    }
    GlContextShare::forget(m_context);
    glfwDestroyWindow(m_window);
  }

  bool makeCurrentAndBind(Int32 width, Int32 height) override {
    if (width < 1 || height < 1) {
      LOG(WARNING) << "[Host] A view's frame of " << width << " x " << height << " cannot be drawn into";
      return false;
    }
    if (!GlContextShare::makeCurrent(m_context, m_drawable)) {
      LOG(WARNING) << "[Host] A view's context could not be made current (error "
                   << GlContextShare::lastError() << ")";
      return false;
    }
    // Frames of one size reuse the framebuffer; going from 640 x 480 to 800 x 600 rebuilds it.
    // After a failed build its name is 0, so the next call tries again even at the same size.
    if (width != m_width || height != m_height || m_framebuffer == 0) {
      deleteFramebuffer();
      if (!makeFramebuffer(width, height)) {
        return false;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, width, height);
    return true;
  }

  void release() override { (void)GlContextShare::makeCurrent(nullptr, 0); }

  // Expects this context to be current, as it does not switch to it. The size is that of the last
  // framebuffer built; without one the answer is empty.
  std::vector<std::uint8_t> readPixels() override {
    if (m_framebuffer == 0) {
      return {};
    }
    const auto row = static_cast<std::size_t>(m_width) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(m_height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // Rows must come without padding, as the buffer is laid out: under an alignment of 8, a view 3
    // pixels wide would take 16 bytes a row instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows go up from the bottom; the view's top row comes first.
    std::vector<std::uint8_t> flipped(pixels.size());
    // Of 3 rows, row 0 comes from GL's row 2, row 1 from row 1 and row 2 from row 0.
    for (Int32 y = 0; y < m_height; ++y) {
      std::memcpy(flipped.data() + static_cast<std::size_t>(y) * row,
                  pixels.data() + static_cast<std::size_t>(m_height - 1 - y) * row, row);
    }
    return flipped;
  }

  void* context() const override { return m_context; }
  unsigned long drawable() const override { return m_drawable; }

private:
  bool makeFramebuffer(Int32 width, Int32 height) {
    glCreateTextures(GL_TEXTURE_2D, 1, &m_color);
    glTextureStorage2D(m_color, 1, GL_RGBA8, width, height);
    glObjectLabel(GL_TEXTURE, m_color, -1, "host view colour");
    glCreateRenderbuffers(1, &m_depth);
    glNamedRenderbufferStorage(m_depth, GL_DEPTH24_STENCIL8, width, height);
    glObjectLabel(GL_RENDERBUFFER, m_depth, -1, "host view depth");
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_color, 0);
    glNamedFramebufferRenderbuffer(m_framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    glObjectLabel(GL_FRAMEBUFFER, m_framebuffer, -1, "host view");
    const GLenum status = glCheckNamedFramebufferStatus(m_framebuffer, GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      LOG(WARNING) << "[Host] A view's framebuffer of " << width << " x " << height << " is incomplete (0x"
                   << std::hex << status << ")";
      deleteFramebuffer();
      return false;
    }
    // Stored only for a complete framebuffer, since readPixels sizes its buffer by these and
    // makeCurrentAndBind compares against them.
    m_width = width;
    m_height = height;
    return true;
  }

  // GL ignores the name 0 here, so this may run before the first build as well.
  void deleteFramebuffer() {
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_depth);
    glDeleteTextures(1, &m_color);
    m_framebuffer = m_depth = m_color = 0;
    m_width = m_height = 0;
  }

  GLFWwindow* m_window;
  quillo::platform::GlContextHandle m_context;
  quillo::platform::GlDrawableHandle m_drawable;
  GLuint m_framebuffer = 0;
  GLuint m_color = 0;
  GLuint m_depth = 0;
  Int32 m_width = 0;
  Int32 m_height = 0;
};

void logGlfwError(int code, const char* text) {
  LOG(WARNING) << "[Host] GLFW error " << code << ": " << (text != nullptr ? text : "");
}

}  // namespace

// The views let go of their contexts first, because destroying a context's window needs GLFW still
// running; glfwTerminate therefore comes last.
ViewGlContexts::~ViewGlContexts() {
  for (const auto& view : m_views) {
    view->setGlContext(nullptr);
  }
  m_views.clear();
  if (m_startedGlfw) {
    glfwTerminate();
  }
}

bool ViewGlContexts::create(BaseDocument& document, bool share) {
  if (!m_startedGlfw) {
    glfwSetErrorCallback(logGlfwError);
    if (glfwInit() != GLFW_TRUE) {
      LOG(WARNING) << "[Host] GLFW could not be initialised: the views get no OpenGL contexts";
      return false;
    }
    m_startedGlfw = true;
  }
  for (BaseDraw* view : ViewsInContextOrder(document)) {
    const std::shared_ptr<BaseDraw>& held = view == document.activeView().get() ? document.activeView() : document.renderView();
    // A view that has a context keeps it, so create can be called again after a failure and goes
    // on with the views still lacking one.
    if (view->glContext() != nullptr) {
      continue;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    const std::string title = "kvhost view " + std::to_string(m_views.size());
    GLFWwindow* sharedWith = share ? m_root : nullptr;
    // GLFW refuses a window without width or height, so a view with no frame size yet gets 1 x 1.
    // Drawing goes to the framebuffer, not to this window.
    GLFWwindow* window = glfwCreateWindow(std::max(view->frameWidth(), Int32{1}),
                                          std::max(view->frameHeight(), Int32{1}), title.c_str(), nullptr, sharedWith);
    if (window == nullptr) {
      LOG(WARNING) << "[Host] The OpenGL 4.5 context of a view could not be made";
      return false;
    }
    // glewInit looks the functions up through the current context. The context is released again
    // below on success and on failure alike, before the window is destroyed or handed on.
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    const bool isLoaded = glewInit() == GLEW_OK;
    // glewInit leaves GL_INVALID_ENUM behind on core contexts.
    while (glGetError() != GL_NO_ERROR) {
    }
    glfwMakeContextCurrent(nullptr);
    if (!isLoaded) {
      LOG(WARNING) << "[Host] The OpenGL functions of a view's context could not be loaded";
      glfwDestroyWindow(window);
      return false;
    }
    if (share && m_root == nullptr) {
      m_root = window;
      GlContextShare::registerRoot(quillo::platform::glContextOf(window), quillo::platform::glDrawableOf(window),
                                   quillo::platform::glfwDisplay(), window);
    } else {
      quillo::platform::registerGlfwContext(window, sharedWith);
    }
    held->setGlContext(std::make_shared<ViewGlContext>(window));
    m_views.push_back(held);
  }
  return true;
}

}  // namespace kvhost
