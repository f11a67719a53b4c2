/*
 * Builds the scene's draw lists and issues the draw calls for opaque, transparent and
 * shadow-casting objects and for visible area-light shapes. updateDrawLists passes the objects to
 * classifiers that fill the lists, sortOpaqueFrontToBack derives a depth order from the opaque
 * list, and the object passes hand a list to renderObjectDrawList with their own flags and filter.
 * Culling results are stored on the objects themselves, so one pass can reuse what an earlier one
 * found. The lists hold raw material pointers and must be rebuilt after materials are removed.
 */
#include "renderer/scene/PrydenScene.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/MathUtils.h"
#include "base/data/qRuntimeLogger.h"
#include "constants/DefaultValues.h"
#include "settings/HardwareCapabilities.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "settings/SettingsRegistry.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/scene/TextureProjectionParams.h"
#include "renderer/scene/detail/SceneSupport.h"

namespace pryden {

using scene_detail::contentMetaData;

// The alternate shader is taken only when displacement is enabled, the material has displacement
// and an alternate exists. The specialiser may then swap in a variant for this material; a null
// variant falls back to the unspecialised shader. The result is null when the shader picked first
// is null, so callers must check it.
quillo::gl::Shader* ShaderVariantPair::select(const shared::RenderSettings* renderSettings,
                                              const Material& material) const {
  const bool displaced = renderSettings != nullptr && renderSettings->displacementEnabled && material.hasDisplacement();
  quillo::gl::Shader* selected = displaced && alternateShader != nullptr ? alternateShader : defaultShader;
  if (selected != nullptr && specialise) {
    if (quillo::gl::Shader* variant = specialise(*selected, material)) {
      return variant;
    }
  }
  return selected;
}

// Rebuilds from scratch. The depth order is cleared as well because it derives from the old opaque
// list, so sortOpaqueFrontToBack has to run again to refill it. Objects that are disabled at this
// moment are left out, and enabling one later takes another rebuild to show it.
void PrydenScene::updateDrawLists() {
  m_opaqueDrawList.clear();
  m_opaqueDrawOrder.clear();
  m_shadowCasterDrawList.clear();
  m_transparentDrawList.clear();
  for (const auto& [id, object] : m_polygonObjects) {
    if (!object || !object->isEnabled() || !object->hasAllVertexInfos()) {
      continue;
    }
    const auto found = m_materials.find(object->getMaterialId());
    // An unknown material id or an empty map slot falls back to the default material, so the
    // object is still classified and drawn.
    Material* material = found != m_materials.end() && found->second ? found->second.get()
                                                                       : DefaultMaterials::defaultMaterial().get();
    // There is no early exit, so one object can land in several lists, for example opaque and
    // shadow casters.
    for (const auto& classify : m_drawListClassifiers) {
      classify(material, object);
    }
  }
}

// Counters are added to and not reset: first counts drawn objects, second those the filter
// rejected. Disabled objects and those skipped through reuseCulling appear in neither. List
// entries must carry a non-null material.
void PrydenScene::renderObjectDrawList(const ShaderVariantPair& shaders, const DrawList& list,
                                       const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                                       const std::function<bool(const PolygonObject&)>& objectFilter,
                                       std::pair<std::int32_t, std::int32_t>* counters, std::uint32_t flags,
                                       SamplerCache* samplers) {
  const auto& registry = SettingsRegistry::instance();
  const std::int32_t unitCount =
      registry.isRegistered(SettingsKey::HardwareCapabilities)
          ? registry.get<HardwareCapabilities>()->maxCombinedTextureImageUnits
          : HardwareCapabilities{}.maxCombinedTextureImageUnits;
  const shared::RenderSettings* rs = getRenderSettings();
  const DisplacementSettings displacement = DisplacementSettings::fromRenderSettings(rs);
  // Each object's culling is a block of its own over the caller's state, which comes back after
  // the list.
  std::optional<RenderStateScope> states;
  RenderState drawn;
  if ((flags & managedFaceCulling) != 0) {
    states.emplace(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
    drawn = states->base();
  }
  auto& tracer = shared::qRuntimeLogger::getInstance();
  for (const auto& entry : list) {
    // Numbering restarts for each entry and passes by reference through the callback, the material
    // and the displacement step, so that each can continue after the units already taken.
    std::int32_t unit = 0;
    quillo::gl::Shader* shader = shaders.select(rs, *entry.material);
    if (shader == nullptr) {
      LOG(WARNING) << "No valid shader was available for rendering";
      continue;
    }
    shader->use();
    if (materialCallback) {
      materialCallback(*shader, unit);
    }
    if ((flags & skipMaterialUniforms) == 0) {
      entry.material->setUniforms(*shader, unit, samplers);
    }
    // Set even under skipMaterialUniforms, so a pass that ignores the other material values still
    // receives the displacement ones.
    entry.material->setDisplacementUniforms(displacement, *shader, unit, samplers);
    for (const auto& object : entry.objects) {
      if (!object->isEnabled()) {
        continue;
      }
      if ((flags & managedFaceCulling) != 0) {
        const std::int32_t mode = object->getCullMode();
        // Mode 1 culls whatever the settings say, mode 2 follows cullBackfaces and culls nothing
        // without render settings, and other modes draw both sides.
        const bool cull = mode == 1 || (mode == 2 && rs != nullptr && rs->cullBackfaces);
        drawn.isCullFace = cull;
        states->use(drawn);
      }
      // Without reuseCulling the stored flag is reset and decided anew; without a filter it simply
      // stays cleared. With reuseCulling the filter is not consulted and the flag from the last
      // deciding pass counts, so that pass must have used the same view and no other may have run
      // over these objects in between.
      if ((flags & reuseCulling) == 0) {
        object->clearCulled();
        if (objectFilter) {
          bool visible = true;
          {
            const auto event = tracer.createScopedTraceEvent("Frustum-Culling");
            visible = objectFilter(*object);
          }
          if (!visible) {
            if (counters != nullptr) {
              ++counters->second;
            }
            object->setCulled();
            continue;
          }
        }
      } else if (object->isCulled()) {
        continue;
      }
      object->draw(*shader);
      if (counters != nullptr) {
        ++counters->first;
      }
    }
  }
  // Unbinds the textures and restores the default sampler on the whole unit range, including units
  // this pass never used, so no binding leaks into the next pass. This also happens for an empty
  // list.
  const GLuint defaultSampler = quillo::gl::SamplerState::getDefaultSampler();
  for (std::int32_t unit = 0; unit < unitCount; ++unit) {
    glBindTextureUnit(static_cast<GLuint>(unit), 0);
    glBindSampler(static_cast<GLuint>(unit), defaultSampler);
  }
}

void PrydenScene::renderOpaqueObjects(const ShaderVariantPair& shaders,
                                      const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                                      const std::function<bool(const PolygonObject&)>& objectFilter,
                                      std::pair<std::int32_t, std::int32_t>* counters, std::uint32_t flags,
                                      SamplerCache* samplers) {
  std::function<bool(const PolygonObject&)> filter = objectFilter;
  const auto& registry = SettingsRegistry::instance();
  const auto metaData = contentMetaData();
  const bool onlySelected = registry.isRegistered(SettingsKey::RenderDebugSettings) &&
                            registry.get<RenderDebugSettings>()->renderOnlySelected;
  // selectedMesh is a position in the map's iteration order, not an id. A negative or too large
  // value leaves the caller's filter alone, and everything is drawn as usual.
  if (onlySelected && metaData && metaData->selectedMesh >= 0 &&
      static_cast<std::size_t>(metaData->selectedMesh) < m_polygonObjects.size()) {
    const PolygonObject* selected = std::next(m_polygonObjects.begin(), metaData->selectedMesh)->second.get();
    if (selected != nullptr) {
      // The caller's filter still applies, so the selected object can be culled too. Objects that
      // are not selected get marked and counted as culled. Under reuseCulling this filter has no
      // effect, because filters are skipped there.
      filter = [selected, objectFilter](const PolygonObject& object) {
        return &object == selected && (!objectFilter || objectFilter(object));
      };
    }
  }
  renderObjectDrawList(shaders, getOpaqueDrawOrder(), materialCallback, filter, counters, flags, samplers);
}

// Needs a filled opaque list and is valid for the given view only, so it has to be repeated when
// the camera moves or the lists are rebuilt. The opaque list itself is left unchanged.
void PrydenScene::sortOpaqueFrontToBack(const glm::mat4& view) {
  struct Keyed {
    float depth;
    Material* material;
    const std::shared_ptr<PolygonObject>* object;
  };
  std::vector<Keyed> keyed;
  for (const auto& entry : m_opaqueDrawList) {
    for (const auto& object : entry.objects) {
      // Objects without bounds keep infinity and so sort behind those with a finite depth.
      float depth = std::numeric_limits<float>::infinity();
      if (object && !object->getAabb().isEmpty()) {
        for (const glm::vec4& corner : object->getAabb().getCorners()) {
          // View space looks along negative z, so the sign is flipped: corners at z -3 and -8 give
          // 3 and 8, and the nearest one, 3, becomes the key. A box reaching behind the camera
          // gets a negative key and comes first.
          depth = std::min(depth, -(view * corner).z);
        }
      }
      // Points into the opaque list to avoid copying shared pointers, so that list must not change
      // until the loop below has finished.
      keyed.push_back({depth, entry.material, &object});
    }
  }
  // Stable, so objects of equal depth keep their list order and stay next to others of the same
  // material.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.depth < b.depth; });
  m_opaqueDrawOrder.clear();
  for (const Keyed& k : keyed) {
    // Only neighbours share an entry. Materials in the order A, A, B, A give three entries,
    // because merging the last A into the first would break the depth order.
    if (m_opaqueDrawOrder.empty() || m_opaqueDrawOrder.back().material != k.material) {
      m_opaqueDrawOrder.push_back({k.material, {}});
    }
    m_opaqueDrawOrder.back().objects.push_back(*k.object);
  }
}

void PrydenScene::renderTransparentObjects(
    const ShaderVariantPair& shaders, const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
    const std::function<bool(const PolygonObject&)>& objectFilter, std::pair<std::int32_t, std::int32_t>* counters,
    SamplerCache* samplers) {
  // Flags of 0 mean that culling is decided afresh, material uniforms are set and face culling
  // stays as the caller left it. The list is drawn in its stored order.
  renderObjectDrawList(shaders, m_transparentDrawList, materialCallback, objectFilter, counters, 0, samplers);
}

void PrydenScene::renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                                      const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) {
  const ShaderVariantPair pair{shaders.plain, shaders.tessellated};
  std::function<void(quillo::gl::Shader&, std::int32_t&)> callback;
  if (setUniforms) {
    // Capturing by reference is fine here because the callback is used only during this call.
    callback = [&setUniforms](quillo::gl::Shader& shader, std::int32_t&) { setUniforms(shader); };
  }
  std::function<bool(const PolygonObject&)> filter;
  if (isVisible) {
    filter = [&isVisible](const PolygonObject& object) { return isVisible(object.getAabb()); };
  }
  std::pair<std::int32_t, std::int32_t> counters{0, 0};
  renderObjectDrawList(pair, m_shadowCasterDrawList, callback, filter, &counters, managedFaceCulling, nullptr);
  if (statistics != nullptr) {
    // Added to the existing totals, so one statistics object can gather several shadow passes; the
    // caller resets it.
    statistics->rendered += static_cast<std::uint32_t>(counters.first);
    statistics->culled += static_cast<std::uint32_t>(counters.second);
  }
}

void PrydenScene::renderLightShapes(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                                    bool withMaterialUniforms) {
  const glm::mat4 view = camera.getViewMatrix();
  // An identity matrix is taken to mean that no previous view exists yet. The current view then
  // stands in, so the shapes show no camera motion.
  const glm::mat4 previousView =
      camera.getPreviousViewMatrix() == glm::mat4(1.0f) ? view : camera.getPreviousViewMatrix();
  shader.use();
  shader.setUniform("uViewMatrix", view);
  shader.setUniform("uPrevViewMatrix", previousView);
  shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
  shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
  const auto& assignment = defaults::defaultMaterialAssignment();
  TextureProjectionParams(assignment).setUniforms(shader, assignment);
  // Textures are switched off and the reflective terms set to zero, which clears values left by
  // earlier materials and leaves emission as the light's colour.
  if (withMaterialUniforms) {
    for (const char* name : {"uUseDiffuseTexture", "uUseSpecularTexture", "uUseGlossinessTexture", "uUseNormalTexture",
                             "uDisplacementType", "uUseEnvironmentTexture", "uUseParallaxMapping", "uParallaxSteps",
                             "uUseMaskTexture", "uUseEmissiveTexture"}) {
      shader.setUniform(name, GLint{0});
    }
    shader.setUniform("uDiffuseColor", glm::vec3(0.0f));
    shader.setUniform("uSpecularColor", glm::vec3(0.0f));
    shader.setUniform("uReflectance", 0.0f);
    shader.setUniform("uGlossiness", 0.0f);
    shader.setUniform("uParallaxStrength", 0.0f);
    shader.setUniform("uEyePositionWorld", camera.getPosition());
    shader.setUniform("uObjectId", -1.0f);
    shader.setUniform("uMaterialLookupTableCoordY", DefaultMaterials::lightShapeMaterial()->getLookupTableCoordY());
  }
  // A shape is seen from inside: its front faces are culled where it is one-sided.
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  RenderState shapeState = states.base();
  shapeState.cullFace = GL_FRONT;
  for (const auto& [id, light] : m_lights) {
    if (!light || !isActiveLight(*light) || !light->isVisible()) {
      continue;
    }
    const shared::Light& record = light->getLight();
    if (record.type != shared::Light::typeArea || !record.area.showSurface) {
      continue;
    }
    ISceneDrawable* shape = nullptr;
    // Shapes 1 and 4 share the quad and differ only through their size. An unknown shape is logged
    // and skipped, and the loop goes on with the next light.
    switch (record.area.shape) {
      case 0:
        shape = SceneDisk::instance();
        break;
      case 1:
      case 4:
        shape = SceneQuad::instance();
        break;
      case 3:
        shape = SceneSphere::instance();
        break;
      default:
        LOG(WARNING) << "Area-Light shape " << record.area.shape << " is not supported";
        continue;
    }
    if (shape == nullptr) {
      continue;
    }
    // The record's viewMatrix serves as the shape's placement in the world. Halving turns a full
    // extent into a scale factor: size 4 gives 2, so a mesh from -1 to 1 would come out 4 wide.
    const glm::mat4 model = record.viewMatrix * glm::scale(glm::mat4(1.0f), record.area.size * 0.5f);
    const glm::vec3 color = record.source.intensity * record.source.color;
    if (withMaterialUniforms) {
      // Intensity is already multiplied into the colour, so brightness and strength stay at 1 to
      // avoid applying it twice.
      shader.setUniform("uEmissiveColor", color);
      shader.setUniform("uEmissiveBrightness", 1.0f);
      shader.setUniform("uEmissiveStrength", 1.0f);
    } else {
      shader.setUniform("uColor", glm::vec4(color, 1.0f));
    }
    shapeState.isCullFace = record.source.oneSided;
    states.use(shapeState);
    shader.setUniform("uModelMatrix", model);
    // Same matrix as the current one, so a light that moves adds no motion of its own.
    shader.setUniform("uPrevModelMatrix", model);
    shader.setUniform("uModelColor", glm::vec4(1.0f));
    shape->draw();
  }
}

}  // namespace pryden
