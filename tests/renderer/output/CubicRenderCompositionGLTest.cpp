#include "renderer/output/CubicRenderComposition.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "detail/CompositionFakes.h"
#include "detail/OutputGLFixture.h"
#include "renderer/output/PlanarRenderComposition.h"

namespace pryden {
namespace {

using quillo::gl::Texture;

const glm::vec4 kFaceColours[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                   {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};

// Drives the composer through cubic operations with a renderer whose output is one colour per
// face; the colour's left half is full and the right half at half strength, the bottom half has
// alpha 1 and the top half alpha 0.5, so mirroring shows.
class CubicRenderCompositionGLTest : public test::OutputGLFixture {
protected:
  void SetUp() override {
    OutputGLFixture::SetUp();
    for (int face = 0; face < 6; ++face) {
      m_faces[face] = makeTexture(kSide, kSide, [face](int x, int y) {
        glm::vec4 c = kFaceColours[face];
        const float scale = x < kSide / 2 ? 1.0f : 0.5f;
        return glm::vec4(glm::vec3(c) * scale, y < kSide / 2 ? 1.0f : 0.5f);
      });
    }
    m_renderer.blit.create();
    m_renderer.output = [this](int face) -> std::shared_ptr<RenderBufferHandle> {
      if (face < 0 || face > 5) return nullptr;
      return RenderBufferHandle::makeBorrowed(*m_faces[face], RenderBufferType::Color);
    };
    m_composer = std::make_unique<RenderOutputComposer>();
    m_composer->setupCompositions(&m_renderer, nullptr, nullptr, nullptr);
    waitFor(m_composer->getCubic()->getCubeToEquirectShader());
    waitFor(m_composer->getCubic()->getSliceToEquirectShader());
    m_scene.changed = true;  // renders every operation
    m_scene.camera.sphericalEnabled = true;
  }
  void TearDown() override {
    m_composer->release();
    m_composer.reset();
    OutputGLFixture::TearDown();
  }

  // One cubic operation of six faces; the beauty result.
  std::vector<glm::vec4> compose(int width, int height, int layout, int equirectMode) {
    m_scene.settings.viewport.width = width;
    m_scene.settings.viewport.height = height;
    m_scene.camera.sphericalOutputLayout = layout;
    RenderOperationContext context;
    context.kind = 2;
    context.equirectRenderMode = equirectMode;
    context.scene = &m_scene;
    context.camera = &m_camera;
    context.viewCamera = &m_camera;
    context.frameInfo = &m_frame;
    m_composer->beginRenderOperation(context);
    for (int face = 0; face < 6; ++face) {
      m_composer->beginSceneRender(face);
      m_composer->sceneRenderFinished();
    }
    m_composer->completeRenderOperation(OutputRectangle{});
    const auto result = m_composer->getCubic()->getBeautyTarget().result.getColorTexture(0);
    EXPECT_TRUE(result);
    if (!result) return {};
    EXPECT_EQ(result->getWidth(), width);
    EXPECT_EQ(result->getHeight(), height);
    return readRgba(*result);
  }

  static constexpr int kSide = 8;
  std::shared_ptr<Texture> m_faces[6];
  test::FakeCompositionRenderer m_renderer;
  test::FakeCompositionScene m_scene;
  quillo::cg::Camera m_camera;
  PresentFrameInfo m_frame;
  std::unique_ptr<RenderOutputComposer> m_composer;
};

TEST_F(CubicRenderCompositionGLTest, FacesLandInTheirLayoutCellsMirroredOnlyInTheStrip) {
  struct Layout {
    int layout, width, height;
  };
  for (const Layout l : {Layout{1, 32, 24}, Layout{2, 24, 16}, Layout{3, 48, 8}}) {
    SCOPED_TRACE(l.layout);
    const auto texels = compose(l.width, l.height, l.layout, 1);
    ASSERT_EQ(texels.size(), std::size_t(l.width * l.height));
    EXPECT_EQ(m_composer->getCubic()->getFaceSize(), glm::ivec2(kSide, kSide));
    EXPECT_FLOAT_EQ(m_composer->getCubic()->getFieldOfView(), glm::half_pi<float>());
    EXPECT_FLOAT_EQ(m_composer->getCubic()->getAspectRatio(), 1.0f);
    for (int face = 0; face < 6; ++face) {
      SCOPED_TRACE(face);
      const CubeLayoutCell cell = CubicRenderComposition::layoutCell(l.layout, face);
      const int x0 = cell.column * kSide;
      const int y0 = cell.row * kSide;
      // Texel in the cell's lower left quarter: full colour and alpha 1 unless mirrored.
      const glm::vec4 t = texels[std::size_t((y0 + 1) * l.width + x0 + 1)];
      const float scale = cell.flipX ? 0.5f : 1.0f;
      const float alpha = cell.flipY ? 0.5f : 1.0f;
      EXPECT_NEAR(t.r, kFaceColours[face].r * scale, 1e-3f);
      EXPECT_NEAR(t.g, kFaceColours[face].g * scale, 1e-3f);
      EXPECT_NEAR(t.b, kFaceColours[face].b * scale, 1e-3f);
      EXPECT_NEAR(t.a, alpha, 1e-3f);
    }
  }
}

// Longitude -pi..pi left to right, latitude -pi/2..pi/2 from the bottom row (images are stored
// bottom row first): each face's colour where its direction is, for both ways of building the
// panorama.
TEST_F(CubicRenderCompositionGLTest, EquirectangularPanoramaHasEachFaceAtItsDirection) {
  // Faces of the renderer's size (8 x 8).
  constexpr int width = 2 * kSide;
  constexpr int height = kSide;
  struct Probe {
    int face;
    float longitude, latitude;
  };
  const float pi = glm::pi<float>();
  const Probe probes[] = {{5, 0.0f, 0.0f},          {1, pi / 2, 0.1f},        {0, -pi / 2, -0.1f},
                          {4, pi - 0.2f, 0.0f},     {4, -pi + 0.2f, 0.0f},   {2, 0.3f, 1.3f},
                          {3, -0.3f, -1.3f}};
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "via cube map" : "via slices");
    const auto texels = compose(width, height, 0, mode);
    ASSERT_EQ(texels.size(), std::size_t(width * height));
    for (const Probe& p : probes) {
      SCOPED_TRACE(testing::Message() << "face " << p.face << " at " << p.longitude << ", " << p.latitude);
      const int x = std::clamp(int((p.longitude / (2 * pi) + 0.5f) * width), 0, width - 1);
      const int y = std::clamp(int((p.latitude / pi + 0.5f) * height), 0, height - 1);
      const glm::vec4 t = texels[std::size_t(y * width + x)];
      // Either half of the face: compare the hue, not the strength.
      const glm::vec3 c = glm::vec3(t) / std::max(std::max(t.r, t.g), std::max(t.b, 1e-6f));
      EXPECT_NEAR(c.r, kFaceColours[p.face].r, 1e-2f);
      EXPECT_NEAR(c.g, kFaceColours[p.face].g, 1e-2f);
      EXPECT_NEAR(c.b, kFaceColours[p.face].b, 1e-2f);
    }
  }
}

TEST_F(CubicRenderCompositionGLTest, SwitchingKindsReleasesTheCubicTargets) {
  (void)compose(32, 24, 1, 1);
  EXPECT_NE(m_composer->getCubic()->getBeautyTarget().result.getId(), 0u);
  RenderOperationContext planar;
  planar.kind = 1;
  planar.scene = &m_scene;
  planar.frameInfo = &m_frame;
  m_composer->beginRenderOperation(planar);
  EXPECT_EQ(m_composer->getCurrentHandler(), m_composer->getPlanar());
  EXPECT_EQ(m_composer->getCubic()->getBeautyTarget().result.getId(), 0u);
}

}  // namespace
}  // namespace pryden
