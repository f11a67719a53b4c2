#include "renderer/shading/SkyboxPass.h"

#include <array>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "detail/ShadingGLFixture.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "detail/MediaFixtures.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/targets/BufferedRenderTarget.h"

namespace pryden {
namespace {

using test::ConstantMedia;
using test::EmptyMediaScene;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr int kSize = 16;
constexpr TextureFormat kCubeFormat{GL_TEXTURE_CUBE_MAP, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};

// +X, -X, +Y, -Y, +Z, -Z in GL's face order.
const std::array<glm::vec4, 6> kFaceColours = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1),
                                               glm::vec4(1, 1, 0, 1), glm::vec4(0, 1, 1, 1), glm::vec4(1, 0, 1, 1)};
enum Face { PosX, NegX, PosY, NegY, PosZ, NegZ };

glm::vec2 readUniformVec2(const quillo::gl::Shader& shader, const std::string& name) {
  glm::vec2 value(-1.0f);
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name.c_str()), &value.x);
  return value;
}

class SkyboxPassGLTest : public test::ShadingGLFixture {
protected:
  void SetUp() override {
    ShadingGLFixture::SetUp();
    m_pass.initialize(m_samplers);
    for (const auto* shader : {m_pass.getSkyboxShader(), m_pass.getCopyShader(), m_pass.getWrappedCopyShader(),
                               m_pass.getExtinctionShader()}) {
      kalvo::test::waitUntilReady(shader);
    }
    m_skybox = std::make_unique<BufferedRenderTarget>("Skybox", m_pool);
    ASSERT_TRUE(m_skybox->initializeSingleColorBuffer(kSize, kSize, defaultColorFormat()));
    m_composite = std::make_unique<BufferedRenderTarget>("Skybox composite buffer", m_pool);
    ASSERT_TRUE(m_composite->initializeSingleColorBuffer(kSize, kSize, defaultColorFormat()));
    m_cube = Texture::createCube(4, 4, kCubeFormat);
    ASSERT_NE(m_cube, nullptr);
    for (int face = 0; face < 6; ++face) {
      const std::vector<glm::vec4> texels(16, kFaceColours[face]);
      glTextureSubImage3D(m_cube->getTextureId(), 0, 0, 0, face, 4, 4, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
    m_settings.color = glm::vec3(0.2f, 0.4f, 0.6f);
    m_settings.opacity = 0.8f;
  }
  void TearDown() override {
    m_skybox.reset();
    m_composite.reset();
    m_cube.reset();
    m_pass.release();
    CubeMesh::instance().release();
    ShadingGLFixture::TearDown();
  }

  static quillo::cg::Camera lookingAlong(const glm::vec3& direction) {
    quillo::cg::Camera camera("view");
    const glm::vec3 up = std::abs(direction.y) > 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    camera.updateViewMatrix(glm::lookAt(glm::vec3(3, -2, 7), glm::vec3(3, -2, 7) + direction, up));
    camera.applyPerspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    return camera;
  }
  std::vector<glm::vec4> renderSky(const quillo::cg::Camera& camera, IVolumetricLightingProvider* media = nullptr) {
    const SkyboxPass::Media withMedia{media, &m_mediaScene, &m_operation};
    return read(m_pass.render(m_settings, camera, withMedia, *m_skybox));
  }
  static const glm::vec4& at(const std::vector<glm::vec4>& texels, int x, int y) {
    return texels[static_cast<std::size_t>(y * kSize + x)];
  }

  SkyboxPass m_pass;
  SkyboxSettings m_settings;
  std::unique_ptr<BufferedRenderTarget> m_skybox;
  std::unique_ptr<BufferedRenderTarget> m_composite;
  std::unique_ptr<Texture> m_cube;
  EmptyMediaScene m_mediaScene;
  RenderOperationContext m_operation;
};

// The environment case seen from several directions: the face straight ahead fills the centre,
// and the image's top rows look up (stored bottom row first), its right columns to the right; the
// rotation about +y turns the environment under the view; the camera's position does not matter.
TEST_F(SkyboxPassGLTest, EnvironmentCubeShowsTheFaceEachDirectionLooksAt) {
  m_settings.replaceBackground = true;
  m_settings.prefilteredEnvironment = m_cube.get();
  struct Case {
    const char* name;
    glm::vec3 direction;
    float rotation;
    int x;
    int y;
    Face face;
  };
  const float quarter = glm::radians(90.0f);
  for (const Case& c : {Case{"ahead -z", {0, 0, -1}, 0.0f, 8, 8, NegZ}, Case{"ahead +x", {1, 0, 0}, 0.0f, 8, 8, PosX},
                        Case{"ahead +y", {0, 1, 0}, 0.0f, 8, 8, PosY}, Case{"ahead -y", {0, -1, 0}, 0.0f, 8, 8, NegY},
                        Case{"up and ahead: top", {0, 1, -1}, 0.0f, 8, 14, PosY},
                        Case{"up and ahead: bottom", {0, 1, -1}, 0.0f, 8, 1, NegZ},
                        Case{"right and ahead: right", {1, 0, -1}, 0.0f, 14, 8, PosX},
                        Case{"right and ahead: left", {1, 0, -1}, 0.0f, 1, 8, NegZ},
                        Case{"rotated a quarter", {0, 0, -1}, quarter, 8, 8, NegX}}) {
    SCOPED_TRACE(c.name);
    m_settings.environmentRotation = c.rotation;
    const auto texels = renderSky(lookingAlong(glm::normalize(c.direction)));
    expectNear(at(texels, c.x, c.y), kFaceColours[c.face], 1e-3f);
  }
  const quillo::gl::Shader& shader = *m_pass.getSkyboxShader();
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uMaxLod"), m_cube->getMipLevelCount());
  EXPECT_EQ(kalvo::test::readUniformInt(shader, "uSkybox"), 0);
}

// Whenever the environment cannot be drawn (missing, or an orthographic camera), and when nothing
// else is asked, the target is cleared to the background colour and opacity; a background image
// without "HasBackgroundObject" is ignored.
TEST_F(SkyboxPassGLTest, FallsBackToTheBackgroundColour) {
  auto image = makeImage(kSize, kSize, [](int, int) { return glm::vec4(1.0f); });
  quillo::cg::Camera orthographic("orthographic");
  orthographic.setOrthographic(-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 100.0f);
  struct Case {
    const char* name;
    bool replace;
    bool hasEnvironment;
    bool hasBackgroundObject;
    bool isOrthographic;
  };
  for (const Case& c : {Case{"plain", false, false, false, false}, Case{"environment missing", true, false, true, false},
                        Case{"orthographic", true, true, true, true},
                        Case{"image without background object", false, false, false, false}}) {
    SCOPED_TRACE(c.name);
    m_settings.replaceBackground = c.replace;
    m_settings.prefilteredEnvironment = c.hasEnvironment ? m_cube.get() : nullptr;
    m_settings.backgroundTexture = image.get();
    m_settings.hasBackgroundObject = c.hasBackgroundObject;
    const auto texels = renderSky(c.isOrthographic ? orthographic : lookingAlong({0, 0, -1}));
    for (const glm::vec4& texel : texels) {
      expectNear(texel, glm::vec4(0.2f, 0.4f, 0.6f, 0.8f), 1e-3f);
    }
  }
}

// The background image lands on the frame the right way up and through its projection: tiles
// repeat, seamless tiles mirror, and with tiling off the repeat sent is (1, 1) whatever is stored.
TEST_F(SkyboxPassGLTest, BackgroundImageFollowsItsProjection) {
  // Left half red, right half green, the bottom quarter blue on top of either.
  auto image = makeImage(kSize, kSize, [](int x, int y) {
    return glm::vec4(x < kSize / 2 ? 1.0f : 0.0f, x < kSize / 2 ? 0.0f : 1.0f, y < kSize / 4 ? 1.0f : 0.0f, 1.0f);
  });
  m_settings.backgroundTexture = image.get();
  m_settings.hasBackgroundObject = true;
  const quillo::cg::Camera camera = lookingAlong({0, 0, -1});
  {
    SCOPED_TRACE("once");
    m_settings.isTileEnabled = false;
    m_settings.repeat = glm::vec2(3.0f, 5.0f);
    const auto texels = renderSky(camera);
    expectNear(at(texels, 2, 1), glm::vec4(1, 0, 1, 1), 1e-3f);
    expectNear(at(texels, 13, 1), glm::vec4(0, 1, 1, 1), 1e-3f);
    expectNear(at(texels, 2, 12), glm::vec4(1, 0, 0, 1), 1e-3f);
    expectNear(at(texels, 13, 12), glm::vec4(0, 1, 0, 1), 1e-3f);
    const glm::vec2 repeat = readUniformVec2(*m_pass.getWrappedCopyShader(), "uTextureRepeat");
    EXPECT_EQ(repeat, glm::vec2(1.0f));
  }
  m_settings.isTileEnabled = true;
  m_settings.repeat = glm::vec2(2.0f, 1.0f);
  for (const bool seamless : {false, true}) {
    SCOPED_TRACE(seamless ? "two tiles, mirrored" : "two tiles");
    m_settings.isSeamlessRepeat = seamless;
    const auto texels = renderSky(camera);
    // Output quarters along x: tile 0 red, green; tile 1 red, green (or mirrored: green, red).
    expectNear(at(texels, 2, 12), glm::vec4(1, 0, 0, 1), 1e-3f);
    expectNear(at(texels, 6, 12), glm::vec4(0, 1, 0, 1), 1e-3f);
    expectNear(at(texels, 10, 12), seamless ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1), 1e-3f);
    expectNear(at(texels, 14, 12), seamless ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1), 1e-3f);
  }
}

// Media darken every case by their transmittance, multiplied into what was drawn.
TEST_F(SkyboxPassGLTest, MediaDarkenTheBackgroundByTheirTransmittance) {
  ConstantMedia media(0.25f);
  const auto texels = renderSky(lookingAlong({0, 0, -1}), &media);
  for (const glm::vec4& texel : texels) {
    expectNear(texel, glm::vec4(0.05f, 0.1f, 0.15f, 0.8f), 1e-3f);
  }
  GLboolean isBlending = GL_TRUE;
  glGetBooleanv(GL_BLEND, &isBlending);
  EXPECT_FALSE(isBlending);
  media.enabled = false;
  expectNear(renderSky(lookingAlong({0, 0, -1}), &media)[0], glm::vec4(0.2f, 0.4f, 0.6f, 0.8f), 1e-3f);
}

// The lit image, premultiplied, over the background: opaque pixels replace it, partly covered ones
// let (1 - alpha) of it through; without an image nothing is drawn and the handle is empty.
TEST_F(SkyboxPassGLTest, CompositeLaysThePremultipliedImageOverTheBackground) {
  m_settings.opacity = 1.0f;
  auto sky = m_pass.render(m_settings, lookingAlong({0, 0, -1}), {}, *m_skybox);
  auto opaque = makeImage(kSize, kSize, [](int x, int) {
    return x == 0 ? glm::vec4(0.5f, 0.5f, 0.5f, 1.0f) : x == 1 ? glm::vec4(0.25f, 0.0f, 0.0f, 0.25f) : glm::vec4(0.0f);
  });
  const auto texels = read(m_pass.composite(opaque.get(), sky, *m_composite));
  expectNear(at(texels, 0, 3), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f), 1e-3f);
  expectNear(at(texels, 1, 3), glm::vec4(0.25f + 0.75f * 0.2f, 0.75f * 0.4f, 0.75f * 0.6f, 1.0f), 1e-3f);
  expectNear(at(texels, 5, 3), glm::vec4(0.2f, 0.4f, 0.6f, 1.0f), 1e-3f);
  EXPECT_EQ(m_pass.composite(nullptr, sky, *m_composite), nullptr);
}

}  // namespace
}  // namespace pryden
