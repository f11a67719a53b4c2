#pragma once

#include <array>
#include <memory>

#include <glm/vec2.hpp>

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

class RenderBufferHandle;
class RenderBufferPool;

// Adds a glow to the bright parts of the frame result with a seven-level chain: level 0 thresholds
// the image at its own size, each further down-sample level halves the one before, the up-sample
// chain walks back from the smallest level combining each down-sampled level with the up-sampled
// level below it under the inner and outer weights, and "Bloom Add" adds the finest up-sampled
// level to the image with the intensity.
//
// Owns "Bloom-Output" (the render size) and a down-sample target "Bloom-DownSample#i" and an
// up-sample target "Bloom-UpSample#i" per level i = 0 to 6 (levelSize), all one RGBA16F colour
// attachment. The level buffers are borrowed from the pool for one render and all given back
// before it returns; only the returned handle keeps the output's buffer. The pool must outlive the
// pass. Render thread only.
class BloomPass {
public:
  static constexpr int kLevelCount = 7;

  BloomPass(int width, int height);
  BloomPass(int width, int height, RenderBufferPool& pool);
  ~BloomPass();
  BloomPass(const BloomPass&) = delete;
  BloomPass& operator=(const BloomPass&) = delete;

  // The image with its glow, as a handle on the output's buffer. Empty, with a warning, for a null
  // input, after release, or when the add shader cannot draw (the caller keeps its frame result).
  // Leaves depth testing and depth writes off.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const shared::RenderSettings& settings,
                                                           const quillo::gl::Texture* input);
  // The two chains render uses; the level buffers must be retained around them.
  void downSample(const shared::RenderSettings& settings, const quillo::gl::Texture* input);
  void upSample(float innerWeight, float outerWeight);

  // True when any target changed size.
  bool resize(int width, int height);
  void reloadShaders();
  // Deletes the shaders, the samplers and all targets; render then returns empty.
  void release();

  // Level i of a width x height image: each side divided by 2^i, and 1 where that is below 2.
  static glm::ivec2 levelSize(int width, int height, int level);

  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  // Null after release or for a level out of range.
  BufferedRenderTarget* getDownSampleTarget(int level) const;
  BufferedRenderTarget* getUpSampleTarget(int level) const;
  BufferedRenderTarget* getOutputTarget() const { return m_output.get(); }
  const quillo::gl::Shader* getDownSampleShader() const { return m_downSampleShader.get(); }
  const quillo::gl::Shader* getUpSampleShader() const { return m_upSampleShader.get(); }
  const quillo::gl::Shader* getAddShader() const { return m_addShader.get(); }
  const quillo::gl::SamplerState* getLinearSampler() const { return m_linearSampler.get(); }
  const quillo::gl::SamplerState* getNearestSampler() const { return m_nearestSampler.get(); }

private:
  void forEachLevelTarget(void (*action)(BufferedRenderTarget&));

  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<quillo::gl::Shader> m_downSampleShader;
  std::unique_ptr<quillo::gl::Shader> m_upSampleShader;
  std::unique_ptr<quillo::gl::Shader> m_addShader;
  std::array<std::unique_ptr<BufferedRenderTarget>, kLevelCount> m_downSampleTargets;
  std::array<std::unique_ptr<BufferedRenderTarget>, kLevelCount> m_upSampleTargets;
  std::unique_ptr<BufferedRenderTarget> m_output;
  std::unique_ptr<quillo::gl::SamplerState> m_linearSampler;
  std::unique_ptr<quillo::gl::SamplerState> m_nearestSampler;
};

}  // namespace pryden
