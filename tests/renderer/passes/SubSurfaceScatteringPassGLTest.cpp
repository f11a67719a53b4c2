/*
 * Drives the subsurface scattering pass with synthetic 48 by 48 scenes and checks how far diffuse
 * light spreads, where it must stop, and which shader program ran. A test builds the shaders for
 * one depth convention, uploads a Layout with the same convention and renders; diffuseRow then
 * removes the constant specular light so that the rest compares directly with the layout's light.
 * A render drops the light and G-buffer inputs it held, so a second image needs a second upload.
 * The other tests cover the switched-off state, a null lookup table, camera handling and resizing.
 */
#include "renderer/passes/SubSurfaceScatteringPass.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/cg/Camera.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/passes/ScreenSpaceScene.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "scenemodel/RenderSettings.h"
#include "detail/FloorAndWall.h"
#include "detail/PostPassGLFixture.h"
#include "detail/ScreenSpaceInputs.h"

namespace pryden {
namespace {

using quillo::cg::Camera;

constexpr int kSize = 48;
constexpr float kNear = 0.1f;
constexpr float kFar = 50.0f;
// First column of the right half: columns 0 to 23 lie on one side of an edge and 24 to 47 on the
// other.
constexpr int kEdge = 24;
const glm::vec3 kSpecular(0.1f, 0.2f, 0.3f);

enum class Projection { Perspective, Orthographic };

float windowDepth(float distance, Projection projection, bool reverseZ) {
  // Turns a view distance into the 0 to 1 depth that the projection would have written. Distance 5
  // gives about 0.098 in orthographic and 0.982 in perspective; the reversed values are one minus
  // these, about 0.902 and 0.018.
  if (projection == Projection::Orthographic) {
    const float linear = (distance - kNear) / (kFar - kNear);
    return reverseZ ? 1.0f - linear : linear;
  }
  return reverseZ ? kNear * (kFar - distance) / (distance * (kFar - kNear))
                  : kFar * (distance - kNear) / (distance * (kFar - kNear));
}

Camera makeCamera(Projection projection) {
  // The view is the identity and there is no flag for reversed depth: that convention lives only
  // in the built shaders and the uploaded depths. At distance 5 the perspective view is about 5.8
  // units wide against 6 for the orthographic one, so a scattering radius covers nearly the same
  // number of pixels in both.
  Camera camera(glm::mat4(1.0f));
  if (projection == Projection::Orthographic) {
    camera.setOrthographic(-3.0f, 3.0f, 3.0f, -3.0f, kNear, kFar);
  } else {
    camera.applyPerspective(glm::radians(60.0f), 1.0f, kNear, kFar);
  }
  return camera;
}

// One scene of the edge tests: per pixel the material row, the view distance and the direct diffuse
// light (the indirect light adds a fifth of it, so both inputs reach the sum).
struct Layout {
  // The functions take x alone, so all rows of a scene are equal and a test may inspect whichever
  // row it likes. The value returned here is an index into the material table.
  std::function<int(int x)> row;
  std::function<float(int x)> distance;
  std::function<glm::vec3(int x)> light;
};

class SubSurfaceScatteringPassGLTest : public test::PostPassGLFixture {
protected:
  void SetUp() override {
    PostPassGLFixture::SetUp();
    m_gbuffer = test::makeInputTarget("GBuffer", m_pool, kSize, kSize, 3, true);
    m_directLight = test::makeInputTarget("DirectLight", m_pool, kSize, kSize, 2, false);
    m_lightAndShadow = test::makeInputTarget("Light & Shadow", m_pool, kSize, kSize, 1, false);
    m_indirectLight = test::makeInputTarget("IndirectLight", m_pool, kSize, kSize, 2, false);
    m_subSurface = test::makeInputTarget("SubSurface", m_pool, kSize, kSize, 1, false);
    // The diffuse light reaches the pass through these two handles, given to each render call,
    // while the G-buffer and the direct light target, whose attachment 1 holds the specular light,
    // are given to its constructor.
    ASSERT_TRUE(m_lightAndShadow->registerColorConsumer(m_renderer, m_directDiffuse, {0}));
    ASSERT_TRUE(m_indirectLight->registerColorConsumer(m_renderer, m_indirectDiffuse, {0}));
    m_pass = std::make_unique<SubSurfaceScatteringPass>(*m_gbuffer, *m_directLight, m_pool);
    m_pass->initialize(kSize, kSize, m_samplers);
    // Row 0 does not scatter; row 1 scatters red the most and blue the least.
    m_table = test::makeMaterialTable(
        {test::plainMaterial(), test::scatteringMaterial(glm::vec3(1.0f, 0.4f, 0.2f), 0.6f)});
    m_settings.subsurfaceScatteringEnabled = true;
  }
  void TearDown() override {
    // The pass and the table are let go before the base fixture is torn down.
    m_pass.reset();
    m_table.reset();
    PostPassGLFixture::TearDown();
  }

  void build(bool reverseZ) {
    // The depth convention is fixed when the shaders are built, so the flag must match the one
    // later given to upload.
    ASSERT_TRUE(m_pass->reloadShaders(reverseZ));
    // Waits for all four programs, since which of them draws depends on the camera and the scene.
    for (const quillo::gl::Shader* shader :
         {m_pass->getPreShader(), m_pass->getBlurShader(), m_pass->getOrthographicBlurShader(),
          m_pass->getPassThroughShader()}) {
      kalvo::test::waitUntilReady(shader);
    }
  }

  void upload(const Layout& layout, Projection projection, bool reverseZ) {
    std::vector<glm::vec4> lookup;
    std::vector<float> depths;
    std::vector<glm::vec4> direct;
    std::vector<glm::vec4> indirect;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        lookup.emplace_back(static_cast<float>(layout.row(x)), 0.0f, 0.0f, 0.0f);
        depths.push_back(windowDepth(layout.distance(x), projection, reverseZ));
        // The shares of 0.8 and 0.2 add up to the layout's light, so a lost input would show as a
        // result 80 or 20 percent too dark.
        direct.emplace_back(layout.light(x) * 0.8f, 1.0f);
        indirect.emplace_back(layout.light(x) * 0.2f, 1.0f);
      }
    }
    // Only the G-buffer receives depths; the material row travels in the red channel of its
    // attachment 2.
    test::uploadInputs(*m_gbuffer, {{2, lookup}}, &depths);
    // A constant specular light that the pass adds to its output unscattered, which is why
    // diffuseRow can simply subtract it.
    test::uploadInputs(*m_directLight, {{1, std::vector<glm::vec4>(lookup.size(), glm::vec4(kSpecular, 1.0f))}});
    test::uploadInputs(*m_lightAndShadow, {{0, direct}});
    test::uploadInputs(*m_indirectLight, {{0, indirect}});
  }

  std::vector<glm::vec4> render(const Camera& camera, const quillo::gl::Texture* table) {
    // The third field of the scene keeps its default here, with which the pass draws its second
    // step with a blur program, even for a null table.
    const ScreenSpaceScene scene{&m_settings, table};
    glViewport(0, 0, kSize, kSize);
    m_pass->render(scene, camera, m_directDiffuse, m_indirectDiffuse, *m_subSurface);
    return test::readAttachment(*m_subSurface, 0);
  }

  // The output row y without the added specular light.
  static std::vector<glm::vec3> diffuseRow(const std::vector<glm::vec4>& texels, int y) {
    std::vector<glm::vec3> row;
    for (int x = 0; x < kSize; ++x) {
      row.push_back(glm::vec3(texels[static_cast<std::size_t>(y * kSize + x)]) - kSpecular);
    }
    return row;
  }

  shared::RenderSettings m_settings{quillo::data::Identifier()};
  test::OutputConsumer m_renderer;
  ColorConsumerHandle m_directDiffuse;
  ColorConsumerHandle m_indirectDiffuse;
  std::unique_ptr<BufferedRenderTarget> m_gbuffer;
  std::unique_ptr<BufferedRenderTarget> m_directLight;
  std::unique_ptr<BufferedRenderTarget> m_lightAndShadow;
  std::unique_ptr<BufferedRenderTarget> m_indirectLight;
  std::unique_ptr<BufferedRenderTarget> m_subSurface;
  std::unique_ptr<quillo::gl::Texture> m_table;
  // Declared after the targets it was built with, so that member destruction would also remove it
  // before them.
  std::unique_ptr<SubSurfaceScatteringPass> m_pass;
};

// No channel may be zero, because the edge test divides by this colour and by energies summed from
// it.
const glm::vec3 kLit(1.0f, 0.5f, 0.25f);

TEST_F(SubSurfaceScatteringPassGLTest, OffClearsTheTargetToZeroAndRunsNeitherShader) {
  build(false);
  upload({[](int) { return 1; }, [](int) { return 5.0f; }, [](int) { return kLit; }}, Projection::Perspective, false);
  const Camera camera = makeCamera(Projection::Perspective);
  for (const bool withSettings : {true, false}) {
    SCOPED_TRACE(withSettings ? "switched off" : "no render settings");
    // Filled with white first, so that the zeros read back must come from the pass and not from an
    // earlier clear.
    m_subSurface->bind();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_subSurface->unbind();
    m_settings.subsurfaceScatteringEnabled = false;
    // Missing settings must behave exactly like the switch being off.
    const ScreenSpaceScene scene{withSettings ? &m_settings : nullptr, m_table.get()};
    m_pass->render(scene, camera, m_directDiffuse, m_indirectDiffuse, *m_subSurface);
    for (const glm::vec4& texel : test::readAttachment(*m_subSurface, 0)) {
      ASSERT_EQ(texel, glm::vec4(0.0f));
    }
    EXPECT_EQ(m_pass->getLastBlurShader(), nullptr);
    // The intermediate target has not even been given a colour buffer, so being off costs no
    // texture.
    EXPECT_EQ(m_pass->getResultTarget().getColorBuffer(0), nullptr);
  }
}

// A sharp edge of light across one scattering surface spreads to both sides and keeps its energy;
// the red of the material's colour scatters farther than its blue. Across another material or a
// jump in depth nothing spreads.
TEST_F(SubSurfaceScatteringPassGLTest, LightSpreadsAcrossASharpEdgeWithItsEnergyKept) {
  const auto lit = [](int x) { return x < kEdge ? kLit : glm::vec3(0.0f); };
  struct Case {
    const char* name;
    Projection projection;
    bool reverseZ;
  };
  for (const Case c : {Case{"perspective", Projection::Perspective, false},
                       Case{"perspective reversed", Projection::Perspective, true},
                       Case{"orthographic", Projection::Orthographic, false},
                       Case{"orthographic reversed", Projection::Orthographic, true}}) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case because the depth convention changes between them.
    build(c.reverseZ);
    upload({[](int) { return 1; }, [](int) { return 5.0f; }, lit}, c.projection, c.reverseZ);
    const Camera camera = makeCamera(c.projection);
    const std::vector<glm::vec4> out = render(camera, m_table.get());
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kSize * kSize));
    EXPECT_EQ(m_pass->getLastBlurShader(), c.projection == Projection::Orthographic ? m_pass->getOrthographicBlurShader()
                                                                                     : m_pass->getBlurShader());
    // Summed over the whole image: 24 lit columns by 48 rows give an input of 1152 in red, 576 in
    // green and 288 in blue. Comparing ratios makes the tolerance the same for each channel.
    glm::vec3 inputEnergy(0.0f);
    glm::vec3 outputEnergy(0.0f);
    for (int y = 0; y < kSize; ++y) {
      const std::vector<glm::vec3> row = diffuseRow(out, y);
      for (int x = 0; x < kSize; ++x) {
        inputEnergy += lit(x);
        outputEnergy += row[static_cast<std::size_t>(x)];
      }
    }
    // Half floats and bilinear taps: within half a percent.
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(outputEnergy[channel] / inputEnergy[channel], 1.0f, 5e-3f) << "channel " << channel;
    }
    const std::vector<glm::vec3> row = diffuseRow(out, kSize / 2);
    // Far from the edge the light is untouched; the disc is about 5 px wide here.
    EXPECT_NEAR(row[4].r, kLit.r, 2e-3f);
    // Columns 4 and 43 lie 20 and 19 pixels from the edge, well outside the scattering disc.
    EXPECT_NEAR(row[kSize - 5].r, 0.0f, 2e-3f);
    // At the edge light crosses over, more in red (wide profile) than in blue (narrow).
    const glm::vec3 crossed = row[kEdge + 1] / kLit;
    // Dividing by the light colour turns the values into fractions, so the channels can be
    // compared. Column 25 is the second dark column and column 22 the second lit one from the
    // edge.
    const glm::vec3 kept = row[kEdge - 2] / kLit;
    EXPECT_GT(crossed.r, 0.02f);
    EXPECT_LT(kept.r, 0.98f);
    EXPECT_GT(crossed.r, crossed.b * 1.5f);
    // The light that crossed must fade with distance: column 24 is brighter than column 26.
    EXPECT_GT(row[kEdge].r, row[kEdge + 2].r);
  }
}

TEST_F(SubSurfaceScatteringPassGLTest, NothingSpreadsIntoAnotherMaterialOrAcrossADepthJump) {
  build(false);
  const auto lit = [](int x) { return x < kEdge ? kLit : glm::vec3(0.0f); };
  struct Case {
    const char* name;
    Layout layout;
  };
  // Each case changes one thing at the edge and leaves the other equal, so the material test and
  // the depth test of the blur are exercised apart.
  const Case cases[] = {
      {"plain material on the dark side", {[](int x) { return x < kEdge ? 1 : 0; }, [](int) { return 5.0f; }, lit}},
      {"dark side 10 units farther", {[](int) { return 1; }, [](int x) { return x < kEdge ? 5.0f : 15.0f; }, lit}},
  };
  const Camera camera = makeCamera(Projection::Perspective);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    upload(c.layout, Projection::Perspective, false);
    const std::vector<glm::vec3> row = diffuseRow(render(camera, m_table.get()), kSize / 2);
    for (int x = 0; x < kSize; ++x) {
      SCOPED_TRACE(x);
      // The sharp step itself is expected back. Column 23 must not lose light to its neighbour,
      // and column 24 must not gain any.
      const glm::vec3 expected = lit(x);
      EXPECT_NEAR(row[static_cast<std::size_t>(x)].r, expected.r, 2e-3f);
      EXPECT_NEAR(row[static_cast<std::size_t>(x)].b, expected.b, 2e-3f);
    }
  }
}

TEST_F(SubSurfaceScatteringPassGLTest, WithoutALookupTableBothPassesDrawTheLightUnscattered) {
  build(false);
  // Red rises by 0.02 per column, twenty times the tolerance, so an image shifted by a single
  // column would fail.
  const auto light = [](int x) { return glm::vec3(0.02f * static_cast<float>(x), 0.5f, 1.0f); };
  upload({[](int) { return 1; }, [](int) { return 5.0f; }, light}, Projection::Perspective, false);
  const std::vector<glm::vec4> out = render(makeCamera(Projection::Perspective), nullptr);
  // The missing table does not skip the second step: the blur program still ran and had to return
  // the light unchanged.
  EXPECT_EQ(m_pass->getLastBlurShader(), m_pass->getBlurShader());
  const std::vector<glm::vec3> row = diffuseRow(out, 3);
  for (int x = 0; x < kSize; ++x) {
    const glm::vec3 expected = light(x);
    for (int channel = 0; channel < 3; ++channel) {
      // Half-float storage of the intermediate result.
      EXPECT_NEAR(row[static_cast<std::size_t>(x)][channel], expected[channel], 1e-3f) << x;
    }
  }
}

// A scene whose materials do not scatter draws its second pass with the pass-through program, and
// that gives exactly what the blur gives the same table.
TEST_F(SubSurfaceScatteringPassGLTest, WithoutAScatteringMaterialThePassThroughMatchesTheBlur) {
  const auto plainTable = test::makeMaterialTable({test::plainMaterial(), test::plainMaterial()});
  const auto light = [](int x) { return glm::vec3(0.02f * static_cast<float>(x), x < kEdge ? 0.5f : 0.0f, 1.0f); };
  // Materials alternate by column, while depth and green light jump at the edge, so the two
  // programs are compared on a scene full of discontinuities.
  const Layout layout{[](int x) { return x % 2; }, [](int x) { return x < kEdge ? 5.0f : 15.0f; }, light};
  for (const Projection projection : {Projection::Perspective, Projection::Orthographic}) {
    SCOPED_TRACE(projection == Projection::Perspective ? "perspective" : "orthographic");
    build(false);
    // Each render drops the inputs it held.
    upload(layout, projection, false);
    const Camera camera = makeCamera(projection);
    glViewport(0, 0, kSize, kSize);
    // The table holds only plain materials, yet the last field of the scene is true, which makes
    // the pass take the blur; the render below passes false for the same table and gets the
    // pass-through.
    m_pass->render(ScreenSpaceScene{&m_settings, plainTable.get(), true}, camera, m_directDiffuse, m_indirectDiffuse,
                   *m_subSurface);
    const std::vector<glm::vec4> blurred = test::readAttachment(*m_subSurface, 0);
    ASSERT_NE(m_pass->getLastBlurShader(), m_pass->getPassThroughShader());
    upload(layout, projection, false);
    m_pass->render(ScreenSpaceScene{&m_settings, plainTable.get(), false}, camera, m_directDiffuse,
                   m_indirectDiffuse, *m_subSurface);
    const std::vector<glm::vec4> passedThrough = test::readAttachment(*m_subSurface, 0);
    EXPECT_EQ(m_pass->getLastBlurShader(), m_pass->getPassThroughShader());
    ASSERT_EQ(passedThrough.size(), blurred.size());
    for (std::size_t i = 0; i < blurred.size(); ++i) {
      // Compared exactly, without a tolerance, because switching programs must not change the
      // image at all.
      ASSERT_EQ(passedThrough[i], blurred[i]) << "texel " << i;
    }
    const std::vector<glm::vec3> row = diffuseRow(passedThrough, 5);
    // Ties the result to the input, as two equally wrong images would pass the comparison above;
    // red in column 3 is 0.06.
    EXPECT_NEAR(row[3].r, light(3).r, 1e-3f);
  }
}

TEST_F(SubSurfaceScatteringPassGLTest, ProjectionPresetsAndOrthographicCamerasUseTheOrthographicBlur) {
  build(false);
  // Uploaded once for three renders, since this test looks at the chosen program and its uniforms
  // and not at pixels.
  upload({[](int) { return 1; }, [](int) { return 5.0f; }, [](int) { return kLit; }}, Projection::Perspective, false);
  Camera perspective = makeCamera(Projection::Perspective);
  EXPECT_FALSE(SubSurfaceScatteringPass::usesOrthographicBlur(perspective));
  (void)render(perspective, m_table.get());
  ASSERT_EQ(m_pass->getLastBlurShader(), m_pass->getBlurShader());
  const glm::vec4 fov = kalvo::test::readUniformVec4(*m_pass->getBlurShader(), "uFov");
  EXPECT_FLOAT_EQ(fov.x, perspective.getHorizontalFov());
  EXPECT_FLOAT_EQ(fov.y, perspective.getVerticalFov());
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*m_pass->getBlurShader(), "uNearPlane"), kNear);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*m_pass->getBlurShader(), "uFarPlane"), kFar);

  // The camera keeps its perspective setup; the preset alone must be enough to change the choice
  // of blur.
  perspective.setProjectionPreset(2);
  EXPECT_TRUE(SubSurfaceScatteringPass::usesOrthographicBlur(perspective));
  (void)render(perspective, m_table.get());
  EXPECT_EQ(m_pass->getLastBlurShader(), m_pass->getOrthographicBlurShader());

  const Camera orthographic = makeCamera(Projection::Orthographic);
  EXPECT_TRUE(SubSurfaceScatteringPass::usesOrthographicBlur(orthographic));
  (void)render(orthographic, m_table.get());
  ASSERT_EQ(m_pass->getLastBlurShader(), m_pass->getOrthographicBlurShader());
  const glm::vec4 extent = kalvo::test::readUniformVec4(*m_pass->getOrthographicBlurShader(), "uCameraWidthHeight");
  // The uniform holds the full extent and not half of it: from -3 to 3 is 6.
  EXPECT_FLOAT_EQ(extent.x, 6.0f);
  EXPECT_FLOAT_EQ(extent.y, 6.0f);
}

TEST_F(SubSurfaceScatteringPassGLTest, ResizeGivesTheResultTargetTheNewSize) {
  // Width and height differ so that a swap would be noticed. No shaders need to be built for this.
  m_pass->resize(20, 10);
  EXPECT_EQ(m_pass->getResultTarget().getWidth(), 20);
  EXPECT_EQ(m_pass->getResultTarget().getHeight(), 10);
  EXPECT_EQ(m_pass->getName(), "SubSurfaceScatteringPass");
  EXPECT_EQ(m_pass->getResultTarget().getName(), "SubSurfaceScattering-Result");
}

}  // namespace
}  // namespace pryden
