#pragma once

#include <memory>
#include <string>

#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class Framebuffer;
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class RenderBufferPool;
class ReverseZShaderMutator;
class SamplerCache;
struct ScreenSpaceScene;

// Screen-space subsurface scattering of every sample. A first full-screen pass sums the direct and
// indirect diffuse light into "SubSurfaceScattering-Result" (one RGBA16F attachment at the render
// size), its alpha the scattering strength of the pixel's material (0: no scattering); a second
// pass spreads that light over a disc sized in world units by the material's strength and shaped
// by a sum of Gaussians tinted by the material's subsurface colour, keeps to the surface through
// the depth and to scattering materials through the alpha, adds the direct specular and emissive
// light and writes "SubSurface". When no material of the scene scatters, the second pass is the
// pass-through program, which writes what the blur would: the light unscattered plus the specular
// and emissive light. With "SubsurfaceScatteringEnabled" off it only clears "SubSurface" to zero.
//
// Reads G-buffer attachment 2 (material row) and depth and "DirectLight" attachment 1 through its
// registrations (made at construction, dropped by the destructor; the producers must outlive the
// pass or reset the handles). The samplers belong to the renderer's cache, which outlives the
// pass. Render thread only.
class SubSurfaceScatteringPass : public IRenderBufferConsumer {
public:
  SubSurfaceScatteringPass(IRenderResultProducer& gbuffer, IRenderResultProducer& directLight);
  SubSurfaceScatteringPass(IRenderResultProducer& gbuffer, IRenderResultProducer& directLight,
                           RenderBufferPool& pool);
  ~SubSurfaceScatteringPass() override;
  SubSurfaceScatteringPass(const SubSurfaceScatteringPass&) = delete;
  SubSurfaceScatteringPass& operator=(const SubSurfaceScatteringPass&) = delete;

  std::string getName() const override { return "SubSurfaceScatteringPass"; }

  // Builds the shaders and the reverse-Z mutator, takes the samplers and sizes the result target.
  void initialize(int width, int height, SamplerCache& samplerCache);
  void resize(int width, int height);
  // True when all four shaders built.
  bool reloadShaders(bool reverseZ);
  // The frame step. `directDiffuse` is the renderer's handle on "Light & Shadow" and
  // `indirectDiffuse` its handle on "IndirectLight", each read at position 0; `output` is
  // "SubSurface". The caller sets the viewport to the render size. Drops the held inputs after.
  void render(const ScreenSpaceScene& scene, const quillo::cg::Camera& camera,
              const ColorConsumerHandle& directDiffuse, const ColorConsumerHandle& indirectDiffuse,
              quillo::gl::Framebuffer& output);

  BufferedRenderTarget& getResultTarget() { return m_resultTarget; }
  const quillo::gl::Shader* getPreShader() const { return m_preShader.get(); }
  const quillo::gl::Shader* getBlurShader() const { return m_blurShader.get(); }
  const quillo::gl::Shader* getOrthographicBlurShader() const { return m_orthographicBlurShader.get(); }
  // The second pass for a scene without a scattering material: the light and the specular and
  // emissive light added, as the blur leaves every pixel that does not scatter.
  const quillo::gl::Shader* getPassThroughShader() const { return m_passThroughShader.get(); }
  // The blur shader the last render used; null before the first blur and when scattering was off.
  const quillo::gl::Shader* getLastBlurShader() const { return m_lastBlurShader; }
  // A camera with a projection preset or an orthographic projection needs the orthographic blur.
  static bool usesOrthographicBlur(const quillo::cg::Camera& camera);

private:
  void releaseInputs();

  std::unique_ptr<quillo::gl::Shader> m_preShader;
  std::unique_ptr<quillo::gl::Shader> m_blurShader;
  std::unique_ptr<quillo::gl::Shader> m_orthographicBlurShader;
  std::unique_ptr<quillo::gl::Shader> m_passThroughShader;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
  BufferedRenderTarget m_resultTarget;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  ColorConsumerHandle m_gbufferLookup;
  ColorConsumerHandle m_directSpecularEmissive;
  DepthConsumerHandle m_gbufferDepth;
  const quillo::gl::Shader* m_lastBlurShader = nullptr;
};

}  // namespace pryden
