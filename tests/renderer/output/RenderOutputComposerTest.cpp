/*
 * Checks when a frame can be skipped, how the blend index of a still scene advances, and the size,
 * face and layout arithmetic of the planar and cubic compositions. The blend tests drive a real
 * composer through BlendClock: a step moves a fake clock, begins a render operation and reads the
 * index the composer wrote into the frame. The composer keeps its wait and index between steps, so
 * the order of steps within such a test matters. The remaining tests compare results with expected
 * values and need neither clock nor composer.
 */
#include "renderer/output/RenderOutputComposer.h"

#include <cmath>
#include <cstring>
#include <tuple>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "base/cg/CubeFace.h"
#include "base/cg/Image.h"
#include "detail/CompositionFakes.h"
#include "settings/FrameInfo.h"
#include "renderer/output/CubicRenderComposition.h"
#include "renderer/output/PlanarRenderComposition.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "renderer/targets/RenderBufferPool.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using test::FakeCompositionScene;
constexpr float kPi = glm::pi<float>();

// The composer's colour tuner borrows from the process's render-buffer pool.
class RenderOutputComposerTest : public testing::Test {
protected:
  RenderBufferPool m_pool;
};

TEST(RenderOperationContextTest, CanSkipRenderTruthTable) {
  struct Case {
    bool scene, frame;
    int mode;
    bool changed, blendFrames;
    int blendIndex;
    bool skip;
  };
  // A missing scene or frame info leaves nothing to render, so the answer is to skip. Mode 2 and a
  // changed scene call for a render even at blend index 8. With blending off the index has no say:
  // mode 4 at index 5 skips. With blending on, a still scene renders at -1 and 7 and skips at 8
  // and 9.
  const Case cases[] = {
      {false, true, 3, false, false, -1, true},  {true, false, 3, false, false, -1, true},
      {true, true, 2, false, false, -1, false},  {true, true, 2, false, true, 8, false},
      {true, true, 3, true, false, -1, false},   {true, true, 4, true, true, 8, false},
      {true, true, 1, false, false, -1, true},   {true, true, 3, false, false, -1, true},
      {true, true, 4, false, false, 5, true},    {true, true, 3, false, true, -1, false},
      {true, true, 3, false, true, 7, false},    {true, true, 3, false, true, 8, true},
      {true, true, 1, false, true, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " changed " << c.changed << " blend " << c.blendFrames
                                    << " index " << c.blendIndex << " scene " << c.scene << " frame " << c.frame);
    FakeCompositionScene scene;
    scene.changed = c.changed;
    FrameInfo frame;
    frame.renderMode = 3;
    frame.renderMode = c.mode;
    frame.blendFrames = c.blendFrames;
    frame.blendIndex = c.blendIndex;
    RenderOperationContext operation;
    operation.scene = c.scene ? &scene : nullptr;
    operation.frameInfo = c.frame ? &frame : nullptr;
    EXPECT_EQ(operation.canSkipRender(), c.skip);
  }
}

// A composer on a clock the test moves, composing a still or changed scene in the blending mode;
// step(ms) moves the clock and returns the frame's blend index.
struct BlendClock {
  // Declared before the composer, whose clock callback reads it through this object's address. An
  // instance must stay where it was built, since a copied or moved composer would go on reading
  // the old object.
  std::int64_t nowNs = 0;
  RenderOutputComposer composer{[this] { return nowNs; }};
  FakeCompositionScene scene;
  FrameInfo frame;
  RenderOperationContext context;

  BlendClock() {
    frame.renderMode = 3;
    frame.blendFrames = true;
    context.scene = &scene;
    context.frameInfo = &frame;
  }
  // Returns references, so that the structured bindings in the tests name the members themselves
  // and an assignment changes what the next step sees.
  std::tuple<RenderOutputComposer&, FakeCompositionScene&, FrameInfo&> parts() { return {composer, scene, frame}; }
  std::int32_t step(std::int64_t ms) {
    // Milliseconds to nanoseconds: 16 adds 16,000,000. The clock moves first, so the operation
    // that begins next already sees the new time.
    nowNs += ms * 1000000;
    composer.beginRenderOperation(context);
    return frame.blendIndex;
  }
};

TEST_F(RenderOutputComposerTest, BlendIndexTimelineWithInjectedClock) {
  BlendClock clock;
  auto [composer, scene, frame] = clock.parts();
  const auto step = [&clock](std::int64_t ms) { return clock.step(ms); };
  // Still for less than a second: the index waits at -1.
  EXPECT_EQ(step(0), -1);
  EXPECT_EQ(step(500), -1);
  EXPECT_EQ(step(499), -1);
  // Then one step per frame up to 8, where it rests and rendering stops.
  for (int expected = 0; expected <= 8; ++expected) {
    // The steps so far add up to 0 + 500 + 499 = 999 ms. The first pass adds the missing
    // millisecond and gives 0; the eight passes after it raise the index by one per 16 ms frame.
    EXPECT_EQ(step(expected == 0 ? 1 : 16), expected);
  }
  EXPECT_EQ(step(16), 8);
  EXPECT_TRUE(composer.getOperation().canSkipRender());
  // A change returns it to -1 and restarts the second.
  scene.changed = true;
  EXPECT_EQ(step(16), -1);
  scene.changed = false;
  // The wait is measured from the changed frame: 999 ms later the index is still -1, and one more
  // millisecond gives 0.
  EXPECT_EQ(step(999), -1);
  EXPECT_EQ(step(1), 0);
  // The deferred debug mode keeps restarting it.
  frame.renderMode = 2;
  // Five seconds would be ample for a still scene, but a frame in mode 2 counts like a change, so
  // the 999 ms below are measured from this frame.
  EXPECT_EQ(step(5000), -1);
  frame.renderMode = 3;
  EXPECT_EQ(step(999), -1);
  EXPECT_EQ(step(1), 0);
  // Blending off: always -1.
  frame.blendFrames = false;
  EXPECT_EQ(step(5000), -1);
}

// The grace period decides how long a still scene waits before frames merge; 0 merges at once.
TEST_F(RenderOutputComposerTest, GracePeriodSetsTheWaitBeforeMerging) {
  BlendClock clock;
  auto [composer, scene, frame] = clock.parts();
  const auto step = [&clock](std::int64_t ms) { return clock.step(ms); };
  EXPECT_EQ(composer.getGracePeriod(), RenderOutputComposer::kDefaultGracePeriod);
  ASSERT_TRUE(composer.setGracePeriod(3000));
  scene.changed = true;
  EXPECT_EQ(step(0), -1);
  scene.changed = false;
  EXPECT_EQ(step(2999), -1) << "a second is no longer enough";
  EXPECT_EQ(step(1), 0);

  ASSERT_TRUE(composer.setGracePeriod(0));
  scene.changed = true;
  // Even with no wait the changed frame itself gives -1. The still frame after it gives 0 although
  // the clock has not moved.
  EXPECT_EQ(step(16), -1);
  scene.changed = false;
  EXPECT_EQ(step(0), 0) << "no wait at all";

  kalvo::test::LogCapture log;
  // A negative period is refused: the call returns false, logs the value and leaves the 0 set
  // above in force.
  EXPECT_FALSE(composer.setGracePeriod(-1000));
  EXPECT_EQ(composer.getGracePeriod(), 0);
  EXPECT_TRUE(log.contains("[RenderOutputComposer] Ignored negative render-result grace period -1000 ms"));
}

TEST(PlanarRenderCompositionTest, OverscanRenderSizeAndClip) {
  // Overscan enlarges the rendered image, and the clip marks the viewport inside it as fractions.
  // Ten percent of 1000 x 500 adds 100 and 50 pixels in total, half of them on each side, so the
  // visible part starts at 50/1100 and 25/550 and covers 1000/1100 and 500/550.
  shared::ViewportSettings viewport;
  viewport.width = 1000;
  viewport.height = 500;
  viewport.overscanPercent = {10, 10};
  const PlanarRenderSize size = PlanarRenderComposition::computeRenderSize(viewport);
  EXPECT_EQ(size.overscanWidth, 100);
  EXPECT_EQ(size.overscanHeight, 50);
  EXPECT_EQ(size.renderWidth, 1100);
  EXPECT_EQ(size.renderHeight, 550);
  EXPECT_TRUE(size.clip.isEnabled);
  EXPECT_FLOAT_EQ(size.clip.offset[0], 50.0f / 1100.0f);
  EXPECT_FLOAT_EQ(size.clip.offset[1], 25.0f / 550.0f);
  EXPECT_FLOAT_EQ(size.clip.scale[0], 1000.0f / 1100.0f);
  EXPECT_FLOAT_EQ(size.clip.scale[1], 500.0f / 550.0f);

  viewport.overscanPercent = {0, 0};
  const PlanarRenderSize plain = PlanarRenderComposition::computeRenderSize(viewport);
  EXPECT_EQ(plain.renderWidth, 1000);
  EXPECT_EQ(plain.renderHeight, 500);
  EXPECT_FALSE(plain.clip.isEnabled);
  EXPECT_EQ(plain.clip, OperationClip{});
}

TEST(CubicRenderCompositionTest, FaceMaskTable) {
  struct Case {
    const char* name;
    bool clipLat;
    glm::vec2 lat;
    bool clipLong;
    glm::vec2 lon;
    std::uint32_t mask;
  };
  // Bit i of the mask selects face i, bit 0 being the rightmost. The equator band keeps the side
  // faces 0, 1, 4 and 5; the front longitudes keep side face 5 and both polar faces 2 and 3.
  // Clipping both ways keeps what the two masks share: 0b110011 and 0b101100 give 0b100000. A band
  // from 0.9 starts above pi/4, about 0.785, the highest latitude a side face reaches, so one
  // polar face remains. Empty ranges and ranges wholly past pi/2 or pi give 0.
  const Case cases[] = {
      {"no clip", false, {}, false, {}, 63},
      {"equator band", true, {-0.3f, 0.3f}, false, {}, 0b110011},
      {"high band", true, {0.9f, 1.2f}, false, {}, 0b001000},
      {"low band", true, {-1.2f, -0.9f}, false, {}, 0b000100},
      {"north from the equator", true, {0.0f, 1.5f}, false, {}, 0b111011},
      {"empty latitude", true, {0.5f, 0.5f}, false, {}, 0},
      {"latitude above the pole", true, {1.6f, 2.0f}, false, {}, 0},
      {"front half longitude", false, {}, true, {-0.5f, 0.5f}, 0b101100},
      {"right quarter", false, {}, true, {0.8f, 2.3f}, 0b001110},
      {"left quarter", false, {}, true, {-2.3f, -0.8f}, 0b001101},
      {"behind", false, {}, true, {2.5f, 3.1f}, 0b011100},
      {"empty longitude", false, {}, true, {1.0f, 1.0f}, 0},
      {"longitude past pi", false, {}, true, {3.2f, 4.0f}, 0},
      {"longitude ignored for polar bands", true, {0.9f, 1.2f}, true, {-0.5f, 0.5f}, 0b001000},
      {"both bands", true, {-0.3f, 0.3f}, true, {-0.5f, 0.5f}, 0b100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shared::CameraSettings camera{quillo::data::Identifier{}};
    camera.clipLatitude = c.clipLat;
    camera.latitudeRange = c.lat;
    camera.clipLongitude = c.clipLong;
    camera.longitudeRange = c.lon;
    EXPECT_EQ(CubicRenderComposition::computeFaceMask(camera), c.mask);
  }
}

TEST(CubicRenderCompositionTest, FaceResolutionPerLayout) {
  struct Case {
    int width, height, layout;
    bool square;
    glm::ivec2 face;
  };
  // Layout 0 divides the image into 2 x 1 cells, 1 into 4 x 3, 2 into 3 x 2 and 3 into 6 x 1; 7
  // and -1 give the whole image to one face. Division rounds up: 1001 x 301 in layout 1 gives 251
  // x 101. A square face takes the longer side, so 167 x 200 becomes 200 x 200.
  const Case cases[] = {
      {2048, 1024, 0, true, {1024, 1024}}, {2048, 1024, 0, false, {1024, 1024}},
      {2000, 600, 0, false, {1000, 600}},  {2000, 600, 0, true, {1000, 1000}},
      {4000, 3000, 1, false, {1000, 1000}}, {1001, 301, 1, false, {251, 101}},
      {900, 400, 2, false, {300, 200}},     {1000, 200, 3, false, {167, 200}},
      {1000, 200, 3, true, {200, 200}},     {640, 480, 7, false, {640, 480}},
      {640, 480, -1, true, {640, 640}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " layout " << c.layout << " square " << c.square);
    EXPECT_EQ(CubicRenderComposition::computeFaceResolution(c.width, c.height, c.layout, c.square), c.face);
  }
}

// The equirectangular shaders turn directions into face coordinates with the face rotations
// written out; they must be the rotations the face cameras render with.
TEST(CubicRenderCompositionTest, FaceMatricesAimEachFaceAtItsDirection) {
  const glm::vec3 cameraDirections[6] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto toFace = [](int face, glm::vec3 d) {
    switch (face) {
      case 0: return glm::vec3(-d.z, d.y, d.x);
      case 1: return glm::vec3(d.z, d.y, -d.x);
      case 2: return glm::vec3(d.x, d.z, -d.y);
      case 3: return glm::vec3(d.x, -d.z, d.y);
      case 4: return glm::vec3(-d.x, d.y, -d.z);
      default: return d;
    }
  };
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    const glm::mat4 m = quillo::cg::getCubeFaceMatrix(face).value();
    const glm::vec3 onAxis = glm::vec3(m * glm::vec4(cameraDirections[face], 0.0f));
    EXPECT_NEAR(onAxis.z, -1.0f, 1e-5f);
    // The axis alone cannot reveal a face rolled about its own view direction; these off-axis
    // vectors can.
    for (const glm::vec3 d : {glm::vec3(0.3f, -0.2f, 0.9f), glm::vec3(-0.7f, 0.5f, 0.1f)}) {
      const glm::vec3 expected = toFace(face, d);
      const glm::vec3 actual = glm::vec3(m * glm::vec4(d, 0.0f));
      EXPECT_NEAR(actual.x, expected.x, 1e-5f);
      EXPECT_NEAR(actual.y, expected.y, 1e-5f);
      EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    }
  }
}

TEST(CubicRenderCompositionTest, LayoutCellsAndMirroring) {
  EXPECT_EQ(CubicRenderComposition::layoutCell(1, 3).column, 1);
  EXPECT_EQ(CubicRenderComposition::layoutCell(1, 3).row, 0);
  EXPECT_EQ(CubicRenderComposition::layoutCell(2, 0).columns, 3);
  EXPECT_EQ(CubicRenderComposition::layoutCell(3, 5).column, 5);
  for (int face = 0; face < 6; ++face) {
    // Faces 2 and 3 look up and down and are mirrored vertically, the four side faces
    // horizontally.
    const bool vertical = face == 2 || face == 3;
    EXPECT_EQ(CubicRenderComposition::layoutCell(3, face).flipY, vertical);
    EXPECT_EQ(CubicRenderComposition::layoutCell(3, face).flipX, !vertical);
    EXPECT_FALSE(CubicRenderComposition::layoutCell(1, face).flipX || CubicRenderComposition::layoutCell(2, face).flipY);
  }
  EXPECT_EQ(CubicRenderComposition::layoutCell(9, 2).columns, 1);
}

}  // namespace
}  // namespace pryden
