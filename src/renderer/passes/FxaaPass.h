#pragma once

#include <cstdint>
#include <memory>

#include "renderer/targets/BufferedRenderTarget.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IDebugBufferRegistry;
class RenderBufferHandle;
class RenderBufferPool;
class SamplerCache;

// Fast approximate anti-aliasing of the frame's colour buffer after tone mapping and motion blur,
// into "FXAA" (one RGBA16F colour attachment at the render size). "AntiAliasingMode" 1 ("FXAAv2")
// draws "FXAA 2 Shader" ("data/fxaa.fs"), 2 ("FXAAv3.11") the newer "FXAA 3.11 Shader"
// ("data/fxaa311Main.fs"); 0 leaves the frame as it is. Reads only the texture handed to render.
// The sampler belongs to the renderer's sampler cache, which outlives the pass; the pool must too.
// Render thread only.
class FxaaPass {
public:
  FxaaPass(int width, int height, SamplerCache& samplerCache);
  FxaaPass(int width, int height, SamplerCache& samplerCache, RenderBufferPool& pool);
  ~FxaaPass();
  FxaaPass(const FxaaPass&) = delete;
  FxaaPass& operator=(const FxaaPass&) = delete;

  // The anti-aliased image as a handle on the target's buffer, drawn with the mode's shader (2:
  // FXAA 3.11, any other value: FXAA 2). Empty, with a warning, for a null input or when that
  // shader cannot draw.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const quillo::gl::Texture* input,
                                                           std::int32_t antiAliasingMode);
  // The frame step: for "AntiAliasingMode" 1 or 2 the rendered image, else (and whenever render
  // gives nothing) the current buffer itself.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> apply(const shared::RenderSettings& settings,
                                                          std::shared_ptr<RenderBufferHandle> current);
  void resize(int width, int height);
  // Both shaders, FXAA 3.11 first; failures are logged.
  void reloadShaders();
  // "PP::FXAA": the target's colour attachment 0.
  void registerDebugBuffers(IDebugBufferRegistry& registry);

  // The modes that run the pass.
  static bool isEnabledFor(std::int32_t antiAliasingMode) { return antiAliasingMode == 1 || antiAliasingMode == 2; }

  BufferedRenderTarget& getTarget() { return m_target; }
  const quillo::gl::Shader* getFxaa311Shader() const { return m_fxaa311Shader.get(); }
  const quillo::gl::Shader* getFxaa2Shader() const { return m_fxaa2Shader.get(); }
  // The shader the last render drew with; null before.
  const quillo::gl::Shader* getLastShader() const { return m_lastShader; }

private:
  std::unique_ptr<quillo::gl::Shader> m_fxaa311Shader;
  std::unique_ptr<quillo::gl::Shader> m_fxaa2Shader;
  BufferedRenderTarget m_target;
  const quillo::gl::SamplerState* m_sampler = nullptr;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::Shader* m_lastShader = nullptr;
};

}  // namespace pryden
