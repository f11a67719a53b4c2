#pragma once

#include <string>

namespace quillo::gl {
class Framebuffer;
}

namespace pryden::detail {

// Creates the GL framebuffer when there is none yet, labelled with the target's name.
void createNamedFramebuffer(quillo::gl::Framebuffer& framebuffer, const std::string& name);

}  // namespace pryden::detail
