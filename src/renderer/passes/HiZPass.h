#pragma once

#include <memory>
#include <string>

#include "gl/Framebuffer.h"
#include "gl/SamplerState.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class IRenderResultProducer;
class ReverseZShaderMutator;

// The hierarchical depth pyramid of the G-buffer depth: a mip-mapped GL_R32F texture of the render
// size. Level 0 holds the scene depth in the standard convention (0 at the near plane, 1 at the
// far plane) whatever convention the G-buffer uses, so the mip shader and every reader see one
// convention; each coarser texel holds the nearest (smallest) depth of the texels it covers (odd
// sizes fold the last column or row into the last texel). Reads the G-buffer depth through its
// registration, made at construction. Render thread only.
class HiZPass : public IRenderBufferConsumer {
public:
  HiZPass(int width, int height, IRenderResultProducer& gbuffer);
  ~HiZPass() override;
  HiZPass(const HiZPass&) = delete;
  HiZPass& operator=(const HiZPass&) = delete;

  std::string getName() const override { return "HiZPass"; }

  void reloadShader(bool reverseZ);
  // Copies the held G-buffer depth into level 0 and reduces it level by level; a missing shader,
  // texture or input skips the step with a warning.
  void render(bool reverseZ, float nearPlane, float farPlane);
  void resize(int width, int height);
  quillo::gl::Texture* getTexture() const { return m_pyramid.get(); }
  void releaseInputs() { m_gbufferDepth.releaseTexture(); }

  const quillo::gl::Shader* getCopyShader() const { return m_copyShader.get(); }
  const quillo::gl::Shader* getMipShader() const { return m_mipShader.get(); }
  // The viewport of the last level the last render drew (0 x 0 before).
  int getLastLevelWidth() const { return m_lastLevelWidth; }
  int getLastLevelHeight() const { return m_lastLevelHeight; }
  // The colour the last render cleared level 0 to before the copy.
  float getLastClearValue() const { return m_lastClearValue; }

  // Levels of a pyramid whose level 0 is width x height: floor(log2(max(width, height))) + 1.
  static int levelCount(int width, int height);

private:
  void createTexture();

  int m_width;
  int m_height;
  quillo::gl::Framebuffer m_framebuffer;
  std::unique_ptr<quillo::gl::Texture> m_pyramid;
  std::unique_ptr<quillo::gl::Shader> m_mipShader;
  std::unique_ptr<quillo::gl::Shader> m_copyShader;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  DepthConsumerHandle m_gbufferDepth;
  std::unique_ptr<quillo::gl::SamplerState> m_copySampler;
  std::unique_ptr<quillo::gl::SamplerState> m_mipSampler;
  int m_lastLevelWidth = 0;
  int m_lastLevelHeight = 0;
  float m_lastClearValue = -1.0f;
};

// The visibility chain of a Hi-Z pyramid: a mip-mapped GL_R16F texture whose level 0 is 1
// everywhere and whose coarser texels hold the share of the cell's depth extent that its children
// leave open, weighted by their own visibility. Render thread only.
class HiZVisibilityPass {
public:
  HiZVisibilityPass(int width, int height);
  ~HiZVisibilityPass();
  HiZVisibilityPass(const HiZVisibilityPass&) = delete;
  HiZVisibilityPass& operator=(const HiZVisibilityPass&) = delete;

  void reloadShader();
  void render(const quillo::gl::Texture* pyramid);
  void resize(int width, int height);
  quillo::gl::Texture* getTexture() const { return m_visibility.get(); }

  const quillo::gl::Shader* getVisibilityShader() const { return m_visibilityShader.get(); }
  const quillo::gl::Shader* getClearShader() const { return m_clearShader.get(); }

private:
  void createTexture();

  int m_width;
  int m_height;
  quillo::gl::Framebuffer m_framebuffer;
  std::unique_ptr<quillo::gl::Texture> m_visibility;
  std::unique_ptr<quillo::gl::Shader> m_visibilityShader;
  std::unique_ptr<quillo::gl::Shader> m_clearShader;
  std::unique_ptr<quillo::gl::SamplerState> m_sampler;
};

}  // namespace pryden
