#include "renderer/output/CubicRenderComposition.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "detail/CompositionFakes.h"
#include "settings/FrameInfo.h"
#include "detail/OutputGLFixture.h"
#include "settings/RenderDebugSettings.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "support/LogCapture.h"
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
    m_composer->setupCompositions(&m_renderer, &m_broker, nullptr, nullptr);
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
  std::vector<glm::vec4> compose(int width, int height, int layout, int equirectMode,
                                 const std::vector<shared::RenderTargetId>& exported = {}) {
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
      for (const auto& target : exported) {
        m_composer->receiveMultiPassResult(m_renderer.getOutput(), target);
      }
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
  shared::RenderRequestBroker m_broker;
  test::FakeCompositionRenderer m_renderer;
  test::FakeCompositionScene m_scene;
  quillo::cg::Camera m_camera;
  FrameInfo m_frame = [] {
    FrameInfo frame;
    frame.renderMode = 3;
    return frame;
  }();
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

// A request composes and stores every requested pass and each object buffer once; a result
// without a target is logged and dropped.
TEST_F(CubicRenderCompositionGLTest, RequestStoresPassAndObjectIdTargets) {
  auto description = std::make_shared<shared::RenderOutputDescription>(m_scene.uuid, "Scene");
  description->ticket = 5;
  description->targets = {{1, 0}, {256, 0}, {128, 4}, {128, 6}};
  ASSERT_EQ(m_broker.registerRequest(description), 5u);
  m_scene.ticket = 5;
  m_scene.activeRequest = true;
  m_scene.settings.imageBpp = 32;
  m_scene.settings.multiPassTargets = 1 | 128 | 256;
  m_scene.settings.objectBufferTargets = {4, 6, 4};
  kalvo::test::LogCapture log;
  (void)compose(48, 8, 3, 1, {{256, 0}, {128, 4}, {128, 6}, {128, 9}, {2, 0}});
  EXPECT_TRUE(log.contains("Unable to find cubic object-id buffer for target: ")) << log.text();
  EXPECT_TRUE(log.contains("(Id: 9)"));
  EXPECT_FALSE(log.contains("multi-pass buffer for target")) << "type 2 has an entry, only inactive";
  ASSERT_EQ(m_composer->getCubic()->getObjectIdTargets().size(), 2u);
  EXPECT_EQ(m_composer->getCubic()->getObjectIdTargets()[1].first, (shared::RenderTargetId{128, 6}));
  EXPECT_EQ(m_composer->getCubic()->findPassTarget({2, 0})->tag, 0);
  EXPECT_EQ(m_composer->getCubic()->findPassTarget({256, 0})->tag, 1);
  for (const shared::RenderTargetId target : {shared::RenderTargetId{1, 0}, shared::RenderTargetId{256, 0},
                                              shared::RenderTargetId{128, 4}, shared::RenderTargetId{128, 6}}) {
    SCOPED_TRACE(testing::Message() << target.type << "/" << target.id);
    const auto stored = m_broker.getRenderComposition(5, target);
    ASSERT_TRUE(stored && stored->image);
    EXPECT_EQ(stored->image->width, 48);
    EXPECT_EQ(stored->image->height, 8);
    // The face in cell 2 is face 2 (blue), mirrored vertically only: full strength at its left.
    const int channels = stored->image->channelCount;
    const float* texels = reinterpret_cast<const float*>(stored->image->data());
    const float blue = texels[(1 * 48 + 2 * kSide + 1) * channels + (channels >= 3 ? 2 : 0)];
    EXPECT_NEAR(blue, channels >= 3 ? 1.0f : 0.0f, 1e-3f);
  }
  EXPECT_EQ(m_broker.getCompositionStatus(5, {}), shared::RenderRequestBroker::statusFinished);
}

// A longitude range of zero width composes no face: the output stays black.
TEST_F(CubicRenderCompositionGLTest, EmptyClipRangeLeavesTheOutputBlack) {
  m_scene.camera.clipLongitude = true;
  m_scene.camera.longitudeRange = {0.5f, 0.5f};
  for (const int mode : {0, 1}) {
    const auto texels = compose(16, 8, 0, mode);
    EXPECT_EQ(m_composer->getCubic()->getFaceMask(), 0u);
    for (const glm::vec4& t : texels) {
      ASSERT_EQ(t, glm::vec4(0.0f));
    }
  }
}

// Latitude clipping through the shaders keeps the band the face mask composes: with (0.9, 1.2)
// only the bottom face contributes, and it shows where the clip latitudes count.
TEST_F(CubicRenderCompositionGLTest, LatitudeClipAgreesWithTheFaceMask) {
  m_scene.camera.clipLatitude = true;
  m_scene.camera.latitudeRange = {0.9f, 1.2f};
  const float pi = glm::pi<float>();
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const auto texels = compose(32, 16, 0, mode);
    EXPECT_EQ(m_composer->getCubic()->getFaceMask(), 1u << 3);
    int coloured = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        const glm::vec4 t = texels[std::size_t(y * 32 + x)];
        const float latitude = ((y + 0.5f) / 16.0f - 0.5f) * pi;
        if (t != glm::vec4(0.0f)) {
          ++coloured;
          EXPECT_NEAR(t.b, 0.0f, 1e-3f) << x << ", " << y;
          EXPECT_GT(t.r, 0.0f);
          EXPECT_TRUE(-latitude >= 0.9f - 0.1f && -latitude <= 1.2f + 0.1f) << "row " << y;
        }
      }
    }
    EXPECT_GT(coloured, 0);
  }
}

// A debug buffer of a depth format is composed into a single-channel float target, which the
// developer view then shows instead of the beauty result.
TEST_F(CubicRenderCompositionGLTest, DepthDebugBufferGetsARedFloatTarget) {
  const quillo::gl::TextureFormat depthFormat{GL_TEXTURE_2D, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT,
                                              GL_FLOAT, false, false};
  const auto depth = Texture::create2d(kSide, kSide, depthFormat);
  ASSERT_TRUE(depth);
  m_renderer.debugTexture = depth.get();
  m_composer->getDebugSettings().selectedFramebuffer = 1;
  (void)compose(32, 24, 1, 1);
  CubeFaceTarget& debug = m_composer->getCubic()->getDebugTarget();
  const auto texture = debug.result.getColorTexture(0);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->getFormat().internalFormat, static_cast<GLenum>(GL_R32F));
  EXPECT_EQ(texture->getFormat().pixelFormat, static_cast<GLenum>(GL_RED));
  const CompositionResult result = m_composer->getCubic()->getResultBuffer(*m_composer);
  EXPECT_FALSE(result.isFinalImage);
  ASSERT_TRUE(result.buffer);
  EXPECT_EQ(result.buffer->getTexture(), texture.get());
  m_composer->getDebugSettings().selectedFramebuffer = 0;
}

}  // namespace
}  // namespace pryden
