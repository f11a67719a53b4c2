#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "detail/ShadedFrameFixture.h"
#include "renderer/lights/ILightComponent.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"

namespace pryden {
namespace {

constexpr int kSize = 32;

// Light to world: at the position, its -z axis along the direction.
glm::mat4 lightTransform(const glm::vec3& position, const glm::vec3& direction) {
  const glm::vec3 up = std::abs(direction.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::inverse(glm::lookAt(position, position + direction, up));
}

shared::MaterialSettings lambertian(quillo::data::Identifier id, const glm::vec3& albedo) {
  shared::MaterialSettings material{id};
  material.Diffuse.Enabled = true;
  material.Diffuse.Color = albedo;
  return material;
}

// The lights, shadows and materials of the frame measured against analytic values, in both depth
// conventions, through the renderer's own frame and its shadow memory. Scenes are in centimetres,
// as the host and the example scene send them (shadow cameras start at 10 cm).
class ShadingStepsLightingGLTest : public test::ShadedFrameFixture {
protected:
  ShadingStepsLightingGLTest() : ShadedFrameFixture(kSize) {}

  // Looking down -z at the plane z = 0 from `distance`, seeing [-extent, extent]^2 of it.
  void lookDownAtThePlane(float distance, float extent) {
    m_camera.applyPerspective(2.0f * std::atan(extent / distance), 1.0f, 10.0f, 100000.0f);
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, distance), glm::vec3(0), glm::vec3(0, 1, 0)));
  }
};

// A point and a spot light as the host sends them (inverse-square falloff of radius R, a custom
// distance of 1), at 2R above a Lambertian plane: the plane shows rho I C (R / d)^2 cos(theta), a
// quarter of I C at the foot and falling as (h / d)^3 across the plane, within 2 %.
TEST_F(ShadingStepsLightingGLTest, PointAndSpotLightsFallOffFromTheFalloffRadius) {
  const glm::vec3 albedo(0.6f, 0.5f, 0.4f);
  const float radius = 50.0f;
  const float height = 2.0f * radius;
  const float intensity = 3.0f;
  const glm::vec3 colour(1.0f, 0.8f, 0.6f);
  lookDownAtThePlane(300.0f, 110.0f);
  struct Case {
    const char* name;
    std::int32_t type;
    std::int32_t shadowType;
  };
  const Case cases[] = {{"point", shared::Light::typePoint, 0}, {"spot", shared::Light::typeSpot, 0}};
  for (const Case& c : cases) {
    test::SceneBuilder builder;
    builder.material(lambertian(7, albedo));
    test::addShape(builder, 10, 7, test::planeShape(100.0f), "Plane");
    shared::Light light = test::makeLight(30, c.type, c.shadowType);
    light.source.intensity = intensity;
    light.source.color = colour;
    light.source.falloffType = 2;
    light.source.falloff = glm::vec2(0.0f, radius);
    light.source.customAttenuation = 1.0f;
    light.spot.outerAngle = glm::radians(150.0f);
    light.spot.innerAngle = glm::radians(130.0f);
    light.shadow.shadowMap.sizePx = 256;
    light.shadow.absoluteBias = 0.0005f;
    light.shadow.slopeBias = 0.00005f;
    light.shadow.sampleRadius = 0.3f;
    light.shadow.automaticShadowRangeEnabled = true;
    light.viewMatrix = lightTransform(glm::vec3(0, 0, height), glm::vec3(0, 0, -1));
    builder.light(light);
    builder.renderSettings([](shared::RenderSettings& s) {
      s.tonemappingEnabled = false;
      s.useDefaultLight = 0;
      s.ambientColor = glm::vec3(0.0f);
    });
    m_scene = builder.build();
    for (const bool isReverseZ : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (isReverseZ ? ", reverse depth" : ", conventional depth"));
      useDepthConvention(isReverseZ);
      const auto texels = renderTexels(*m_scene);
      ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
      const glm::mat4 inverse = inverseViewProjection();
      int checked = 0;
      float fallOff = 1.0f;
      for (int y = 3; y < kSize; y += 4) {
        for (int x = 3; x < kSize; x += 4) {
          const glm::vec3 point = test::onPlaneZ0(inverse, pixelNdc(x, y));
          if (std::abs(point.x) > 90.0f || std::abs(point.y) > 90.0f) {
            continue;
          }
          const float d = glm::length(glm::vec3(0, 0, height) - point);
          const float cosTheta = height / d;
          const glm::vec3 expected = albedo * intensity * colour * (radius / d) * (radius / d) * cosTheta;
          const glm::vec4& actual = texels[static_cast<std::size_t>(y * kSize + x)];
          for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(actual[channel], expected[channel], 0.02f * expected[channel])
                << "pixel " << x << ", " << y << " channel " << channel;
          }
          // The share of the foot's radiance: (h / d)^3.
          const float foot = albedo.r * intensity * colour.r * 0.25f;
          EXPECT_NEAR(actual.r / foot, std::pow(height / d, 3.0f), 0.02f * std::pow(height / d, 3.0f));
          fallOff = std::min(fallOff, actual.r / foot);
          ++checked;
        }
      }
      EXPECT_GT(checked, 20);
      EXPECT_LT(fallOff, 0.5f) << "the grid reaches well into the fall-off";
    }
  }
}

// The frame places the shadow camera of every shadowed light before its map renders: at the light,
// reaching as far as the scene's bounds, whoever drives the frame (the engine places them on scene
// updates too, the offline render and the benchmark only through the frame).
TEST_F(ShadingStepsLightingGLTest, TheFramePlacesTheShadowCamerasItRendersFrom) {
  test::SceneBuilder builder;
  builder.material(lambertian(7, glm::vec3(0.5f)));
  test::addShape(builder, 10, 7, test::planeShape(100.0f), "Plane");
  const glm::vec3 positions[2] = {{20.0f, -30.0f, 150.0f}, {-40.0f, 10.0f, 120.0f}};
  for (std::uint64_t i = 0; i < 2; ++i) {
    shared::Light light = test::makeLight(30 + i, i == 0 ? shared::Light::typePoint : shared::Light::typeSpot, 7);
    light.source.intensity = 1.0f;
    light.shadow.shadowMap.sizePx = 256;
    light.shadow.automaticShadowRangeEnabled = true;
    light.spot.outerAngle = glm::radians(90.0f);
    light.viewMatrix = lightTransform(positions[i], glm::vec3(0, 0, -1));
    builder.light(light);
  }
  m_scene = builder.build();
  lookDownAtThePlane(300.0f, 110.0f);
  m_renderer->prepareScene(*m_scene, m_camera);
  const auto components = m_scene->getLightComponents();
  ASSERT_EQ(components.size(), 2u);
  for (ILightComponent* component : components) {
    SCOPED_TRACE(component->getLight().name);
    const glm::vec3 position(component->getWorldMatrix()[3]);
    EXPECT_LT(glm::distance(glm::vec3(glm::inverse(component->getShadowCamera().getViewMatrix())[3]), position), 1e-3f);
    const quillo::cg::BoundingBox bounds = m_scene->getSceneBounds();
    EXPECT_NEAR(component->getShadowFar(), glm::length(bounds.max - bounds.min), 1e-2f);
  }
}

}  // namespace
}  // namespace pryden
