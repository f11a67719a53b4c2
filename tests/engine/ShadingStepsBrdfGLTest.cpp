#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/data/Folders.h"
#include "detail/ShadedFrameFixture.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/RenderDebugSettings.h"
#include "gl/TextureHealthChecker.h"
#include "renderer/common/BrdfLut.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/shading/ForwardRenderPass.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "support/EveryEffectScene.h"

namespace pryden {
namespace {

constexpr int kSize = 32;
constexpr float kPi = 3.14159265358979f;

// The microfacet BRDF of the methods, evaluated on the CPU as the reference of the frame's pixels.
namespace reference {

float alphaOf(float roughness) {
  const float r = std::max(roughness, 0.045f);
  return r * r;
}

float ggx(float NoH, float alpha) {
  const float a2 = alpha * alpha;
  const float d = NoH * NoH * (a2 - 1.0f) + 1.0f;
  return a2 / (kPi * d * d);
}

float visibilityGgx(float NoV, float NoL, float alpha) {
  const float a2 = alpha * alpha;
  return 0.5f / (NoL * std::sqrt(NoV * NoV * (1.0f - a2) + a2) + NoV * std::sqrt(NoL * NoL * (1.0f - a2) + a2));
}

float beckmann(float NoH, float alpha) {
  const float c2 = NoH * NoH;
  return std::exp((c2 - 1.0f) / (alpha * alpha * c2)) / (kPi * alpha * alpha * c2 * c2);
}

// Smith's exact Lambda of the Beckmann distribution (through erf).
float lambdaBeckmann(float c, float alpha) {
  const float a = c / (alpha * std::sqrt(1.0f - c * c));
  return 0.5f * (std::erf(a) - 1.0f) + std::exp(-a * a) / (2.0f * a * std::sqrt(kPi));
}

float visibilityBeckmann(float NoV, float NoL, float alpha) {
  return 1.0f / ((1.0f + lambdaBeckmann(NoV, alpha) + lambdaBeckmann(NoL, alpha)) * 4.0f * NoV * NoL);
}

glm::vec3 schlick(const glm::vec3& f0, float VoH) {
  return f0 + (glm::vec3(1.0f) - f0) * std::pow(1.0f - VoH, 5.0f);
}

struct Layers {
  glm::vec3 albedo{0.0f};
  glm::vec3 f0{0.0f};
  float roughness = 0.5f;
  bool isBeckmann = false;
  glm::vec3 compensation{1.0f};  // the multiple-scattering compensation of the base lobe
  float coat = 0.0f;
  float coatRoughness = 0.1f;
};

// f cos(theta_l) of the two layers for one pair of directions around the normal n (the coat's
// normal too): rho / pi + D V F c under a coat that lets 1 - s F_coat through, plus the coat's
// own lobe s D V F_coat.
glm::vec3 reflectedCosine(const Layers& layers, const glm::vec3& n, const glm::vec3& v, const glm::vec3& l) {
  const float NoL = glm::dot(n, l);
  const float NoV = glm::dot(n, v);
  if (NoL <= 0.0f || NoV <= 0.0f) {
    return glm::vec3(0.0f);
  }
  const glm::vec3 h = glm::normalize(v + l);
  const float NoH = glm::dot(n, h);
  const float VoH = glm::dot(v, h);
  const float alpha = alphaOf(layers.roughness);
  const float lobe = layers.isBeckmann ? beckmann(NoH, alpha) * visibilityBeckmann(NoV, NoL, alpha)
                                       : ggx(NoH, alpha) * visibilityGgx(NoV, NoL, alpha);
  glm::vec3 base = layers.albedo / kPi + lobe * schlick(layers.f0, VoH) * layers.compensation;
  if (layers.coat > 0.0f) {
    const float coatAlpha = alphaOf(layers.coatRoughness);
    const float coatFresnel = layers.coat * schlick(glm::vec3(0.04f), VoH).x;
    base = base * (1.0f - coatFresnel) + glm::vec3(ggx(NoH, coatAlpha) * visibilityGgx(NoV, NoL, coatAlpha) * coatFresnel);
  }
  return base * NoL;
}

// A GGX-distributed half vector around +z.
glm::vec3 sampleGgx(float u, float w, float alpha) {
  const float phi = 2.0f * kPi * u;
  const float cosTheta = std::sqrt((1.0f - w) / (1.0f + (alpha * alpha - 1.0f) * w));
  const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
  return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
}

// The radiance a uniform environment of radiance 1 reflects towards v = (sin, 0, NoV) around +z:
// the integral of f cos over the hemisphere, the diffuse part on a cosine-weighted grid and each
// lobe importance-sampled from its own distribution (a one-sample multiple-importance estimate
// with the balance heuristic), 64 x 64 samples per strategy.
glm::vec3 integrateUniformEnvironment(const Layers& layers, float NoV) {
  const glm::vec3 n(0, 0, 1);
  const glm::vec3 v(std::sqrt(1.0f - NoV * NoV), 0.0f, NoV);
  const std::vector<float> alphas = layers.coat > 0.0f
                                        ? std::vector<float>{alphaOf(layers.roughness), alphaOf(layers.coatRoughness)}
                                        : std::vector<float>{alphaOf(layers.roughness)};
  const auto pdfOf = [&](const glm::vec3& l, std::size_t strategy) {
    if (strategy == alphas.size()) {
      return std::max(l.z, 0.0f) / kPi;
    }
    const glm::vec3 h = glm::normalize(v + l);
    return ggx(h.z, alphas[strategy]) * h.z / (4.0f * std::max(glm::dot(v, h), 1e-6f));
  };
  constexpr int kGrid = 64;
  glm::vec3 sum(0.0f);
  for (std::size_t strategy = 0; strategy <= alphas.size(); ++strategy) {
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        const float u = (static_cast<float>(i) + 0.5f) / kGrid;
        const float w = (static_cast<float>(j) + 0.5f) / kGrid;
        glm::vec3 l;
        if (strategy == alphas.size()) {
          const float r = std::sqrt(w);
          l = glm::vec3(r * std::cos(2.0f * kPi * u), r * std::sin(2.0f * kPi * u), std::sqrt(1.0f - w));
        } else {
          const glm::vec3 h = sampleGgx(u, w, alphas[strategy]);
          l = 2.0f * glm::dot(v, h) * h - v;
        }
        if (l.z <= 0.0f) {
          continue;
        }
        float pdfSum = 0.0f;
        for (std::size_t k = 0; k <= alphas.size(); ++k) {
          pdfSum += pdfOf(l, k);
        }
        sum += reflectedCosine(layers, n, v, l) / pdfSum;
      }
    }
  }
  return sum / static_cast<float>(kGrid * kGrid);
}

}  // namespace reference

glm::mat4 lightTransform(const glm::vec3& direction) {
  const glm::vec3 up = std::abs(direction.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::inverse(glm::lookAt(glm::vec3(0.0f), direction, up));
}

shared::Light directionalLight(quillo::data::Identifier id, const glm::vec3& direction, float intensity) {
  shared::Light light = test::makeLight(id, shared::Light::typeDirectional);
  light.source.intensity = intensity;
  light.viewMatrix = lightTransform(direction);
  return light;
}

// A material of the metal workflow that shades with that roughness: metalness 0 gives F0 0.04
// (reflectance 0.5).
shared::MaterialSettings material(quillo::data::Identifier id, const glm::vec3& base, float metalness, float roughness,
                                  float coat = 0.0f, float coatRoughness = 0.1f) {
  shared::MaterialSettings m{id};
  m.Diffuse.Enabled = true;
  m.Diffuse.Color = base;
  m.Reflectance.Enabled = true;
  m.Reflectance.Workflow = static_cast<std::int32_t>(shared::ReflectanceWorkflow::Metalic);
  m.Reflectance.Metalness = metalness;
  m.Reflectance.Reflectance = 0.5f;
  // The material's glossiness g shades with the roughness 0.98 - 0.96 g.
  m.Reflectance.Glossiness = (0.98f - roughness) / 0.96f;
  m.ClearCoat.Enabled = coat > 0.0f;
  m.ClearCoat.Strength = coat;
  m.ClearCoat.Glossiness = 1.0f - coatRoughness;
  return m;
}

// The triangles of a shape whose vertices all lie at z >= 0.
test::MeshShape facingHalf(const test::MeshShape& shape) {
  test::MeshShape half{shape.vertices, shape.normals, {}};
  for (std::size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
    if (std::all_of(&shape.indices[i], &shape.indices[i] + 3, [&](std::uint32_t k) { return shape.vertices[k].z >= -1e-3f; })) {
      half.indices.insert(half.indices.end(), &shape.indices[i], &shape.indices[i] + 3);
    }
  }
  return half;
}

reference::Layers layersOf(const glm::vec3& base, float metalness, float roughness) {
  reference::Layers layers;
  layers.albedo = base * (1.0f - metalness);
  layers.f0 = glm::mix(glm::vec3(0.04f), base, metalness);
  layers.roughness = roughness;
  return layers;
}

// Linear output, the scene's own lights alone (no default light, no occlusion) and an ambient colour:
// a uniform environment of that radiance.
std::function<void(shared::RenderSettings&)> linearWithOnlyItsLights(const glm::vec3& ambient) {
  return [ambient](shared::RenderSettings& s) {
    s.tonemappingEnabled = false;
    s.useDefaultLight = 0;
    s.ambientColor = ambient;
    s.ambientOcclusionEnabled = false;
  };
}

bool isFinite(const glm::vec4& texel) {
  return std::isfinite(texel.r) && std::isfinite(texel.g) && std::isfinite(texel.b) && std::isfinite(texel.a);
}

// The lighting of the frame (its BRDF, layers, energy and views) against the BRDF evaluated and
// integrated on the CPU, through the renderer's own frame in its default reverse depth. Scenes in
// centimetres, as the host sends them.
class ShadingStepsBrdfGLTest : public test::ShadedFrameFixture {
protected:
  ShadingStepsBrdfGLTest() : ShadedFrameFixture(kSize) {}

  void SetUp() override {
    ShadedFrameFixture::SetUp();
    ASSERT_TRUE(m_checker.initialize(m_renderer->getSamplerCache().getSampler(samplers::clampToEdgeNearestPointSampler())));
  }
  void TearDown() override {
    m_checker.release();
    ShadedFrameFixture::TearDown();
  }

  // A parallel view along -axis onto the origin, seeing a square of that half size.
  void lookAlong(const glm::vec3& axis, float halfSize) {
    const glm::vec3 eye = glm::normalize(axis) * 1000.0f;
    const glm::vec3 up = std::abs(axis.z) > 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    m_camera.setOrthographic(-halfSize, halfSize, halfSize, -halfSize, 10.0f, 5000.0f);
    m_camera.updateViewMatrix(glm::lookAt(eye, glm::vec3(0.0f), up));
  }
  // A perspective view from (0, 0, distance) onto the origin, seeing [-extent, extent]^2 there.
  void lookDown(float distance, float extent) {
    m_camera.applyPerspective(2.0f * std::atan(extent / distance), 1.0f, 10.0f, 10000.0f);
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, distance), glm::vec3(0.0f), glm::vec3(0, 1, 0)));
  }

  // Visits each pixel of the current perspective view from `eye` whose centre ray meets the sphere
  // of that radius around the origin with n.v of at least `minNoV`: away from the silhouette, where
  // a pixel spans several facets' normals and the background.
  void forEachSpherePixel(const glm::vec3& eye, float radius, float minNoV,
                          const std::function<void(int x, int y, const glm::vec3& normal, const glm::vec3& towardsEye)>& visit) {
    const glm::mat4 inverse = inverseViewProjection();
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 ray = viewRay(inverse, eye, x, y);
        const std::optional<glm::vec3> normal = test::sphereNormalAlong(eye, ray, radius);
        if (normal && glm::dot(*normal, -ray) >= minNoV) {
          visit(x, y, *normal, -ray);
        }
      }
    }
  }

  // The frame's output (as many texels as pixels, or the test stops), checking that the light target
  // ("Light & Shadow": diffuse and specular) holds no NaN or infinite texel when the direct light is
  // composed, in every sample. `onStep` (if any) is told of every step as it starts.
  std::vector<glm::vec4> renderChecked(PrydenScene& scene, const std::function<void(const std::string&)>& onStep = {}) {
    std::uint32_t badLightTexels = 0;
    m_renderer->updateAmbientOcclusionPass(&scene);
    m_frameInfo.historyReset = true;
    m_renderer->getTimedPasses().setStepObserver([this, &badLightTexels, &onStep](const std::string& name, int) {
      if (onStep) {
        onStep(name);
      }
      if (name != "composite-direct-light") {
        return;
      }
      for (std::uint8_t i = 0; i < 2; ++i) {
        const quillo::gl::TextureNanInfStats stats =
            m_checker.checkTextureForNanInf(m_renderer->getLightAndShadowHandle().getTexture(i));
        badLightTexels += stats.nanCount + stats.infCount;
      }
    });
    m_renderer->prepareScene(scene, m_camera);
    m_renderer->renderFrame(m_operation, &scene, m_camera);
    m_renderer->getTimedPasses().setStepObserver({});
    std::vector<glm::vec4> texels;
    if (m_renderer->getOutput() && m_renderer->getOutput()->getTexture()) {
      texels = kalvo::test::readRgbaTexels(*m_renderer->getOutput()->getTexture());
    }
    m_renderer->clearFinalOutput();
    EXPECT_EQ(badLightTexels, 0u) << "NaN or infinite texels in the light target";
    EXPECT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    return texels;
  }

  // The forward preview of the scene (the path the plug-in's viewport takes), linear RGBA.
  std::vector<glm::vec4> renderForward(PrydenScene& scene) {
    quillo::gl::Shader* shader = m_renderer->getShader(PrydenRenderer::ShaderSlot::Forward);
    EXPECT_NE(shader, nullptr);
    if (shader == nullptr) {
      return {};
    }
    m_renderer->prepareScene(scene, m_camera);
    const ForwardFrame frame{*shader, nullptr, m_renderer->getForward(), &m_renderer->getSamplerCache(),
                             &m_renderer->getBrdfLut(), {}, {}};
    const auto result = ForwardRenderPass::render(&scene, m_camera, m_camera, frame);
    return result && result->getTexture() ? kalvo::test::readRgbaTexels(*result->getTexture()) : std::vector<glm::vec4>{};
  }

  quillo::gl::TextureHealthChecker m_checker;
};

// A light exactly opposite the view (V = -L, where the half vector does not exist) on every pixel:
// a parallel view straight down at two coated glossy planes under a sun shining straight up, one
// facing the view (N.L = -1) and one whose normals face away from it (N.L = 1, N.V = -1). Every
// lighting path gives finite light: the per-light and the clustered deferred lighting, the
// transparency pass and the forward preview; nothing NaN or infinite reaches the light target.
TEST_F(ShadingStepsBrdfGLTest, ALightOppositeTheViewGivesFiniteLightInEveryPath) {
  const auto buildScene = [](bool isTransparent) {
    test::SceneBuilder builder;
    shared::MaterialSettings glossy = material(7, glm::vec3(0.6f, 0.5f, 0.4f), 0.0f, 0.3f, 1.0f);
    glossy.Transparency.Enabled = isTransparent;
    glossy.Transparency.Amount = 0.5f;
    builder.material(glossy);
    const std::vector<std::uint32_t> quad{0, 1, 2, 0, 2, 3};
    // Both counter-clockwise seen from above; the second with normals pointing down.
    builder.mesh(10, 100, 7, {{-90, -40, 0}, {-10, -40, 0}, {-10, 40, 0}, {-90, 40, 0}},
                 std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)), quad, "Facing");
    builder.instance(20, 100);
    builder.mesh(11, 101, 7, {{10, -40, 0}, {90, -40, 0}, {90, 40, 0}, {10, 40, 0}},
                 std::vector<glm::vec3>(4, glm::vec3(0, 0, -1)), quad, "Turned");
    builder.instance(21, 101);
    builder.light(directionalLight(30, glm::vec3(0, 0, 1), 2.0f));
    builder.renderSettings([](shared::RenderSettings& s) {
      s.tonemappingEnabled = false;
      s.useDefaultLight = 0;
      s.ambientColor = glm::vec3(0.1f);
    });
    return builder.build();
  };
  lookAlong(glm::vec3(0, 0, 1), 100.0f);
  auto clustered = SettingsRegistry::instance().get<ClusteredShadingSettings>();
  struct Path {
    const char* name;
    bool isClustered;
    bool isTransparent;
  };
  for (const Path& path : {Path{"per-light deferred", false, false}, Path{"clustered deferred", true, false},
                           Path{"transparency", false, true}}) {
    SCOPED_TRACE(path.name);
    clustered->activateClusteredShading = path.isClustered;
    m_scene = buildScene(path.isTransparent);
    const auto texels = renderChecked(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    EXPECT_EQ(std::count_if(texels.begin(), texels.end(), [](const glm::vec4& t) { return !isFinite(t); }), 0)
        << "NaN or infinite pixels in the frame";
    // The planes show their ambient light, no more: the sun is behind the first, and lights the
    // second from behind its view.
    EXPECT_GT(texels[kSize / 2 * kSize + kSize / 4].r, 0.0f);
  }
  clustered->activateClusteredShading = false;
  SCOPED_TRACE("forward preview");
  m_scene = buildScene(false);
  const auto texels = renderForward(*m_scene);
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
  EXPECT_EQ(std::count_if(texels.begin(), texels.end(), [](const glm::vec4& t) { return !isFinite(t); }), 0);
}

// The example scene with every effect (glass, depth of field, motion blur, fog, subsurface
// scattering, volumetrics), two samples: the light target holds no NaN and no infinity in any
// sample, nor does the frame.
TEST_F(ShadingStepsBrdfGLTest, TheExampleSceneLeavesNoNanOrInfinityInTheLightTarget) {
  const auto description =
      kalvo::test::loadExampleSceneWithEveryEffect(quillo::data::dataRoot().value_or(std::filesystem::path()), 2);
  ASSERT_TRUE(description);
  m_scene = std::make_shared<PrydenScene>(*description, nullptr, nullptr);
  m_scene->updateCamera(m_camera, true);
  const auto texels = renderChecked(*m_scene);
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
  EXPECT_EQ(std::count_if(texels.begin(), texels.end(), [](const glm::vec4& t) { return !isFinite(t); }), 0);
}

// A parallel view at 50 degrees onto a plane under a sun from the other side (near the mirror
// direction): every pixel sees the plane at one angle, so the whole plane shows one radiance, the
// analytic rho I C cos + pi I C cos D V F c of that angle (c the multiple-scattering compensation
// of the renderer's split-sum table), within 2 % and within 0.5 % of each other; for a glossy
// dielectric, a rough metal and the Beckmann distribution with its own visibility term.
TEST_F(ShadingStepsBrdfGLTest, AnOrthographicViewSeesTheAnalyticHighlightAtOneAngle) {
  struct Case {
    const char* name;
    glm::vec3 base;
    float metalness;
    float roughness;
    std::int32_t distribution;
  };
  const Case cases[] = {{"glossy dielectric, GGX", {0.5f, 0.4f, 0.3f}, 0.0f, 0.35f, 1},
                        {"rough metal, GGX", {0.9f, 0.7f, 0.5f}, 1.0f, 0.8f, 1},
                        {"glossy dielectric, Beckmann", {0.5f, 0.4f, 0.3f}, 0.0f, 0.35f, 0}};
  const float viewAngle = 50.0f * kPi / 180.0f;
  const float lightAngle = 40.0f * kPi / 180.0f;
  const glm::vec3 v(0.0f, -std::sin(viewAngle), std::cos(viewAngle));
  const glm::vec3 l(0.0f, std::sin(lightAngle), std::cos(lightAngle));
  const float intensity = 1.5f;
  auto debug = SettingsRegistry::instance().get<RenderDebugSettings>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debug->specularDistribution = c.distribution;
    test::SceneBuilder builder;
    builder.material(material(7, c.base, c.metalness, c.roughness));
    test::addShape(builder, 10, 7, test::planeShape(200.0f), "Plane");
    builder.light(directionalLight(30, -l, intensity));
    builder.renderSettings(linearWithOnlyItsLights(glm::vec3(0.0f)));
    m_scene = builder.build();
    lookAlong(v, 60.0f);
    const auto texels = renderChecked(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
      const quillo::gl::Texture* table = m_renderer->getBrdfLut().getTexture();
    ASSERT_NE(table, nullptr);
    reference::Layers layers = layersOf(c.base, c.metalness, c.roughness);
    layers.isBeckmann = c.distribution == 0;
    const glm::vec2 scaleBias = test::brdfTable(*table, v.z, c.roughness);
    layers.compensation = glm::vec3(1.0f) + layers.f0 * (1.0f / (scaleBias.x + scaleBias.y) - 1.0f);
    const glm::vec3 expected = reference::reflectedCosine(layers, glm::vec3(0, 0, 1), v, l) * kPi * intensity;
    glm::vec3 low(1e30f);
    glm::vec3 high(-1e30f);
    int checked = 0;
    for (int y = 2; y < kSize - 2; ++y) {
      for (int x = 2; x < kSize - 2; ++x) {
        const glm::vec3 actual(texels[static_cast<std::size_t>(y * kSize + x)]);
        low = glm::min(low, actual);
        high = glm::max(high, actual);
        for (int channel = 0; channel < 3; ++channel) {
          // 2 %: half-float targets along the way.
          ASSERT_NEAR(actual[channel], expected[channel], 0.02f * expected[channel])
              << "pixel " << x << ", " << y << " channel " << channel;
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 500);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_LE(high[channel] - low[channel], 0.005f * expected[channel]) << "channel " << channel;
    }
  }
  debug->specularDistribution = 1;
}

// A clear-coated red plastic sphere (strength 1, coat roughness 0.1 over a base of roughness 0.5):
// under a sun it shows the two-lobe BRDF times the sun's irradiance at every pixel within 2 %;
// under a uniform environment (the ambient colour) the two-lobe BRDF integrated over the
// hemisphere on the CPU within 3 % where n.v >= 0.5 and 8 % down to n.v = 0.35, where the coat's
// Fresnel over the base is taken at n.v (the split-sum form) instead of per light direction. The
// same holds for the sphere as a transparent surface of full opacity that lets nothing through
// (the transparency pass shades it), whose environment term had no coat. The sphere is its half
// towards the eye, so that every pixel sees one surface (the eye is above its equator).
TEST_F(ShadingStepsBrdfGLTest, AClearCoatedSphereShowsTheTwoLobeBrdf) {
  const glm::vec3 base(0.6f, 0.1f, 0.1f);
  const float radius = 50.0f;
  const float eyeDistance = 300.0f;
  reference::Layers layers = layersOf(base, 0.0f, 0.5f);
  layers.coat = 1.0f;
  layers.coatRoughness = 0.1f;
  const glm::vec3 sunTowards = glm::normalize(glm::vec3(0.3f, 0.4f, 1.0f));
  const float intensity = 1.5f;
  for (const auto& [isSunlit, isTransparent] :
       {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
    SCOPED_TRACE(testing::Message() << (isSunlit ? "under a sun" : "in a uniform environment")
                                    << (isTransparent ? ", transparent" : ", opaque"));
    test::SceneBuilder builder;
    shared::MaterialSettings coated = material(7, base, 0.0f, 0.5f, layers.coat, layers.coatRoughness);
    coated.Transparency.Enabled = isTransparent;
    coated.Transparency.Amount = 1.0f;
    coated.Transparency.Transmission = glm::vec3(0.0f);
    builder.material(coated);
    // The half towards the eye: a transparent closed sphere would add its far side's layer.
    test::addShape(builder, 10, 7, facingHalf(test::sphereShape(glm::vec3(0.0f), radius)), "Sphere");
    if (isSunlit) {
      builder.light(directionalLight(30, -sunTowards, intensity));
    }
    builder.renderSettings(linearWithOnlyItsLights(isSunlit ? glm::vec3(0.0f) : glm::vec3(1.0f)));
    m_scene = builder.build();
    lookDown(eyeDistance, 60.0f);
    const auto texels = renderChecked(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
      const quillo::gl::Texture* table = m_renderer->getBrdfLut().getTexture();
    ASSERT_NE(table, nullptr);
    const glm::vec3 eye(0.0f, 0.0f, eyeDistance);
    int checked = 0;
    int mismatches = 0;
    forEachSpherePixel(eye, radius, 0.35f, [&](int x, int y, const glm::vec3& normal, const glm::vec3& towardsEye) {
      const float NoV = glm::dot(normal, towardsEye);
      const glm::vec2 scaleBias = test::brdfTable(*table, NoV, layers.roughness);
      layers.compensation = glm::vec3(1.0f) + layers.f0 * (1.0f / (scaleBias.x + scaleBias.y) - 1.0f);
      glm::vec3 expected;
      float tolerance = 0.02f;  // a mesh of facets, half-float targets
      if (isSunlit) {
        expected = reference::reflectedCosine(layers, normal, towardsEye, sunTowards) * kPi * intensity;
      } else {
        expected = reference::integrateUniformEnvironment(layers, NoV);
        tolerance = NoV >= 0.5f ? 0.03f : 0.08f;
      }
      const glm::vec3 actual(texels[static_cast<std::size_t>(y * kSize + x)]);
      if (glm::length(actual - expected) > tolerance * glm::length(expected) + 1e-3f && ++mismatches <= 5) {
        ADD_FAILURE() << "pixel " << x << ", " << y << " n.v " << NoV << ": (" << actual.r << ", " << actual.g << ", "
                      << actual.b << ") against (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
      }
      ++checked;
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, 100);
  }
}

// The form factor of a rectangle [x0, x1] x [y0, y1] parallel to the ground at height h over the
// ground point at the origin below it, as the sum of the four rectangles with a corner above it.
float rectangleFormFactor(float x0, float x1, float y0, float y1, float h) {
  const auto corner = [h](float x, float y) {
    const float rx = std::sqrt(x * x + h * h);
    const float ry = std::sqrt(y * y + h * h);
    return (x / rx * std::atan(y / rx) + y / ry * std::atan(x / ry)) / (2.0f * kPi);
  };
  return corner(x1, y1) + corner(-x0, y1) + corner(x1, -y0) + corner(-x0, -y0);
}

// A square area light of 100 cm facing down at 100 cm over a Lambertian plane: every ground point
// under it shows rho I C times the exact form factor of the square, within 2 %, whatever the
// falloff type the host sends with it (none, or inverse square from a radius of 50 cm, which the
// form factor already is and which had dimmed it a second time).
TEST_F(ShadingStepsBrdfGLTest, AnAreaLightShowsItsFormFactorWhateverItsFalloff) {
  const glm::vec3 albedo(0.7f, 0.6f, 0.5f);
  const float height = 100.0f;
  const float intensity = 2.0f;
  for (const std::int32_t falloffType : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "falloff type " << falloffType);
    test::SceneBuilder builder;
    shared::MaterialSettings lambertian{quillo::data::Identifier(7)};
    lambertian.Diffuse.Enabled = true;
    lambertian.Diffuse.Color = albedo;
    builder.material(lambertian);
    test::addShape(builder, 10, 7, test::planeShape(300.0f), "Ground");
    shared::Light light = test::makeLight(30, shared::Light::typeArea);
    light.source.intensity = intensity;
    light.source.falloffType = falloffType;
    light.source.falloff = glm::vec2(0.0f, 50.0f);
    light.area.shape = 1;
    light.area.size = glm::vec3(100.0f, 100.0f, 100.0f);
    light.area.showSurface = false;
    light.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, height));  // facing -z
    builder.light(light);
    builder.renderSettings(linearWithOnlyItsLights(glm::vec3(0.0f)));
    m_scene = builder.build();
    lookAlong(glm::vec3(0, 0, 1), 60.0f);
    const auto texels = renderChecked(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    int checked = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec2 ground = (glm::vec2(x, y) + 0.5f) / static_cast<float>(kSize) * 120.0f - 60.0f;
        if (std::abs(ground.x) > 45.0f || std::abs(ground.y) > 45.0f) {
          continue;
        }
        const float formFactor =
            rectangleFormFactor(-50.0f - ground.x, 50.0f - ground.x, -50.0f - ground.y, 50.0f - ground.y, height);
        const glm::vec3 expected = albedo * intensity * formFactor;
        const glm::vec3 actual(texels[static_cast<std::size_t>(y * kSize + x)]);
        for (int channel = 0; channel < 3; ++channel) {
          // 2 %: the table's fit of the diffuse lobe is exact; half-float targets.
          ASSERT_NEAR(actual[channel], expected[channel], 0.02f * expected[channel])
              << "pixel " << x << ", " << y << " channel " << channel;
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 300);
  }
}

// The white furnace: a white metal sphere (F0 = 1) in a uniform environment of radiance 1 reflects
// all of it at every pixel, within 5 %, at roughness 0.5 and 1: one scattering event alone keeps
// only A + B of the split-sum table, down to less than half at roughness 1.
TEST_F(ShadingStepsBrdfGLTest, ARoughMetalSphereKeepsTheEnergyOfAWhiteFurnace) {
  const float radius = 50.0f;
  const float eyeDistance = 300.0f;
  for (const float roughness : {0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "roughness " << roughness);
    test::SceneBuilder builder;
    builder.material(material(7, glm::vec3(1.0f), 1.0f, roughness));
    test::addShape(builder, 10, 7, test::sphereShape(glm::vec3(0.0f), radius), "Sphere");
    builder.renderSettings(linearWithOnlyItsLights(glm::vec3(1.0f)));
    m_scene = builder.build();
    lookDown(eyeDistance, 60.0f);
    const auto texels = renderChecked(*m_scene);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kSize * kSize));
    const glm::vec3 eye(0.0f, 0.0f, eyeDistance);
    int checked = 0;
    float lowest = 1e30f;
    float highest = -1e30f;
    forEachSpherePixel(eye, radius, 0.3f, [&](int x, int y, const glm::vec3&, const glm::vec3&) {
      const glm::vec4& actual = texels[static_cast<std::size_t>(y * kSize + x)];
      for (int channel = 0; channel < 3; ++channel) {
        lowest = std::min(lowest, actual[channel]);
        highest = std::max(highest, actual[channel]);
      }
      ++checked;
    });
    EXPECT_GT(checked, 100);
    EXPECT_GE(lowest, 0.95f);
    EXPECT_LE(highest, 1.05f);
  }
}

// The specular occlusion of the ambient occlusion term, saturate((n.v + ao)^(2^(-16 r - 1)) - 1 + ao)
// (Lagarde and de Rousiers), of a lobe of roughness r seen at n.v.
float specularOcclusion(float NoV, float ao, float roughness) {
  return std::clamp(std::pow(NoV + ao, std::exp2(-16.0f * roughness - 1.0f)) - 1.0f + ao, 0.0f, 1.0f);
}

// Ambient occlusion (ground truth, radius 60 cm) around a box on a plane, seen straight down
// through a parallel view (n.v = 1 on every pixel): it leaves the direct light (a sun on a glossy
// plastic) as it is on every pixel, and reduces the reflection of a uniform environment (a black
// metal under the ambient colour) by the specular occlusion of the occlusion the frame computed at
// that pixel and the lobe's roughness, within 1 %; the diffuse ambient is not part of either.
TEST_F(ShadingStepsBrdfGLTest, SpecularOcclusionDimsTheIndirectSpecularAloneAsItsFormulaSays) {
  const auto buildScene = [](const shared::MaterialSettings& surface, bool isSunlit, bool isOccluded) {
    test::SceneBuilder builder;
    builder.material(surface);
    test::addShape(builder, 10, 7, test::planeShape(200.0f), "Ground");
    test::addShape(builder, 12, 7, test::boxShape(glm::vec3(-15.0f, -15.0f, 0.0f), glm::vec3(15.0f, 15.0f, 40.0f)), "Box");
    if (isSunlit) {
      builder.light(directionalLight(30, -glm::normalize(glm::vec3(0.2f, 0.1f, 1.0f)), 1.5f));
    }
    builder.renderSettings([&](shared::RenderSettings& s) {
      linearWithOnlyItsLights(isSunlit ? glm::vec3(0.0f) : glm::vec3(1.0f))(s);
      s.ambientOcclusionEnabled = isOccluded;
      s.ambientOcclusionMode = 3;
      s.ambientOcclusionRadius = 60.0f;
      s.falloffStart = 40.0f;  // scene units: occluders fade out between 40 and 80 cm
      s.falloffEnd = 80.0f;
      s.ambientOcclusionPower = 1.0f;
      s.ambientOcclusionSamples = 16;
    });
    return builder.build();
  };
  lookAlong(glm::vec3(0, 0, 1), 60.0f);
  // The occlusion the indirect light read, at the pixel's centre (the pass samples it nearest).
  std::vector<float> occlusion;
  int occlusionWidth = 0;
  int occlusionHeight = 0;
  const auto render = [&](const std::shared_ptr<PrydenScene>& scene) {
    m_scene = scene;
    return renderChecked(*m_scene, [&](const std::string& name) {
      const quillo::gl::Texture* ao = m_renderer->getAmbientOcclusionHandle().getTexture(0);
      if (name == "indirect-light" && ao != nullptr) {
        occlusion = kalvo::test::readRedTexels(*ao);
        occlusionWidth = ao->getWidth();
        occlusionHeight = ao->getHeight();
      }
    });
  };
  const auto occlusionAt = [&](int x, int y) {
    const int u = std::min((2 * x + 1) * occlusionWidth / (2 * kSize), occlusionWidth - 1);
    const int v = std::min((2 * y + 1) * occlusionHeight / (2 * kSize), occlusionHeight - 1);
    return std::clamp(occlusion[static_cast<std::size_t>(v * occlusionWidth + u)], 0.0f, 1.0f);
  };
  // The frame without and with the occlusion, which the second reads.
  const auto renderBoth = [&](const shared::MaterialSettings& surface, bool isSunlit) {
    auto open = render(buildScene(surface, isSunlit, false));
    occlusion.clear();
    auto occluded = render(buildScene(surface, isSunlit, true));
    EXPECT_EQ(open.size(), occluded.size());
    EXPECT_FALSE(occlusion.empty()) << "no occlusion reached the indirect light";
    return std::pair{std::move(open), std::move(occluded)};
  };
  {
    SCOPED_TRACE("direct light");
    const auto [open, occluded] = renderBoth(material(7, glm::vec3(0.6f, 0.3f, 0.2f), 0.0f, 0.3f), true);
    ASSERT_TRUE(open.size() == occluded.size() && !occlusion.empty());
    int mismatches = 0;
    float darkest = 1.0f;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        darkest = std::min(darkest, occlusionAt(x, y));
        const glm::vec3 expected(open[static_cast<std::size_t>(y * kSize + x)]);
        const glm::vec3 actual(occluded[static_cast<std::size_t>(y * kSize + x)]);
        if (glm::length(actual - expected) > 1e-3f * glm::length(expected) + 1e-5f && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel " << x << ", " << y << " ao " << occlusionAt(x, y) << ": " << actual.r
                        << " against " << expected.r << " without occlusion";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_LT(darkest, 0.9f) << "the box occludes too little to show anything";
    EXPECT_GT(open[static_cast<std::size_t>(kSize / 8 * kSize + kSize / 8)].r, 0.1f);
  }
  for (const float roughness : {0.1f, 0.6f}) {
    SCOPED_TRACE(testing::Message() << "indirect light, roughness " << roughness);
    // Metalness 1: no diffuse albedo, so the frame shows the environment's reflection alone.
    const auto [open, occluded] = renderBoth(material(7, glm::vec3(0.9f, 0.8f, 0.7f), 1.0f, roughness), false);
    ASSERT_TRUE(open.size() == occluded.size() && !occlusion.empty());
    int mismatches = 0;
    int occludedPixels = 0;
    float largestGap = 0.0f;  // between the formula and the occlusion itself
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float ao = occlusionAt(x, y);
        const float share = specularOcclusion(1.0f, ao, roughness);
        occludedPixels += ao < 0.8f ? 1 : 0;
        largestGap = std::max(largestGap, share - ao);
        const glm::vec3 expected = glm::vec3(open[static_cast<std::size_t>(y * kSize + x)]) * share;
        const glm::vec3 actual(occluded[static_cast<std::size_t>(y * kSize + x)]);
        // 1 %: half-float targets and the normal's encoding (n.v a little below 1).
        if (glm::length(actual - expected) > 0.01f * glm::length(glm::vec3(open[static_cast<std::size_t>(y * kSize + x)])) + 1e-4f &&
            ++mismatches <= 5) {
          ADD_FAILURE() << "pixel " << x << ", " << y << " ao " << ao << ": " << actual.r << " against " << expected.r
                        << " (" << share << " of " << open[static_cast<std::size_t>(y * kSize + x)].r << ")";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(occludedPixels, 10);
    if (roughness < 0.2f) {
      EXPECT_GT(largestGap, 0.03f) << "the formula is not told apart from the occlusion itself";
    }
  }
}

}  // namespace
}  // namespace pryden
