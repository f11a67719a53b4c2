/*
 * Exercises the render-side data a video post reads: a frame's objects, an object's texture
 * entries, and the picture size, progress, break and skip state. The entries refer to nodes that a
 * DocumentBuilder makes and do not keep them alive, so freeing a node has to turn the stored link
 * into null. Each test builds its own data, and the fixture resets the host around it, so the
 * tests can run in any order.
 */
#include "host/render/VolumeData.h"

#include <gtest/gtest.h>

#include <cmath>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/threads/BaseThread.h"

namespace kvhost {
namespace {

using VolumeDataTest = test::HostTest;
using namespace fixtures;

TEST_F(VolumeDataTest, FrameObjectsWithSourceInstanceAndMotion) {
  DocumentBuilder doc;
  BaseObject* source = doc.addObject(kObjectPolygon, "Source");
  BaseObject* instance = doc.addObject(kObjectInstance, "Instance");
  const Matrix motion(Vector(0, 0, 1), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  VolumeData frame;
  frame.addObject(FrameObject(source, nullptr, Matrix()));
  frame.addObject(FrameObject(source, instance, motion));
  ASSERT_EQ(frame.GetObjCount(), 2);
  EXPECT_EQ(frame.GetObj(0)->GetSourceObject(), source);
  EXPECT_EQ(frame.GetObj(0)->GetInstanceObject(), nullptr);
  EXPECT_EQ(frame.GetObj(1)->GetInstanceObject(), instance);
  EXPECT_EQ(frame.GetObj(1)->GetMotionMatrix(), motion);
  // With two objects the valid indices are 0 and 1; an index past either end gives null.
  EXPECT_EQ(frame.GetObj(2), nullptr);
  EXPECT_EQ(frame.GetObj(-1), nullptr);

  // Just the link to the instance goes: entry 1 must stay in the frame, or the call through
  // GetObj(1) would go through null.
  BaseObject::Free(instance);
  EXPECT_EQ(frame.GetObj(1)->GetInstanceObject(), nullptr);  // a freed object is none
}

TEST_F(VolumeDataTest, TextureEntriesNameTheirTagsUntilTheTagsAreFreed) {
  DocumentBuilder doc;
  BaseObject* source = doc.addObject(kObjectPolygon, "Source");
  BaseTag* first = doc.addTextureTag(*source, nullptr);
  BaseTag* second = doc.addTextureTag(*source, nullptr, "Front");
  FrameObject object(source, nullptr, Matrix());
  object.addTextureTag(first);
  object.addTextureTag(second);
  ASSERT_EQ(object.GetTextureCount(), 2);
  EXPECT_EQ(object.GetTextureTag(0), first);
  EXPECT_EQ(object.GetTextureTag(1), second);
  EXPECT_EQ(object.GetTextureTag(2), nullptr);
  EXPECT_EQ(object.GetTextureTag(-1), nullptr);
  BaseTag::Free(first);
  // The freed tag leaves an empty slot behind, so the second tag keeps index 1 and does not move
  // up.
  EXPECT_EQ(object.GetTextureTag(0), nullptr);
  EXPECT_EQ(object.GetTextureTag(1), second);
}

TEST_F(VolumeDataTest, TheRenderSideRegionProgressBreakAndSkipsAreKept) {
  VolumeData data;
  // The four region edges all differ, so a mixed-up pair would show.
  data.setRenderParameters({64, 32, {8, 4, 55, 27}});
  EXPECT_EQ(data.GetRenderParameters().width, 64);
  EXPECT_EQ(data.GetRenderParameters().height, 32);
  EXPECT_EQ(data.GetRenderRegion(), (RenderRegion{8, 4, 55, 27}));

  data.SetRenderProgress("Sending", 0.25);
  // Fractions are held to 0 to 1: 1.5 becomes 1 and -1 becomes 0. NaN needs its own case, since it
  // compares false with both bounds, and ends as 0.
  data.SetRenderProgress("Past the end", 1.5);
  data.SetRenderProgress("Before the start", -1.0);
  data.SetRenderProgress("Not a number", std::nan(""));
  const auto progress = data.progress();
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[0].text, String("Sending"));
  EXPECT_EQ(progress[0].fraction, 0.25);
  EXPECT_EQ(progress[1].fraction, 1.0);
  EXPECT_EQ(progress[2].fraction, 0.0);
  EXPECT_EQ(progress[3].fraction, 0.0);

  // The break test follows the render thread's break, and a test can raise it on the data itself.
  BaseThread thread("Render");
  data.setRenderThread(&thread);
  EXPECT_FALSE(data.TestBreak());
  thread.requestBreak();
  EXPECT_TRUE(data.TestBreak());
  thread.clearBreak();
  EXPECT_FALSE(data.TestBreak());
  // The thread's break is cleared at this point, so the data's own request alone must make the
  // test true.
  data.requestBreak();
  EXPECT_TRUE(data.TestBreak());

  data.startFrame();
  EXPECT_FALSE(data.skippedThisFrame());
  // Two skips in one frame set the frame's flag once but count as two; the next startFrame clears
  // the flag and leaves the count.
  data.SkipRenderProcess();
  data.SkipRenderProcess();
  EXPECT_TRUE(data.skippedThisFrame());
  data.startFrame();
  EXPECT_FALSE(data.skippedThisFrame());
  EXPECT_EQ(data.skipCount(), 2);
}

}  // namespace
}  // namespace kvhost
