#pragma once

#include <array>
#include <memory>
#include <string>

#include "renderer/passes/MotionBlurLayout.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IRenderResourceView;
class ReverseZShaderMutator;
class RenderBufferHandle;
class RenderBufferPool;
class RenderStateScope;
class SamplerCache;
struct RenderDebugSettings;

// Blurs the finished image along each pixel's screen-space motion with the tile-based
// reconstruction filter: a velocity pass packs the open-shutter blur vector and depth of every
// pixel ("Motion Blur::TileVelocity", reverse-Z aware), three halvings and a tile pass keep the
// longest vector per tile, a neighbour pass the longest of each 3 x 3 tiles, and the reconstruction
// gathers taps along those vectors ("Motion Blur::KinoMotion::Reconstruction", or
// "Motion Blur::KineBlur::Reconstruction" with its depth filter when the debug algorithm is 1).
//
// Reads G-buffer colour attachment 6 (motion) and the G-buffer depth through registrations made
// at construction and, with transparency, the transparent G-buffer's attachment 6 and the depth
// published into getFrontfaceDepthInput() by the transparency pass. Owns its eight targets
// (borrowed from the pool while drawn) and its shaders; the G-buffer, the sampler cache and the
// pool must outlive it. Render thread only.
class MotionBlurPass : public IRenderBufferConsumer {
public:
  enum Target {
    Velocity,
    Tile2,
    Tile4,
    Tile8,
    TileSize,
    Neighbors,
    Final,
    DebugOverlay,
    TargetCount,
  };

  MotionBlurPass(int width, int height, int strength, IRenderResultProducer& gbuffer, SamplerCache& samplers);
  MotionBlurPass(int width, int height, int strength, IRenderResultProducer& gbuffer, SamplerCache& samplers,
                 RenderBufferPool& pool);
  ~MotionBlurPass() override;
  MotionBlurPass(const MotionBlurPass&) = delete;
  MotionBlurPass& operator=(const MotionBlurPass&) = delete;

  std::string getName() const override { return "MotionBlurPass"; }

  // The blurred image ("MotionBlur::Final" colour 0); the input handle is let go. With motion blur
  // off the input comes back untouched and nothing is drawn; without a usable reconstruction
  // shader, or an input without texture, it comes back too (warning). The debug values come from
  // the settings registry (defaults when none is registered). Leaves blending, depth testing and
  // depth writes off.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const shared::RenderSettings& settings,
                                                           const quillo::cg::Camera& camera, bool hasTransparency,
                                                           std::shared_ptr<RenderBufferHandle> input,
                                                           const IRenderResourceView* transparentGBuffer);
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const shared::RenderSettings& settings,
                                                           const RenderDebugSettings& debug,
                                                           const quillo::cg::Camera& camera, bool hasTransparency,
                                                           std::shared_ptr<RenderBufferHandle> input,
                                                           const IRenderResourceView* transparentGBuffer);

  // Nothing happens when the strength and the size are the stored ones.
  void resize(int width, int height, int strength);
  void reloadShaders(bool reverseZ);
  // Drops the textures of the three registrations; the registrations stay.
  void releaseInputs();

  // Where the transparency pass publishes its front-face depth (it registers this handle).
  DepthConsumerHandle& getFrontfaceDepthInput() { return m_frontfaceDepth; }

  const MotionBlurLayout& getLayout() const { return m_layout; }
  BufferedRenderTarget& getTarget(Target target) { return *m_targets[target]; }
  const quillo::gl::Shader* getVelocityShader() const { return m_velocityShader.get(); }
  const quillo::gl::Shader* getHalvingShader() const { return m_halvingShader.get(); }
  const quillo::gl::Shader* getTileShader() const { return m_tileShader.get(); }
  const quillo::gl::Shader* getNeighborShader() const { return m_neighborShader.get(); }
  const quillo::gl::Shader* getKinoMotionShader() const { return m_kinoMotionShader.get(); }
  const quillo::gl::Shader* getKineBlurShader() const { return m_kineBlurShader.get(); }
  const ReverseZShaderMutator* getReverseZMutator() const { return m_reverseZMutator.get(); }
  const quillo::gl::SamplerState* getSampler() const { return m_sampler; }

private:
  void initializeTargets();
  // Draws the bound step's quad over the target, unbinds it and returns its colour attachment 0.
  std::shared_ptr<RenderBufferHandle> drawInto(BufferedRenderTarget& target);
  std::shared_ptr<RenderBufferHandle> halve(RenderStateScope& states, const std::shared_ptr<RenderBufferHandle>& input,
                                            Target target,
                                            bool applyMaxBlurRadius);

  MotionBlurLayout m_layout;
  std::array<std::unique_ptr<BufferedRenderTarget>, TargetCount> m_targets;
  std::unique_ptr<quillo::gl::Shader> m_velocityShader;
  std::unique_ptr<quillo::gl::Shader> m_tileShader;
  std::unique_ptr<quillo::gl::Shader> m_halvingShader;
  std::unique_ptr<quillo::gl::Shader> m_neighborShader;
  std::unique_ptr<quillo::gl::Shader> m_kinoMotionShader;
  std::unique_ptr<quillo::gl::Shader> m_kineBlurShader;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  ColorConsumerHandle m_gbufferVelocity;
  DepthConsumerHandle m_gbufferDepth;
  DepthConsumerHandle m_frontfaceDepth;
  quillo::gl::SamplerState* m_sampler = nullptr;
  unsigned m_vertexArray = 0;
};

}  // namespace pryden
