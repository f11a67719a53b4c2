#pragma once

#include <memory>
#include <string>

#include "gl/SamplerState.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
}
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class IDebugBufferRegistry;
class RenderBufferHandle;
class RenderBufferPool;

// Distance and height fog over the frame result in one full-screen pass ("Simple Fog":
// "data/fullscreen.vs", "data/simpleFog.fs"), after the super-sample loop.
//
// Reads the frame result handed to render and G-buffer colour attachments 2 ("LUT": object id)
// and 4 (world position) through its registration on the G-buffer, made at construction and kept
// for the pass's life; releaseInputs drops the textures. Writes "SimpleFog" (one RGBA16F colour
// attachment at the render size) and hands that buffer back as the new frame result. The G-buffer
// target and the pool must outlive the pass. Render thread only.
class SimpleFogPass : public IRenderBufferConsumer {
public:
  SimpleFogPass(int width, int height, IRenderResultProducer& gbuffer);
  SimpleFogPass(int width, int height, IRenderResultProducer& gbuffer, RenderBufferPool& pool);
  ~SimpleFogPass() override;
  SimpleFogPass(const SimpleFogPass&) = delete;
  SimpleFogPass& operator=(const SimpleFogPass&) = delete;

  std::string getName() const override { return "SimpleFogPass"; }

  void resize(int width, int height);
  void reloadShaders();
  // Drops the G-buffer textures the registration holds; the registration stays. The frame calls it
  // after its fog step whether or not fog ran.
  void releaseInputs();
  // The fogged image as a new handle on the target's buffer; the input handle is released. Without
  // a usable fog shader, or an input without texture, the input comes back unchanged (warning).
  // Leaves depth testing and depth writes off.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const shared::RenderSettings& settings,
                                                           const quillo::cg::Camera& camera,
                                                           std::shared_ptr<RenderBufferHandle> input);
  // "PP:Simple Fog": the target's colour attachment 0.
  void registerDebugBuffers(IDebugBufferRegistry& registry);

  BufferedRenderTarget& getTarget() { return m_target; }
  const quillo::gl::Shader* getShader() const { return m_shader.get(); }
  const quillo::gl::SamplerState& getSampler() const { return m_sampler; }
  const ColorConsumerHandle& getGBufferInput() const { return m_gbufferInput; }

private:
  BufferedRenderTarget m_target;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  ColorConsumerHandle m_gbufferInput;
  quillo::gl::SamplerState m_sampler;
};

}  // namespace pryden
