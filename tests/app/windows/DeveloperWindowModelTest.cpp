/*
 * Checks the values and texts that a developer window displays: whether it is shown, its frame
 * timings, its information lines and the controls of its render mode section. FrameTimingStats is
 * the one type here that carries state: update takes a frame's pass times together with the
 * interface's own time, and lines formats what was last taken. The remaining helpers are called
 * with plain arguments, and several tests probe them just inside and just outside their ranges.
 */
#include "app/windows/DeveloperWindowModel.h"

#include <gtest/gtest.h>

#include "settings/SettingsManager.h"

namespace pryden {
namespace {

TEST(DeveloperWindowModelTest, ShownOnlyInTheDebugContextWithTheDebugUiOn) {
  struct Case {
    std::optional<std::int32_t> debugContext;
    std::optional<bool> enableDebugUi;
    bool isShown;
  };
  // The window needs DebugContext to be exactly 1. EnableDebugUi can only hide it: when unset it
  // counts as on, as the second row shows, but setting it to true does not help with context 0 or
  // 2.
  const Case cases[] = {{std::nullopt, std::nullopt, false}, {1, std::nullopt, true}, {1, false, false},
                        {0, true, false},                    {2, true, false},       {1, true, true}};
  for (const Case& c : cases) {
    SettingsManager settings;
    // An empty optional leaves the setting unwritten, so the row tests the default and not a
    // stored value.
    if (c.debugContext) {
      settings.setInt("DebugContext", *c.debugContext);
    }
    if (c.enableDebugUi) {
      settings.setBool("EnableDebugUi", *c.enableDebugUi);
    }
    EXPECT_EQ(isDeveloperUiEnabled(settings), c.isShown)
        << "DebugContext " << c.debugContext.value_or(-99) << " EnableDebugUi " << c.enableDebugUi.value_or(false);
  }
}

// Builds a frame from pass times and a swap time, both in nanoseconds; the swap time goes into
// gpuTime.
FrameInfo frameWith(std::map<std::string, std::uint64_t> passes, std::uint64_t swap) {
  FrameInfo frame;
  frame.passTimings = std::move(passes);
  frame.gpuTime = swap;
  return frame;
}

TEST(DeveloperWindowModelTest, TimingLinesSortSlowestFirstWithTheirShares) {
  FrameTimingStats stats;
  // The interface's 2,000,000 ns join the passes as "ui", so the GPU total is 3 + 5 + 2 = 10 ms
  // and lights takes 5 / 10 = 50%. The swap time of 1,500,999 ns is cut to 1.500 ms, which makes
  // the overall total 11.500 ms. Swap latency has no part in the shares.
  stats.update(frameWith({{"gbuffer", 3'000'000}, {"lights", 5'000'000}}, 1'500'999), 2'000'000, true);
  const std::vector<std::string> expected = {"11.500 ms CPU + GPU Total", "10.000 ms GPU Total",
                                             "1.500 ms CPU Swap-Latency",  "(50.00%) 5.000 ms lights",
                                             "(30.00%) 3.000 ms gbuffer", "(20.00%) 2.000 ms ui"};
  EXPECT_EQ(stats.lines(), expected);
}

TEST(DeveloperWindowModelTest, TimingsFreezeWhileNotUpdating) {
  FrameTimingStats stats;
  stats.update(frameWith({{"a", 1'000'000}}, 0), 0, true);
  const std::vector<std::string> before = stats.lines();
  // With the last argument false the frame is ignored as a whole: neither the new pass, the swap
  // time nor the interface time may show up.
  stats.update(frameWith({{"b", 9'000'000}}, 7'000'000), 5, false);
  EXPECT_EQ(stats.lines(), before);
  EXPECT_EQ(stats.passTimes().count("b"), 0u);
}

TEST(DeveloperWindowModelTest, ASinglePassHasTheWholeShare) {
  FrameTimingStats stats;
  FrameInfo frame;
  stats.update(frame, 250'000, true);  // only the interface's own entry
  EXPECT_EQ(stats.lines().back(), "(100.00%) 0.250 ms ui");
}

TEST(DeveloperWindowModelTest, MillisecondsDropTheSubMicrosecondPart) {
  // Nanoseconds are first cut to whole microseconds: 1999 ns becomes 1 µs and so 0.001 ms, while
  // 999 ns becomes 0.
  EXPECT_DOUBLE_EQ(millisecondsOf(1999), 0.001);
  EXPECT_DOUBLE_EQ(millisecondsOf(999), 0.0);
}

TEST(DeveloperWindowModelTest, InformationLinesWithAndWithoutASequence) {
  DeveloperInfoInputs in;
  in.windowWidth = 1280, in.windowHeight = 720, in.framebufferWidth = 1280, in.framebufferHeight = 700;
  in.requestedWidth = 1920, in.requestedHeight = 1080, in.imageBpp = 8, in.outputColorProfile = 1;
  in.sceneName = "50% grey";
  in.opaqueRendered = 12, in.opaqueCulled = 3;
  std::vector<std::string> expected = {"Window: [1280, 720]", "Framebuffer: [1280, 700]",
                                       "Requested: [1920, 1080], Depth: 8-bit, Profile: 1",
                                       "Current Scene: 50% grey [None]", "Opaque Rendered: 12 Culled: 3"};
  EXPECT_EQ(developerInfoLines(in), expected);
  // The sequence lines are appended after the others, so the earlier expectation is extended here
  // and not rebuilt.
  in.isFrameSequenceEnabled = true, in.frameStart = 1, in.frameEnd = 90, in.frameSteps = 2;
  in.absoluteFrame = 11, in.relativeFrame = 10;
  expected.insert(expected.end(), {"Sequence Rendering:", "From / To / Steps: [1, 90, 2]",
                                   "Absolute / Relative Frame: [11, 10]"});
  EXPECT_EQ(developerInfoLines(in), expected);
}

TEST(DeveloperWindowModelTest, RenderModeSectionControlsPerMode) {
  struct Case {
    std::int32_t mode;
    std::int32_t selectedTexture;
    std::int32_t framebufferIndex;
    bool shown, cacheView, details, framebuffers, exports, channels;
  };
  // Two live textures, three debug buffers.
  const Case cases[] = {
      {0, 1, 0, true, true, true, false, false, true},   {0, 2, 0, true, true, false, false, false, true},
      {1, 0, 3, true, false, false, false, false, false}, {2, 0, 2, true, false, false, true, false, true},
      {3, 0, -1, true, false, false, false, false, false}, {4, 0, 0, true, false, false, false, true, false},
      {5, 0, 0, false, false, false, false, false, false}, {-1, 0, 0, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const RenderModeSection s = renderModeSection(c.mode, c.selectedTexture, 2, c.framebufferIndex, 3);
    EXPECT_EQ(s.isShown, c.shown);
    EXPECT_EQ(s.hasTextureCacheView, c.cacheView);
    EXPECT_EQ(s.hasTextureDetails, c.details);
    EXPECT_EQ(s.hasFramebufferCombo, c.framebuffers);
    EXPECT_EQ(s.hasExportCombo, c.exports);
    EXPECT_EQ(s.hasChannelCombos, c.channels);
  }
  // The header keeps one identity whatever the mode, so it stays open across a switch.
  EXPECT_EQ(renderModeSection(2, 0, 0, 0, 0).headerLabel, "RenderDeferred###dev_render_mode");
  EXPECT_EQ(renderModeSection(3, 0, 0, 0, 0).headerLabel, "RenderResult###dev_render_mode");
}

TEST(DeveloperWindowModelTest, CacheLinesAndColourSpaces) {
  EXPECT_EQ(imageInfoLine(64, 32, 0, 4, 32), "[ w: 64, h: 32 #channels: 4 bpp: 32]");
  // A depth of 8 adds the "d:" part, which the line above leaves out for a depth of 0.
  EXPECT_EQ(imageInfoLine(16, 16, 8, 1, 16), "[ w: 16, h: 16 d: 8 #channels: 1 bpp: 16]");
  const char* spaces[] = {"SRC Profile", "Linear", "sRGB", "Custom Profile", ""};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(colorSpaceToString(i), spaces[i]);
  }
  EXPECT_EQ(colorSpaceToString(-1), "");
}

TEST(DeveloperWindowModelTest, GracePeriodAndOmniFaceAndDebugRayBounds) {
  // The period is rounded to the nearest second, with halves going up: 1500 gives 2 and 1499 gives
  // 1.
  EXPECT_EQ(gracePeriodSeconds(1000), 1);
  EXPECT_EQ(gracePeriodSeconds(1500), 2);
  EXPECT_EQ(gracePeriodSeconds(1499), 1);

  // Items are the faces shifted by one, because item 0 stands for face -1: face 5 is item 6, and
  // item 6 leads back to face 5.
  EXPECT_EQ(omniFaceItem(-1), 0);
  EXPECT_STREQ(omniFaceItems[omniFaceItem(5)], "Back (+Z)");
  EXPECT_EQ(omniFaceOfItem(0), -1);
  EXPECT_EQ(omniFaceOfItem(6), 5);

  EXPECT_FALSE(hasDebugRayControls(-1));
  EXPECT_FALSE(hasDebugRayControls(0));
  // The valid range is -1 to count - 1, so 10 of 4 rays becomes 3 and -5 becomes -1. A count of -1
  // leaves only -1.
  EXPECT_EQ(clampDebugRay(3, -1), -1);
  EXPECT_EQ(clampDebugRay(10, 4), 3);
  EXPECT_EQ(clampDebugRay(-5, 4), -1);
  EXPECT_EQ(clampDebugRay(2, 4), 2);
}

}  // namespace
}  // namespace pryden
