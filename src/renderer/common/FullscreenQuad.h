#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "gl/GL.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

// The full-screen quad every screen-space pass draws: six vertices as two triangles (positions on
// attribute 0, texture coordinates on 1, v = 0 at the bottom) and four as a strip in one
// interleaved buffer, plus a textured blit. One process-wide instance; its GL objects live from
// `initialize` to `cleanup`, which the renderer calls while its context is current. The destructor
// runs at program exit, after the context is gone, and makes no GL call. Render thread only.
class FullscreenQuad {
public:
  static FullscreenQuad& instance();

  FullscreenQuad();
  ~FullscreenQuad();
  FullscreenQuad(const FullscreenQuad&) = delete;
  FullscreenQuad& operator=(const FullscreenQuad&) = delete;

  // Builds both quads (replacing earlier ones), the "Blit Composite Shader" and its sampler.
  void initialize();
  // Triangles, with the caller's program.
  void render() const;
  // The strip, with the caller's program.
  void renderNdc() const;
  // Draws the texture through the blit shader ("uDiffuseTexture", unit 0, its own target) into the
  // current viewport; nothing at all for null.
  void renderTexture(const quillo::gl::Texture* texture) const;
  // Copies level 0 of source into level 0 of destination texel for texel, without a draw, where
  // both are plain 2D textures of one internal format and one size; false, copying nothing, where
  // they are not (a blit must then draw it).
  static bool copyTexels(const quillo::gl::Texture& source, const quillo::gl::Texture& destination);
  // The blit's reads per pixel along each axis for a texture drawn into a viewport: (0, 0) for a
  // texel-for-texel copy at the same size, otherwise one per texel a pixel covers (at least one,
  // at most kMaxBlitTaps).
  static glm::ivec2 blitTaps(glm::ivec2 textureSize, glm::ivec2 viewportSize);
  static constexpr int kMaxBlitTaps = 8;
  // Deletes the buffers (logging a GL error found after each deletion), the blit shader and sampler.
  void cleanup();

  GLuint getQuadVertexArray() const { return m_quadVertexArray; }
  GLuint getQuadPositionBuffer() const { return m_quadPositionBuffer; }
  GLuint getQuadTexcoordBuffer() const { return m_quadTexcoordBuffer; }
  GLuint getNdcVertexArray() const { return m_ndcVertexArray; }
  GLuint getNdcBuffer() const { return m_ndcBuffer; }
  const quillo::gl::Shader* getBlitShader() const { return m_blitShader.get(); }
  const quillo::gl::SamplerState* getBlitSampler() const { return m_blitSampler.get(); }

private:
  void createQuadBuffers();
  void createNdcQuadBuffers();
  void cleanupQuadBufferBindings();
  void cleanupNdcQuadBufferBindings();

  GLuint m_quadVertexArray = 0;
  GLuint m_quadPositionBuffer = 0;
  GLuint m_quadTexcoordBuffer = 0;
  GLuint m_ndcVertexArray = 0;
  GLuint m_ndcBuffer = 0;
  std::unique_ptr<quillo::gl::Shader> m_blitShader;
  std::unique_ptr<quillo::gl::SamplerState> m_blitSampler;
};

// The 36-vertex cube from -1 to 1 (positions only, attribute 0) of the skybox and the environment
// filtering. Built on first draw; `release` deletes it (the renderer's clean-up) and the next draw
// builds it again. Like the quad, its destructor at exit makes no GL call.
class CubeMesh {
public:
  static CubeMesh& instance();

  CubeMesh() = default;
  ~CubeMesh() = default;
  CubeMesh(const CubeMesh&) = delete;
  CubeMesh& operator=(const CubeMesh&) = delete;

  void render();
  void release();

  GLuint getVertexArray() const { return m_vertexArray; }
  GLuint getVertexBuffer() const { return m_vertexBuffer; }

private:
  GLuint m_vertexArray = 0;
  GLuint m_vertexBuffer = 0;
};

}  // namespace pryden
