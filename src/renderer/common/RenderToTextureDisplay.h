#pragma once

#include <array>
#include <memory>

#include "gl/GL.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

// How the display adjusts the texture it shows: colour c becomes ((c - 0.5) * (1 + contrast) + 0.5
// + brightness), then c^(1 / gamma), then 1 - c when inverted, clamped to [0, 1]. The defaults leave
// the image unchanged.
struct DisplayAdjustments {
  float brightness = 0.0f;
  float contrast = 0.0f;
  float gamma = 1.0f;
  bool invert = false;
};

// Draws a finished texture into a rectangle of a framebuffer (usually the window's), with optional
// adjustments. Owned by the renderer; shaders live from `initialize` to `release`, the sampler until
// destruction, which must happen while the context is current. Render thread only.
class RenderToTextureDisplay {
public:
  // Window pixels (x0, y0, x1, y1); the corners may come in either order.
  using Rectangle = std::array<float, 4>;

  RenderToTextureDisplay();
  ~RenderToTextureDisplay();
  RenderToTextureDisplay(const RenderToTextureDisplay&) = delete;
  RenderToTextureDisplay& operator=(const RenderToTextureDisplay&) = delete;

  void initialize();
  void loadShaders();
  void reloadShaders();
  void release();

  // Binds the framebuffer (it stays bound), sets the viewport to the rectangle, clears colour and
  // depth, and draws the texture through the display shader.
  void render(const quillo::gl::Texture& texture, const Rectangle& rectangle, GLuint framebuffer,
              const DisplayAdjustments* adjustments = nullptr);
  // The same with any shader; a null shader changes nothing at all.
  void renderTexture(quillo::gl::Shader* shader, const quillo::gl::Texture& texture, const Rectangle& rectangle,
                     GLuint framebuffer, const DisplayAdjustments* adjustments = nullptr);

  quillo::gl::Shader* getDisplayShader() { return m_displayShader.get(); }
  quillo::gl::Shader* getRectangleShader() { return m_rectangleShader.get(); }
  const quillo::gl::SamplerState* getSampler() const { return m_sampler.get(); }

private:
  std::unique_ptr<quillo::gl::Shader> m_displayShader;
  std::unique_ptr<quillo::gl::Shader> m_rectangleShader;
  std::unique_ptr<quillo::gl::SamplerState> m_sampler;
};

}  // namespace pryden
