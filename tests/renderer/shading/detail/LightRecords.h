/*
 * Supplies lights, a scene for the light buffer and a CPU reference value for lighting tests.
 * makeLight fills a light record and stores its placement as a light-to-world matrix;
 * analyticDiffuse reads position and direction back from that same matrix, so the reference and
 * the renderer start from the same record. BufferScene then hands out the GL buffers of a light
 * buffer that the test connects to it.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/lights/ILightBufferScene.h"
#include "renderer/lights/PrydenLightBuffer.h"
#include "scenemodel/Light.h"

namespace pryden::test {

// Light to world: at the position, its -z axis along the direction.
inline glm::mat4 lightTransform(const glm::vec3& position, const glm::vec3& direction) {
  // lookAt breaks down when up and direction are parallel, so steep directions use +x as up. It
  // returns world to light, hence the inverse.
  const glm::vec3 up = std::abs(direction.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::inverse(glm::lookAt(position, position + direction, up));
}

// The direction may have any length but zero, as it is normalised here. The hash is taken once the
// fields are set; a test that edits the light afterwards must compute it again for the hash to
// match.
inline shared::Light makeLight(std::uint64_t id, std::int32_t type, float intensity, glm::vec3 colour, glm::vec3 position,
                        glm::vec3 direction) {
  shared::Light light{quillo::data::Identifier{id}};
  light.type = type;
  light.name = "light " + std::to_string(id);
  light.source.intensity = intensity;
  light.source.color = colour;
  light.source.diffuseEnabled = true;
  light.source.specularEnabled = true;
  light.source.falloffType = type == shared::Light::typeDirectional ? 0 : 2;
  light.source.customAttenuation = 1.0f;
  light.source.attenuationMultiplier = 1.0f;
  light.source.falloff = glm::vec2(0.0f);
  light.spot.outerAngle = glm::radians(70.0f);
  light.spot.innerAngle = glm::radians(30.0f);
  light.shadow.type = shared::Light::shadowNone;
  light.viewMatrix = lightTransform(position, glm::normalize(direction));
  light.hash = light.computeHash();
  return light;
}

// The edges must differ, or the division has no finite result. Example: edges 0 and 1 with x =
// 0.25 give 0.0625 * 2.5 = 0.15625.
inline double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// The diffuse light output of a white Lambertian plane facing +z without a specular layer: the
// radiance it shows per unit albedo, I * C * attenuation * cos(theta) (the renderer's light units).
inline glm::dvec3 analyticDiffuse(const shared::Light& light, const glm::vec3& point) {
  // The matrix is light to world, so its fourth column is the position; w = 0 in the next line
  // keeps that position out of the direction.
  const glm::dvec3 position(light.viewMatrix[3]);
  const glm::dvec3 direction = glm::normalize(glm::dvec3(light.viewMatrix * glm::vec4(0, 0, -1, 0)));
  const glm::dvec3 radiance = glm::dvec3(light.source.color) * static_cast<double>(light.source.intensity);
  if (light.type == shared::Light::typeDirectional) {
    return radiance * std::max(0.0, -direction.z);
  }
  // The point must not coincide with the light, since the distance divides. A white point light of
  // intensity 8 placed 2 units straight above the point gives 8 / 4 * 1 = 2.
  const glm::dvec3 toLight = position - glm::dvec3(point);
  const double distance = glm::length(toLight);
  const glm::dvec3 L = toLight / distance;
  double attenuation = 1.0 / (distance * distance);
  if (light.type == shared::Light::typeSpot) {
    // The stored angles span the whole cone, so they are halved. The cosine falls as the angle
    // grows, which makes the outer edge the lower one: cos 35° = 0.819 gives 0 and cos 15° = 0.966
    // gives 1.
    attenuation *= smoothstep(std::cos(light.spot.outerAngle / 2.0), std::cos(light.spot.innerAngle / 2.0),
                              glm::dot(-L, direction));
  }
  return radiance * attenuation * std::max(0.0, L.z);
}

// The light buffer's view of the fixture scene.
class BufferScene : public ILightBufferScene {
public:
  quillo::cg::BoundingBox getSceneBounds() const override { return {glm::vec3(-2.0f), glm::vec3(2.0f)}; }
  quillo::cg::BoundingBox getObjectBounds() const override { return getSceneBounds(); }
  void renderShadowCasters(const ShadowCasterShaders&, const ShadowUniformCallback&, const ShadowCullingPredicate&,
                           ShadowCasterStatistics*) override {}
  GLuint getLightRecordBuffer() const override { return buffer->getLightBuffer(); }
  GLuint getCascadeRecordBuffer() const override { return buffer->getCascadeBuffer(); }
  std::vector<ILightComponent*> getLightComponents() const override { return components; }
  std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const override { return {}; }

  std::vector<ILightComponent*> components;
  // Not owned. The test must set it before either record buffer is asked for, because both getters
  // dereference it.
  PrydenLightBuffer* buffer = nullptr;
};

}  // namespace pryden::test
