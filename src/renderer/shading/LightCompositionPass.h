#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

#include "renderer/shading/GBufferConventions.h"
#include "renderer/shading/GBufferViews.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class BufferedRenderTarget;
class RenderBufferHandle;
class SamplerCache;

// Binds the scene's material lookup table on the unit with the sampler ("uMaterialLookupTable").
using MaterialTableBinder = std::function<void(quillo::gl::Shader&, const quillo::gl::SamplerState*, std::int32_t)>;
// Sets the scene's image-based-light uniforms (spherical-harmonic irradiance) on the shader.
using ImageBasedLightBinder = std::function<void(quillo::gl::Shader&)>;

// The accumulated direct light and what it is composed with.
struct DirectLightInputs {
  GBufferViews gbuffer;
  // "Light & Shadow" attachments 0 (diffuse), 1 (specular) and 2 (shadow).
  std::array<const quillo::gl::Texture*, 3> accumulation{};
  bool hasBackgroundObject = false;
  MaterialTableBinder bindMaterialTable;
};

// Ambient, occlusion and image-based light, with the render settings that steer them.
struct IndirectLightInputs {
  GBufferViews gbuffer;
  const quillo::gl::Texture* occlusion = nullptr;    // the AO output's colour 0; null: unoccluded
  // The occlusion holds one value per colour channel (else one in red).
  bool isOcclusionPerColourChannel = false;
  const quillo::gl::Texture* environment = nullptr;  // the prefiltered environment cube; null: none
  const quillo::gl::Texture* brdfLut = nullptr;
  bool isAmbientOcclusionEnabled = false;
  glm::vec3 ambientColor{0.0f};
  bool isImageBasedLightingEnabled = false;
  float imageBasedLightingOcclusion = 1.0f;
  float specularExposure = 1.0f;
  float environmentRotation = 0.0f;  // radians about +y
  MaterialTableBinder bindMaterialTable;
  ImageBasedLightBinder setImageBasedLightUniforms;
};

// The light terms the frame sums into the lit image.
struct LightTerms {
  const quillo::gl::Texture* direct = nullptr;            // "DirectLight" colour 0
  const quillo::gl::Texture* indirectDiffuse = nullptr;   // "IndirectLight" colour 0
  const quillo::gl::Texture* indirectSpecular = nullptr;  // "IndirectLight" colour 1
  const quillo::gl::Texture* subsurface = nullptr;        // "SubSurface" colour 0
  const quillo::gl::Texture* volumetric = nullptr;        // "Light & Shadow" colour 3
};

// Turns the G-buffer and the light accumulation into one lit image in three full-screen passes:
// the direct light ("CompositionShader" into "DirectLight"), the indirect light
// ("IndirectLightShader" into "IndirectLight", alpha-blended) and their sum ("Light Composition
// Shader", with a volumetric variant, into "LightComposition"). Colour leaves premultiplied: alpha
// is the surface coverage, 0 where the background shows. Owns its shaders; the samplers belong to
// the sampler cache, which must outlive the pass. Targets are the renderer's. Render thread only.
class LightCompositionPass {
public:
  LightCompositionPass();
  ~LightCompositionPass();
  LightCompositionPass(const LightCompositionPass&) = delete;
  LightCompositionPass& operator=(const LightCompositionPass&) = delete;

  void initialize(SamplerCache& samplers);
  void reloadShaders();
  // How the G-buffer it reads was written; takes effect at the next initialize or reloadShaders.
  void setGBufferConventions(const GBufferConventions& conventions) { m_conventions = conventions; }

  // Leaves the target bound.
  void compositeDirectLight(const quillo::cg::Camera& camera, const DirectLightInputs& inputs,
                            BufferedRenderTarget& target);
  // Leaves the target bound and blending off.
  void renderIndirectLight(const quillo::cg::Camera& camera, const IndirectLightInputs& inputs,
                           BufferedRenderTarget& target);
  // Colour 0 of the target; the target is unbound.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> composeLight(const LightTerms& terms, bool withVolumetricLight,
                                                                 BufferedRenderTarget& target);

  quillo::gl::Shader* getCompositionShader() const { return m_compositionShader.get(); }
  quillo::gl::Shader* getIndirectLightShader() const { return m_indirectShader.get(); }
  quillo::gl::Shader* getLightCompositionShader(bool withVolumetricLight) const {
    return withVolumetricLight ? m_volumetricCompositionShader.get() : m_lightCompositionShader.get();
  }

private:
  GBufferConventions m_conventions;
  std::unique_ptr<quillo::gl::Shader> m_compositionShader;
  std::unique_ptr<quillo::gl::Shader> m_indirectShader;
  std::unique_ptr<quillo::gl::Shader> m_lightCompositionShader;
  std::unique_ptr<quillo::gl::Shader> m_volumetricCompositionShader;
  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_brdfSampler = nullptr;
  const quillo::gl::SamplerState* m_environmentSampler = nullptr;
};

}  // namespace pryden
