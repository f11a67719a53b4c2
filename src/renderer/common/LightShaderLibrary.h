#pragma once

#include <array>
#include <memory>
#include <string>

#include "renderer/common/ShaderMutator.h"

namespace quillo::gl {
class FeaturedShader;
class Shader;
}  // namespace quillo::gl

namespace pryden {

// Every shader per-light lighting and shadow-map rendering need: one light-luminance template per
// light kind (area, directional, point) wrapped in a featured shader whose variants switch the
// shadow-sampling features, the depth-only and auxiliary shadow shaders, and the reverse-Z and
// compressed-normals mutators of the three templates. The templates are never compiled; their
// variants compile on first request. Owns everything; render thread only, destroyed while the
// context is current. The light units and the light target's outputs these shaders share are stated
// once, in data/Include/lighting.glsl.
class LightShaderLibrary {
public:
  enum Feature : std::size_t {
    UseShadowBuffer = 0,
    UseShadowMapPlanar = 1,
    UseShadowMapArray = 2,
    UseShadowMapCubic = 3,
    UseDualParaboloidProjection = 4,
    BindDepthShadowMap = 5,
  };

  // The variants of the maps with a depth view ("PlanarShadows", "DualParaboloidShadows",
  // "Cascades") filter with a fixed radius and search no blockers; the same name with this suffix
  // holds the blocker search of contact-hardening shadows.
  static constexpr const char* kBlockerSearchSuffix = "ContactHardening";

  LightShaderLibrary();
  ~LightShaderLibrary();
  LightShaderLibrary(const LightShaderLibrary&) = delete;
  LightShaderLibrary& operator=(const LightShaderLibrary&) = delete;

  // Creates every shader and both mutators; the shadow shaders are compiled at once. A shader that
  // fails is logged by the shader class and kept.
  void loadShaders();
  // Recompiles the shadow shaders, drops every variant and switches both mutators, then recompiles
  // the mutated templates' programs (each once).
  void reloadShaders(bool useCompressedNormals, bool useReverseZ);

  // Non-owning; null before loadShaders.
  quillo::gl::FeaturedShader* getDirectionalLightShader() { return m_directionalFeatured.get(); }
  quillo::gl::FeaturedShader* getPointLightShader() { return m_pointFeatured.get(); }
  quillo::gl::FeaturedShader* getAreaLightShader() { return m_areaFeatured.get(); }
  // The compiled variant; null without the featured shader or when the variant does not build.
  // Each draws its own kind only: directional records, point and spot records ("Point Light
  // Shader"), area records.
  quillo::gl::Shader* getDirectionalShaderVariant(const std::string& variant);
  quillo::gl::Shader* getLightShaderVariant(const std::string& variant);
  quillo::gl::Shader* getAreaLightShaderVariant(const std::string& variant);
  quillo::gl::Shader* getShadowDepthShader(bool isTessellated);
  quillo::gl::Shader* getParaboloidShadowShader() { return m_paraboloidShader.get(); }
  quillo::gl::Shader* getPointLightShadowOnlyShader() { return m_pointShadowOnlyShader.get(); }
  quillo::gl::Shader* getShadowmapBlurShader() { return m_blurShader.get(); }
  quillo::gl::Shader* getCubemapShadowShader() { return m_cubemapShadowShader.get(); }
  quillo::gl::Shader* getIzbConstructionShader() { return m_izbConstructionShader.get(); }
  quillo::gl::Shader* getIzbDebugShader() { return m_izbDebugShader.get(); }
  quillo::gl::Shader* getIzbVisibilityShader() { return m_izbVisibilityShader.get(); }
  quillo::gl::Shader* getIzbResolveShader() { return m_izbResolveShader.get(); }
  // The light-luminance templates (bases of the featured shaders).
  quillo::gl::Shader* getDirectionalBaseShader() { return m_directionalShader.get(); }
  quillo::gl::Shader* getPointBaseShader() { return m_pointShader.get(); }
  quillo::gl::Shader* getAreaBaseShader() { return m_areaShader.get(); }

  const std::array<std::string, 6>& getFeatureNames() const { return m_featureNames; }

private:
  void compileMutatedShaders();

  std::array<std::string, 6> m_featureNames;
  std::unique_ptr<quillo::gl::FeaturedShader> m_directionalFeatured;
  std::unique_ptr<quillo::gl::Shader> m_directionalShader;
  std::unique_ptr<quillo::gl::FeaturedShader> m_areaFeatured;
  std::unique_ptr<quillo::gl::Shader> m_areaShader;
  std::unique_ptr<quillo::gl::FeaturedShader> m_pointFeatured;
  std::unique_ptr<quillo::gl::Shader> m_pointShader;
  std::unique_ptr<quillo::gl::Shader> m_depthShader;
  std::unique_ptr<quillo::gl::Shader> m_depthTessellatedShader;
  std::unique_ptr<quillo::gl::Shader> m_blurShader;
  std::unique_ptr<quillo::gl::Shader> m_cubemapShadowShader;
  std::unique_ptr<quillo::gl::Shader> m_paraboloidShader;
  std::unique_ptr<quillo::gl::Shader> m_izbConstructionShader;
  std::unique_ptr<quillo::gl::Shader> m_izbDebugShader;
  std::unique_ptr<quillo::gl::Shader> m_izbVisibilityShader;
  std::unique_ptr<quillo::gl::Shader> m_izbResolveShader;
  std::unique_ptr<quillo::gl::Shader> m_pointShadowOnlyShader;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
};

}  // namespace pryden
