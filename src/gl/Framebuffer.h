#pragma once

#include <optional>

#include "gl/GL.h"

namespace quillo::gl {

class Texture;

// Owns one GL framebuffer object (move-only; a move leaves the source without a name) and remembers
// whether it believes itself bound. Attachments are edited with DSA, so binding is only needed to
// draw or read. Render thread only.
class Framebuffer {
public:
  Framebuffer() = default;
  virtual ~Framebuffer();
  Framebuffer(Framebuffer&& other) noexcept;
  Framebuffer& operator=(Framebuffer&& other) noexcept;
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  // Nothing happens when a name exists, unless recreate is set (then the old one is destroyed first).
  void create(bool recreate = false);
  virtual void destroy();
  virtual void bind();
  void bindForReading();
  // Binds framebuffer 0 when any framebuffer (not necessarily this one) is bound for drawing or reading.
  virtual void unbind();
  bool isBound() const { return m_isBound; }
  GLuint getId() const { return m_framebufferId; }

  // False without a name or when the attachments are incomplete (logged with the status).
  [[nodiscard]] bool isFramebufferComplete() const;

  // Blits a rectangle of the source texture's level 0 into a rectangle of the destination
  // framebuffer (0: the default framebuffer's back buffer); a flip mirrors the destination on that
  // axis. Colour attachments only for the read and draw buffer selection; the attachment is
  // detached again afterwards. False (logged) when the source cannot be read.
  [[nodiscard]] bool blitTexture(const Texture& source, const int& sourceX, const int& sourceY,
                                 const int& sourceWidth, const int& sourceHeight, const GLuint& destinationFramebuffer,
                                 const int& destinationX, const int& destinationY, const int& destinationWidth,
                                 const int& destinationHeight, const bool& flipX, const bool& flipY,
                                 const GLenum& attachment = GL_COLOR_ATTACHMENT0,
                                 const GLbitfield& mask = GL_COLOR_BUFFER_BIT, const GLenum& filter = GL_NEAREST);

  // Copies the source's level 0 (its full size) into the destination at (0, 0). A copy target of
  // GL_TEXTURE_CUBE_MAP_POSITIVE_X..NEGATIVE_Z writes that face of a cube texture. False (logged)
  // when the source cannot be read.
  [[nodiscard]] bool copyTexture(const Texture& source, const Texture& destination,
                                 const GLenum& destinationBindTarget = GL_TEXTURE_2D,
                                 const GLenum& copyTarget = GL_TEXTURE_2D,
                                 const GLenum& attachment = GL_COLOR_ATTACHMENT0);

private:
  GLuint m_framebufferId = 0;
  bool m_isBound = false;
};

// The read and draw framebuffers of texture-to-texture blits.
class FramebufferPair {
public:
  Framebuffer& getReadFramebuffer() { return m_read; }
  Framebuffer& getDrawFramebuffer() { return m_draw; }

  // Blits into the destination texture's level 0; with a face target (GL_TEXTURE_CUBE_MAP_POSITIVE_X
  // ...) into that face of a cube texture, without one into the texture itself. False (logged) when
  // either side is not a complete attachment.
  [[nodiscard]] bool blitTextureToTexture(const Texture& source, const int& sourceX, const int& sourceY,
                                          const int& sourceWidth, const int& sourceHeight, const Texture& destination,
                                          const int& destinationX, const int& destinationY,
                                          const int& destinationWidth, const int& destinationHeight,
                                          const std::optional<GLenum>& faceTarget, const bool& flipX,
                                          const bool& flipY, const GLenum& attachment = GL_COLOR_ATTACHMENT0,
                                          const GLbitfield& mask = GL_COLOR_BUFFER_BIT,
                                          const GLenum& filter = GL_NEAREST);

private:
  Framebuffer m_read;
  Framebuffer m_draw;
};

}  // namespace quillo::gl
