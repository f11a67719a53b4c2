#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "detail/SourceDataGLTest.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/constants/SamplerDefinitions.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr int kSize = 16;
constexpr float kExtent = 2.0f;  // the plane z = 0 spans [-2, 2]^2 over the 16 x 16 pixels
constexpr TextureFormat kRgba32f{GL_TEXTURE_2D, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};
// The per-light shaders read the lights of their draw from two uniform blocks of this many lights
// (data/Include/lighting.glsl); the record of light 0 and its cascades start each block.
constexpr std::size_t kDrawLights = 7;

// One light record in the buffer layout the lighting shaders read (464 bytes).
struct LightRecord {
  std::array<std::byte, 464> bytes{};
  template <typename T>
  LightRecord& put(std::size_t offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
    return *this;
  }
  LightRecord& vec3(std::size_t offset, glm::vec3 v) { return put(offset, v); }
};

LightRecord makeLight(int type, float intensity, glm::vec3 colour) {
  LightRecord light;
  light.put(8, 1).put(12, 1).put(16, type).put(176, intensity).vec3(192, colour);
  light.put(212, 1.0f).put(216, 1.0f);  // reference distance and multiplier
  light.vec3(48, glm::vec3(1)).vec3(80, glm::vec3(0, 1, 0)).vec3(96, glm::vec3(1, 0, 0));
  return light;
}

// A two-sided 1 x 1 square area light at the position, facing -z.
LightRecord makeAreaLight(glm::vec3 position) {
  LightRecord light = makeLight(3, 1.0f, glm::vec3(1.0f));
  light.vec3(32, position).vec3(64, glm::vec3(0, 0, -1)).vec3(288, glm::vec3(1, 1, 1)).put(300, 1).put(204, 0);
  return light;
}

glm::vec3 pixelPosition(int x, int y) {
  return {((x + 0.5f) / kSize * 2.0f - 1.0f) * kExtent, ((y + 0.5f) / kSize * 2.0f - 1.0f) * kExtent, 0.0f};
}

// Form factor of a polygon above a point facing +z: (1 / 2 pi) sum acos(a . b) normalize(a x b).z.
float formFactor(const glm::vec3& point, const std::vector<glm::vec3>& polygon) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const glm::vec3 a = glm::normalize(polygon[i] - point);
    const glm::vec3 b = glm::normalize(polygon[(i + 1) % polygon.size()] - point);
    sum += std::acos(glm::dot(a, b)) * glm::normalize(glm::cross(a, b)).z;
  }
  return std::fabs(sum) / (2.0f * 3.14159265f);
}

// A synthetic G-buffer of a white Lambertian plane z = 0 facing +z, lit by one light record through
// the "NoShadows" variants: the diffuse output must follow the renderer's light units exactly. The
// parameter: whether the shaders are built for the reverse depth convention (the renderer's
// default); the shadow maps keep one convention of their own, so every lookup gives the same.
class LightLuminanceGLTest : public test::SourceDataGLTest, public testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
    m_library.loadShaders();
    m_library.reloadShaders(false, GetParam());
    std::vector<float> albedo, normal, lut, specular, position;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec3 p = pixelPosition(x, y);
        albedo.insert(albedo.end(), {1, 1, 1, 1});
        normal.insert(normal.end(), {0, 0, 1, 0.5f});
        lut.insert(lut.end(), {0, 0, 0, 0});
        specular.insert(specular.end(), {0, 0, 0, 0});
        position.insert(position.end(), {p.x, p.y, p.z, 1});
      }
    }
    for (const auto* data : {&albedo, &normal, &lut, &specular, &position}) {
      m_gbuffer.push_back(Texture::create2dWithData(kSize, kSize, data->data(), kRgba32f));
    }
    const std::vector<float> depth(kSize * kSize, 0.5f);
    m_depth = Texture::create2dWithData(
        kSize, kSize, depth.data(),
        TextureFormat{GL_TEXTURE_2D, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, false});
    const std::array<int, 20> row{};
    m_materials = Texture::create2dWithData(
        5, 1, row.data(), TextureFormat{GL_TEXTURE_2D, false, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, false, false});
    // Minv = identity and magnitude 1: the specular lobe becomes the cosine lobe, which leaves the
    // diffuse path (always the identity) exactly as the real fitted table would.
    std::vector<float> ltc;
    for (int layer = 0; layer < 2; ++layer) {
      for (int i = 0; i < 64 * 64; ++i) {
        ltc.insert(ltc.end(), layer == 0 ? std::initializer_list<float>{1, 0, 0, 1} : std::initializer_list<float>{1, 0, 0, 0});
      }
    }
    m_ltc = Texture::create2dArray(64, 64, 2,
                                   TextureFormat{GL_TEXTURE_2D_ARRAY, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false},
                                   ltc.data());
    ASSERT_NE(m_ltc, nullptr);
    glCreateFramebuffers(1, &m_framebuffer);
    for (int i = 0; i < 5; ++i) {
      m_outputs.push_back(Texture::create2d(kSize, kSize, kRgba32f));
      glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0 + i, m_outputs.back()->getTextureId(), 0);
    }
    const GLenum buffers[5] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                               GL_COLOR_ATTACHMENT4};
    glNamedFramebufferDrawBuffers(m_framebuffer, 5, buffers);
    glCreateBuffers(1, &m_lightBuffer);
    glCreateBuffers(1, &m_cascadeBuffer);
    const std::vector<std::byte> cascades(kDrawLights * 8 * 272);
    glNamedBufferStorage(m_cascadeBuffer, static_cast<GLsizeiptr>(cascades.size()), cascades.data(), 0);
  }
  // A depth array of the view's size whose layers are empty (1) but one, which holds the occluder's
  // depth over its left half or over all of it.
  static std::unique_ptr<Texture> occludedShadowMap(int layerCount, int occludedLayer, float occluderDepth,
                                                    bool isLeftHalfOnly = true) {
    std::vector<float> depths;
    for (int layer = 0; layer < layerCount; ++layer) {
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
          const bool isCovered = layer == occludedLayer && (!isLeftHalfOnly || x < kSize / 2);
          depths.push_back(isCovered ? occluderDepth : 1.0f);
        }
      }
    }
    return Texture::create2dArray(
        kSize, kSize, layerCount,
        TextureFormat{GL_TEXTURE_2D_ARRAY, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, false},
        depths.data());
  }
  void TearDown() override {
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteBuffers(1, &m_lightBuffer);
    glDeleteBuffers(1, &m_cascadeBuffer);
    m_outputs.clear();
    m_gbuffer.clear();
    m_depth.reset();
    m_materials.reset();
    m_ltc.reset();
    FullscreenQuad::instance().cleanup();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    SourceDataGLTest::TearDown();
  }

  void setSpecular(glm::vec3 f0, float roughness) {
    std::vector<float> normal, specular;
    for (int i = 0; i < kSize * kSize; ++i) {
      normal.insert(normal.end(), {0, 0, 1, roughness});
      specular.insert(specular.end(), {f0.x, f0.y, f0.z, 1});
    }
    glTextureSubImage2D(m_gbuffer[1]->getTextureId(), 0, 0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, normal.data());
    glTextureSubImage2D(m_gbuffer[3]->getTextureId(), 0, 0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, specular.data());
  }

  // Draws the light and returns the diffuse output (attachment 0); `prepare` binds what a variant
  // needs beyond the common inputs.
  std::vector<float> light(quillo::gl::Shader* shader, const LightRecord& record,
                           const std::function<void(quillo::gl::Shader&)>& prepare = nullptr) {
    EXPECT_NE(shader, nullptr);
    if (shader == nullptr) {
      return {};
    }
    std::vector<std::byte> records(kDrawLights * sizeof(record.bytes));
    std::memcpy(records.data(), record.bytes.data(), sizeof(record.bytes));
    glNamedBufferData(m_lightBuffer, static_cast<GLsizeiptr>(records.size()), records.data(), GL_DYNAMIC_DRAW);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    shader->use();
    const GLuint units[5] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
      glBindTextureUnit(units[i], m_gbuffer[i]->getTextureId());
    }
    glBindTextureUnit(8, m_depth->getTextureId());
    glBindTextureUnit(9, m_depth->getTextureId());
    glBindTextureUnit(10, m_materials->getTextureId());
    glBindTextureUnit(12, m_ltc->getTextureId());
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_lightBuffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, m_cascadeBuffer);
    shader->setUniform("uDrawLightCount", 1);
    shader->setUniform("uEyePositionWorld", glm::vec3(0, 0, 5));
    // A perspective view from the eye at (0, 0, 5): the view vector runs towards the eye.
    shader->setUniform("uInverseProjectionMatrix", glm::inverse(glm::perspective(1.0f, 1.0f, 0.1f, 100.0f)));
    shader->setUniform("uInverseViewMatrix",
                       glm::inverse(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0.0f), glm::vec3(0, 1, 0))));
    shader->setUniform("uSceneViewMatrix", m_sceneView);
    shader->setUniform("uDistributionFunction", 1);
    shader->setUniform("uEnableSssTranslucency", 0);
    if (prepare) {
      prepare(*shader);
    }
    FullscreenQuad::instance().render();
    for (int i = 0; i < 27; ++i) {
      glBindTextureUnit(i, 0);
      glBindSampler(i, 0);
    }
    m_shadow = test::readTexture(m_outputs[2]->getTextureId(), GL_RGBA, kSize, kSize, 4);
    m_specular = test::readTexture(m_outputs[1]->getTextureId(), GL_RGBA, kSize, kSize, 4);
    return test::readTexture(m_outputs[0]->getTextureId(), GL_RGBA, kSize, kSize, 4);
  }

  // As the shadow memory binds its arrays: element i on units 13 + 2i and 14 + 2i.
  static void bindShadowArray(quillo::gl::Shader& shader, const Texture& map, const quillo::gl::SamplerState& compare,
                              const quillo::gl::SamplerState& depth) {
    for (int i = 0; i < 7; ++i) {
      glProgramUniform1i(shader.getProgram(), shader.getUniformLocation("uShadowMap[" + std::to_string(i) + "]"),
                         13 + 2 * i);
      glProgramUniform1i(shader.getProgram(), shader.getUniformLocation("uShadowMapDepth[" + std::to_string(i) + "]"),
                         14 + 2 * i);
      glBindTextureUnit(13 + 2 * i, map.getTextureId());
      glBindTextureUnit(14 + 2 * i, map.getTextureId());
      glBindSampler(13 + 2 * i, compare.getSamplerId());
      glBindSampler(14 + 2 * i, depth.getSamplerId());
    }
  }

  // The same view and projection in the given number of cascade records of light 0.
  void setCascadeRecord(const glm::mat4& view, const glm::mat4& projection, int count = 1) {
    std::vector<std::byte> cascades(kDrawLights * 8 * 272);
    for (int j = 0; j < count; ++j) {
      std::memcpy(cascades.data() + 272 * j + 128, &view, sizeof(view));
      std::memcpy(cascades.data() + 272 * j + 192, &projection, sizeof(projection));
    }
    glDeleteBuffers(1, &m_cascadeBuffer);
    glCreateBuffers(1, &m_cascadeBuffer);
    glNamedBufferStorage(m_cascadeBuffer, static_cast<GLsizeiptr>(cascades.size()), cascades.data(), 0);
  }

  // Left of the boundary x = 0 shadowed (and unlit), right of it lit, or the other way round; the two
  // pixel columns at the boundary are left out, where map texels and plane pixels do not line up.
  void expectShadowedLeftHalf(const std::vector<float>& diffuse, bool isMirrored = false) const {
    ASSERT_EQ(diffuse.size(), static_cast<std::size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const float visibility = m_shadow[(y * kSize + x) * 4];
        const int column = isMirrored ? kSize - 1 - x : x;
        if (column < kSize / 2 - 1) {
          EXPECT_EQ(visibility, 0.0f);
          EXPECT_EQ(diffuse[(y * kSize + x) * 4], 0.0f);
        } else if (column > kSize / 2) {
          EXPECT_EQ(visibility, 1.0f);
          EXPECT_GT(diffuse[(y * kSize + x) * 4], 0.0f);
        }
      }
    }
  }

  LightShaderLibrary m_library;
  std::vector<std::unique_ptr<Texture>> m_gbuffer;
  std::unique_ptr<Texture> m_depth;
  std::unique_ptr<Texture> m_materials;
  std::unique_ptr<Texture> m_ltc;
  std::vector<std::unique_ptr<Texture>> m_outputs;
  std::vector<float> m_shadow;
  std::vector<float> m_specular;
  glm::mat4 m_sceneView{1.0f};
  GLuint m_framebuffer = 0;
  GLuint m_lightBuffer = 0;
  GLuint m_cascadeBuffer = 0;
};

// Directional light at 60 degrees: albedo * I * C * cos(theta) (the diffuse output carries no albedo).
TEST_P(LightLuminanceGLTest, DirectionalLightGivesIntensityTimesCosine) {
  const glm::vec3 colour(1.0f, 0.5f, 0.25f);
  LightRecord record = makeLight(2, 2.0f, colour);
  const float theta = glm::radians(60.0f);
  record.vec3(64, -glm::vec3(std::sin(theta), 0.0f, std::cos(theta)));
  const std::vector<float> diffuse = light(m_library.getDirectionalShaderVariant("NoShadows"), record);
  ASSERT_EQ(diffuse.size(), static_cast<std::size_t>(kSize * kSize * 4));
  for (int i = 0; i < kSize * kSize; ++i) {
    ASSERT_NEAR(diffuse[i * 4 + 0], 2.0f * colour.r * 0.5f, 1e-5f) << i;
    ASSERT_NEAR(diffuse[i * 4 + 1], 2.0f * colour.g * 0.5f, 1e-5f) << i;
    ASSERT_NEAR(diffuse[i * 4 + 2], 2.0f * colour.b * 0.5f, 1e-5f) << i;
    ASSERT_EQ(m_shadow[i * 4], 1.0f);
  }
}

// Specular and diffuse of a glossy dielectric under a directional light, against the microfacet
// model evaluated here: L_spec = D * V * F * pi * I * C * NoL (GGX, Smith height-correlated,
// Schlick), L_diff = I * C * NoL (f = rho / pi + D V F: the specular layer takes nothing from the
// diffuse). Half floats are not involved (float targets), so the tolerance only covers float
// rounding.
TEST_P(LightLuminanceGLTest, GlossySurfaceFollowsTheMicrofacetModel) {
  const float roughness = 0.4f;
  const glm::vec3 f0(0.04f, 0.5f, 1.0f);
  setSpecular(f0, roughness);
  LightRecord record = makeLight(2, 2.0f, glm::vec3(1.0f));
  const glm::vec3 L = glm::normalize(glm::vec3(0.3f, 0.2f, 1.0f));
  record.vec3(64, -L);
  const std::vector<float> diffuse = light(m_library.getDirectionalShaderVariant("NoShadows"), record);
  ASSERT_FALSE(diffuse.empty());
  const float alpha = roughness * roughness;
  const float a2 = alpha * alpha;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const glm::vec3 V = glm::normalize(glm::vec3(0, 0, 5) - pixelPosition(x, y));
      const glm::vec3 H = glm::normalize(V + L);
      const float NoL = L.z, NoV = V.z, NoH = H.z, VoH = glm::dot(V, H);
      const float d = NoH * NoH * (a2 - 1.0f) + 1.0f;
      const float D = a2 / (3.14159265f * d * d);
      const float Vis = 0.5f / (NoL * std::sqrt(NoV * NoV * (1 - a2) + a2) + NoV * std::sqrt(NoL * NoL * (1 - a2) + a2));
      for (int c = 0; c < 3; ++c) {
        const float F = f0[c] + (1.0f - f0[c]) * std::pow(1.0f - VoH, 5.0f);
        const float specular = D * Vis * F * 3.14159265f * 2.0f * NoL;
        const float lambert = 2.0f * NoL;
        ASSERT_NEAR(m_specular[(y * kSize + x) * 4 + c], specular, 1e-4f * specular + 1e-6f) << c;
        ASSERT_NEAR(diffuse[(y * kSize + x) * 4 + c], lambert, 1e-4f * lambert + 1e-6f) << c;
      }
    }
  }
}

// Inverse-square point light two units above the plane: I * C * cos(theta) / r^2, 0.25 I C below it.
TEST_P(LightLuminanceGLTest, PointLightFallsOffWithTheInverseSquare) {
  LightRecord record = makeLight(0, 3.0f, glm::vec3(1.0f));
  record.vec3(32, glm::vec3(0, 0, 2)).put(220, 2);
  const std::vector<float> diffuse = light(m_library.getLightShaderVariant("NoShadows"), record);
  ASSERT_FALSE(diffuse.empty());
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const glm::vec3 toLight = glm::vec3(0, 0, 2) - pixelPosition(x, y);
      const float r = glm::length(toLight);
      const float expected = 3.0f * (toLight.z / r) / (r * r);
      ASSERT_NEAR(diffuse[(y * kSize + x) * 4], expected, 1e-5f) << x << "," << y;
    }
  }
}

// A 2 x 2 rectangle of emitted radiance I one unit above the point: I * C * 0.55413 (the form factor
// of the linearly transformed cosines), and nothing on the side a one-sided light does not face.
TEST_P(LightLuminanceGLTest, RectangleAreaLightGivesItsFormFactor) {
  LightRecord record = makeLight(3, 1.5f, glm::vec3(1.0f));
  record.vec3(32, glm::vec3(0, 0, 1)).vec3(64, glm::vec3(0, 0, -1)).vec3(288, glm::vec3(2, 2, 2)).put(300, 1);
  record.put(204, 1);
  const std::vector<float> diffuse = light(m_library.getAreaLightShaderVariant("NoShadows"), record);
  ASSERT_FALSE(diffuse.empty());
  const std::vector<glm::vec3> quad = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  EXPECT_NEAR(formFactor(glm::vec3(0), quad), 0.55413f, 1e-5f);
  // The fitted acos of the edge integral is good to a few parts in a thousand.
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float expected = 1.5f * formFactor(pixelPosition(x, y), quad);
      ASSERT_NEAR(diffuse[(y * kSize + x) * 4], expected, 3e-3f * expected + 1e-5f) << x << "," << y;
    }
  }
  const int centre = kSize / 2;
  const float atCentre = 1.5f * formFactor(pixelPosition(centre, centre), quad);
  // Turned to face away from the plane: dark when one-sided, the same light when two-sided.
  record.vec3(64, glm::vec3(0, 0, 1));
  const std::vector<float> behind = light(m_library.getAreaLightShaderVariant("NoShadows"), record);
  EXPECT_EQ(behind[(centre * kSize + centre) * 4], 0.0f);
  record.put(204, 0);
  const std::vector<float> twoSided = light(m_library.getAreaLightShaderVariant("NoShadows"), record);
  EXPECT_NEAR(twoSided[(centre * kSize + centre) * 4], atCentre, 3e-3f * atCentre);
}

// The part of a convex polygon with z >= 0.
std::vector<glm::dvec3> clipToHorizon(const std::vector<glm::dvec3>& polygon) {
  std::vector<glm::dvec3> clipped;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const glm::dvec3 a = polygon[i];
    const glm::dvec3 b = polygon[(i + 1) % polygon.size()];
    if (a.z >= 0.0) {
      clipped.push_back(a);
    }
    if ((a.z >= 0.0) != (b.z >= 0.0)) {
      clipped.push_back(a + (b - a) * (a.z / (a.z - b.z)));
    }
  }
  return clipped.size() < 3 ? std::vector<glm::dvec3>{} : clipped;
}

// The specular lobe of a grazing view leans over the horizon, where the BRDF is 0: the shader clips
// the light to the surface's horizon before the fitted matrix applies. Here every texel holds a
// cosine tilted 60 degrees towards the mirror direction (M^-1 a rotation about the frame's y axis),
// a quarter of whose lobe lies below the horizon, and magnitude 1; F0 = 1 keeps the magnitude
// alone. A two-sided light under the plane reflects nothing; a wall crossing the horizon reflects
// what the tilted cosine holds of its upper part: clipped to z >= 0 in the frame (T1 towards the
// eye, T2 = N x T1, N), rotated by M^-1, clipped to the cosine's hemisphere, integrated.
TEST_P(LightLuminanceGLTest, AreaLightSpecularStopsAtTheHorizon) {
  const double tilt = glm::radians(60.0);
  const glm::dmat3 inverse(glm::dvec3(std::cos(tilt), 0, -std::sin(tilt)), glm::dvec3(0, 1, 0),
                           glm::dvec3(std::sin(tilt), 0, std::cos(tilt)));
  std::vector<float> tilted;
  for (int i = 0; i < 64 * 64; ++i) {
    tilted.insert(tilted.end(), {float(inverse[0][0]), float(inverse[0][2]), float(inverse[2][0]), float(inverse[2][2])});
  }
  glTextureSubImage3D(m_ltc->getTextureId(), 0, 0, 0, 0, 64, 64, 1, GL_RGBA, GL_FLOAT, tilted.data());
  setSpecular(glm::vec3(1.0f), 0.5f);
  const struct {
    const char* name;
    glm::vec3 position, direction, right, up;
    glm::vec2 size;
  } lights[] = {{"under the plane", {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {40, 40}},
                {"wall across the horizon", {3, 0, 0.5f}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {6, 3}}};
  for (const auto& l : lights) {
    SCOPED_TRACE(l.name);
    LightRecord record = makeLight(3, 1.0f, glm::vec3(1.0f));
    record.vec3(32, l.position).vec3(64, l.direction).vec3(80, l.up).vec3(96, l.right);
    record.vec3(288, glm::vec3(l.size, 1.0f)).put(300, 1).put(204, 0);
    light(m_library.getAreaLightShaderVariant("NoShadows"), record);
    ASSERT_EQ(m_specular.size(), static_cast<std::size_t>(kSize * kSize * 4));
    const glm::dvec3 halfRight = 0.5 * double(l.size.x) * glm::dvec3(l.right);
    const glm::dvec3 halfUp = 0.5 * double(l.size.y) * glm::dvec3(l.up);
    const glm::dvec3 corners[] = {-halfRight - halfUp, halfRight - halfUp, halfRight + halfUp, -halfRight + halfUp};
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::dvec3 p(pixelPosition(x, y));
        const glm::dvec3 t1 = glm::normalize(glm::dvec3(-p.x, -p.y, 0.0));
        const glm::dvec3 t2 = glm::cross(glm::dvec3(0, 0, 1), t1);
        std::vector<glm::dvec3> polygon;
        for (const glm::dvec3& c : corners) {
          const glm::dvec3 v = glm::dvec3(l.position) + c - p;
          polygon.push_back(glm::dvec3(glm::dot(v, t1), glm::dot(v, t2), v.z));
        }
        polygon = clipToHorizon(polygon);
        for (glm::dvec3& v : polygon) {
          v = inverse * v;
        }
        polygon = clipToHorizon(polygon);
        double sum = 0.0;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
          const glm::dvec3 a = glm::normalize(polygon[i]);
          const glm::dvec3 b = glm::normalize(polygon[(i + 1) % polygon.size()]);
          sum += std::acos(std::clamp(glm::dot(a, b), -1.0, 1.0)) * glm::normalize(glm::cross(a, b)).z;
        }
        const double expected = std::abs(sum) / (2.0 * 3.14159265358979);
        if (std::string(l.name) == "under the plane") {
          ASSERT_EQ(expected, 0.0);
        } else if (x >= kSize / 2) {
          // The lobe leans towards the wall: a good part of its light comes from the wall's upper half.
          ASSERT_GT(expected, 0.01);
        }
        ASSERT_NEAR(m_specular[(y * kSize + x) * 4], expected, 3e-3 * expected + 1e-5) << x << "," << y;
      }
    }
  }
}

// A spot light straight above the plane with its planar map in layer 1 of a depth array: the left
// half of the map holds a near occluder, so the plane's x < 0 half lies in shadow. Checks the
// projection through the cascade record, the layer from the buffer slot and the compare lookup.
TEST_P(LightLuminanceGLTest, PlanarShadowMapShadowsWhatItsOccluderCovers) {
  const glm::vec3 position(0, 0, 4);
  const glm::mat4 view = glm::lookAt(position, glm::vec3(0), glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f);
  setCascadeRecord(view, projection);

  auto shadowMap = occludedShadowMap(2, 1, 0.2f);
  ASSERT_NE(shadowMap, nullptr);
  quillo::gl::SamplerState compare(samplers::nearestForm(samplers::pointBasedShadowmapCompareSampler()));
  quillo::gl::SamplerState depth(samplers::nearestForm(samplers::pointBasedShadowmapDepthSampler()));

  LightRecord record = makeLight(0, 1.0f, glm::vec3(1.0f));
  record.vec3(32, position).vec3(64, glm::vec3(0, 0, -1)).put(264, 1).put(268, 0.8f).put(272, 0.7f);
  record.put(308, 1).put(320, 1);  // buffer slot 1, shadow type 1
  const std::vector<float> diffuse =
      light(m_library.getLightShaderVariant("PlanarShadows"), record,
            [&](quillo::gl::Shader& shader) { bindShadowArray(shader, *shadowMap, compare, depth); });
  expectShadowedLeftHalf(diffuse);
}

// Cascades are picked by view depth against the record's far splits: with the scene view turned so
// that depth = x + 2, the x < 0 half reads cascade 0 (a layer full of occluder) and the x > 0 half
// cascade 1 (empty), each from the layer after the buffer slot by its index; over the last fifth of
// cascade 0's range (depths 1.6 to 2) it fades into cascade 1, so its shadow fades out there.
TEST_P(LightLuminanceGLTest, CascadesArePickedByViewDepth) {
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  // The plane lies in the far half of the depth range, so its depth is positive under both clip
  // conventions (reverse-Z stores NDC depth, which a float depth map does not clamp).
  setCascadeRecord(view, glm::ortho(-3.0f, 3.0f, -3.0f, 3.0f, 1.0f, 6.0f), 2);
  m_sceneView = glm::mat4(1.0f);
  m_sceneView[0][2] = -1.0f;
  m_sceneView[3][2] = -2.0f;
  auto shadowMap = occludedShadowMap(3, 1, 0.0f, false);
  quillo::gl::SamplerState compare(samplers::nearestForm(samplers::directionalShadowmapCompareSampler()));
  quillo::gl::SamplerState depth(samplers::nearestForm(samplers::directionalShadowmapDepthSampler()));
  LightRecord record = makeLight(2, 1.0f, glm::vec3(1.0f));
  record.vec3(64, glm::vec3(0, 0, -1)).put(308, 1).put(320, 1).put(364, 2).put(368, 2.0f).put(372, 100.0f);
  const std::vector<float> diffuse =
      light(m_library.getDirectionalShaderVariant("Cascades"), record,
            [&](quillo::gl::Shader& shader) { bindShadowArray(shader, *shadowMap, compare, depth); });
  // The fifth of the plane's x < 0 half next to the boundary is the fading band.
  ASSERT_EQ(m_shadow.size(), static_cast<std::size_t>(kSize * kSize * 4));
  const int bandStart = kSize / 2 - kSize / 5;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const float visibility = m_shadow[(y * kSize + x) * 4];
      if (x < bandStart) {
        EXPECT_EQ(visibility, 0.0f);
        EXPECT_EQ(diffuse[(y * kSize + x) * 4], 0.0f);
      } else if (x < kSize / 2) {
        EXPECT_GE(visibility, m_shadow[(y * kSize + x - 1) * 4]) << "fading into cascade 1";
      } else {
        EXPECT_EQ(visibility, 1.0f);
        EXPECT_GT(diffuse[(y * kSize + x) * 4], 0.0f);
      }
    }
  }
}

// Contact-hardening soft shadows of a cascade: an occluder over the map's left half, a search
// radius of two texels and filtered taps. Deep in the umbra nothing passes, far from the edge
// everything does (exactly, as the blocker search finds no texel in front there), and the edge
// between is a penumbra that grows lighter towards the lit side.
TEST_P(LightLuminanceGLTest, SoftCascadeShadowHasAPenumbraBetweenUmbraAndFullLight) {
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  setCascadeRecord(view, glm::ortho(-3.0f, 3.0f, -3.0f, 3.0f, 1.0f, 6.0f), 1);
  auto shadowMap = occludedShadowMap(2, 1, 0.1f);
  ASSERT_NE(shadowMap, nullptr);
  quillo::gl::SamplerState compare(samplers::directionalShadowmapCompareSampler());
  quillo::gl::SamplerState depth(samplers::directionalShadowmapDepthSampler());
  LightRecord record = makeLight(2, 1.0f, glm::vec3(1.0f));
  record.vec3(64, glm::vec3(0, 0, -1)).put(308, 1).put(320, 1).put(336, 2.0f).put(364, 1).put(368, 100.0f);
  (void)light(m_library.getDirectionalShaderVariant("Cascades"), record,
              [&](quillo::gl::Shader& shader) { bindShadowArray(shader, *shadowMap, compare, depth); });
  ASSERT_EQ(m_shadow.size(), static_cast<std::size_t>(kSize * kSize * 4));
  for (int y = 0; y < kSize; ++y) {
    SCOPED_TRACE(y);
    const auto visibility = [&](int x) { return m_shadow[(y * kSize + x) * 4]; };
    EXPECT_EQ(visibility(0), 0.0f);
    EXPECT_EQ(visibility(kSize - 1), 1.0f);
    int penumbra = 0;
    for (int x = 1; x < kSize; ++x) {
      EXPECT_GE(visibility(x), visibility(x - 1)) << x;
      penumbra += visibility(x) > 0.0f && visibility(x) < 1.0f ? 1 : 0;
    }
    EXPECT_GE(penumbra, 1);
  }
}

// The virtual cube: six perspective layers after the buffer slot, picked by the major axis of the
// direction from the light. Points under the light use face 5 (-Z), whose camera looks down with up
// (0, -1, 0), so world +x is the map's left half, filled with an occluder here.
TEST_P(LightLuminanceGLTest, VirtualCubePicksTheFaceOfTheMajorAxis) {
  const glm::vec3 position(0, 0, 4);
  auto shadowMap = occludedShadowMap(7, 6, 0.0f);
  quillo::gl::SamplerState compare(samplers::nearestForm(samplers::pointBasedShadowmapCompareSampler()));
  quillo::gl::SamplerState depth(samplers::nearestForm(samplers::pointBasedShadowmapDepthSampler()));
  const glm::vec3 targets[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const glm::vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
  // Point and area lights share the lookup; each kind draws with its own shader's variant.
  for (const bool isArea : {false, true}) {
    SCOPED_TRACE(isArea ? "area light" : "point light");
    LightRecord record = isArea ? makeAreaLight(position) : makeLight(0, 1.0f, glm::vec3(1.0f));
    record.vec3(32, position).put(308, 1).put(320, 1);
    quillo::gl::Shader* variant = isArea ? m_library.getAreaLightShaderVariant("VirtualCubeShadows")
                                         : m_library.getLightShaderVariant("VirtualCubeShadows");
    const std::vector<float> diffuse = light(variant, record, [&](quillo::gl::Shader& shader) {
      bindShadowArray(shader, *shadowMap, compare, depth);
      for (int face = 0; face < 6; ++face) {
        shader.setUniform("lightViewMat[" + std::to_string(face) + "]",
                          glm::lookAt(position, position + targets[face], ups[face]));
        shader.setUniform("lightProjMat[" + std::to_string(face) + "]",
                          glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f));
      }
    });
    expectShadowedLeftHalf(diffuse, true);
  }
}

// The paraboloid shadow shader renders an occluder above a point light's lower hemisphere into
// layer 1 of a depth array (buffer slot 0, hemisphere -1); the "DualParaboloidShadows" lookup of the
// same mapping must find it over the plane's x < 0 half.
TEST_P(LightLuminanceGLTest, DualParaboloidMapRoundTripsThroughItsShaders) {
  constexpr int kMap = 64;
  const glm::vec3 position(0, 0, 4);
  const glm::mat4 view = glm::translate(glm::mat4(1.0f), -position);  // inverse of the light's world matrix
  setCascadeRecord(view, glm::mat4(1.0f));
  auto shadowMap = Texture::create2dArray(
      kMap, kMap, 2,
      TextureFormat{GL_TEXTURE_2D_ARRAY, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, false});
  ASSERT_NE(shadowMap, nullptr);

  quillo::gl::Shader* paraboloid = m_library.getParaboloidShadowShader();
  ASSERT_TRUE(paraboloid != nullptr && paraboloid->getProgram() != 0);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTextureLayer(framebuffer, GL_DEPTH_ATTACHMENT, shadowMap->getTextureId(), 0, 1);
  glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
  ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, kMap, kMap);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  paraboloid->use();
  paraboloid->setUniform("uModelMatrix", glm::mat4(1.0f));
  paraboloid->setUniform("uViewMatrix", view);
  paraboloid->setUniform("uLightNearPlane", 1.0f);
  paraboloid->setUniform("uLightFarPlane", 10.0f);
  paraboloid->setUniform("uParaboloidHemisphereDir", -1.0f);
  paraboloid->setUniform("uDisplacementType", 0);
  test::drawOccluderPatches();
  glDisable(GL_DEPTH_TEST);
  glDeleteFramebuffers(1, &framebuffer);

  quillo::gl::SamplerState compare(samplers::nearestForm(samplers::pointBasedShadowmapCompareSampler()));
  quillo::gl::SamplerState depth(samplers::nearestForm(samplers::pointBasedShadowmapDepthSampler()));
  // A two-sided area light reads the same hemispheres through the area shader's variant.
  for (const bool isArea : {false, true}) {
    SCOPED_TRACE(isArea ? "area light" : "point light");
    LightRecord record = isArea ? makeAreaLight(position) : makeLight(0, 1.0f, glm::vec3(1.0f));
    record.vec3(32, position).vec3(64, glm::vec3(0, 0, -1));
    record.put(308, 0).put(312, 1.0f).put(316, 10.0f).put(320, 1).put(324, 1);  // slot, near, far, type, paraboloid
    quillo::gl::Shader* variant = isArea ? m_library.getAreaLightShaderVariant("DualParaboloidShadows")
                                         : m_library.getLightShaderVariant("DualParaboloidShadows");
    const std::vector<float> diffuse =
        light(variant, record, [&](quillo::gl::Shader& shader) { bindShadowArray(shader, *shadowMap, compare, depth); });
    expectShadowedLeftHalf(diffuse);
  }
}

INSTANTIATE_TEST_SUITE_P(DepthConventions, LightLuminanceGLTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ReverseDepth") : std::string("ConventionalDepth");
                         });

}  // namespace
}  // namespace pryden
