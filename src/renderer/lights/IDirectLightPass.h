#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/vec2.hpp>

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden {

class ILightScene;

// The renderer's direct-light step as the light models use it (the renderer implements it): the
// blending of the light target, the G-buffer and camera uniforms, and the shadow samplers.
// Render thread only.
class IDirectLightPass {
public:
  virtual ~IDirectLightPass() = default;

  // Edge lengths of the light-accumulation target.
  virtual glm::ivec2 getLightTargetSize() const = 0;
  virtual void setupLightBlending() = 0;
  // Draws the shared full-screen quad with the program in use.
  virtual void renderFullscreenQuad() = 0;
  virtual void endLightBlending() = 0;
  // Camera matrices, the G-buffer textures (units 0 to 9) and the image-based-light inputs.
  virtual void setLightingUniforms(ILightScene& scene, quillo::gl::Shader& shader, const quillo::cg::Camera& viewCamera) = 0;
  // Copies the records of the lights at these light-buffer indices into the draw's uniform blocks
  // (LightRecordBlocks) and binds them; returns how many it holds, 0 when it could not.
  virtual std::size_t bindLightRecords(ILightScene& scene, std::span<const std::int32_t> bufferIndices) = 0;
  // The samplers of "DirectionalShadowmapCompareSampler", "DirectionalShadowmapDepthSampler",
  // "PointBasedShadowmapCompareSampler" and "PointBasedShadowmapDepthSampler", or their nearest
  // copies when not linear. Owned by the renderer's sampler cache.
  virtual const quillo::gl::SamplerState* getDirectionalShadowSampler(bool isLinear) = 0;
  virtual const quillo::gl::SamplerState* getDirectionalShadowDepthSampler(bool isLinear) = 0;
  virtual const quillo::gl::SamplerState* getPointShadowSampler(bool isLinear) = 0;
  virtual const quillo::gl::SamplerState* getPointShadowDepthSampler(bool isLinear) = 0;
};

}  // namespace pryden
