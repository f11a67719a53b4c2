#pragma once

#include <memory>

#include "gl/Framebuffer.h"
#include "gl/TextureFormat.h"

namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

// The split-sum BRDF table of image-based and indirect specular light: a 512 x 512 RG16F texture,
// x = NdotV and y = perceptual roughness (texel centres), red = scale A and green = bias B of
// F0 * A + B, drawn once by "BRDF lut shader" and sampled as "uBrdfTexture" with "BrdfLutSampler".
// Render thread only; the renderer owns it and destroys it while its context is current.
class BrdfLut {
public:
  static constexpr int kSize = 512;

  BrdfLut();
  ~BrdfLut();
  BrdfLut(const BrdfLut&) = delete;
  BrdfLut& operator=(const BrdfLut&) = delete;

  // Creates and compiles the shader, the framebuffer (kept when it exists) and the table format.
  void initialize();
  // The shader is linked and the table has been drawn.
  bool isReady() const;
  // Replaces the texture and draws the table into it. Depth writes and the depth test are left off.
  // When the texture cannot be created nothing is attached or drawn and the table stays unbuilt.
  void build(int width, int height);
  // The frame's on-demand rule: builds at kSize while the table is not ready. A shader that failed
  // to build (or is missing) is reported once and not retried every frame; a shader still linking
  // is drawn again each frame until it reports ready.
  void buildIfNeeded();

  const quillo::gl::Texture* getTexture() const { return m_texture.get(); }
  const quillo::gl::Shader* getShader() const { return m_shader.get(); }
  quillo::gl::Shader* getShader() { return m_shader.get(); }
  const quillo::gl::TextureFormat& getTextureFormat() const { return m_format; }
  bool isBuilt() const { return m_isBuilt; }
  int getBuildCount() const { return m_buildCount; }

private:
  std::unique_ptr<quillo::gl::Texture> m_texture;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  quillo::gl::TextureFormat m_format;
  quillo::gl::Framebuffer m_framebuffer;
  bool m_isBuilt = false;
  bool m_hasReportedFailure = false;
  int m_buildCount = 0;
};

}  // namespace pryden
