/*
 * Runs environment filtering on a real GL context and checks the resulting cube map by reading its
 * texels back. Each filtering test paints a small float image, uploads it through the shared image
 * manager, hands it to the environment and measures the levels of the cube it returns. The
 * expected results are properties that hold for any correct filter, such as a constant staying
 * constant or a spot growing wider, instead of stored pictures. The last test covers the
 * spherical-harmonic path by reading uniforms back from a small probe shader.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "detail/SceneTestSupport.h"
#include "detail/ShaderFixture.h"
#include "gl/Texture.h"
#include "renderer/scene/ImageBasedLight.h"
#include "renderer/scene/PrefilteredEnvironment.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

constexpr float kPi = 3.14159265f;

class EnvironmentGLTest : public test::ShaderFixture {
protected:
  void SetUp() override {
    ShaderFixture::SetUp();
    ASSERT_TRUE(m_environment.initialize(16, 16));
  }
  // The manager is a singleton that outlives the test, so both the kept handles and its own
  // entries are dropped here, before the base teardown. Otherwise an image would stay registered
  // under its name for the next test.
  void TearDown() override {
    m_handles.clear();
    ImageResourceManager::getInstance().clear();
    ShaderFixture::TearDown();
  }

  std::shared_ptr<TextureHandle> upload(const std::shared_ptr<quillo::cg::Image>& image) {
    quillo::gl::TextureFormat format;
    format.internalFormat = GL_RGB32F;
    format.pixelFormat = GL_RGB;
    format.dataType = GL_FLOAT;
    format.generateMipmaps = true;
    // The key is built from the image name alone, so two different pictures in one test need
    // different names. The handle is also kept in the fixture, which holds the texture until
    // TearDown whatever the environment does with it.
    auto handle = ImageResourceManager::getInstance().getTextureHandle(TextureKey(image->name), image, format);
    m_handles.push_back(handle);
    return handle;
  }

  // Every face of one level, faces in GL order, rows bottom first, RGB.
  static std::vector<glm::vec3> readLevel(const quillo::gl::Texture& cube, int level) {
    const int size = std::max(1, cube.getWidth() >> level);
    // Reading a cube map returns all six faces in one block, hence the factor 6: level 2 of a
    // 16-texel cube has faces of 4 x 4 and 96 texels in all. The lower limit of 1 keeps a deep
    // level from getting size 0.
    std::vector<glm::vec3> texels(static_cast<std::size_t>(size * size * 6));
    glGetTextureImage(cube.getTextureId(), level, GL_RGB, GL_FLOAT,
                      static_cast<GLsizei>(texels.size() * sizeof(glm::vec3)), texels.data());
    return texels;
  }

  // The direction a texel of a face looks along (the cube-map convention of the GL specification).
  static glm::vec3 texelDirection(int face, int x, int y, int size) {
    // The half texel moves the sample to the texel's centre, so the range is symmetric: with size
    // 16, x = 0 gives -0.9375 and x = 15 gives 0.9375.
    const float s = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 1.0f;
    const float t = 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - 1.0f;
    switch (face) {
      case 0:
        return glm::normalize(glm::vec3(1.0f, -t, -s));
      case 1:
        return glm::normalize(glm::vec3(-1.0f, -t, s));
      case 2:
        return glm::normalize(glm::vec3(s, 1.0f, t));
      case 3:
        return glm::normalize(glm::vec3(s, -1.0f, -t));
      case 4:
        return glm::normalize(glm::vec3(s, -t, 1.0f));
      default:
        return glm::normalize(glm::vec3(-s, -t, -1.0f));
    }
  }

  PrefilteredEnvironment m_environment;
  std::vector<std::shared_ptr<TextureHandle>> m_handles;
};

// The expected sizes fit the image width divided by pi, rounded down to a multiple of 8: 1024 / pi
// is about 325.9 and gives 320, while 25 / pi is just under 8 and gives 0.
TEST_F(EnvironmentGLTest, FaceSizesAndLevelsFollowTheImageWidth) {
  EXPECT_EQ(PrefilteredEnvironment::getFaceSize(1024), 320);
  EXPECT_EQ(PrefilteredEnvironment::getFaceSize(2048), 648);
  EXPECT_EQ(PrefilteredEnvironment::getFaceSize(4096), 1296);
  EXPECT_EQ(PrefilteredEnvironment::getFaceSize(25), 0);
  const auto cube = PrefilteredEnvironment::createCube(648, "test");
  ASSERT_NE(cube, nullptr);
  // A full chain halves 648 down to 1 through 324, 162, 81, 40, 20, 10, 5 and 2, which makes ten
  // levels.
  EXPECT_EQ(cube->getMipLevelCount(), 10);
  const glm::mat4& p = m_environment.getCaptureProjection();
  EXPECT_FLOAT_EQ(p[0][0], 1.0f);
  EXPECT_FLOAT_EQ(p[1][1], 1.0f);
  // These are the depth terms of a perspective with near 0.1 and far 100: -(100 + 0.1) / (100 -
  // 0.1) = -1.002002 and -2 * 100 * 0.1 / 99.9 = -0.2002002. The unit scales above mean a square
  // 90 degree view, which covers exactly one cube face.
  EXPECT_NEAR(p[2][2], -1.002002f, 1e-6f);
  EXPECT_FLOAT_EQ(p[2][3], -1.0f);
  EXPECT_NEAR(p[3][2], -0.2002002f, 1e-6f);
}

TEST_F(EnvironmentGLTest, TheCubeFormatIsColourRenderable) {
  const auto cube = PrefilteredEnvironment::createCube(16, "renderable");
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  // For a cube map the layer argument selects the face, so layer 2 attaches +Y at level 0.
  glNamedFramebufferTextureLayer(framebuffer, GL_COLOR_ATTACHMENT0, cube->getTextureId(), 0, 2);
  EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glDeleteFramebuffers(1, &framebuffer);
}

// Whatever the roughness, filtering a constant environment gives that constant.
TEST_F(EnvironmentGLTest, AConstantEnvironmentStaysConstantOnEveryFaceAndLevel) {
  // Three different channel values, two of them above 1, so that swapped channels or a clamp to 1
  // would show.
  const glm::vec3 radiance(0.5f, 1.25f, 3.0f);
  m_environment.update(upload(test::makeFloatImage("constant", 64, 32, [&](int, int) { return radiance; })));
  const auto* cube = m_environment.getPrefilteredCube();
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->getWidth(), 16);
  ASSERT_EQ(cube->getMipLevelCount(), 5);
  for (int level = 0; level < cube->getMipLevelCount(); ++level) {
    SCOPED_TRACE(level);
    const auto texels = readLevel(*cube, level);
    float worst = 0.0f;
    for (const auto& texel : texels) {
      // The error is relative to the length of the colour, about 3.29 here, so the limit below
      // allows a deviation of roughly 0.0066.
      worst = std::max(worst, glm::length(texel - radiance) / glm::length(radiance));
    }
    // Half-float storage: about 3 decimal digits.
    EXPECT_LT(worst, 2e-3f);
  }
}

// The image's top rows are the sky: a picture bright above and dark below lights +Y.
TEST_F(EnvironmentGLTest, TheZenithIsTheImagesTopRow) {
  m_environment.update(upload(
      test::makeFloatImage("halves", 64, 32, [](int, int y) { return y >= 16 ? glm::vec3(1.0f) : glm::vec3(0.0f); })));
  const auto* cube = m_environment.getPrefilteredCube();
  ASSERT_NE(cube, nullptr);
  const auto texels = readLevel(*cube, 0);
  const int size = cube->getWidth();
  const auto at = [&](int face) {
    // Picks the texel just past the middle of a face: with size 16 and face 2 that is 2 * 256 + 8
    // * 16 + 8 = 648.
    return texels[static_cast<std::size_t>(face * size * size + (size / 2) * size + size / 2)];
  };
  EXPECT_GT(at(2).r, 0.99f);  // +Y
  EXPECT_LT(at(3).r, 0.01f);  // -Y
}

// One bright patch: the energy-weighted angle around it grows from level to level.
TEST_F(EnvironmentGLTest, ABrightSpotSpreadsWiderAsRoughnessGrows) {
  const int width = 128;
  const int height = 64;
  m_environment.update(upload(test::makeFloatImage("spot", width, height, [&](int x, int y) {
    // Integer division makes this a 4 x 4 patch: x / 4 == 8 and y / 4 == 8 hold for columns and
    // rows 32 to 35, a quarter of the way across and just above the horizon.
    return x / 4 == width / 16 && y / 4 == height / 8 ? glm::vec3(1000.0f) : glm::vec3(0.0f);
  })));
  const auto* cube = m_environment.getPrefilteredCube();
  ASSERT_NE(cube, nullptr);
  float previousSpread = -1.0f;
  glm::vec3 brightest(0.0f);
  // Faces below 4 texels are too coarse to measure an angle on.
  for (int level = 0; (cube->getWidth() >> level) >= 4; ++level) {
    SCOPED_TRACE(level);
    const int size = cube->getWidth() >> level;
    const auto texels = readLevel(*cube, level);
    glm::vec3 centre(0.0f);
    float total = 0.0f;
    for (int face = 0; face < 6; ++face) {
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const float energy = texels[static_cast<std::size_t>((face * size + y) * size + x)].r;
          centre += energy * texelDirection(face, x, y, size);
          total += energy;
        }
      }
    }
    ASSERT_GT(total, 0.0f);
    // The centre found on the sharpest level is the reference for all later ones, so a lobe that
    // drifts away from the spot also counts as spread.
    if (level == 0) {
      brightest = glm::normalize(centre);
    }
    float spread = 0.0f;
    for (int face = 0; face < 6; ++face) {
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const float energy = texels[static_cast<std::size_t>((face * size + y) * size + x)].r;
          // Rounding can push the dot product of two unit vectors slightly above 1, where acos
          // returns NaN and would spoil the whole sum.
          spread += energy * std::acos(std::clamp(glm::dot(texelDirection(face, x, y, size), brightest), -1.0f, 1.0f));
        }
      }
    }
    // Dividing by the total energy gives a mean angle in radians that does not depend on how
    // bright the level is.
    spread /= total;
    if (level > 0) {
      EXPECT_GT(spread, previousSpread);
    }
    previousSpread = spread;
  }
  // Roughness 0.6 at the last measured level: a wide lobe, still centred on the spot.
  EXPECT_GT(previousSpread, 0.3f);
  // Energy spread evenly over the sphere would average pi / 2, so a smaller value shows that the
  // lobe still leans towards the spot.
  EXPECT_LT(previousSpread, kPi / 2.0f);
}

TEST_F(EnvironmentGLTest, RemovingOrShrinkingTheEnvironmentEmptiesTheCube) {
  m_environment.update(upload(test::makeFloatImage("grey", 64, 32, [](int, int) { return glm::vec3(1.0f); })));
  // Makes sure there is a cube to lose; without it the null check after the removal would prove
  // nothing.
  ASSERT_NE(m_environment.getPrefilteredCube(), nullptr);
  m_environment.update(nullptr);
  EXPECT_EQ(m_environment.getPrefilteredCube(), nullptr);
  // An image narrower than 26 pixels has no cube face size.
  m_environment.update(upload(test::makeFloatImage("narrow", 20, 10, [](int, int) { return glm::vec3(1.0f); })));
  EXPECT_EQ(m_environment.getPrefilteredCube(), nullptr);
  EXPECT_EQ(m_environment.convertEquirectToCubemap(nullptr), nullptr);
}

TEST_F(EnvironmentGLTest, SphericalHarmonicUniformsCarryTheCoefficients) {
  const auto image = test::makeFloatImage("sky", 32, 16, [](int x, int y) { return glm::vec3(x, y, 1.0f); });
  ImageBasedLight light;
  shared::RenderSettings settings(1);
  settings.imageBasedLightingSamples = 2048;
  settings.imageBasedLightingExposure = 1.5f;
  light.update(image, settings);

  quillo::gl::Shader probe("SH probe");
  probe.addSource(GL_VERTEX_SHADER, "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n");
  std::string fragment =
      "layout(location = 0) out vec4 fColor;\nuniform vec3 u_lambertBRDF;\n"
      "uniform vec3 u_transferFunc_ZHCoeff;\n";
  // The probe adds every uniform into its output because a linker may drop unused ones, and a
  // dropped uniform has no location to set or read.
  std::string sum = "u_lambertBRDF + u_transferFunc_ZHCoeff";
  for (int group = 0; group < 3; ++group) {
    for (const char* channel : {"_r", "_g", "_b"}) {
      const std::string name = "u_light_SHCoeff" + std::to_string(group) + channel;
      fragment += "uniform vec3 " + name + ";\n";
      sum += " + " + name;
    }
  }
  fragment += "void main() { fColor = vec4(" + sum + ", 1.0); }\n";
  probe.addSource(GL_FRAGMENT_SHADER, fragment);
  ASSERT_TRUE(probe.compile(true));
  light.setShaderUniforms(&probe);
  // A null shader has to be tolerated, and the values read below must still be those of the call
  // before it.
  light.setShaderUniforms(nullptr);

  // The projection sees the picture top row first.
  const auto topFirst = test::flippedCopy(*image);
  quillo::cg::SphericalHarmonics reference;
  reference.setImage(topFirst.get());
  reference.setIntensity(1.5f);
  reference.setSampleCount(2048);
  reference.setMirrored(true);
  reference.update();
  const auto& c = reference.getCoefficients();
  EXPECT_EQ(getVec3(probe, "u_lambertBRDF"), glm::vec3(0.31830987f));
  EXPECT_EQ(getVec3(probe, "u_transferFunc_ZHCoeff"), glm::vec3(0.886215f, 1.023305f, 0.495396f));
  const char* channels[3] = {"_r", "_g", "_b"};
  for (int group = 0; group < 3; ++group) {
    for (int channel = 0; channel < 3; ++channel) {
      const std::string name = "u_light_SHCoeff" + std::to_string(group) + channels[channel];
      // Each uniform packs three consecutive coefficients of one channel: u_light_SHCoeff1_g holds
      // the green parts of coefficients 3, 4 and 5.
      EXPECT_EQ(getVec3(probe, name),
                glm::vec3(c[3 * group][channel], c[3 * group + 1][channel], c[3 * group + 2][channel]))
          << name;
    }
  }
}

}  // namespace
}  // namespace pryden
