#pragma once

#include <memory>
#include <string>

#include "renderer/output/ColorCorrection.h"
#include "renderer/targets/BufferedRenderTarget.h"

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class RenderBufferHandle;
class RenderBufferPool;
class SamplerCache;

// Applies the output colour profile, the output gamma and the user's colour correction to a
// beauty result in one full-screen pass ("data/ApplyColorCorrections.fs") into a pooled buffer of
// the same size and format, before the image is read back. The buffer stays with the target while
// size and format stay the same; the returned handle keeps it alive for the caller. The samplers
// belong to the renderer's cache, which outlives the tuner. Render thread only.
class RenderOutputColorTuner : public BufferedRenderTarget {
public:
  RenderOutputColorTuner();
  explicit RenderOutputColorTuner(RenderBufferPool& pool);
  ~RenderOutputColorTuner() override;

  // Creates and builds the shader (replacing an earlier one) and takes the samplers.
  void initialize(SamplerCache& samplerCache);
  void reloadShaders();
  void release();

  // The corrected copy of the result; the result itself when it is empty or holds no texture. The
  // input handle is released.
  std::shared_ptr<RenderBufferHandle> apply(std::shared_ptr<RenderBufferHandle> result, const OutputProfile& profile,
                                            const ColorCorrection& correction, const quillo::gl::Texture* gradingLut);

  // Fills the colour-correction uniform set of a shader in use: the struct uniform `name` (its
  // members enable, blendFactor, saturation, brightness, contrast, gamma, useRedChannel,
  // useGreenChannel, useBlueChannel, invert, uUseColorGradingLut) and "uColorGradingLut" (unit 1),
  // "uColorGradingCubeLut" (unit 2), "uColorGradingLutWidth". A LUT counts only when the
  // correction is enabled and names a curve LUT; a texture deeper than 1 is a 3D LUT.
  static void setColorCorrectionUniforms(quillo::gl::Shader& shader, const std::string& name,
                                         const ColorCorrection& correction, const quillo::gl::Texture* gradingLut,
                                         const quillo::gl::SamplerState* lutSampler);

  const quillo::gl::Shader* getShader() const { return m_shader.get(); }

private:
  const quillo::gl::SamplerState* m_sampler = nullptr;
  const quillo::gl::SamplerState* m_lutSampler = nullptr;
  std::unique_ptr<quillo::gl::Shader> m_shader;
};

}  // namespace pryden
