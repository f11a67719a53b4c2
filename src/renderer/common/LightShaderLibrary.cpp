/*
 * Builds the lighting and shadow-map shaders and rebuilds them when the reverse-Z or
 * compressed-normals setting changes. loadShaders makes one template per light kind from the same
 * fragment file, registers named variants on the featured shader wrapped round it, then builds the
 * shadow shaders and, last, the two mutators over the templates. reloadShaders later compiles the
 * shadow shaders again, clears the variants and switches the mutators. Featured shaders and
 * mutators are given raw pointers to templates this class owns, so the order of creation and
 * release matters.
 */
#include "renderer/common/LightShaderLibrary.h"

#include <initializer_list>
#include <vector>

#include "gl/FeaturedShader.h"
#include "gl/Shader.h"

namespace pryden {

namespace {

using quillo::gl::FeaturedShader;
using quillo::gl::MacroDefinitions;
using quillo::gl::Shader;
using quillo::gl::ShaderFiles;

constexpr const char* kFullscreenVertex = "data/fullscreen.vs";
constexpr const char* kLightLuminance = "data/Lighting/LightLuminance.fs";
constexpr const char* kGBufferVertex = "data/PolygonObject/gbuffer.vs";
// Here .cs marks a tessellation control shader, which fills the fourth slot of ShaderFiles; the
// compute shader below ends in .comp.
constexpr const char* kGBufferControl = "data/PolygonObject/gbuffer.cs";
constexpr const char* kGBufferEvaluation = "data/PolygonObject/gbuffer.es";
constexpr const char* kShadowmapFragment = "data/shadowmap.fs";
// The three light-kind macros are definitions of a template; the shadow macros after them are set
// variant by variant.
constexpr const char* kDirectionalOnly = "DIRECTIONAL_LIGHT_ONLY";
constexpr const char* kPointOrSpotOnly = "POINT_OR_SPOT_LIGHT_ONLY";
constexpr const char* kAreaOnly = "AREA_LIGHT_ONLY";
constexpr const char* kPlanarShadowOnly = "PLANAR_SHADOW_ONLY";
constexpr const char* kParaboloidShadowOnly = "PARABOLOID_SHADOW_ONLY";
constexpr const char* kNoBlockerSearch = "NO_BLOCKER_SEARCH";

// The result is dropped, so one shader that fails to build does not stop the compiles that follow
// it.
void compile(Shader* shader) { (void)Shader::loadAndCompile(shader, false); }

}  // namespace

// The names stand in the order of the Feature enum, whose values index this array:
// BindDepthShadowMap is 5 and finds its name in the sixth place. A new feature needs its name at
// the matching position and a larger array.
LightShaderLibrary::LightShaderLibrary()
    : m_featureNames{"FEATURE_USE_SHADOW_BUFFER",          "FEATURE_USE_SHADOW_MAP_PLANAR",
                     "FEATURE_USE_SHADOW_MAP_ARRAY",       "FEATURE_USE_SHADOW_MAP_CUBIC",
                     "FEATURE_USE_DUAL_PARABOLOID_PROJECTION", "FEATURE_BIND_DEPTH_SHADOW_MAP"} {}

// Members are destroyed in the reverse of their declaration order, and each featured shader is
// declared just before its template. Without these resets the template would go first and leave
// the featured shader with a dangling pointer.
LightShaderLibrary::~LightShaderLibrary() {
  // The featured shaders hold variants built from the templates: drop them before their bases.
  m_directionalFeatured.reset();
  m_areaFeatured.reset();
  m_pointFeatured.reset();
}

void LightShaderLibrary::loadShaders() {
  // Indexes m_featureNames with each value, so {UseShadowMapPlanar, UseShadowMapArray} gives
  // FEATURE_USE_SHADOW_MAP_PLANAR and FEATURE_USE_SHADOW_MAP_ARRAY.
  const auto featureList = [this](std::initializer_list<Feature> features) {
    std::vector<std::string> names;
    for (const Feature feature : features) {
      names.push_back(m_featureNames[feature]);
    }
    return names;
  };
  // Assigning `shader` destroys the template it held, so a featured shader over the old template
  // has to be reset before this runs.
  const auto makeLightShader = [](const char* name, const MacroDefinitions& definitions,
                                  std::unique_ptr<Shader>& shader, std::unique_ptr<FeaturedShader>& featured) {
    shader = Shader::createFromFiles(name, kFullscreenVertex, kLightLuminance, definitions, {});
    auto fresh = std::make_unique<FeaturedShader>();
    // Only a raw pointer goes in; the template stays owned by the member passed as `shader`.
    fresh->setBaseShader(shader.get());
    featured = std::move(fresh);
  };

  // Variants built from the previous templates must go before the templates they point at.
  m_areaFeatured.reset();
  m_directionalFeatured.reset();
  m_pointFeatured.reset();

  // Each kind's programs hold its own path alone: the software rasteriser runs every branch under a
  // mask, so another kind's code (or another map kind's lookup) would cost as much as its own.
  const std::vector<std::string> planarArrayDepth =
      featureList({UseShadowMapPlanar, UseShadowMapArray, BindDepthShadowMap});
  // Leaves out BindDepthShadowMap. Its variants are added without addDepthViewVariant, so they get
  // neither a contact-hardening twin nor NO_BLOCKER_SEARCH.
  const std::vector<std::string> virtualCube = featureList({UseShadowMapPlanar, UseShadowMapArray});

  // The variants of the maps with a depth view come twice: as named, with a fixed filter and no
  // blocker search, and with kBlockerSearchSuffix, with the search of contact hardening.
  const auto addDepthViewVariant = [&](FeaturedShader& featured, const std::string& name, const char* only) {
    // "PlanarShadows" gives two entries: "PlanarShadows" with NO_BLOCKER_SEARCH set to 1, and
    // "PlanarShadowsContactHardening" without that macro. Both carry the three planarArrayDepth
    // features.
    for (const bool searchesBlockers : {false, true}) {
      const std::string variant = searchesBlockers ? name + kBlockerSearchSuffix : name;
      featured.addFeatureMacros(variant, planarArrayDepth);
      if (only != nullptr) {
        featured.featureMacro(variant, only) = "1";
      }
      if (!searchesBlockers) {
        featured.featureMacro(variant, kNoBlockerSearch) = "1";
      }
    }
  };

  // Area lights: the LTC path alone, with their two map kinds.
  makeLightShader("Area Light Shader", {{kAreaOnly, "1"}}, m_areaShader, m_areaFeatured);
  // No macro is added under this name, so the variant has no shadow feature switched on.
  m_areaFeatured->featureMacros("NoShadows");
  m_areaFeatured->addFeatureMacros("VirtualCubeShadows", virtualCube);
  addDepthViewVariant(*m_areaFeatured, "DualParaboloidShadows", kParaboloidShadowOnly);

  makeLightShader("Directional Light Shader", {{kDirectionalOnly, "1"}}, m_directionalShader, m_directionalFeatured);
  m_directionalFeatured->featureMacros("NoShadows");
  // With no `only` macro, PlanarShadows and Cascades end up with the same macros; only their names
  // differ here.
  addDepthViewVariant(*m_directionalFeatured, "PlanarShadows", nullptr);
  addDepthViewVariant(*m_directionalFeatured, "Cascades", nullptr);

  // Point and spot lights: no area-light code; spots' planar maps and points' paraboloid maps each
  // get a lookup of their own.
  makeLightShader("Point Light Shader", {{kPointOrSpotOnly, "1"}}, m_pointShader, m_pointFeatured);
  m_pointFeatured->featureMacros("NoShadows");
  m_pointFeatured->addFeatureMacros("UseShadowBuffer", featureList({UseShadowBuffer}));
  // Planar and paraboloid maps switch on the same three features, so the `only` macro is all that
  // tells the two pairs of variants apart.
  addDepthViewVariant(*m_pointFeatured, "PlanarShadows", kPlanarShadowOnly);
  m_pointFeatured->addFeatureMacros("VirtualCubeShadows", virtualCube);
  addDepthViewVariant(*m_pointFeatured, "DualParaboloidShadows", kParaboloidShadowOnly);
  m_pointFeatured->addFeatureMacros("CubicShadows", featureList({UseShadowMapCubic}));

  m_depthShader = Shader::createFromFiles("Depth Only Shadowmap Shader (base)", kGBufferVertex, kShadowmapFragment,
                                          {{"DISABLE_TESSELLATION", "1"}}, {});
  compile(m_depthShader.get());
  // ShaderFiles takes its stages by position: vertex, fragment, geometry, tessellation control,
  // tessellation evaluation, compute. A path in the wrong slot would be built as another stage.
  m_depthTessellatedShader =
      Shader::create("Depth Only Shadowmap Shader (tess)",
                     ShaderFiles{kGBufferVertex, kShadowmapFragment, "", kGBufferControl, kGBufferEvaluation, ""},
                     {}, {});
  compile(m_depthTessellatedShader.get());
  // The planar feature is fixed in the definitions here, since this shader is not wrapped in a
  // featured shader and has no variants.
  m_pointShadowOnlyShader = Shader::createFromFiles("PointLight ShadowOnly Shader", kFullscreenVertex,
                                                    "data/Lighting/ShadowBuffer.fs",
                                                    {{m_featureNames[UseShadowMapPlanar], "1"}}, {});
  compile(m_pointShadowOnlyShader.get());
  m_blurShader = Shader::createFromFiles("Shadowmap Blur Shader", kFullscreenVertex, "data/blur.fs", {}, {});
  compile(m_blurShader.get());
  m_cubemapShadowShader = Shader::create(
      "Cubemap shadows",
      ShaderFiles{"data/Shadows/cubemapShadows.vs", "data/Shadows/cubemapShadows.fs", "data/Shadows/cubemapShadows.gs",
                  "", "", ""},
      {}, {});
  compile(m_cubemapShadowShader.get());
  // Brings its own vertex and control stages but shares gbuffer.es, so the outputs of its control
  // stage must keep matching the inputs that evaluation shader declares.
  m_paraboloidShader = Shader::create("Paraboloid Shadowmap Shader",
                                      ShaderFiles{"data/shadows/shaders/RenderParaboloidShadow.vs", kShadowmapFragment,
                                                  "", "data/shadows/shaders/RenderParaboloidShadow.cs",
                                                  kGBufferEvaluation, ""},
                                      {{m_featureNames[UseDualParaboloidProjection], ""},
                                       {"DISABLE_PREV_WORLD_MATRIX", "1"}},
                                      {});
  compile(m_paraboloidShader.get());
  m_izbConstructionShader = Shader::create(
      "IZB Construction CS", ShaderFiles{"", "", "", "", "", "data/shadows/shaders/ConstructIZB.comp"}, {}, {});
  compile(m_izbConstructionShader.get());
  m_izbDebugShader =
      Shader::createFromFiles("IZB Debug Shader", kFullscreenVertex, "data/Shadows/Shaders/IZBDebug.fs", {}, {});
  compile(m_izbDebugShader.get());
  m_izbVisibilityShader = Shader::create(
      "IZB Visibility Shader",
      ShaderFiles{kGBufferVertex, "data/shadows/shaders/IZBVisibility.fs", "data/shadows/shaders/IZBVisibility.gs",
                  kGBufferControl, kGBufferEvaluation, ""},
      {}, {});
  compile(m_izbVisibilityShader.get());
  m_izbResolveShader =
      Shader::createFromFiles("IZB Resolve Shader", kFullscreenVertex, "data/Shadows/Shaders/IZBResolve.fs", {}, {});
  compile(m_izbResolveShader.get());

  // The list is taken after all three makeLightShader calls, as the pointers are null before them.
  // The shadow shaders are left out, so the mutators are not given them.
  const std::vector<Shader*> templates = {m_areaShader.get(), m_directionalShader.get(), m_pointShader.get()};
  m_compressedNormalsMutator = std::make_unique<CompressedNormalsShaderMutator>(templates);
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(templates);
}

void LightShaderLibrary::reloadShaders(bool useCompressedNormals, bool useReverseZ) {
  // These are compiled again in the same Shader objects, so pointers handed out by their getters
  // stay valid across a reload.
  for (Shader* shader : {m_depthShader.get(), m_depthTessellatedShader.get(), m_blurShader.get(),
                         m_cubemapShadowShader.get(), m_paraboloidShader.get(), m_pointShadowOnlyShader.get(),
                         m_izbConstructionShader.get(), m_izbDebugShader.get(), m_izbVisibilityShader.get(),
                         m_izbResolveShader.get()}) {
    compile(shader);
  }
  // Clearing comes before the switch so that no variant built under the old settings is handed out
  // afterwards. Callers have to ask for their variants again after a reload.
  for (FeaturedShader* featured : {m_areaFeatured.get(), m_directionalFeatured.get(), m_pointFeatured.get()}) {
    if (featured != nullptr) {
      featured->clearVariants();
    }
  }
  if (m_compressedNormalsMutator != nullptr) {
    m_compressedNormalsMutator->setEnabled(useCompressedNormals);
  }
  if (m_reverseZMutator != nullptr) {
    m_reverseZMutator->setEnabled(useReverseZ);
  }
  // Runs after both switches, so the programs are built once with both settings final rather than
  // once per setting.
  compileMutatedShaders();
}

// Both mutators were built over the same three templates, so their shaders are gathered into one
// set first; a shader that both supply is then compiled once.
void LightShaderLibrary::compileMutatedShaders() {
  ShaderSet shaders;
  if (m_reverseZMutator != nullptr) {
    m_reverseZMutator->copyShadersTo(shaders);
  }
  if (m_compressedNormalsMutator != nullptr) {
    m_compressedNormalsMutator->copyShadersTo(shaders);
  }
  for (const auto& [id, shader] : shaders) {
    compile(shader);
  }
}

Shader* LightShaderLibrary::getDirectionalShaderVariant(const std::string& variant) {
  return m_directionalFeatured != nullptr ? m_directionalFeatured->getShader(variant) : nullptr;
}

Shader* LightShaderLibrary::getLightShaderVariant(const std::string& variant) {
  return m_pointFeatured != nullptr ? m_pointFeatured->getShader(variant) : nullptr;
}

Shader* LightShaderLibrary::getAreaLightShaderVariant(const std::string& variant) {
  return m_areaFeatured != nullptr ? m_areaFeatured->getShader(variant) : nullptr;
}

// The tessellated shader has the G-buffer control and evaluation stages; the other is built with
// DISABLE_TESSELLATION and has neither. Both are null before loadShaders.
Shader* LightShaderLibrary::getShadowDepthShader(bool isTessellated) {
  return isTessellated ? m_depthTessellatedShader.get() : m_depthShader.get();
}

}  // namespace pryden
