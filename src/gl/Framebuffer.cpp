/*
 * Manages the lifetime and binding of framebuffer objects and uses them as short-lived attachment
 * points for blits and copies between textures. Each transfer creates the framebuffer on first
 * use, attaches level 0 of the texture, checks completeness, runs the GL command and detaches the
 * texture again, so one object serves any number of textures in turn. For texture-to-texture blits
 * the pair attaches the destination to its draw framebuffer and passes that name to blitTexture of
 * its read framebuffer, which handles the source side.
 */
#include "gl/Framebuffer.h"

#include <utility>

#include "gl/Helper.h"
#include "gl/Texture.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Tells whether an attachment can be selected as a read or draw buffer; depth and stencil
// attachments cannot. The range test works because GL numbers the colour attachments
// consecutively.
bool isColourAttachment(GLenum attachment) {
  return attachment >= GL_COLOR_ATTACHMENT0 && attachment <= GL_COLOR_ATTACHMENT15;
}

// The six face enums are consecutive, so callers also get the layer index by subtracting
// GL_TEXTURE_CUBE_MAP_POSITIVE_X: POSITIVE_Y gives 2, NEGATIVE_Z gives 5.
bool isCubeFace(GLenum target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// Checks one side of a transfer, as reading and drawing have separate completeness rules. The role
// only serves the log text.
bool isComplete(GLuint framebuffer, GLenum target, const char* role) {
  const GLenum status = glCheckNamedFramebufferStatus(framebuffer, target);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LOG(WARNING) << "[Framebuffer] " << role << " framebuffer not complete: status 0x" << std::hex << status;
    return false;
  }
  return true;
}

}  // namespace

Framebuffer::~Framebuffer() { Framebuffer::destroy(); }

// The source is left with name 0, so its destructor deletes nothing and the framebuffer has a
// single owner.
Framebuffer::Framebuffer(Framebuffer&& other) noexcept
    : m_framebufferId(std::exchange(other.m_framebufferId, 0)), m_isBound(std::exchange(other.m_isBound, false)) {}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
  // Without this test a self-move would delete the framebuffer it is meant to keep.
  if (this != &other) {
    Framebuffer::destroy();
    m_framebufferId = std::exchange(other.m_framebufferId, 0);
    m_isBound = std::exchange(other.m_isBound, false);
  }
  return *this;
}

void Framebuffer::create(bool recreate) {
  if (m_framebufferId != 0) {
    if (!recreate) {
      return;
    }
    // A virtual call, so a derived class can release its own resources before the new name is
    // made.
    destroy();
  }
  // glCreateFramebuffers makes the object itself, not just a name, so it can be labelled and
  // edited before it is ever bound.
  glCreateFramebuffers(1, &m_framebufferId);
  if (m_framebufferId != 0) {
    glObjectLabel(GL_FRAMEBUFFER, m_framebufferId, -1, "framebuffer");
  }
}

void Framebuffer::destroy() {
  if (m_framebufferId != 0) {
    glDeleteFramebuffers(1, &m_framebufferId);
    // Resetting the name makes a repeated call do nothing and lets create start again.
    m_framebufferId = 0;
  }
}

void Framebuffer::bind() {
  m_isBound = true;
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebufferId);
}

// Leaves the draw binding as it is, so another framebuffer can stay the target while this one is
// read.
void Framebuffer::bindForReading() {
  m_isBound = true;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebufferId);
}

void Framebuffer::unbind() {
  m_isBound = false;
  // Both bindings: after bindForReading only the read binding is set.
  GLint draw = -1;
  // Starting from -1 means that a query which writes nothing counts as bound, and the reset to 0
  // still happens.
  GLint read = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  if (draw != 0 || read != 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

bool Framebuffer::isFramebufferComplete() const {
  if (m_framebufferId == 0) {
    return false;
  }
  const GLenum status = glCheckNamedFramebufferStatus(m_framebufferId, GL_FRAMEBUFFER);
  // A failed status call returns 0, which is no completeness status, so the GL error is reported
  // in its place.
  if (Helper::hasError()) {
    LOG(WARNING) << "[Framebuffer] " << Helper::getErrorString("Framebuffer not complete");
    return false;
  }
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LOG(DEBUG) << "[Framebuffer] Framebuffer not complete: status 0x" << std::hex << status;
    return false;
  }
  return true;
}

bool Framebuffer::blitTexture(const Texture& source, const int& sourceX, const int& sourceY, const int& sourceWidth,
                              const int& sourceHeight, const GLuint& destinationFramebuffer, const int& destinationX,
                              const int& destinationY, const int& destinationWidth, const int& destinationHeight,
                              const bool& flipX, const bool& flipY, const GLenum& attachment, const GLbitfield& mask,
                              const GLenum& filter) {
  create(false);
  glNamedFramebufferTexture(m_framebufferId, attachment, source.getTextureId(), 0);
  bool isDone = false;
  // An incomplete source skips the blit but still reaches the detach at the end.
  if (isComplete(m_framebufferId, GL_READ_FRAMEBUFFER, "Blit source")) {
    if (isColourAttachment(attachment)) {
      glNamedFramebufferReadBuffer(m_framebufferId, attachment);
      // The default framebuffer has no colour attachments, only its back buffer.
      glNamedFramebufferDrawBuffer(destinationFramebuffer, destinationFramebuffer == 0 ? GL_BACK : attachment);
    }
    // A flip swaps the two destination corners on that axis, and GL mirrors when the corners run
    // backwards. With destinationX 10 and width 100, x runs from 10 to 110, or from 110 to 10 when
    // flipped.
    const int x0 = destinationX + (flipX ? destinationWidth : 0);
    const int y0 = destinationY + (flipY ? destinationHeight : 0);
    const int x1 = destinationX + (flipX ? 0 : destinationWidth);
    const int y1 = destinationY + (flipY ? 0 : destinationHeight);
    glBlitNamedFramebuffer(m_framebufferId, destinationFramebuffer, sourceX, sourceY, sourceX + sourceWidth,
                           sourceY + sourceHeight, x0, y0, x1, y1, mask, filter);
    isDone = !Helper::hasError();
    LOG_IF(WARNING, !isDone) << "[Framebuffer] " << Helper::getErrorString("Blit failed") << " "
                             << source.toString();
  }
  // Runs after success and failure alike. A texture left attached would keep its storage alive
  // after deletion and could disturb the next transfer through another attachment.
  glNamedFramebufferTexture(m_framebufferId, attachment, 0, 0);
  return isDone;
}

bool Framebuffer::copyTexture(const Texture& source, const Texture& destination, const GLenum& destinationBindTarget,
                              const GLenum& copyTarget, const GLenum& attachment) {
  create(false);
  glNamedFramebufferTexture(m_framebufferId, attachment, source.getTextureId(), 0);
  bool isDone = false;
  if (isComplete(m_framebufferId, GL_READ_FRAMEBUFFER, "Copy source")) {
    if (isColourAttachment(attachment)) {
      glNamedFramebufferReadBuffer(m_framebufferId, attachment);
    }
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    // The copy commands take their source from the current read binding even in their DSA form, so
    // this framebuffer has to be bound here and the previous one put back afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebufferId);
    if (isCubeFace(copyTarget) || destinationBindTarget == GL_TEXTURE_2D_ARRAY) {
      // DSA treats a cube texture as six layers, so NEGATIVE_Y becomes layer 3. An array
      // destination is written at layer 0.
      const GLint layer = isCubeFace(copyTarget) ? static_cast<GLint>(copyTarget - GL_TEXTURE_CUBE_MAP_POSITIVE_X) : 0;
      glCopyTextureSubImage3D(destination.getTextureId(), 0, 0, 0, layer, 0, 0, source.getWidth(),
                              source.getHeight());
    } else {
      glCopyTextureSubImage2D(destination.getTextureId(), 0, 0, 0, 0, 0, source.getWidth(), source.getHeight());
    }
    isDone = !Helper::hasError();
    LOG_IF(WARNING, !isDone) << "[Framebuffer] " << Helper::getErrorString("Texture copy failed") << " "
                             << source.toString() << " -> " << destination.toString();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  }
  glNamedFramebufferTexture(m_framebufferId, attachment, 0, 0);
  return isDone;
}

// Uses the same attachment point on both sides, so a depth blit needs a depth attachment here and
// a matching mask.
bool FramebufferPair::blitTextureToTexture(const Texture& source, const int& sourceX, const int& sourceY,
                                           const int& sourceWidth, const int& sourceHeight, const Texture& destination,
                                           const int& destinationX, const int& destinationY,
                                           const int& destinationWidth, const int& destinationHeight,
                                           const std::optional<GLenum>& faceTarget, const bool& flipX,
                                           const bool& flipY, const GLenum& attachment, const GLbitfield& mask,
                                           const GLenum& filter) {
  m_draw.create(false);
  const GLuint draw = m_draw.getId();
  if (faceTarget) {
    if (!isCubeFace(*faceTarget)) {
      LOG(WARNING) << "[FramebufferPair] Not a cube face target: 0x" << std::hex << *faceTarget;
      // Returning here needs no cleanup, because nothing has been attached yet.
      return false;
    }
    glNamedFramebufferTextureLayer(draw, attachment, destination.getTextureId(), 0,
                                   static_cast<GLint>(*faceTarget - GL_TEXTURE_CUBE_MAP_POSITIVE_X));
  } else {
    glNamedFramebufferTexture(draw, attachment, destination.getTextureId(), 0);
  }
  if (Helper::hasError()) {
    // A face of a texture that is no cube, for example; the attachment stays empty.
    LOG(WARNING) << "[FramebufferPair] " << Helper::getErrorString("Could not attach the blit destination") << " "
                 << destination.toString();
  }
  bool isDone = false;
  // Decides whether the blit goes ahead after a failed attach: a framebuffer without attachments
  // is normally incomplete, so the source is never touched.
  if (isComplete(draw, GL_DRAW_FRAMEBUFFER, "Blit destination")) {
    isDone = m_read.blitTexture(source, sourceX, sourceY, sourceWidth, sourceHeight, draw, destinationX,
                                destinationY, destinationWidth, destinationHeight, flipX, flipY, attachment, mask,
                                filter);
  }
  glNamedFramebufferTexture(draw, attachment, 0, 0);
  return isDone;
}

}  // namespace quillo::gl
