#pragma once

#include <memory>
#include <optional>

#include <glm/vec2.hpp>

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class BufferedRenderTarget;
class RenderBufferHandle;
class SamplerCache;

// The visible part of an overscanned render, as fractions of the render size (the render
// operation's overscan switch and rectangle).
struct OverscanRect {
  bool isEnabled = false;
  float x = 0.0f;
  float y = 0.0f;
  float width = 1.0f;
  float height = 1.0f;
};

// The clip uniforms of an overscan crop: output uv = input uv * scale + offset.
struct OverscanClip {
  glm::vec2 scale{1.0f};
  glm::vec2 offset{0.0f};
};

// The last step of the deferred frame, "post-processing (vign, chromabr)": vignette, overscan
// cropping and chromatic aberration into the "Gamma" target through the "PostEffects Shader". Owns
// the shader; the sampler belongs to the sampler cache, which must outlive the pass. Render thread
// only.
class PostEffectsPass {
public:
  PostEffectsPass();
  ~PostEffectsPass();
  PostEffectsPass(const PostEffectsPass&) = delete;
  PostEffectsPass& operator=(const PostEffectsPass&) = delete;

  void initialize(SamplerCache& samplers);
  void reloadShaders();

  // Colour 0 of the target. An overscan rectangle without area (or not finite) would send an
  // infinite clip scale: it is logged and the crop is left off for that frame.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const OverscanRect& overscan,
                                                           const quillo::gl::Texture* input,
                                                           const shared::RenderSettings& settings,
                                                           BufferedRenderTarget& target);

  // The clip of a rectangle, computed in double precision; empty for a rectangle without area.
  static std::optional<OverscanClip> computeClip(const OverscanRect& overscan);

  quillo::gl::Shader* getShader() const { return m_shader.get(); }

private:
  std::unique_ptr<quillo::gl::Shader> m_shader;
  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
};

}  // namespace pryden
