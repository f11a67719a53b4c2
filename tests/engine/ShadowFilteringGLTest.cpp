#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "detail/ShadedFrameFixture.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/ILightComponent.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/VolumeObject.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/SettingsRegistry.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

constexpr int kSize = 96;
constexpr float kLightHeight = 300.0f;
constexpr float kPi = 3.14159265f;

// The share of a disc of radius 1 left of the line x = u.
float discShareLeftOf(float u) {
  u = std::clamp(u, -1.0f, 1.0f);
  return 0.5f + (u * std::sqrt(1.0f - u * u) + std::asin(u)) / kPi;
}

// The 10 % to 90 % width of the shadow edge of a disc light whose penumbra is `width` wide: the
// visible share of the disc rises as discShareLeftOf across the penumbra.
float analyticTenNinety(float width) {
  float low = -1.0f;
  float high = 0.0f;
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (low + high);
    (discShareLeftOf(mid) < 0.1f ? low : high) = mid;
  }
  return -low * width;  // from -u10 to +u10, each half of the width
}

using test::lightTransform;

// A light straight above the edge x = 0 of a plate that covers the half x < 0 at some height over
// a Lambertian ground, with the host's shadow settings apart from the filter under test.
shared::Light edgeLight(std::int32_t type, std::int32_t shadowType, std::int32_t softShadowMode, float lightSize) {
  shared::Light light = test::makeLight(30, type, shadowType);
  light.source.intensity = 1.0f;
  light.source.falloffType = 0;
  light.spot.outerAngle = glm::radians(120.0f);
  light.spot.innerAngle = glm::radians(110.0f);
  light.shadow.softShadowMode = softShadowMode;
  light.shadow.shadowMap.sizePx = 512;
  light.shadow.absoluteBias = 0.0005f;
  light.shadow.slopeBias = 0.00005f;
  light.shadow.sampleRadius = 0.5f;
  light.shadow.automaticShadowRangeEnabled = true;
  light.shadow.cascades.count = 4;
  light.shadow.cascades.logSplitWeight = 0.8f;
  // A point-based light's diameter, or the sun's in hundredths of the real sun's 0.53 degrees.
  const float size = type == shared::Light::typeDirectional ? lightSize / glm::radians(0.53f) * 100.0f : lightSize;
  light.area.size = glm::vec3(size, size, size);
  light.viewMatrix = lightTransform(glm::vec3(0, 0, kLightHeight), glm::vec3(0, 0, -1));
  return light;
}

// What lies under the light: an opaque white ground, a transparent one (half covering, drawn by
// the transparency pass over the empty background), or a black ground under a layer of
// homogeneous fog 20 units deep (what the frame shows is the fog's in-scattered light).
enum class Ground { Opaque, Transparent, Foggy };

// A white Lambertian ground of the half size with the boxes (low, high corners) on it, under the
// light alone, no ambient light and no tone mapping, with the samples.
std::shared_ptr<PrydenScene> whiteGroundScene(const shared::Light& light, float groundHalf,
                                              const std::vector<std::pair<glm::vec3, glm::vec3>>& boxes,
                                              int samples, Ground ground = Ground::Opaque) {
  test::SceneBuilder builder;
  shared::MaterialSettings white{7};
  white.Diffuse.Enabled = true;
  white.Diffuse.Color = glm::vec3(0.8f);
  builder.material(white);
  shared::MaterialSettings glass{8};
  glass.Diffuse = white.Diffuse;
  glass.Diffuse.Color = ground == Ground::Foggy ? glm::vec3(0.0f) : white.Diffuse.Color;
  glass.Transparency.Enabled = ground == Ground::Transparent;
  glass.Transparency.Amount = 0.5f;
  builder.material(glass);
  if (ground == Ground::Foggy) {
    auto fog = std::make_shared<shared::VolumeObject>(quillo::data::Identifier(40));
    fog->Type = shared::VolumeObject::SingleMediumType;
    fog->Scattering = 1.0f;
    fog->Size = glm::vec3(2.0f * groundHalf, 2.0f * groundHalf, 20.0f);
    fog->Transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 10.0f));
    EXPECT_TRUE(builder.repository().upsertVolume(fog));
  }
  test::addShape(builder, 10, 8, test::planeShape(groundHalf), "Ground");
  quillo::data::Identifier id(11);
  for (const auto& [low, high] : boxes) {
    test::addShape(builder, id, 7, test::boxShape(low, high), "Box");
    id = quillo::data::Identifier(id.value + 1);
  }
  builder.light(light);
  builder.renderSettings([&](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.ambientColor = glm::vec3(0.0f);
    s.superSamplingEnabled = samples > 1;
    s.superSamplingPasses = samples;
    s.volumetricsEnabled = ground == Ground::Foggy;
    s.densityScale = 1.0f;  // an extinction of 0.01 per unit
    s.volumetricsResolution = {6, 6, 16};  // 48 x 48 x 128 froxels
    // Unjittered froxels: the frame's scattering runs differ in their shadow disks' turn alone
    // (jittered lookups of the history would blur the froxels' noise as well).
    s.temporalJitterRadius = 0.0f;
  });
  // As the engine does for the active scene: clustered shading serves its volumetrics.
  SettingsRegistry::instance().get<ClusteredShadingSettings>()->activateClusteredShading = ground == Ground::Foggy;
  return builder.build();
}

// The edge's shadow on the ground seen by the renderer's own frame: visibility (the frame with the
// plate over the frame without it) binned by the ground's x, and its 10 % to 90 % width.
class ShadowFilteringGLTest : public test::ShadedFrameFixture {
protected:
  ShadowFilteringGLTest() : ShadedFrameFixture(kSize) {}

  void SetUp() override {
    ShadedFrameFixture::SetUp();
    // From the lit side and above, so the plate hides no ground in [-halfView, halfView].
    const glm::vec3 eye(260.0f, 0.0f, 420.0f);
    m_camera.applyPerspective(2.0f * std::atan(40.0f / glm::length(eye)), 1.0f, 10.0f, 100000.0f);
    m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0), glm::vec3(0, 0, 1)));
  }

  std::shared_ptr<PrydenScene> edgeScene(const shared::Light& light, float plateHeight, bool hasPlate, int samples,
                                         Ground ground = Ground::Opaque) {
    std::vector<std::pair<glm::vec3, glm::vec3>> plate;
    if (hasPlate) {
      plate.emplace_back(glm::vec3(-400, -400, plateHeight), glm::vec3(0, 400, plateHeight + 2));
    }
    return whiteGroundScene(light, 400.0f, plate, samples, ground);
  }

  struct Bin {
    double sum = 0.0;
    double squares = 0.0;
    int count = 0;
    double mean() const { return sum / count; }
  };
  struct Profile {
    std::map<int, Bin> bins;  // by bin of the ground's x: the visibilities of its pixels
    static constexpr float kBin = 0.5f;
    float tenNinety() const {
      std::vector<std::pair<float, float>> curve;
      for (const auto& [bin, value] : bins) {
        curve.emplace_back((static_cast<float>(bin) + 0.5f) * kBin, static_cast<float>(value.mean()));
      }
      const auto crossing = [&](float level) {
        for (std::size_t i = 1; i < curve.size(); ++i) {
          if (curve[i - 1].second < level && curve[i].second >= level) {
            const float t = (level - curve[i - 1].second) / (curve[i].second - curve[i - 1].second);
            return curve[i - 1].first + t * (curve[i].first - curve[i - 1].first);
          }
        }
        return std::nanf("");
      };
      return crossing(0.9f) - crossing(0.1f);
    }
    // The spread of the pixels' visibility about their bin's mean (the filter's noise), over the
    // bins inside the penumbra (mean visibility 0.1 to 0.9).
    double penumbraNoise() const {
      double squares = 0.0;
      int count = 0;
      for (const auto& [bin, value] : bins) {
        if (value.count > 1 && value.mean() > 0.1 && value.mean() < 0.9) {
          squares += value.squares - value.sum * value.mean();
          count += value.count;
        }
      }
      return count > 0 ? std::sqrt(squares / count) : std::nan("");
    }
  };

  Profile edgeProfile(const shared::Light& light, float plateHeight, int samples = 16,
                      Ground ground = Ground::Opaque) {
    // Without the plate nothing shadows the ground: one frame per light type, sample count and
    // ground.
    std::vector<glm::vec4>& unoccluded = m_unoccluded[{light.type, samples, ground}];
    if (unoccluded.empty()) {
      auto open = edgeScene(light, plateHeight, false, samples, ground);
      unoccluded = renderTexels(*open);
    }
    auto occluded = edgeScene(light, plateHeight, true, samples, ground);
    const auto shadowed = renderTexels(*occluded);
    occluded.reset();
    Profile profile;
    if (unoccluded.size() != shadowed.size() || shadowed.empty()) {
      ADD_FAILURE() << "no frame";
      return profile;
    }
    const glm::mat4 inverse = inverseViewProjection();
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 ground = test::onPlaneZ0(inverse, pixelNdc(x, y));
        const std::size_t i = static_cast<std::size_t>(y * kSize + x);
        if (unoccluded[i].g <= 1e-3f) {
          continue;
        }
        Bin& bin = profile.bins[static_cast<int>(std::floor(ground.x / Profile::kBin))];
        const double visibility = shadowed[i].g / unoccluded[i].g;
        bin.sum += visibility;
        bin.squares += visibility * visibility;
        ++bin.count;
      }
    }
    return profile;
  }

  std::map<std::tuple<std::int32_t, int, Ground>, std::vector<glm::vec4>> m_unoccluded;
};

// Contact hardening against a disc light over an edge, for each map kind (a spot's planar map, a
// point light's dual paraboloid, the sun's cascades): the 10 % to 90 % width of the penumbra the
// frame shows stays within 10 % of the disc light's, and grows with the light's size and with the
// receiver's distance behind the blocker (d_r - d_b) / d_b.
TEST_F(ShadowFilteringGLTest, ContactHardeningMatchesTheAnalyticPenumbraOfADiscLight) {
  struct Case {
    const char* name;
    std::int32_t type;
    float lightSize;  // diameter, scene units; the sun: angular diameter, radians
    float plateHeight;
  };
  const Case cases[] = {
      {"spot, 30 cm light, plate at 100 cm", shared::Light::typeSpot, 30.0f, 100.0f},
      {"spot, 60 cm light, plate at 100 cm", shared::Light::typeSpot, 60.0f, 100.0f},
      {"spot, 30 cm light, plate at 150 cm", shared::Light::typeSpot, 30.0f, 150.0f},
      {"point, 60 cm light, plate at 100 cm", shared::Light::typePoint, 60.0f, 100.0f},
      {"sun, 10 degrees, plate at 100 cm", shared::Light::typeDirectional, glm::radians(10.0f), 100.0f},
      {"sun, 10 degrees, plate at 160 cm", shared::Light::typeDirectional, glm::radians(10.0f), 160.0f},
  };
  std::map<std::int32_t, std::vector<float>> widthsByType;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isSun = c.type == shared::Light::typeDirectional;
    const float penumbra = isSun ? c.plateHeight * 2.0f * std::tan(c.lightSize / 2.0f)
                                 : c.lightSize * c.plateHeight / (kLightHeight - c.plateHeight);
    const float expected = analyticTenNinety(penumbra);
    const float measured = edgeProfile(edgeLight(c.type, 3, 0, c.lightSize), c.plateHeight).tenNinety();
    EXPECT_NEAR(measured, expected, 0.1f * expected) << "penumbra " << penumbra << " cm wide";
    widthsByType[c.type].push_back(measured);
  }
  const std::vector<float>& spot = widthsByType[shared::Light::typeSpot];
  ASSERT_EQ(spot.size(), 3u);
  EXPECT_GT(spot[1], 1.5f * spot[0]) << "a larger light casts a wider penumbra";
  EXPECT_GT(spot[2], 1.5f * spot[0]) << "a receiver farther behind its blocker gets a wider penumbra";
  const std::vector<float>& sun = widthsByType[shared::Light::typeDirectional];
  ASSERT_EQ(sun.size(), 2u);
  EXPECT_GT(sun[1], 1.3f * sun[0]);
}

// The table drives the filters: the hard type leaves an edge about a texel wide whatever the sample
// radius, the fixed disk and grid types widen with the sample radius and not with the light's
// size, contact hardening (its own type, or a disk type in the percentage-closer soft-shadow mode)
// follows the light's size and not the sample radius, and the types not built fall back to the
// rotated Poisson disk with a warning.
TEST_F(ShadowFilteringGLTest, TheShadowTypeAndSoftShadowModeChooseTheFilter) {
  const float plate = 100.0f;
  const float lightSize = 40.0f;  // a penumbra of 20 cm
  // The map's texel on the ground: a 120 degree cone over 512 texels from 300 cm.
  const float texel = 2.0f * kLightHeight * std::tan(glm::radians(60.0f)) / 512.0f;
  const auto width = [&](std::int32_t shadowType, std::int32_t mode, float sampleRadius, float size) {
    shared::Light light = edgeLight(shared::Light::typeSpot, shadowType, mode, size);
    light.shadow.sampleRadius = sampleRadius;
    return edgeProfile(light, plate, 4).tenNinety();
  };
  {
    SCOPED_TRACE("hard");
    EXPECT_LT(width(1, 0, 4.0f, lightSize), 2.0f * texel);
    EXPECT_LT(width(1, 1, 4.0f, lightSize), 2.0f * texel) << "the hard filter ignores the soft-shadow mode";
  }
  for (const std::int32_t type : {2, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(testing::Message() << "shadow type " << type);
    const float narrow = width(type, 0, 2.0f, lightSize);
    const float wide = width(type, 0, 6.0f, lightSize);
    EXPECT_GT(wide, 1.8f * narrow) << "the fixed filter widens with the sample radius";
    EXPECT_LT(wide, 6.0f * 2.0f * texel) << "and stays within it";
    EXPECT_NEAR(width(type, 0, 6.0f, 2.0f * lightSize), wide, 0.15f * wide) << "not with the light's size";
  }
  const float analytic = analyticTenNinety(lightSize * plate / (kLightHeight - plate));
  for (const auto& [type, mode] : {std::pair{3, 0}, std::pair{7, 1}, std::pair{5, 1}}) {
    SCOPED_TRACE(testing::Message() << "contact hardening: shadow type " << type << ", soft-shadow mode " << mode);
    EXPECT_NEAR(width(type, mode, 0.5f, lightSize), analytic, 0.15f * analytic);
    EXPECT_NEAR(width(type, mode, 6.0f, lightSize), analytic, 0.15f * analytic) << "whatever the sample radius";
  }
  for (const std::int32_t type : {9, 10}) {
    SCOPED_TRACE(testing::Message() << "shadow type " << type);
    kalvo::test::LogCapture log;
    const float unbuilt = width(type, 0, 6.0f, lightSize);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "is not built; its shadow is filtered with the rotated "
                                                              "Poisson disk"))
        << log.text();
    EXPECT_NEAR(unbuilt, width(7, 0, 6.0f, lightSize), 0.1f * unbuilt);
  }
}

// Multi-sample accumulation converges in a penumbra on an opaque and on a transparent surface
// alike, and in a lit medium: the filter disk turns from one sample of the frame to the next in the
// opaque light passes and in the transparency pass, and from one scattering run to the next (as
// many as the frame has samples) per froxel in the media pass, so 16 samples leave far less of the
// disk's noise than one (a disk turned per pixel alone would repeat the same pattern in every
// sample; one angle for every froxel would give no noise to average, only the disk's pattern).
TEST_F(ShadowFilteringGLTest, AccumulatedSamplesSmoothThePenumbraOfSurfacesAndMedia) {
  shared::Light light = edgeLight(shared::Light::typeSpot, 7, 0, 0.0f);
  light.shadow.sampleRadius = 8.0f;
  light.volumetrics.castObjectShadows = true;
  const struct {
    const char* name;
    Ground ground;
  } cases[] = {{"opaque ground", Ground::Opaque}, {"transparent ground", Ground::Transparent}, {"fog", Ground::Foggy}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile one = edgeProfile(light, 100.0f, 1, c.ground);
    const Profile sixteen = edgeProfile(light, 100.0f, 16, c.ground);
    ASSERT_GT(one.penumbraNoise(), 0.02) << "the turned disk leaves noise in one sample";
    EXPECT_LT(sixteen.penumbraNoise(), 0.5 * one.penumbraNoise());
    EXPECT_NEAR(sixteen.tenNinety(), one.tenNinety(), 0.2f * one.tenNinety()) << "the same penumbra";
  }
}

// The sun's cascades fade into each other: a soft shadow edge running across the view (a wall's
// shadow, filtered as the host's sun asks with a wide sample radius) and the lit ground show no
// seam where the view passes from one cascade to the next: just before and just after each split
// the ground's visibility, binned by its distance from the edge, differs by less than 1 %.
class CascadeBlendingGLTest : public test::ShadedFrameFixture {
protected:
  static constexpr int kSize = 160;
  CascadeBlendingGLTest() : ShadedFrameFixture(kSize) {}
};

TEST_F(CascadeBlendingGLTest, CascadeSplitsShowNoSeamOnAPlane) {
  const glm::vec3 eye(30.0f, -300.0f, 250.0f);
  m_camera.applyPerspective(glm::radians(24.0f), 1.0f, 10.0f, 100000.0f);
  m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(30.0f, 200.0f, 0.0f), glm::vec3(0, 0, 1)));
  shared::Light sun = edgeLight(shared::Light::typeDirectional, 7, 0, 0.0f);
  sun.shadow.shadowMap.sizePx = 1024;
  sun.shadow.absoluteBias = 0.0001f;
  sun.shadow.slopeBias = 0.00001f;
  sun.shadow.sampleRadius = 12.0f;
  sun.viewMatrix = lightTransform(glm::vec3(0, 0, 3000), glm::normalize(glm::vec3(0.5f, 0.0f, -1.0f)));
  const auto scene = [&](bool hasWall) {
    std::vector<std::pair<glm::vec3, glm::vec3>> wall;
    if (hasWall) {
      wall.emplace_back(glm::vec3(-4, -1000, 0), glm::vec3(0, 3000, 60));
    }
    return whiteGroundScene(sun, 3000.0f, wall, 16);
  };
  auto open = scene(false);
  const auto unoccluded = renderTexels(*open);
  open.reset();
  auto walled = scene(true);
  const auto shadowed = renderTexels(*walled);
  std::vector<float> splits;
  for (ILightComponent* component : walled->getLightComponents()) {
    if (const auto* map = dynamic_cast<const CascadedShadowmaps*>(component->getShadowMap())) {
      for (int i = 0; i + 1 < map->getBufferCount(); ++i) {
        splits.push_back(map->getCascadeSplit().getFarSplitDistance(i));
      }
    }
  }
  walled.reset();
  ASSERT_EQ(unoccluded.size(), shadowed.size());
  ASSERT_FALSE(shadowed.empty());
  ASSERT_EQ(splits.size(), 3u);

  const glm::mat4 inverse = inverseViewProjection();
  int splitsSeen = 0;
  for (const float split : splits) {
    SCOPED_TRACE(testing::Message() << "split at view depth " << split);
    // The ground's visibility against its x, just before and just after the split.
    std::vector<glm::vec2> before;
    std::vector<glm::vec2> after;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 ground = test::onPlaneZ0(inverse, pixelNdc(x, y));
        const float depth = -(m_camera.getViewMatrix() * glm::vec4(ground, 1.0f)).z;
        const std::size_t i = static_cast<std::size_t>(y * kSize + x);
        if (std::abs(depth - split) > 0.03f * split || ground.x < 0.0f || unoccluded[i].g <= 1e-3f) {
          continue;
        }
        (depth < split ? before : after).emplace_back(ground.x, shadowed[i].g / unoccluded[i].g);
      }
    }
    // Each side's visibility at x0 by a straight line fitted over x0 +- 3 cm, so the pixels' spread
    // across that window does not count as a difference.
    const auto fitted = [](const std::vector<glm::vec2>& points, float x0, int& count) {
      double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (const glm::vec2& p : points) {
        if (std::abs(p.x - x0) <= 3.0f) {
          const double dx = p.x - x0;
          n += 1;
          sx += dx;
          sy += p.y;
          sxx += dx * dx;
          sxy += dx * p.y;
        }
      }
      count = static_cast<int>(n);
      const double determinant = n * sxx - sx * sx;
      return determinant > 1e-9 ? (sy * sxx - sx * sxy) / determinant : (n > 0 ? sy / n : 0.0);
    };
    int compared = 0;
    for (float x0 = 0.0f; x0 < 150.0f; x0 += 2.0f) {
      int beforeCount = 0;
      int afterCount = 0;
      const double a = fitted(before, x0, beforeCount);
      const double b = fitted(after, x0, afterCount);
      if (beforeCount < 4 || afterCount < 4) {
        continue;
      }
      EXPECT_LT(std::abs(a - b), 0.01) << "ground x " << x0 << " cm: " << a << " before, " << b << " after";
      ++compared;
    }
    if (compared > 10) {
      ++splitsSeen;
    }
  }
  EXPECT_GE(splitsSeen, 1) << "the view crosses a split";
}

}  // namespace
}  // namespace pryden
