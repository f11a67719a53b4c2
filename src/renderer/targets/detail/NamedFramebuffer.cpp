/*
 * Creates a framebuffer object at most once and labels it; after a failed creation the id stays 0
 * and no label is set.
 */
#include "renderer/targets/detail/NamedFramebuffer.h"

#include "gl/Framebuffer.h"

namespace pryden::detail {

void createNamedFramebuffer(quillo::gl::Framebuffer& framebuffer, const std::string& name) {
  if (framebuffer.getId() != 0) {
    return;
  }
  framebuffer.create(false);
  if (framebuffer.getId() != 0) {
    glObjectLabel(GL_FRAMEBUFFER, framebuffer.getId(), static_cast<GLsizei>(name.size()), name.data());
  }
}

}  // namespace pryden::detail
