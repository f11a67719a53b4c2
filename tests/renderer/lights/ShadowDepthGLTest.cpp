// Depth maps of a plane and a box rendered through the renderer's light shader library and read
// back against depths computed from the geometry. Each map is rendered inside either depth
// convention of the camera (the reverse one is the renderer's default): the shadow pass sets its
// own, so the stored depths are the same, and puts the camera's back afterwards.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/data/Folders.h"
#include "detail/LightFixtures.h"
#include "detail/ShadowGLFixture.h"
#include "gl/Helper.h"
#include "gl/Texture.h"
#include "renderer/common/LightShaderLibrary.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/LightShaderLibraryAdapter.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/Shadowmap.h"
#include "renderer/lights/SpotLight.h"
#include "renderer/targets/RenderToTextureBuffer.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;

// The smallest size the shadow memory serves.
constexpr int kSize = 256;

// Triangles (positions only) drawn as patches when the program tessellates.
class Mesh {
public:
  explicit Mesh(const std::vector<glm::vec3>& positions) : m_count(static_cast<GLsizei>(positions.size())) {
    glCreateBuffers(1, &m_buffer);
    glNamedBufferStorage(m_buffer, static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec3)), positions.data(), 0);
    glCreateVertexArrays(1, &m_vertexArray);
    glVertexArrayVertexBuffer(m_vertexArray, 0, m_buffer, 0, sizeof(glm::vec3));
    glVertexArrayAttribFormat(m_vertexArray, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(m_vertexArray, 0, 0);
    glEnableVertexArrayAttrib(m_vertexArray, 0);
  }
  ~Mesh() {
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(1, &m_buffer);
  }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  void draw(quillo::gl::Shader& shader) const {
    shader.setUniform("uModelColor", glm::vec4(1.0f));
    shader.setUniform("uDisplacementType", GLint{0});
    glBindVertexArray(m_vertexArray);
    if (shader.hasTessellation()) {
      glPatchParameteri(GL_PATCH_VERTICES, 3);
      glDrawArrays(GL_PATCHES, 0, m_count);
    } else {
      glDrawArrays(GL_TRIANGLES, 0, m_count);
    }
    glBindVertexArray(0);
  }

private:
  GLuint m_buffer = 0;
  GLuint m_vertexArray = 0;
  GLsizei m_count = 0;
};

// The plane y = 0 over [-h, h] in x and z as an n x n grid (fine enough for the paraboloid's
// curved image), facing up.
std::vector<glm::vec3> groundGrid(float h, int n) {
  std::vector<glm::vec3> triangles;
  const float step = 2.0f * h / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const float x0 = -h + step * static_cast<float>(i);
      const float z0 = -h + step * static_cast<float>(j);
      const glm::vec3 a(x0, 0, z0), b(x0, 0, z0 + step), c(x0 + step, 0, z0 + step), d(x0 + step, 0, z0);
      triangles.insert(triangles.end(), {a, b, c, a, c, d});
    }
  }
  return triangles;
}

// The axis-aligned box of the given corners, outward-facing.
std::vector<glm::vec3> boxTriangles(const glm::vec3& lo, const glm::vec3& hi) {
  const glm::vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                          {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
  std::vector<glm::vec3> triangles;
  for (const auto& f : faces) {
    triangles.insert(triangles.end(), {p[f[0]], p[f[1]], p[f[2]], p[f[0]], p[f[2]], p[f[3]]});
  }
  return triangles;
}

// The parameter: whether the camera's reverse depth convention is in effect around the pass.
class ShadowDepthGLTest : public test::ShadowGLFixture, public testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    ShadowGLFixture::SetUp();
    const char* root = std::getenv("KALVO_TEST_DATA");
    ASSERT_NE(root, nullptr);
    quillo::data::setDataRoot(std::filesystem::path(root));
    m_library = std::make_unique<LightShaderLibrary>();
    m_library->loadShaders();
    m_library->reloadShaders(false, GetParam());
    quillo::gl::Helper::applyDepthState(GetParam());
    m_shaders = std::make_unique<LightShaderLibraryAdapter>(*m_library);
    ASSERT_NE(m_shaders->getShadowDepthShader(false), nullptr);
    ASSERT_NE(m_shaders->getParaboloidShadowShader(), nullptr);
    m_ground = std::make_unique<Mesh>(groundGrid(10.0f, 16));
    m_box = std::make_unique<Mesh>(boxTriangles(m_boxMin, m_boxMax));
    m_scene.addCaster(quillo::cg::BoundingBox(glm::vec3(-10, 0, -10), glm::vec3(10, 0, 10)),
                      [this](quillo::gl::Shader& shader) { m_ground->draw(shader); });
    m_scene.addCaster(quillo::cg::BoundingBox(m_boxMin, m_boxMax),
                      [this](quillo::gl::Shader& shader) { m_box->draw(shader); });
  }
  void TearDown() override {
    quillo::gl::Helper::applyDepthState(false);
    m_box.reset();
    m_ground.reset();
    m_shaders.reset();
    m_library.reset();
    quillo::data::setDataRoot(std::nullopt);
    ShadowGLFixture::TearDown();
  }

  // The camera's depth state as the test set it, after the pass.
  static void expectDepthStateKept() {
    GLint depthMode = 0;
    GLint depthFunction = 0;
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depthMode);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthMode, GetParam() ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    EXPECT_EQ(depthFunction, GetParam() ? GL_GEQUAL : GL_LESS);
  }

  // One layer of the map's array.
  std::vector<float> readLayer(const IShadowmap& map, int buffer) const {
    const RenderToTextureBuffer& layer = *map.getBuffers()[static_cast<std::size_t>(buffer)];
    std::vector<float> depths(static_cast<std::size_t>(kSize) * kSize, -1.0f);
    glGetTextureSubImage(layer.getTexture()->getTextureId(), 0, 0, 0, layer.getLayer(), kSize, kSize, 1,
                         GL_DEPTH_COMPONENT, GL_FLOAT, static_cast<GLsizei>(depths.size() * sizeof(float)),
                         depths.data());
    return depths;
  }
  // The depth at normalised device coordinates (x, y) of the layer (rows bottom first).
  static float depthAt(const std::vector<float>& depths, glm::vec2 ndc) {
    const int x = std::clamp(static_cast<int>((ndc.x * 0.5f + 0.5f) * kSize), 0, kSize - 1);
    const int y = std::clamp(static_cast<int>((ndc.y * 0.5f + 0.5f) * kSize), 0, kSize - 1);
    return depths[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
  }
  // Window depth and device position of a world point through a view and a projection.
  static glm::vec3 project(const glm::mat4& projection, const glm::mat4& view, const glm::vec3& world) {
    const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {ndc.x, ndc.y, ndc.z * 0.5f + 0.5f};
  }

  const glm::vec3 m_boxMin{-1.0f, 0.0f, -1.0f};
  const glm::vec3 m_boxMax{1.0f, 2.0f, 1.0f};
  std::unique_ptr<LightShaderLibrary> m_library;
  std::unique_ptr<LightShaderLibraryAdapter> m_shaders;
  std::unique_ptr<Mesh> m_ground;
  std::unique_ptr<Mesh> m_box;
  FakeLightScene m_scene;
};

// Rasterised depth of a plane is exact up to float rounding; a texel centre is a little off the
// sampled point, which moves the depth of a sloped surface, so points sit inside flat regions.
constexpr float kPlanarTolerance = 1e-4f;

TEST_P(ShadowDepthGLTest, PlanarMapOfASpotLightAboveThePlaneAndTheBox) {
  FakeLightComponent spot(1);
  spot.light.shadow.type = 1;
  spot.light.shadow.shadowMap.sizePx = kSize;
  spot.light.spot.outerAngle = glm::radians(100.0f);
  spot.light.shadow.customShadowRange = 30.0f;
  spot.shadowNear = 1.0f;
  // At (0, 10, 0) looking straight down.
  spot.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 10, 0)) *
               glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(1, 0, 0));
  SpotLight().updateShadowCamera(spot, m_scene, quillo::cg::Camera());
  Shadowmap map;
  map.allocateBuffers(spot);
  map.render(spot, *m_shaders, m_scene, quillo::cg::Camera());
  ASSERT_FALSE(map.needsUpdate());
  expectDepthStateKept();
  EXPECT_EQ(map.getStatistics()[0].text, "Rendered: 2 Culled: 0");
  const std::vector<float> depths = readLayer(map, 0);

  // Perspective depth of view distance d: (f + n) / (2 (f - n)) - f n / ((f - n) d) + 1 / 2.
  const float n = 1.0f;
  const float f = 30.0f;
  const auto windowDepth = [&](float d) { return (f + n) / (2 * (f - n)) - f * n / ((f - n) * d) + 0.5f; };
  const glm::mat4 view = spot.camera.getViewMatrix();
  const glm::mat4 projection = spot.camera.getProjectionMatrix();
  // The box top (8 below the light) and the plane (10 below) beside it.
  for (const glm::vec3 point : {glm::vec3(0.3f, 2, 0.4f), glm::vec3(-0.6f, 2, -0.5f)}) {
    EXPECT_NEAR(depthAt(depths, glm::vec2(project(projection, view, point))), windowDepth(8.0f), kPlanarTolerance);
  }
  for (const glm::vec3 point : {glm::vec3(5, 0, 5), glm::vec3(-6, 0, 2), glm::vec3(3, 0, -7)}) {
    EXPECT_NEAR(depthAt(depths, glm::vec2(project(projection, view, point))), windowDepth(10.0f), kPlanarTolerance);
  }
  // The far corners of the image see past the plane's edge: cleared to 1.
  EXPECT_EQ(depths.front(), 1.0f);
  EXPECT_EQ(depths.back(), 1.0f);
}

TEST_P(ShadowDepthGLTest, OneCascadeOfADirectionalLight) {
  FakeLightComponent sun(2);
  sun.light.shadow.type = 1;
  sun.light.shadow.shadowMap.sizePx = kSize;
  sun.light.shadow.cascades.count = 1;
  sun.light.shadow.automaticShadowRangeEnabled = true;
  sun.shrinksToWorld = false;
  // From above, tilted 30 degrees about x so that the box's side shows too.
  sun.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 50, 0)) *
              glm::rotate(glm::mat4(1.0f), glm::radians(-60.0f), glm::vec3(1, 0, 0));
  DirectionalLight().updateShadowCamera(sun, m_scene, quillo::cg::Camera());
  quillo::cg::Camera viewCamera;
  viewCamera.applyPerspective(glm::radians(60.0f), 1.0f, 1.0f, 12.0f);
  viewCamera.updateViewMatrix(glm::lookAt(glm::vec3(0, 4, 6), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
  CascadedShadowmaps map;
  map.allocateBuffers(sun);
  map.updateCascades(m_scene, sun, viewCamera);
  map.render(sun, *m_shaders, m_scene, viewCamera);
  ASSERT_FALSE(map.needsUpdate());
  expectDepthStateKept();
  const std::vector<float> depths = readLayer(map, 0);

  // Orthographic: the window depth is linear in the distance along the light's direction,
  // (d - near) / (far - near) with near and far of the cascade's light-space box.
  const quillo::cg::BoundingBox box = map.getCascadeSplit().getLightSpaceBox(0);
  const glm::mat4 view = sun.camera.getViewMatrix();
  const glm::mat4 projection = map.getCascadeSplit().getProjectionMatrix(0);
  const glm::vec3 direction = sun.getDirection();
  const glm::vec3 light = glm::vec3(sun.world[3]);
  int checked = 0;
  for (const glm::vec3 point : {glm::vec3(0.2f, 2, 0.1f), glm::vec3(0.5f, 1.0f, 1.0f), glm::vec3(3, 0, 2),
                                glm::vec3(-2, 0, 4), glm::vec3(2, 0, -3)}) {
    SCOPED_TRACE(testing::Message() << point.x << " " << point.y << " " << point.z);
    const glm::vec3 ndc = project(projection, view, point);
    if (std::abs(ndc.x) > 0.98f || std::abs(ndc.y) > 0.98f) {
      continue;  // outside the cascade's rectangle
    }
    const float distance = glm::dot(point - light, direction);
    const float expected = (distance - box.min.z) / (box.max.z - box.min.z);
    EXPECT_NEAR(depthAt(depths, glm::vec2(ndc)), expected, 2e-3f);
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

TEST_P(ShadowDepthGLTest, ParaboloidHemispheresOfAPointLight) {
  FakeLightComponent point(0);
  point.light.shadow.type = 1;
  point.light.shadow.shadowMap.sizePx = kSize;
  point.shadowNear = 0.5f;
  point.shadowFar = 40.0f;
  point.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 0));
  point.camera.updateViewMatrix(glm::inverse(point.world));
  DualParaboloidShadowmap map;
  map.allocateBuffers(point);
  map.render(point, *m_shaders, m_scene, quillo::cg::Camera());
  ASSERT_FALSE(map.needsUpdate());
  expectDepthStateKept();
  ASSERT_EQ(map.getBufferCount(), 2);

  // Hemisphere s keeps the directions u (light view) with s u.z > 0 and maps them to
  // u.xy / (1 + s u.z); its depth is (distance - near) / (far - near).
  const auto linear = [&](float distance) { return (distance - 0.5f) / 39.5f; };
  const auto image = [](const glm::vec3& u, float s) { return glm::vec2(u) / (1.0f + s * u.z); };
  // Linear depth is interpolated across the tessellated patches of a curved image: a few tenths
  // of a percent of the range.
  constexpr float kTolerance = 4e-3f;
  for (int hemisphere = 0; hemisphere < 2; ++hemisphere) {
    SCOPED_TRACE(hemisphere);
    const float s = hemisphere == 0 ? 1.0f : -1.0f;
    const std::vector<float> depths = readLayer(map, hemisphere);
    // Down and out at 45 degrees, along +z for hemisphere 0 and -z for hemisphere 1: the plane at
    // distance 5 sqrt(2), beside the box.
    const glm::vec3 slanted = glm::normalize(glm::vec3(0.0f, -1.0f, s));
    EXPECT_NEAR(depthAt(depths, image(slanted, s)), linear(5.0f * std::sqrt(2.0f)), kTolerance);
    const glm::vec3 sideways = glm::normalize(glm::vec3(0.8f, -1.0f, 0.6f * s));
    EXPECT_NEAR(depthAt(depths, image(sideways, s)), linear(5.0f / -sideways.y), kTolerance);
    // Towards the box's top face (y = 2), inside its edges.
    const glm::vec3 toTop = glm::normalize(glm::vec3(0.2f, -3.0f, 0.7f * s));
    EXPECT_NEAR(depthAt(depths, image(toTop, s)), linear(3.0f / -toTop.y), kTolerance);
    // Upwards nothing is drawn.
    EXPECT_EQ(depthAt(depths, image(glm::normalize(glm::vec3(0.1f, 1.0f, 0.5f * s)), s)), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(DepthConventions, ShadowDepthGLTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ReverseDepth") : std::string("ConventionalDepth");
                         });

}  // namespace
}  // namespace pryden
