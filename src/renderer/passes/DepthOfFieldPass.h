#pragma once

#include <memory>
#include <string>

#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl
namespace pryden::shared {
struct CameraSettings;
struct RenderSettings;
}  // namespace pryden::shared

namespace pryden {

class IDebugBufferRegistry;
class ImageResourceManager;
class RenderBufferHandle;
class RenderBufferPool;
class ReverseZShaderMutator;
class SamplerCache;
class TextureHandle;

// Thin-lens depth of field after fog: "DOF Blur Shader" ("data/fullscreen.vs",
// "data/depthOfFieldBlur.fs") writes each pixel's colour and circle of confusion into "DOF-Blur",
// then gathers over each pixel's disc into "DOF-Output" (the bokeh of a point is a disc). The
// circle of confusion comes per pixel from the G-buffer depth, read through a depth registration
// made at construction and linearised with the render camera's planes (orthographic or
// perspective); releaseInputs drops the held texture. The baked aperture kernel
// "data/depthOfField-kernel-baked.hdr" is loaded and bound, but the disc gather samples the
// aperture itself and does not need it. Both targets are one RGBA16F colour attachment at the
// render size. The G-buffer target, the pool, the sampler cache and the image manager must outlive
// the pass. Render thread only.
class DepthOfFieldPass : public IRenderBufferConsumer {
public:
  DepthOfFieldPass(int width, int height, IRenderResultProducer& gbuffer, SamplerCache& samplers);
  DepthOfFieldPass(int width, int height, IRenderResultProducer& gbuffer, SamplerCache& samplers,
                   RenderBufferPool& pool, ImageResourceManager& images);
  ~DepthOfFieldPass() override;
  DepthOfFieldPass(const DepthOfFieldPass&) = delete;
  DepthOfFieldPass& operator=(const DepthOfFieldPass&) = delete;

  std::string getName() const override { return "DepthOfFieldPass"; }

  // The blurred image as a handle on "DOF-Output" colour attachment 0. Empty, with a warning, when
  // there is no input, no usable shader or no G-buffer depth, and empty without one for fewer than
  // one sample: the caller then keeps its frame result. Leaves the GL state as it found it (the
  // capabilities, depth and colour masks, viewport, clear colour, framebuffers and program).
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const shared::RenderSettings& settings,
                                                           const shared::CameraSettings& cameraSettings,
                                                           const quillo::cg::Camera& renderCamera,
                                                           const quillo::gl::Texture* input);
  // The length of one scene unit in millimetres (the scene settings' "UnitMillimetres"); a value
  // that is not a positive length logs a warning once and keeps centimetres.
  void setSceneUnit(float millimetresPerUnit);
  float getSceneUnit() const { return m_millimetresPerUnit; }
  // Switches the reverse-depth definition and rebuilds the shader.
  void reload(bool reverseZ);
  void resize(int width, int height);
  // Drops the held G-buffer depth texture; the registration stays.
  void releaseInputs();
  // "PP::DOF": "DOF-Output" colour attachment 0.
  void registerDebugBuffers(IDebugBufferRegistry& registry);

  BufferedRenderTarget& getOutputTarget() { return m_output; }
  BufferedRenderTarget& getBlurTarget() { return m_blur; }
  const quillo::gl::Shader* getShader() const { return m_shader.get(); }
  const std::shared_ptr<TextureHandle>& getKernel() const { return m_kernel; }
  const DepthConsumerHandle& getDepthInput() const { return m_depthInput; }

private:

  BufferedRenderTarget m_output;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZ;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  std::shared_ptr<TextureHandle> m_kernel;
  BufferedRenderTarget m_blur;
  DepthConsumerHandle m_depthInput;
  quillo::gl::SamplerState* m_pointSampler = nullptr;
  quillo::gl::SamplerState* m_linearSampler = nullptr;
  float m_millimetresPerUnit = 10.0f;
  bool m_hasLoggedSceneUnit = false;
};

}  // namespace pryden
