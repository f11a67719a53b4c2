#pragma once

#include <cstdint>
#include <string>

#include "gl/GL.h"

namespace quillo::gl {

// The wrapper's GL error check. Render thread only: the last error is one unguarded process-wide
// value, written by every check.
class Helper {
public:
  // glGetError; the result becomes the last error. One error per call: others stay queued in GL.
  static GLenum fetchError();
  // True when fetchError reports anything but GL_NO_ERROR.
  [[nodiscard]] static bool hasError();
  // Describes the last fetched error (never calls glGetError): empty when it is 0, otherwise
  // "GL Error: 0x<hex>: <name> - <message>".
  static std::string getErrorString(const std::string& message);
  // GL's name of an error code; codes outside the standard table take GLEW's text.
  static std::string getErrorName(std::uint32_t code);
  static std::uint32_t getLastError();
  // glGetIntegerv, or the fallback when the query raised an error.
  static GLint getInteger(GLenum parameter, GLint fallback);

  // Clip control, depth test and clear depth for standard (-1..1, LESS, 1.0) or reverse depth
  // (0..1, GEQUAL, 0.0). Callers with a camera use the overload in gl/DepthConvention.h.
  static void applyDepthState(bool isReverseDepth);
};

}  // namespace quillo::gl
