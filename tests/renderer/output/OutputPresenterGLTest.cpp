/*
 * Runs the presenter against a real GL context and checks what it compiles, blends and draws. Clip
 * and debug settings become shader defines, and a changed define leads to a recompile. Presented
 * frames also pass through a merger, which keeps a copy of one frame and mixes later ones into it
 * by blend index. The fixture builds a new presenter for each test, so defines, recompile count
 * and merger start fresh.
 */
#include "renderer/output/OutputPresenter.h"

#include "detail/OutputGLFixture.h"
#include "settings/RenderDebugSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

class OutputPresenterGLTest : public test::OutputGLFixture {
protected:
  void SetUp() override {
    OutputGLFixture::SetUp();
    m_presenter = std::make_unique<OutputPresenter>();
    m_presenter->initialize(m_samplers);
    waitFor(m_presenter->getShader());
    m_settings.volumetricsEnabled = true;
  }
  void TearDown() override {
    // The presenter gives up its GL objects and is destroyed before the base fixture is torn down,
    // the reverse of the order in SetUp.
    m_presenter->release();
    m_presenter.reset();
    OutputGLFixture::TearDown();
  }
  bool hasDefine(const char* name) const { return m_presenter->getDefines().hasDefinition(name); }
  std::string define(const char* name) const { return m_presenter->getDefines().getDefinition(name); }

  std::unique_ptr<OutputPresenter> m_presenter;
  RenderDebugSettings m_debug;
  shared::RenderSettings m_settings{quillo::data::Identifier()};
};

TEST_F(OutputPresenterGLTest, ClipDefinesAndRecompiles) {
  PresentClip clip;
  // A clip that was never enabled leaves APPLY_CLIP undefined. Once it has been on, switching it
  // off defines it as 0 instead, as checked further down.
  EXPECT_FALSE(m_presenter->updateDefines(clip, m_debug)) << "a disabled clip changes nothing";
  EXPECT_FALSE(hasDefine("APPLY_CLIP"));
  EXPECT_FALSE(hasDefine("NAN_INF_OVERLAY"));

  clip.isEnabled = true;
  clip.offset = {0.1f, 0.1f};
  clip.scale = {0.8f, 0.8f};
  EXPECT_TRUE(m_presenter->updateDefines(clip, m_debug));
  EXPECT_EQ(define("APPLY_CLIP"), "1");
  waitFor(m_presenter->getShader());
  // GL reports -1 for a uniform that is absent or optimised away, so a location of 0 or more shows
  // that the clip branch was really compiled in.
  EXPECT_GE(glGetUniformLocation(m_presenter->getShader()->getProgram(), "uClipOffset"), 0);

  EXPECT_FALSE(m_presenter->updateDefines(clip, m_debug)) << "the same clip";
  clip.offset = {0.2f, 0.1f};
  EXPECT_TRUE(m_presenter->updateDefines(clip, m_debug)) << "only the offset changed";
  clip.isEnabled = false;
  EXPECT_TRUE(m_presenter->updateDefines(clip, m_debug));
  EXPECT_EQ(define("APPLY_CLIP"), "0");
  // The three changes were enabling, moving the offset from 0.1 to 0.2, and disabling. The two
  // calls that returned false do not count.
  EXPECT_EQ(m_presenter->getRecompileCount(), 3);

  m_debug.visualizeBufferNanInf = true;
  EXPECT_TRUE(m_presenter->updateDefines(clip, m_debug));
  EXPECT_EQ(define("NAN_INF_OVERLAY"), "1");
  waitFor(m_presenter->getShader());
}

TEST_F(OutputPresenterGLTest, SwizzleOfTheSelectedBuffer) {
  m_debug.framebufferNames = {"SSAO::Hemisphere::Final", "GBuffer"};
  // Each entry picks the source channel for one output channel, with 0 to 3 standing for r, g, b
  // and a. {0, 0, 0, 3} thus spreads red over the colours and keeps alpha: "rrra".
  m_debug.channelSwizzles["SSAO::Hemisphere::Final"] = {0, 0, 0, 3};
  m_debug.selectedFramebuffer = 0;
  EXPECT_TRUE(m_presenter->updateDefines(PresentClip{}, m_debug));
  EXPECT_EQ(define("SWIZZLE_SRC"), "rrra");
  waitFor(m_presenter->getShader());

  m_debug.selectedFramebuffer = 1;
  EXPECT_TRUE(m_presenter->updateDefines(PresentClip{}, m_debug));
  EXPECT_EQ(define("SWIZZLE_SRC"), "rgba");
  // updateDefines writes the identity into the settings for a buffer that had no entry. The count
  // is checked first because operator[] on the map would itself insert a missing entry.
  ASSERT_EQ(m_debug.channelSwizzles.count("GBuffer"), 1u);
  EXPECT_EQ(m_debug.channelSwizzles["GBuffer"], (std::array<std::int32_t, 4>{0, 1, 2, 3}));

  // Out of range: no buffer, the identity.
  m_debug.selectedFramebuffer = 5;
  // The previous selection already left the swizzle at "rgba", so falling back to the identity
  // changes no define.
  EXPECT_FALSE(m_presenter->updateDefines(PresentClip{}, m_debug));
}

TEST_F(OutputPresenterGLTest, MergerWeightsGrowByAnEighthPerBlendIndex) {
  const auto kept = makeTexture(8, 8, [](int, int) { return glm::vec4(0.0f); });
  const auto fresh = makeTexture(8, 8, [](int, int) { return glm::vec4(1.0f); });
  const OutputRectangle rectangle{0, 0, 64, 64};
  PresentOperation operation;
  operation.renderSettings = &m_settings;
  operation.frameInfo = PresentFrameInfo{3, true, true, -1};
  const OutputProfile profile{2, 1.0f};
  waitFor(m_presenter->getShader());

  // With blend index -1 this present fills the merger with the black frame, which the loop then
  // uses as its base.
  m_presenter->present(rectangle, *kept, operation, profile, m_debug);
  ASSERT_TRUE(m_presenter->getMerger().isReady());
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    operation.frameInfo.blendIndex = index;
    m_presenter->present(rectangle, *fresh, operation, profile, m_debug);
    const auto result = m_presenter->getMerger().getResult();
    ASSERT_TRUE(result);
    // llvmpipe's read-back right after the present (whose last draw samples this texture) showed
    // the texture from before the blend; waiting for the GPU settles it.
    glFinish();
    const auto texels = readRgba(*result);
    // The weight is (index + 1) / 8 against the kept frame, not the last result. Index 1 gives
    // 0.25; blending onto the 0.125 of index 0 would give 0.125 * 0.75 + 0.25 = 0.34375.
    EXPECT_FLOAT_EQ(texels[0].r, (index + 1) * 0.125f);
    EXPECT_FLOAT_EQ(texels[63].a, (index + 1) * 0.125f);
  }

  // Deferred-buffer mode resets the merger every frame.
  operation.frameInfo.renderMode = 2;
  m_presenter->present(rectangle, *fresh, operation, profile, m_debug);
  EXPECT_FALSE(m_presenter->getMerger().isReady());
}

TEST_F(OutputPresenterGLTest, NewSizeRecreatesTheMergerBuffers) {
  PresentOperation operation;
  operation.renderSettings = &m_settings;
  operation.frameInfo = PresentFrameInfo{3, true, true, -1};
  const auto small = makeTexture(8, 8, [](int, int) { return glm::vec4(0.5f); });
  // 16 x 4 has as many texels as 8 x 8, so the buffers must be compared by width and height, not
  // by area.
  const auto large = makeTexture(16, 4, [](int, int) { return glm::vec4(0.5f); });
  m_presenter->present(OutputRectangle{0, 0, 64, 64}, *small, operation, OutputProfile{2, 1.0f}, m_debug);
  EXPECT_EQ(m_presenter->getMerger().getCopy()->getWidth(), 8);
  m_presenter->present(OutputRectangle{0, 0, 64, 64}, *large, operation, OutputProfile{2, 1.0f}, m_debug);
  EXPECT_EQ(m_presenter->getMerger().getCopy()->getWidth(), 16);
  EXPECT_EQ(m_presenter->getMerger().getResult()->getHeight(), 4);
}

TEST_F(OutputPresenterGLTest, WindowOutsideTheRectangleIsTheDebugBackground) {
  m_debug.debugWindowBackground = true;
  const auto white = makeTexture(4, 4, [](int, int) { return glm::vec4(1.0f); });
  PresentOperation operation;
  m_presenter->present(OutputRectangle{16, 16, 48, 48}, *white, operation, OutputProfile{2, 1.0f}, m_debug);
  // Drawing has to be complete before the back buffer of the default framebuffer is read.
  glFinish();
  unsigned char outside[4] = {0, 0, 0, 0};
  unsigned char inside[4] = {0, 0, 0, 0};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // The rectangle starts at 16, so (2, 2) lies outside it and (32, 32) lies inside.
  glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
  EXPECT_EQ(outside[0], 51);  // 0.2 in 8 bits
  EXPECT_EQ(inside[0], 255);
}

TEST_F(OutputPresenterGLTest, MergerAloneBlendsTheCopiedFrameWithTheNewOne) {
  const auto kept = makeTexture(8, 8, [](int, int) { return glm::vec4(0.0f); });
  const auto fresh = makeTexture(8, 8, [](int, int) { return glm::vec4(1.0f); });
  auto& merger = m_presenter->getMerger();
  // The copy must come before the blends, since it is the frame they mix with. It stays black
  // throughout, so the four weights do not add up.
  merger.copy(*kept);
  merger.blend(*fresh, PresentFrameInfo{3, true, false, 0});
  EXPECT_FLOAT_EQ(readRgba(*merger.getResult())[0].r, 0.0f) << "no blending without blendFrames";
  for (int index = 0; index < 4; ++index) {
    merger.blend(*fresh, PresentFrameInfo{3, true, true, index});
    EXPECT_FLOAT_EQ(readRgba(*merger.getResult())[0].g, (index + 1) * 0.125f) << index;
  }
}


}  // namespace
}  // namespace pryden
