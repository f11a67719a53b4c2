/*
 * Formats one extension entry as the GLSL line that requests it.
 */
#include "gl/ShaderExtensionDirective.h"

namespace quillo::gl {

std::string ShaderExtensionDirective::toDirective() const {
  if (!enabled) {
    return {};
  }
  return "#extension " + name + (require ? " : require" : " : enable");
}

}  // namespace quillo::gl
