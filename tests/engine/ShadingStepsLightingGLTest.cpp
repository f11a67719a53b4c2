#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Image.h"
#include "detail/ShadedFrameFixture.h"
#include "gl/Texture.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/ClusteredShadingPass.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/targets/ImageResourceManager.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "settings/ClusteredShadingSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

constexpr int kSize = 32;

using test::lightTransform;

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Linear output lit by the scene's own lights alone (no default light, no ambient colour).
void onlyItsLights(shared::RenderSettings& s) {
  s.tonemappingEnabled = false;
  s.useDefaultLight = 0;
  s.ambientColor = glm::vec3(0.0f);
}

shared::MaterialSettings lambertian(quillo::data::Identifier id, const glm::vec3& albedo) {
  shared::MaterialSettings material{id};
  material.Diffuse.Enabled = true;
  material.Diffuse.Color = albedo;
  return material;
}

struct Box {
  glm::vec3 low;
  glm::vec3 high;

  Box grown(float margin) const { return {low - glm::vec3(margin), high + glm::vec3(margin)}; }
  // The ray's entry distance (slab test), or a negative value when it misses.
  float hit(const glm::vec3& origin, const glm::vec3& direction) const {
    float nearest = 0.0f;
    float farthest = 1e30f;
    for (int axis = 0; axis < 3; ++axis) {
      if (std::abs(direction[axis]) < 1e-12f) {
        if (origin[axis] < low[axis] || origin[axis] > high[axis]) {
          return -1.0f;
        }
        continue;
      }
      float t0 = (low[axis] - origin[axis]) / direction[axis];
      float t1 = (high[axis] - origin[axis]) / direction[axis];
      if (t0 > t1) {
        std::swap(t0, t1);
      }
      nearest = std::max(nearest, t0);
      farthest = std::min(farthest, t1);
    }
    return nearest <= farthest ? nearest : -1.0f;
  }
};

// What a pixel sees of a ground plane z = 0 under floating boxes, by ray casting: the ground
// point, and whether it lies in a box's umbra or in the full light (the rest, within `margin` of
// either, is a penumbra the test leaves out).
struct GroundSample {
  bool isGround = false;
  bool isUmbra = false;
  bool isLit = false;
  glm::vec3 point{0.0f};
};

GroundSample castGround(const glm::vec3& eye, const glm::vec3& ray, const std::vector<Box>& boxes, float groundHalf,
                        const std::function<glm::vec3(const glm::vec3&)>& towardsLight, float lightDistance,
                        float margin) {
  GroundSample sample;
  if (ray.z >= 0.0f) {
    return sample;
  }
  const float t = -eye.z / ray.z;
  const glm::vec3 point = eye + ray * t;
  if (std::abs(point.x) > groundHalf - margin || std::abs(point.y) > groundHalf - margin) {
    return sample;
  }
  for (const Box& box : boxes) {
    const float boxHit = box.grown(margin).hit(eye, ray);
    if (boxHit >= 0.0f && boxHit < t) {
      return sample;  // a box, or too close to its outline
    }
  }
  sample.isGround = true;
  sample.point = point;
  const glm::vec3 L = towardsLight(point);
  bool isInside = false;
  bool isNear = false;
  for (const Box& box : boxes) {
    const float inner = box.grown(-margin).hit(point, L);
    const float outer = box.grown(margin).hit(point, L);
    isInside = isInside || (inner >= 0.0f && inner < lightDistance);
    isNear = isNear || (outer >= 0.0f && outer < lightDistance);
  }
  sample.isUmbra = isInside;
  sample.isLit = !isNear;
  return sample;
}

// Pixels off their expected value: counted, the first described.
struct Mismatches {
  int count = 0;
  std::string first;
  void add(int x, int y, const glm::vec3& actual, const glm::vec3& expected) {
    if (count++ == 0) {
      first =
          (testing::Message() << "pixel " << x << ", " << y << ": " << actual.r << ", " << actual.g << ", " << actual.b
                              << " instead of " << expected.r << ", " << expected.g << ", " << expected.b)
              .GetString();
    }
  }
};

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

// Clustered lights through the frame, with the "Debug Culled Lights" view on from the first frame:
// four point lights close together over a plane reach the same clusters, culled from above and
// then looked at from the side, where the view keeps them. Lists of eight hold them all: nothing
// is counted or logged, and the view draws the clusters in their count's colour (red to yellow).
// Lists of two overflow: the clusters are counted in the pass's statistics, the warning, naming
// their number, is logged once however many frames follow, and the view draws them magenta. (The
// frame's outlines had drawn nothing: no vertex array was bound for them.) No pixel is NaN.
TEST_F(ShadingStepsLightingGLTest, OverflowingClusterListsAreCountedLoggedOnceAndDrawnMagenta) {
  test::SceneBuilder builder;
  builder.material(lambertian(7, glm::vec3(0.5f)));
  test::addShape(builder, 10, 7, test::planeShape(100.0f), "Plane");
  for (int i = 0; i < 4; ++i) {
    shared::Light light = test::makeLight(30 + i, shared::Light::typePoint);
    light.source.falloffType = 2;
    light.source.falloff = glm::vec2(0.0f, 3.0f);  // reaching about 95 cm
    const glm::vec3 at(i % 2 == 0 ? -8.0f : 8.0f, i < 2 ? -8.0f : 8.0f, 40.0f);
    light.viewMatrix = lightTransform(at, glm::vec3(0, 0, -1));
    builder.light(light);
  }
  builder.renderSettings(onlyItsLights);
  m_scene = builder.build();
  auto clustered = SettingsRegistry::instance().get<ClusteredShadingSettings>();
  clustered->activateClusteredShading = true;
  clustered->debugCulledLights = true;
  const std::string warningStart = "clusters are reached by more lights than their list of ";
  for (const std::uint32_t capacity : {8u, 2u}) {
    SCOPED_TRACE(testing::Message() << "lists of " << capacity);
    clustered->maxLightsPerFroxel = capacity;
    kalvo::test::LogCapture log;
    m_camera.applyPerspective(glm::radians(40.0f), 1.0f, 10.0f, 1000.0f);
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 300), glm::vec3(0), glm::vec3(0, 1, 0)));
    ASSERT_EQ(renderTexels(*m_scene).size(), static_cast<std::size_t>(kSize * kSize));
    // The view draws the lists of the frame before; a culling's overflow is read before the next.
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(350, -350, 250), glm::vec3(0, 0, 100), glm::vec3(0, 0, 1)));
    ASSERT_EQ(renderTexels(*m_scene).size(), static_cast<std::size_t>(kSize * kSize));
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const ClusteredShadingPass* pass = m_renderer->getClusteredShading();
    ASSERT_NE(pass, nullptr);
    const auto magenta = std::count_if(texels.begin(), texels.end(), [](const glm::vec4& t) {
      return t.r > 0.5f && std::abs(t.r - t.b) < 0.05f * t.r && t.g < 0.05f * t.r;
    });
    const auto warm = std::count_if(texels.begin(), texels.end(),
                                    [](const glm::vec4& t) { return t.r > 0.5f && t.b < 0.05f * t.r; });
    EXPECT_EQ(std::count_if(texels.begin(), texels.end(),
                            [](const glm::vec4& t) { return !std::isfinite(t.r + t.g + t.b + t.a); }),
              0)
        << "the outlines left attachments of the G-buffer undefined";
    std::size_t warnings = 0;
    for (const auto& message : log.messages()) {
      warnings += message.level == quillo::logging::Level::Warning && message.text.find(warningStart) != std::string::npos;
    }
    if (capacity == 8u) {
      EXPECT_EQ(pass->getStatistics().overflowingClusters, 0u);
      EXPECT_EQ(warnings, 0u) << log.text();
      EXPECT_EQ(magenta, 0);
      EXPECT_GT(warm, 0) << "the view draws the clusters that hold lights";
    } else {
      EXPECT_GT(pass->getStatistics().overflowingClusters, 0u);
      EXPECT_GE(pass->getStatistics().overflowingCullings, 2u);
      EXPECT_EQ(warnings, 1u) << log.text();
      EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                               std::to_string(pass->getStatistics().overflowingClusters) + " " + warningStart + "2 holds"))
          << log.text();
      EXPECT_GT(magenta, 0) << "overflowing clusters are drawn magenta";
    }
  }
}

// A point and a spot light as the host sends them (inverse-square falloff of radius R, a custom
// distance of 1), at 2R above a Lambertian plane: the plane shows rho I C (R / d)^2 cos(theta), a
// quarter of I C at the foot and falling as (h / d)^3 across the plane, within 2 %, with and without
// the host's shadow type (nothing occludes the plane, so the shadow map must not darken it).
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
  const Case cases[] = {{"point", shared::Light::typePoint, 0},
                        {"point with shadows", shared::Light::typePoint, 7},
                        {"spot", shared::Light::typeSpot, 0},
                        {"spot with shadows", shared::Light::typeSpot, 7}};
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
    builder.renderSettings(onlyItsLights);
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

// A constant environment image of radiance L in the image cache, as an upload names it.
std::shared_ptr<quillo::cg::Image> constantEnvironment(const std::string& name, const glm::vec3& radiance) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->width = 64;
  image->height = 32;
  image->depth = 1;
  image->channelCount = 3;
  image->bitsPerPixel = 96;
  image->imageDataType = quillo::cg::ImageDataType::Float;
  image->colorSpace = quillo::cg::ColorSpace::Linear;
  image->gamma = 1.0f;
  image->modificationHash = 1;
  EXPECT_TRUE(image->allocateData(image->expectedDataSize()));
  auto* texels = reinterpret_cast<float*>(image->data());
  for (int i = 0; i < image->width * image->height; ++i) {
    texels[3 * i] = radiance.r;
    texels[3 * i + 1] = radiance.g;
    texels[3 * i + 2] = radiance.b;
  }
  EXPECT_TRUE(ImageResourceManager::getInstance().addImage(image));
  return image;
}

// The environment as the background: every pixel of a view without geometry shows the
// environment's radiance, with a near plane of 0.1 and of 10 (the example scene's) and in both
// depth conventions (a sky drawn as a cube of unit size around the eye was clipped away by any near
// plane beyond it).
TEST_F(ShadingStepsLightingGLTest, TheSkyShowsTheEnvironmentWhateverTheNearPlane) {
  const glm::vec3 sky(0.3f, 0.5f, 0.8f);
  const auto image = constantEnvironment("shader://constant-sky", sky);
  test::SceneBuilder builder;
  builder.renderSettings([](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.environmentTexture = "shader://constant-sky";
    s.replaceBackground = true;
  });
  m_scene = builder.build();
  ASSERT_NE(m_scene->getPrefilteredEnvironment(), nullptr);
  for (const float nearPlane : {0.1f, 10.0f}) {
    for (const bool isReverseZ : {true, false}) {
      SCOPED_TRACE(testing::Message() << "near plane " << nearPlane
                                      << (isReverseZ ? ", reverse depth" : ", conventional"));
      useDepthConvention(isReverseZ);
      m_camera.applyPerspective(0.8f, 1.0f, nearPlane, 10000.0f);
      m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 3), glm::vec3(1, 0.5f, 0), glm::vec3(0, 1, 0)));
      const auto texels = renderTexels(*m_scene);
      ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
      int mismatches = 0;
      for (const glm::vec4& texel : texels) {
        // Half-float targets: 1e-3 relative.
        mismatches += glm::length(glm::vec3(texel) - sky) > 2e-3f * glm::length(sky) ? 1 : 0;
      }
      EXPECT_EQ(mismatches, 0) << "pixels off the sky, the first " << texels[0].r << ", " << texels[0].g << ", "
                               << texels[0].b;
    }
  }
  m_scene.reset();
  ImageResourceManager::getInstance().clear();
}

// Ground-truth ambient occlusion (the example scene's mode 3, radius 100 cm) of an open plane seen
// at a low angle: nothing occludes it, so it shows the ambient colour times its albedo within 3 %,
// in both depth conventions (under reverse depth the occlusion passes rebuilt positions with the
// camera's conventional projection and darkened open ground).
TEST_F(ShadingStepsLightingGLTest, AnOpenPlaneIsUnoccluded) {
  const glm::vec3 albedo(0.6f, 0.5f, 0.4f);
  const glm::vec3 ambient(0.2f, 0.3f, 0.4f);
  test::SceneBuilder builder;
  builder.material(lambertian(7, albedo));
  test::addShape(builder, 10, 7, test::planeShape(3000.0f), "Plane");
  builder.renderSettings([&](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.ambientColor = ambient;
    s.ambientOcclusionEnabled = true;
    s.ambientOcclusionMode = 3;
    s.ambientOcclusionRadius = 100.0f;
  });
  m_scene = builder.build();
  m_camera.applyPerspective(glm::radians(40.0f), 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, -1500, 600), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1)));
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    m_renderer->updateAmbientOcclusionPass(m_scene.get());
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const glm::vec3 expected = albedo * ambient;
    int mismatches = 0;
    for (int y = 0; y < kSize / 2; ++y) {  // the lower half shows the plane up to 2500 cm away
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 actual(texels[static_cast<std::size_t>(y * kSize + x)]);
        // 3 %, the screen-space occlusion's own error on open ground at a distance.
        mismatches += glm::length(actual - expected) > 0.03f * glm::length(expected) ? 1 : 0;
      }
    }
    EXPECT_EQ(mismatches, 0) << "darkened pixels, the centre " << texels[kSize / 4 * kSize + kSize / 2].r;
  }
}

// A diffuse box on a diffuse floor (albedo 0.05, 0.8, 0.05) under the ambient colour alone, with
// ground-truth AO (the example scene's mode 3, radius 100 cm, falloff to 100 cm): every surface
// shows albedo times the ambient radiance times its occlusion, the open top of the box the
// unoccluded value within 3 %. The occlusion is Jimenez's multi-bounce form of the visibility v,
// one per colour channel of the albedo: the red and blue channels (albedo 0.05) keep about v, the
// green one (0.8) gets back the light its albedo bounces into the crease. Where the floor meets the
// box (v below 0.85) the green channel's occlusion must be the multi-bounce value of the red one's,
// within 0.03 (the occlusion's 8 bits); the indirect light had read the red channel's occlusion
// for all three and darkened the green surfaces' creases by up to a fifth.
TEST_F(ShadingStepsLightingGLTest, ADiffuseBoxShowsAlbedoTimesTheAmbientTimesItsOcclusionPerChannel) {
  const glm::vec3 albedo(0.05f, 0.8f, 0.05f);
  const glm::vec3 ambient(0.4f);
  test::SceneBuilder builder;
  builder.material(lambertian(7, albedo));
  test::addShape(builder, 10, 7, test::planeShape(3000.0f), "Floor");
  const Box box{{-50.0f, -50.0f, 0.0f}, {50.0f, 50.0f, 100.0f}};
  test::addShape(builder, 11, 7, test::boxShape(box.low, box.high), "Box");
  builder.renderSettings([&](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.ambientColor = ambient;
    s.ambientOcclusionEnabled = true;
    s.ambientOcclusionMode = 3;
    s.ambientOcclusionRadius = 100.0f;
    s.falloffStart = 0.0f;
    s.falloffEnd = 100.0f;
  });
  m_scene = builder.build();
  const glm::vec3 eye(200.0f, -230.0f, 230.0f);
  m_camera.applyPerspective(glm::radians(40.0f), 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0.0f, 0.0f, 40.0f), glm::vec3(0, 0, 1)));
  // Jimenez et al.'s fit of the occlusion with light bouncing between the occluder and the surface.
  const auto multiBounce = [](float v, float rho) {
    const float a = 2.0404f * rho - 0.3324f;
    const float b = -4.7951f * rho + 0.6417f;
    const float c = 2.7552f * rho + 0.6903f;
    return std::max(v, ((v * a + b) * v + c) * v);
  };
  // 4 %, the screen-space occlusion's own error on open surfaces.
  const auto isOpen = [](const glm::vec3& occlusion) {
    return glm::all(glm::lessThanEqual(glm::abs(occlusion - glm::vec3(1.0f)), glm::vec3(0.04f)));
  };
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const glm::mat4 inverse = inverseViewProjection();
    int top = 0;
    int openFloor = 0;
    int creases = 0;
    Mismatches mismatches;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 ray = viewRay(inverse, eye, x, y);
        const glm::vec3 occlusion = glm::vec3(texels[static_cast<std::size_t>(y * kSize + x)]) / (albedo * ambient);
        const float t = box.hit(eye, ray);
        const glm::vec3 point = eye + ray * t;
        if (t >= 0.0f && point.z > box.high.z - 0.01f && box.grown(-25.0f).hit(eye, ray) >= 0.0f) {
          ++top;  // the open top, away from its edges (the denoiser's reach)
          if (!isOpen(occlusion)) {
            mismatches.add(x, y, occlusion, glm::vec3(1.0f));
          }
          continue;
        }
        const glm::vec3 onFloor = eye + ray * (-eye.z / ray.z);
        const glm::vec2 outside = glm::max(glm::abs(glm::vec2(onFloor)) - glm::vec2(box.high), glm::vec2(0.0f));
        if (t < 0.0f && glm::length(outside) > 150.0f && glm::distance(onFloor, eye) < 700.0f) {
          ++openFloor;  // beyond the occlusion's reach of the box, not yet grazing
          if (!isOpen(occlusion)) {
            mismatches.add(x, y, occlusion, glm::vec3(1.0f));
          }
          continue;
        }
        if (occlusion.r > 0.85f || occlusion.r < 0.2f) {
          continue;  // open, or a silhouette pixel that mixes the box and the floor
        }
        ++creases;
        const glm::vec3 expected(occlusion.r, multiBounce(occlusion.r, albedo.g), occlusion.r);
        if (std::abs(occlusion.g - expected.g) > 0.03f || std::abs(occlusion.b - occlusion.r) > 0.03f) {
          mismatches.add(x, y, occlusion, expected);
        }
      }
    }
    EXPECT_GT(top, 10);
    EXPECT_GT(openFloor, 100);
    EXPECT_GT(creases, 10);
    EXPECT_EQ(mismatches.count, 0) << "occlusion (the light over albedo times ambient) off, the first "
                                   << mismatches.first;
  }
}

// A metal sphere under the ambient colour alone, without an environment image: it reflects the
// ambient colour as a uniform environment, ambient (F0 A + B) (1 + F0 (1 / (A + B) - 1)) with the
// split-sum table's (A, B) at each pixel's n.v and the roughness, in both depth conventions (it had
// reflected nothing but screen-space hits, and showed black).
TEST_F(ShadingStepsLightingGLTest, AMetalUnderTheAmbientColourReflectsIt) {
  const glm::vec3 ambient(0.2f, 0.3f, 0.4f);
  const glm::vec3 base(0.9f, 0.6f, 0.3f);
  const float roughness = 0.3f;
  const float radius = 50.0f;
  shared::MaterialSettings metal{quillo::data::Identifier(7)};
  metal.Diffuse.Enabled = true;
  metal.Diffuse.Color = base;
  metal.Reflectance.Enabled = true;
  metal.Reflectance.Workflow = static_cast<std::int32_t>(shared::ReflectanceWorkflow::Metalic);
  metal.Reflectance.Metalness = 1.0f;
  metal.Reflectance.Glossiness = 1.0f - roughness;
  test::SceneBuilder builder;
  builder.material(metal);
  test::addShape(builder, 10, 7, test::sphereShape(glm::vec3(0.0f), radius), "Sphere");
  builder.renderSettings([&](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.ambientColor = ambient;
  });
  m_scene = builder.build();
  const glm::vec3 eye(0.0f, 0.0f, 300.0f);
  m_camera.applyPerspective(2.0f * std::atan(60.0f / 300.0f), 1.0f, 10.0f, 10000.0f);
  m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0, 1, 0)));
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const quillo::gl::Texture* table = m_renderer->getBrdfLut().getTexture();
    ASSERT_NE(table, nullptr);
    const glm::mat4 inverse = inverseViewProjection();
    int checked = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 ray = viewRay(inverse, eye, x, y);
        const std::optional<glm::vec3> normal = test::sphereNormalAlong(eye, ray, radius);
        if (!normal) {
          continue;
        }
        const float NoV = glm::dot(*normal, -ray);
        if (NoV < 0.3f) {
          continue;  // the silhouette, where pixels mix sphere and background
        }
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << ", n.v " << NoV);
        const glm::vec2 scaleBias = test::brdfTable(*table, NoV, roughness);
        // With the multiple-scattering compensation 1 + F0 (1 / (A + B) - 1).
        const glm::vec3 compensation = glm::vec3(1.0f) + base * (1.0f / (scaleBias.x + scaleBias.y) - 1.0f);
        const glm::vec3 expected = ambient * (base * scaleBias.x + scaleBias.y) * compensation;
        const glm::vec4& actual = texels[static_cast<std::size_t>(y * kSize + x)];
        for (int c = 0; c < 3; ++c) {
          // 2 %: a mesh of facets for the sphere, half-float targets.
          EXPECT_NEAR(actual[c], expected[c], 0.02f * expected[c]) << "channel " << c;
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 100);
  }
}

// Shadows in the frame: floating boxes over a ground plane z = 0, every pixel's visible ground
// point ray-cast against them.
class ShadingStepsShadowsGLTest : public test::ShadedFrameFixture {
protected:
  static constexpr int kShadowSize = 96;
  ShadingStepsShadowsGLTest() : ShadedFrameFixture(kShadowSize) {}

  // A point or spot light (a wide cone) with the host's shadow settings of the example scene's
  // local lights (rotated Poisson disk, 512 px map, its biases, automatic range), at the position
  // and aimed at the target.
  static shared::Light hostShadowedLocalLight(quillo::data::Identifier id, std::int32_t type, const glm::vec3& position,
                                              const glm::vec3& target) {
    shared::Light light = test::makeLight(id, type, 7);
    light.spot.outerAngle = glm::radians(140.0f);
    light.spot.innerAngle = glm::radians(120.0f);
    light.shadow.shadowMap.sizePx = 512;
    light.shadow.absoluteBias = 0.0005f;
    light.shadow.slopeBias = 0.00005f;
    light.shadow.sampleRadius = type == shared::Light::typePoint ? 0.3f : 0.5f;
    light.shadow.automaticShadowRangeEnabled = true;
    light.viewMatrix = lightTransform(position, glm::normalize(target - position));
    return light;
  }

  struct Counts {
    int umbra = 0;
    int lit = 0;
    std::vector<int> umbraPerCascade = std::vector<int>(4, 0);
    // Over the fully lit ground, the light's measured share of its analytic radiance (green).
    float smallestShare = 1e30f;
    double shareSum = 0.0;
    float meanShare() const { return lit > 0 ? static_cast<float>(shareSum / lit) : 0.0f; }
  };

  void lookAt(const glm::vec3& eye, const glm::vec3& target, float verticalFov, const glm::vec3& up = {0, 0, 1}) {
    m_camera.applyPerspective(verticalFov, 1.0f, 10.0f, 100000.0f);
    m_camera.updateViewMatrix(glm::lookAt(eye, target, up));
  }

  // The ground (albedo 0.5) and the boxes under the light and the ambient colour, and the same
  // without the light; in both depth conventions the umbra must equal the ambient-only frame within
  // 1 % and the fully lit ground show the ambient plus the light's analytic radiance within 2 %
  // (no acne, no leak).
  Counts expectUmbraAndFullLight(const shared::Light& light, const std::vector<Box>& boxes, float groundHalf,
                                 const std::function<glm::vec3(const glm::vec3&)>& lightRadiance) {
    const glm::vec3 albedo(0.5f);
    const glm::vec3 ambient(0.1f, 0.12f, 0.15f);
    const auto build = [&](bool hasLight) {
      test::SceneBuilder builder;
      builder.material(lambertian(7, albedo));
      test::addShape(builder, 10, 7, test::planeShape(groundHalf), "Ground");
      quillo::data::Identifier id(11);
      for (const Box& box : boxes) {
        test::addShape(builder, id, 7, test::boxShape(box.low, box.high), "Box");
        id = quillo::data::Identifier(id.value + 1);
      }
      shared::Light copy = light;
      copy.enabled = hasLight;
      builder.light(copy);
      builder.renderSettings([&](shared::RenderSettings& s) {
        s.tonemappingEnabled = false;
        s.useDefaultLight = 0;
        s.ambientColor = ambient;
      });
      return builder.build();
    };
    const bool isDirectional = light.type == shared::Light::typeDirectional;
    const glm::vec3 lightPosition(light.viewMatrix[3]);
    const glm::vec3 lightDirection = glm::normalize(glm::vec3(light.viewMatrix * glm::vec4(0, 0, -1, 0)));
    const auto towardsLight = [&](const glm::vec3& p) {
      return isDirectional ? -lightDirection : glm::normalize(lightPosition - p);
    };
    Counts counts;
    for (const bool isReverseZ : {true, false}) {
      SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
      useDepthConvention(isReverseZ);
      auto lit = build(true);
      const auto withLight = renderTexels(*lit);
      std::vector<float> farSplits;
      for (ILightComponent* component : lit->getLightComponents()) {
        if (const auto* map = dynamic_cast<const CascadedShadowmaps*>(component->getShadowMap())) {
          for (int i = 0; i < map->getBufferCount(); ++i) {
            farSplits.push_back(map->getCascadeSplit().getFarSplitDistance(i));
          }
        }
      }
      lit.reset();
      m_scene = build(false);
      const auto ambientOnly = renderTexels(*m_scene);
      const auto pixelCount = static_cast<std::size_t>(kShadowSize * kShadowSize);
      if (withLight.size() != pixelCount || ambientOnly.size() != pixelCount) {
        ADD_FAILURE() << "no frame";
        return counts;
      }
      const glm::mat4 inverse = inverseViewProjection();
      const glm::vec3 eye(glm::inverse(m_camera.getViewMatrix())[3]);
      counts = {};
      // Mismatches are counted and the first of each kind described, not reported pixel by pixel.
      int umbraMismatches = 0;
      int lightMismatches = 0;
      std::string firstUmbra;
      std::string firstLight;
      for (int y = 0; y < kShadowSize; ++y) {
        for (int x = 0; x < kShadowSize; ++x) {
          const glm::vec3 ray = viewRay(inverse, eye, x, y);
          // Penumbrae widen and pixels grow with the distance.
          const float distance = eye.z / std::max(-ray.z, 1e-6f);
          const float margin = 6.0f + 0.02f * distance;
          const GroundSample sample = castGround(eye, ray, boxes, groundHalf, towardsLight, 1e30f, margin);
          if (!sample.isGround) {
            continue;
          }
          const std::size_t i = static_cast<std::size_t>(y * kShadowSize + x);
          const auto describe = [&](float actual, float expected) {
            return (testing::Message() << "pixel " << x << ", " << y << " (ground " << sample.point.x << ", "
                                       << sample.point.y << "): " << actual << " instead of " << expected)
                .GetString();
          };
          if (sample.isUmbra) {
            for (int c = 0; c < 3; ++c) {
              if (std::abs(withLight[i][c] - ambientOnly[i][c]) > 0.01f * ambientOnly[i][c]) {
                firstUmbra = umbraMismatches++ == 0 ? describe(withLight[i][c], ambientOnly[i][c]) : firstUmbra;
              }
            }
            const float viewDepth = -(m_camera.getViewMatrix() * glm::vec4(sample.point, 1.0f)).z;
            for (std::size_t cascade = 0; cascade < farSplits.size() && cascade < counts.umbraPerCascade.size();
                 ++cascade) {
              if (viewDepth <= farSplits[cascade]) {
                ++counts.umbraPerCascade[cascade];
                break;
              }
            }
            ++counts.umbra;
          } else if (sample.isLit) {
            const glm::vec3 expected = albedo * lightRadiance(sample.point);
            for (int c = 0; c < 3; ++c) {
              // 1e-4: two half-float values of the size of the ambient light differ by that much.
              const float lightShare = withLight[i][c] - ambientOnly[i][c];
              if (std::abs(lightShare - expected[c]) > 0.02f * expected[c] + 1e-4f) {
                firstLight = lightMismatches++ == 0 ? describe(lightShare, expected[c]) : firstLight;
              }
            }
            const float share = (withLight[i].g - ambientOnly[i].g) / expected.g;
            counts.smallestShare = std::min(counts.smallestShare, share);
            counts.shareSum += share;
            ++counts.lit;
          }
        }
      }
      EXPECT_EQ(umbraMismatches, 0) << "umbra channels off the ambient-only frame by more than 1 %, the first "
                                    << firstUmbra;
      EXPECT_EQ(lightMismatches, 0) << "lit channels off the analytic light by more than 2 %, the first " << firstLight;
      m_scene.reset();
    }
    return counts;
  }
};

// A point light (dual-paraboloid map) and a spot light (planar map) with the host's shadow
// settings beside a floating box: its umbra on the ground keeps only the ambient light, the rest
// of the ground gets the light's full radiance.
TEST_F(ShadingStepsShadowsGLTest, LocalLightsLeaveOnlyTheAmbientLightInTheUmbraOfABox) {
  lookAt(glm::vec3(60, -60, 450), glm::vec3(60, 0, 0), 2.0f * std::atan(260.0f / 450.0f));
  const std::vector<Box> boxes = {{{-40, -40, 60}, {40, 40, 110}}};
  const glm::vec3 position(-150.0f, 0.0f, 250.0f);
  const float reference = 100.0f;
  for (const std::int32_t type : {shared::Light::typePoint, shared::Light::typeSpot}) {
    SCOPED_TRACE(type == shared::Light::typePoint ? "point light" : "spot light");
    shared::Light light = hostShadowedLocalLight(quillo::data::Identifier(30), type, position, glm::vec3(100, 0, 0));
    light.source.intensity = 2.0f;
    light.source.color = glm::vec3(1.0f, 0.9f, 0.8f);
    light.source.falloffType = 2;
    light.source.customAttenuation = reference;
    const glm::vec3 axis = glm::normalize(glm::vec3(100, 0, 0) - position);
    const Counts counts = expectUmbraAndFullLight(light, boxes, 300.0f, [&](const glm::vec3& p) {
      const glm::vec3 toLight = position - p;
      const float d = glm::length(toLight);
      const float cone = smoothstep(std::cos(light.spot.outerAngle / 2.0f), std::cos(light.spot.innerAngle / 2.0f),
                                    glm::dot(-toLight / d, axis));
      return light.source.intensity * light.source.color * (reference / d) * (reference / d) * (toLight.z / d) *
             (type == shared::Light::typeSpot ? cone : 1.0f);
    });
    EXPECT_GT(counts.umbra, 100);
    EXPECT_GT(counts.lit, 1000);
  }
}

// Point lights (dual-paraboloid maps) and spot lights (planar maps) of one map size share a draw,
// which must light each with its own record and its own map: two lights on either side of a box,
// each casting the box's shadow elsewhere and each reaching only part of the view (a linear
// falloff). The frame with both lights shows the ambient light plus what each light alone adds,
// pixel by pixel, and the pair is lit by one draw named after both.
TEST_F(ShadingStepsShadowsGLTest, LightsSharingADrawEachKeepTheirOwnLightAndShadow) {
  lookAt(glm::vec3(0, -60, 450), glm::vec3(0, 0, 0), 2.0f * std::atan(260.0f / 450.0f));
  const glm::vec3 albedo(0.5f);
  const glm::vec3 ambient(0.1f, 0.12f, 0.15f);
  for (const std::int32_t type : {shared::Light::typePoint, shared::Light::typeSpot}) {
    SCOPED_TRACE(type == shared::Light::typePoint ? "point lights" : "spot lights");
    const auto makeLocal = [&](std::uint64_t id, const glm::vec3& position, const glm::vec3& colour,
                               const glm::vec2& falloff) {
      shared::Light light = hostShadowedLocalLight(quillo::data::Identifier(id), type, position, glm::vec3(0.0f));
      light.source.intensity = 1.5f;
      light.source.color = colour;
      light.source.falloffType = 1;
      light.source.falloff = falloff;
      return light;
    };
    const std::vector<shared::Light> lights = {makeLocal(30, {-150, 0, 250}, {1.0f, 0.8f, 0.6f}, {150, 400}),
                                               makeLocal(31, {120, 40, 180}, {0.5f, 0.7f, 1.0f}, {100, 260})};
    const auto render = [&](bool first, bool second, std::vector<std::string>* steps) {
      test::SceneBuilder builder;
      builder.material(lambertian(7, albedo));
      test::addShape(builder, 10, 7, test::planeShape(300.0f), "Ground");
      test::addShape(builder, 11, 7, test::boxShape({-40, -40, 60}, {40, 40, 110}), "Box");
      for (std::size_t i = 0; i < lights.size(); ++i) {
        shared::Light copy = lights[i];
        copy.enabled = i == 0 ? first : second;
        builder.light(copy);
      }
      builder.renderSettings([&](shared::RenderSettings& s) {
        s.tonemappingEnabled = false;
        s.useDefaultLight = 0;
        s.ambientColor = ambient;
      });
      m_scene = builder.build();
      if (steps != nullptr) {
        *steps = renderFrame(*m_scene);
      }
      auto texels = renderTexels(*m_scene);
      m_scene.reset();
      return texels;
    };
    std::vector<std::string> steps;
    const auto both = render(true, true, &steps);
    const auto onlyFirst = render(true, false, nullptr);
    const auto onlySecond = render(false, true, nullptr);
    const auto none = render(false, false, nullptr);
    const auto pixelCount = static_cast<std::size_t>(kShadowSize * kShadowSize);
    ASSERT_EQ(both.size(), pixelCount);
    ASSERT_EQ(onlyFirst.size(), pixelCount);
    ASSERT_EQ(onlySecond.size(), pixelCount);
    ASSERT_EQ(none.size(), pixelCount);

    const std::string kind = type == shared::Light::typePoint ? "[PointLight]" : "[SpotLight]";
    std::vector<std::string> lightDraws;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(lightDraws),
                 [](const std::string& step) { return step.find("Light-Pass: ") != std::string::npos; });
    EXPECT_EQ(lightDraws, std::vector<std::string>{">Light-Pass: Light 30 + Light 31 " + kind});

    int mismatches = 0;
    int shadowedByOne = 0;
    std::string first;
    for (std::size_t i = 0; i < pixelCount; ++i) {
      const glm::vec3 fromFirst = glm::vec3(onlyFirst[i] - none[i]);
      const glm::vec3 fromSecond = glm::vec3(onlySecond[i] - none[i]);
      const glm::vec3 expected = fromFirst + fromSecond;
      const glm::vec3 actual = glm::vec3(both[i] - none[i]);
      for (int c = 0; c < 3; ++c) {
        // Four frames of half-float targets (1e-3 relative at every step, a few steps each): 3e-3
        // of the pixel's value, and a few steps of the ambient light's size.
        if (std::abs(actual[c] - expected[c]) > 3e-3f * both[i][c] + 2e-4f) {
          first = mismatches++ == 0 ? (testing::Message() << "pixel " << i % kShadowSize << ", " << i / kShadowSize
                                                          << " channel " << c << ": " << actual[c] << " instead of "
                                                          << expected[c])
                                          .GetString()
                                    : first;
        }
      }
      // Where one light's box shadow falls and the other light still arrives.
      const bool isFirstShadowed = fromFirst.g < 0.05f * fromSecond.g && fromSecond.g > 1e-3f;
      const bool isSecondShadowed = fromSecond.g < 0.05f * fromFirst.g && fromFirst.g > 1e-3f;
      shadowedByOne += isFirstShadowed || isSecondShadowed ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0) << "pixels where both lights differ from each alone, the first " << first;
    EXPECT_GT(shadowedByOne, 100) << "pixels in the shadow of one light and the light of the other";
  }
}

// The sun (four cascades, the host's shadow settings) over a long ground seen at a low angle, with a
// box floating in each cascade's depth range: every umbra keeps only the ambient light, the lit
// ground gets I C cos(theta), the ground seen at a grazing angle included.
TEST_F(ShadingStepsShadowsGLTest, TheSunLeavesOnlyTheAmbientLightInTheUmbraInEveryCascade) {
  lookAt(glm::vec3(0, -2000, 300), glm::vec3(0, -1200, 0), glm::radians(60.0f));
  const auto box = [](float x, float y, float size, float height) {
    return Box{{x - size / 2, y - size / 2, height}, {x + size / 2, y + size / 2, height + size}};
  };
  const std::vector<Box> boxes = {box(0, -1650, 40, 30), box(-60, -1300, 120, 60), box(100, -400, 300, 100),
                                  box(-900, 1300, 700, 150)};
  shared::Light sun = test::makeLight(30, shared::Light::typeDirectional, 7);
  sun.source.intensity = 0.954930f;
  sun.source.color = glm::vec3(1.0f, 0.96f, 0.9f);
  sun.shadow.shadowMap.sizePx = 1024;
  sun.shadow.absoluteBias = 0.0001f;
  sun.shadow.slopeBias = 0.00001f;
  sun.shadow.sampleRadius = 1.0f;
  sun.shadow.automaticShadowRangeEnabled = true;
  sun.shadow.cascades.count = 4;
  sun.shadow.cascades.logSplitWeight = 0.8f;
  const glm::vec3 direction = glm::normalize(glm::vec3(0.3f, -0.6f, -1.0f));
  sun.viewMatrix = lightTransform(glm::vec3(0, 0, 3000), direction);
  const Counts counts = expectUmbraAndFullLight(
      sun, boxes, 3000.0f, [&](const glm::vec3&) { return sun.source.intensity * sun.source.color * -direction.z; });
  for (std::size_t cascade = 0; cascade < counts.umbraPerCascade.size(); ++cascade) {
    EXPECT_GE(counts.umbraPerCascade[cascade], 4) << "umbra pixels in cascade " << cascade;
  }
  EXPECT_GT(counts.lit, 2000);
}

// A lit plane at 45 and 60 degrees to the sun, a spot and a point light (each with the host's
// shadow settings): no acne, the darkest pixel of the plane within 2 % of its mean share of the
// light, and every pixel within 2 % of the analytic radiance.
TEST_F(ShadingStepsShadowsGLTest, PlanesLitAtAnAngleShowNoAcne) {
  lookAt(glm::vec3(0, 0, 400), glm::vec3(0), 2.0f * std::atan(100.0f / 400.0f), glm::vec3(0, 1, 0));
  for (const float degrees : {45.0f, 60.0f}) {
    const glm::vec3 direction(std::sin(glm::radians(degrees)), 0.0f, -std::cos(glm::radians(degrees)));
    for (const std::int32_t type :
         {shared::Light::typeDirectional, shared::Light::typeSpot, shared::Light::typePoint}) {
      SCOPED_TRACE(testing::Message() << shared::lightTypeLabel(type) << " light at " << degrees << " degrees");
      shared::Light light = test::makeLight(30, type, 7);
      light.source.intensity = type == shared::Light::typeDirectional ? 1.0f : 10.0f;
      light.source.falloffType = type == shared::Light::typeDirectional ? 0 : 2;
      light.source.falloff = glm::vec2(0.0f, 100.0f);
      light.spot.outerAngle = glm::radians(100.0f);
      light.spot.innerAngle = glm::radians(90.0f);
      light.shadow.shadowMap.sizePx = type == shared::Light::typeDirectional ? 1024 : 512;
      light.shadow.absoluteBias = type == shared::Light::typeDirectional ? 0.0001f : 0.0005f;
      light.shadow.slopeBias = type == shared::Light::typeDirectional ? 0.00001f : 0.00005f;
      light.shadow.sampleRadius = type == shared::Light::typeDirectional ? 1.0f : 0.5f;
      light.shadow.automaticShadowRangeEnabled = true;
      light.shadow.cascades.count = 4;
      light.shadow.cascades.logSplitWeight = 0.8f;
      const glm::vec3 position = -direction * 300.0f;
      light.viewMatrix = lightTransform(position, direction);
      const Counts counts = expectUmbraAndFullLight(light, {}, 150.0f, [&](const glm::vec3& p) {
        if (type == shared::Light::typeDirectional) {
          return light.source.intensity * light.source.color * -direction.z;
        }
        const glm::vec3 toLight = position - p;
        const float d = glm::length(toLight);
        return light.source.intensity * light.source.color * (100.0f / d) * (100.0f / d) * (toLight.z / d);
      });
      EXPECT_GT(counts.lit, kShadowSize * kShadowSize / 2);
      EXPECT_GE(counts.smallestShare, 0.98f * counts.meanShare());
    }
  }
}

// Pixels off their expected radiance, counted, the first described (not reported pixel by pixel).

// Screen-space reflections in the frame, against ray casting.
class ShadingStepsReflectionsGLTest : public test::ShadedFrameFixture {
protected:
  static constexpr int kReflectionSize = 96;
  ShadingStepsReflectionsGLTest() : ShadedFrameFixture(kReflectionSize) {}

  static shared::MaterialSettings mirror(quillo::data::Identifier id, const glm::vec3& f0) {
    shared::MaterialSettings material{id};
    material.Diffuse.Enabled = true;
    material.Diffuse.Color = f0;
    material.Reflectance.Enabled = true;
    material.Reflectance.Workflow = static_cast<std::int32_t>(shared::ReflectanceWorkflow::Metalic);
    material.Reflectance.Metalness = 1.0f;
    material.Reflectance.Glossiness = 1.0f;
    material.Reflectance.SSRREnabled = true;
    return material;
  }
  static shared::MaterialSettings emitter(quillo::data::Identifier id, const glm::vec3& radiance) {
    shared::MaterialSettings material{id};
    material.Diffuse.Enabled = true;
    material.Diffuse.Color = glm::vec3(0.0f);
    material.Emissive.Enabled = true;
    material.Emissive.Color = radiance;
    return material;
  }
  // A mirror of reflectance f0 and an emitter of `radiance`: the floor (a square of `floorHalf`
  // around the origin at z = 0) is the mirror and the box the emitter, or the other way round.
  struct Materials {
    glm::vec3 f0;
    glm::vec3 radiance;
    bool isFloorMirror;
  };
  // `edit` changes the settings after reflectionsWithoutFades.
  void buildFloorAndBox(float floorHalf, const Box& box, const Materials& materials,
                        const std::function<void(shared::RenderSettings&)>& edit = {}) {
    test::SceneBuilder builder;
    builder.material(mirror(7, materials.f0));
    builder.material(emitter(8, materials.radiance));
    test::addShape(builder, 10, materials.isFloorMirror ? 7 : 8, test::planeShape(floorHalf), "Floor");
    test::addShape(builder, 11, materials.isFloorMirror ? 8 : 7, test::boxShape(box.low, box.high), "Box");
    builder.renderSettings([&edit](shared::RenderSettings& s) {
      reflectionsWithoutFades(s);
      if (edit) {
        edit(s);
      }
    });
    m_scene = builder.build();
  }
  // The frame's settings for reflections without fades, so a hit shows its full radiance: no border
  // band, every travel short of the ray's reach whole.
  static void reflectionsWithoutFades(shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.reflectionEnabled = true;
    s.reflectionStride = 1.0f;
    s.screenEdgeFadeStart = 0.0f;
    s.screenEdgeFadeEnd = 1.0f;
    s.travelFadeStart = 1.0f;
    s.travelFadeEnd = 1.0f;
  }
};

// A mirror floor (roughness 0, F0 0.9) in front of an emissive box, seen at a low angle as the
// example scene's ground is: where the mirrored view ray meets the box, the floor shows the box's
// radiance times the split-sum weight F0 A + B within 5 %; where it meets nothing, black (no
// ambient light); in both depth conventions.
TEST_F(ShadingStepsReflectionsGLTest, AMirrorFloorReflectsABoxAsRayCastingSays) {
  const glm::vec3 radiance(1.0f, 0.4f, 0.1f);
  const glm::vec3 f0(0.9f);
  const Box box{{-60.0f, 250.0f, 0.0f}, {60.0f, 350.0f, 120.0f}};
  buildFloorAndBox(1000.0f, box, {f0, radiance, true});
  const glm::vec3 eye(0.0f, -300.0f, 120.0f);
  m_camera.applyPerspective(glm::radians(50.0f), 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0.0f, 250.0f, 40.0f), glm::vec3(0, 0, 1)));
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kReflectionSize * kReflectionSize));
    const quillo::gl::Texture* table = m_renderer->getBrdfLut().getTexture();
    ASSERT_NE(table, nullptr);
    const glm::mat4 inverse = inverseViewProjection();
    int reflecting = 0;
    int empty = 0;
    Mismatches mismatches;
    for (int y = 0; y < kReflectionSize; ++y) {
      for (int x = 0; x < kReflectionSize; ++x) {
        const glm::vec3 ray = viewRay(inverse, eye, x, y);
        if (ray.z >= 0.0f) {
          continue;
        }
        const float t = -eye.z / ray.z;
        const glm::vec3 floorPoint = eye + ray * t;
        const float boxHit = box.grown(8.0f).hit(eye, ray);
        if (boxHit >= 0.0f && boxHit < t) {
          continue;  // the box itself, or its outline
        }
        const glm::vec3 mirrored(ray.x, ray.y, -ray.z);
        const bool isInside = box.grown(-8.0f).hit(floorPoint, mirrored) >= 0.0f;
        const bool isNear = box.grown(8.0f).hit(floorPoint, mirrored) >= 0.0f;
        if (isNear && !isInside) {
          continue;  // the reflection's outline
        }
        const glm::vec2 scaleBias = test::brdfTable(*table, -ray.z, 0.02f);
        const glm::vec3 expected = isInside ? radiance * (f0 * scaleBias.x + scaleBias.y) : glm::vec3(0.0f);
        const glm::vec3 actual(texels[static_cast<std::size_t>(y * kReflectionSize + x)]);
        // 5 %: the hit's texel is read from the lit image, whose half-float targets and filtered
        // level-0 read blend neighbouring texels; 2e-3 for the empty floor.
        if (glm::length(actual - expected) > 0.05f * glm::length(expected) + 2e-3f) {
          mismatches.add(x, y, actual, expected);
        }
        (isInside ? reflecting : empty) += 1;
      }
    }
    EXPECT_GT(reflecting, 200);
    EXPECT_GT(empty, 200);
    EXPECT_EQ(mismatches.count, 0) << "floor pixels off the ray-cast reflection, the first " << mismatches.first;
  }
}

// A mirror cube (roughness 0) on an emissive floor, two of its sides in view: every side pixel
// whose mirrored view ray meets the floor where the screen shows it reflects the floor's radiance
// times F0 A + B within 5 %; no pixel of a side finds the side itself (the hatched stripes of
// self-hits), in both depth conventions.
TEST_F(ShadingStepsReflectionsGLTest, AMirrorCubeReflectsTheFloorWithoutStripes) {
  const glm::vec3 floorRadiance(0.2f, 0.5f, 0.3f);
  const glm::vec3 f0(0.9f);
  const Box cube{{-50.0f, -50.0f, 0.0f}, {50.0f, 50.0f, 100.0f}};
  buildFloorAndBox(2000.0f, cube, {f0, floorRadiance, false});
  const glm::vec3 eye(260.0f, -320.0f, 170.0f);
  m_camera.applyPerspective(glm::radians(40.0f), 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(0, 0, 1)));
  const glm::mat4 viewProjection = m_camera.getProjectionMatrix() * m_camera.getViewMatrix();
  for (const bool isReverseZ : {true, false}) {
    SCOPED_TRACE(isReverseZ ? "reverse depth" : "conventional depth");
    useDepthConvention(isReverseZ);
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kReflectionSize * kReflectionSize));
    const quillo::gl::Texture* table = m_renderer->getBrdfLut().getTexture();
    ASSERT_NE(table, nullptr);
    const glm::mat4 inverse = inverseViewProjection();
    int checked = 0;
    Mismatches mismatches;
    for (int y = 0; y < kReflectionSize; ++y) {
      for (int x = 0; x < kReflectionSize; ++x) {
        const glm::vec3 ray = viewRay(inverse, eye, x, y);
        const float t = cube.hit(eye, ray);
        if (t < 0.0f) {
          continue;
        }
        const glm::vec3 point = eye + ray * t;
        // Only the two sides facing the camera, away from their edges.
        glm::vec3 normal(0.0f);
        if (point.x > cube.high.x - 0.01f) {
          normal = glm::vec3(1, 0, 0);
        } else if (point.y < cube.low.y + 0.01f) {
          normal = glm::vec3(0, -1, 0);
        }
        if (normal == glm::vec3(0.0f) || point.z < 8.0f || point.z > 92.0f ||
            std::abs(normal.x > 0.0f ? point.y : point.x) > 42.0f) {
          continue;
        }
        const glm::vec3 mirrored = glm::reflect(ray, normal);
        if (mirrored.z >= -0.05f) {
          continue;  // towards the sky: nothing to reflect
        }
        const glm::vec3 onFloor = point + mirrored * (-point.z / mirrored.z);
        const glm::vec4 clip = viewProjection * glm::vec4(onFloor, 1.0f);
        if (clip.w <= 0.0f || std::abs(clip.x / clip.w) > 0.9f || std::abs(clip.y / clip.w) > 0.9f) {
          continue;  // where the screen does not show the floor
        }
        const glm::vec2 scaleBias = test::brdfTable(*table, glm::dot(normal, -ray), 0.02f);
        const glm::vec3 expected = floorRadiance * (f0 * scaleBias.x + scaleBias.y);
        const glm::vec3 actual(texels[static_cast<std::size_t>(y * kReflectionSize + x)]);
        if (glm::length(actual - expected) > 0.05f * glm::length(expected)) {
          mismatches.add(x, y, actual, expected);
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 150);
    EXPECT_EQ(mismatches.count, 0) << "of " << checked << " side pixels off the reflected floor, the first "
                                   << mismatches.first;
  }
}

// A mirror floor (roughness 0, F0 0.9) before a wide emissive wall, seen level, so each floor
// pixel's reflection hits the wall in its own column: the hit lies at e = max(|2u - 1|, |2v - 1|) =
// |x| of the pixel's column in normalised device coordinates (the hits stay in the lower half of
// the wall's rows). The screen-edge fade is a border band of width `start` ending at `end`: the floor
// shows the wall's radiance times F0 A + B times clamp((end - e) / start, 0, 1), so with the
// defaults (0.2, 1) every hit up to e = 0.8 keeps its whole radiance, one at 0.9 half of it, and the
// weight falls to nothing at the edge; (0.3, 0.9) keeps hits whole up to 0.6 and none from 0.9;
// (0, 1) keeps every hit whole. Read from the start, the defaults had faded 80 % of the screen
// (e = 0.5 kept 0.625 of the radiance) and metal there showed the ambient colour.
TEST_F(ShadingStepsReflectionsGLTest, AMirrorFloorKeepsTheReflectionsRadianceUpToTheScreenEdgeBand) {
  const glm::vec3 radiance(1.0f, 0.4f, 0.1f);
  const glm::vec3 f0(0.9f);
  const Box wall{{-5000.0f, 600.0f, 0.0f}, {5000.0f, 700.0f, 2000.0f}};
  const glm::vec3 eye(0.0f, -300.0f, 100.0f);
  m_camera.applyPerspective(glm::radians(50.0f), 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0.0f, 1000.0f, 100.0f), glm::vec3(0, 0, 1)));
  struct Case {
    const char* name;
    float start;
    float end;
  };
  for (const Case c : {Case{"the defaults: a band of 0.2 ending on the edge", 0.2f, 1.0f},
                       Case{"a band of 0.3 ending at 0.9", 0.3f, 0.9f}, Case{"no band", 0.0f, 1.0f}}) {
    SCOPED_TRACE(c.name);
    buildFloorAndBox(3000.0f, wall, {f0, radiance, true}, [&c](shared::RenderSettings& s) {
      s.screenEdgeFadeStart = c.start;
      s.screenEdgeFadeEnd = c.end;
    });
    const auto texels = renderTexels(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kReflectionSize * kReflectionSize));
    const quillo::gl::Texture* table = m_renderer->getBrdfLut().getTexture();
    ASSERT_NE(table, nullptr);
    const glm::mat4 inverse = inverseViewProjection();
    const auto weightAt = [&](float e) {
      return c.start > 0.0f ? std::clamp((c.end - e) / c.start, 0.0f, 1.0f) : (e < c.end ? 1.0f : 0.0f);
    };
    int whole = 0;
    int inTheBand = 0;
    float outermostWeight = 1.0f;
    Mismatches mismatches;
    for (int y = 0; y < kReflectionSize; ++y) {
      for (int x = 0; x < kReflectionSize; ++x) {
        const glm::vec3 ray = viewRay(inverse, eye, x, y);
        if (ray.z >= 0.0f) {
          continue;
        }
        const glm::vec3 floorPoint = eye + ray * (-eye.z / ray.z);
        const glm::vec3 mirrored(ray.x, ray.y, -ray.z);
        const float toWall = wall.hit(floorPoint, mirrored);
        if (floorPoint.y > wall.low.y - 40.0f || toWall < 0.0f || floorPoint.z + mirrored.z * toWall < 20.0f) {
          continue;  // the wall's foot, where its reflection meets the floor's edge
        }
        const float e = std::abs(pixelNdc(x, y).x);
        const float weight = weightAt(e);
        const glm::vec2 scaleBias = test::brdfTable(*table, -ray.z, 0.02f);
        const glm::vec3 full = radiance * (f0 * scaleBias.x + scaleBias.y);
        const glm::vec3 actual(texels[static_cast<std::size_t>(y * kReflectionSize + x)]);
        // 5 % of the reflected radiance: half-float targets and the filtered read of the hit's
        // texel, as in the floor's other reflection tests.
        if (glm::length(actual - full * weight) > 0.05f * glm::length(full)) {
          mismatches.add(x, y, actual, full * weight);
        }
        if (weight == 1.0f) {
          ++whole;
        } else if (weight > 0.0f) {
          ++inTheBand;
        }
        if (x == kReflectionSize - 1) {
          outermostWeight = std::min(outermostWeight, glm::length(actual) / glm::length(full));
        }
      }
    }
    EXPECT_GT(whole, 1000);
    if (c.start > 0.0f) {
      EXPECT_GT(inTheBand, 100);
    }
    EXPECT_EQ(mismatches.count, 0) << "floor pixels off the faded reflection, the first " << mismatches.first;
    // The outermost column (e = 0.99) keeps what the band leaves there, 0.05 with the defaults.
    EXPECT_NEAR(outermostWeight, weightAt(1.0f - 1.0f / kReflectionSize), 0.05f);
  }
}

}  // namespace
}  // namespace pryden
