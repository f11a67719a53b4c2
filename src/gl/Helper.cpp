/*
 * Checks GL for errors and sets the depth state. A check takes one error from GL and stores it in
 * a single last-error value, which the message builder later reads without asking GL again. A
 * check that finds nothing stores 0, so the text for a failure has to be built before the next
 * check runs.
 */
#include "gl/Helper.h"

#include <sstream>

#include "base/cg/Camera.h"

namespace quillo::gl {

namespace {

std::uint32_t g_lastError = 0;

}  // namespace

GLenum Helper::fetchError() {
  const GLenum error = glGetError();
  g_lastError = error;
  return error;
}

bool Helper::hasError() {
  return fetchError() != GL_NO_ERROR;
}

std::uint32_t Helper::getLastError() {
  return g_lastError;
}

std::string Helper::getErrorName(std::uint32_t code) {
  switch (code) {
    case 0x0500:
      return "GL_INVALID_ENUM";
    case 0x0501:
      return "GL_INVALID_VALUE";
    case 0x0502:
      return "GL_INVALID_OPERATION";
    case 0x0503:
      return "GL_STACK_OVERFLOW";
    case 0x0504:
      return "GL_STACK_UNDERFLOW";
    case 0x0505:
      return "GL_OUT_OF_MEMORY";
    case 0x0506:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case 0x0507:
      return "GL_CONTEXT_LOST";
    case 0x8031:
      return "GL_TABLE_TOO_LARGE";
    case 0xFFFFFFFFu:
      return "GL_INVALID_INDEX";
    default: {
      const GLubyte* text = glewGetErrorString(code);
      return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
    }
  }
}

std::string Helper::getErrorString(const std::string& message) {
  if (g_lastError == 0) {
    return {};
  }
  std::ostringstream text;
  text << "GL Error: 0x" << std::hex << g_lastError << ": " << getErrorName(g_lastError) << " - " << message;
  return text.str();
}

GLint Helper::getInteger(GLenum parameter, GLint fallback) {
  GLint value = 0;
  glGetIntegerv(parameter, &value);
  // An error already queued before the query also selects the fallback, since the check takes
  // whatever GL reports first.
  return hasError() ? fallback : value;
}

// The three settings only work as a set. In reverse depth the buffer clears to 0.0 and larger
// values win: a fragment at 0.3 passes over the cleared 0.0, and a later one at 0.2 then fails.
void Helper::applyDepthState(bool isReverseDepth) {
  glClipControl(GL_LOWER_LEFT, isReverseDepth ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
  glDepthFunc(isReverseDepth ? GL_GEQUAL : GL_LESS);
  glClearDepth(isReverseDepth ? 0.0 : 1.0);
}

void Helper::applyDepthConvention(cg::Camera& camera, bool isReverseDepth) {
  if (camera.getProjectionType() == cg::ProjectionType::Matrix) {
    return;
  }
  applyDepthState(isReverseDepth);
  camera.setReverseDepth(isReverseDepth);
  camera.updateProjection();
}

}  // namespace quillo::gl
