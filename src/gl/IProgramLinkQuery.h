#pragma once

#include "gl/GL.h"

namespace quillo::gl {

// The one driver answer about a link that a software rasteriser never varies: whether a link
// started in the background has ended. Shaders ask it through `Shader::setLinkQuery`, so tests
// can hold a link "running". Render thread only.
class IProgramLinkQuery {
public:
  virtual ~IProgramLinkQuery() = default;
  // True once the link of the program has ended (linked or not). Must not block.
  virtual bool isLinkComplete(GLuint program) = 0;
};

// GL_COMPLETION_STATUS_ARB when the driver offers parallel shader compile (ARB or KHR form);
// without it the link is reported complete, and the GL_LINK_STATUS query that follows waits for it.
class GlProgramLinkQuery final : public IProgramLinkQuery {
public:
  bool isLinkComplete(GLuint program) override;
};

}  // namespace quillo::gl
