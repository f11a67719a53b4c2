/*
 * Implements the fake light and the fake shadow scene that light and shadow tests work on.
 * makeModelledLight pairs a record with its light model, and the light derives its axes from the
 * world matrix. The scene walks its boxes as a draw list, counting each as culled or rendered and
 * drawing those that have a draw function.
 */
#include "detail/LightFixtures.h"

#include <glm/geometric.hpp>

#include "gl/Shader.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/SpotLight.h"

namespace pryden::test {

// The id 42 is a default that makeModelledLight replaces.
FakeLightComponent::FakeLightComponent(std::int32_t type) : light(quillo::data::Identifier(42)) {
  light.type = type;
  light.name = "Fake light";
}

std::unique_ptr<FakeLightComponent> makeModelledLight(std::int32_t type, std::uint64_t id) {
  auto component = std::make_unique<FakeLightComponent>(type);
  component->light.id = quillo::data::Identifier(id);
  switch (type) {
    case shared::Light::typePoint:
      component->lightModel = std::make_unique<PointLight>();
      break;
    case shared::Light::typeSpot:
      component->lightModel = std::make_unique<SpotLight>();
      break;
    case shared::Light::typeDirectional:
      component->lightModel = std::make_unique<DirectionalLight>();
      break;
    case shared::Light::typeArea:
      component->lightModel = std::make_unique<AreaLight>();
      break;
    default:
      break;
  }
  // Hashed after the id and type are set, so the stored hash matches the record.
  rehash(*component);
  return component;
}

// The light looks down its local -z axis; w = 0 keeps the translation out, so an identity matrix
// gives (0, 0, -1).
glm::vec3 FakeLightComponent::getDirection() const { return glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0))); }

// Column 1 is the local y axis in world space; normalizing removes scale.
glm::vec3 FakeLightComponent::getUpVector() const { return glm::normalize(glm::vec3(world[1])); }

glm::vec3 FakeLightComponent::getRightVector() const { return glm::normalize(glm::vec3(world[0])); }

void FakeLightScene::renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                                         const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) {
  ++drawListCalls;
  lastShaders = shaders;
  if (onDrawList) {
    onDrawList(shaders, setUniforms);
  }
  for (const Caster& caster : casters) {
    // An empty predicate culls nothing.
    if (isVisible && !isVisible(caster.bounds)) {
      if (statistics != nullptr) {
        ++statistics->culled;
      }
      continue;
    }
    if (statistics != nullptr) {
      ++statistics->rendered;
    }
    // A box without a draw function has already been counted as rendered but issues no GL calls.
    if (caster.draw && shaders.plain != nullptr) {
      shaders.plain->use();
      if (setUniforms) {
        setUniforms(*shaders.plain);
      }
      // Set after the callback, so the caster's own matrix wins.
      shaders.plain->setUniform("uModelMatrix", caster.model);
      caster.draw(*shaders.plain);
    }
  }
}

void FakeLightScene::addCaster(const quillo::cg::BoundingBox& bounds, std::function<void(quillo::gl::Shader&)> draw,
                               const glm::mat4& model) {
  casters.push_back({bounds, model, std::move(draw)});
  // The bounds are merged as given, without the model matrix, so a moved caster needs them in
  // world space.
  sceneBounds.merge(bounds);
  objectBounds.merge(bounds);
}

}  // namespace pryden::test
