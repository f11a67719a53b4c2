/*
 * Checks the pixel buffers a renderer writes into, first alone and then as owned by a render
 * object. A line handed to a buffer is either taken, converted to floats and listed, or refused
 * with a logged reason and no pixel touched. The render object hands out buffers by type and
 * index, gives named ones ids of its own, and refuses allocations in the same logged way. Nearly
 * every check pairs a return value with the log or the stored state, so a silent failure would
 * show.
 */
#include "host/render/VPBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/RenderObject.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

TEST(VPBufferTest, SetLineAcceptsLinesInsideAndRefusesTheRest) {
  // Sixteen floats are four pixels of four channels, a whole row of the buffer below. The value
  // 1.5 is above 1 on purpose: float lines are stored without clamping.
  const std::vector<Float32> floats = {0.5f, 0.25f, 1.5f, 1.0f, 0.0f, 0.125f, 0.0f, 0.0f, 1, 1, 1, 1, 2, 2, 2, 2};
  // Integer samples are divided by their largest value: 65535 reads back as 1.0 and 32768 as 32768
  // / 65535.
  const std::vector<UInt16> shorts = {65535, 0, 32768, 65535, 0, 0, 0, 0};
  // In bytes the divisor is 255, so 51 reads back as 0.2.
  const std::vector<UChar> bytes = {255, 51, 0, 255, 102, 0, 0, 0};
  struct Case {
    const char* what;
    Int32 x, y, count;
    const void* data;
    Int32 bitDepth;
    bool accepted;
  };
  // The buffer is 4 wide and 3 high. Column 2 with two pixels ends exactly at the edge and is
  // taken; column 3 with two would end at 5 and is refused whole, not cut short.
  const Case cases[] = {
      {"a whole row in floats", 0, 0, 4, floats.data(), 32, true},
      {"the last two pixels of the last row in 16 bits", 2, 2, 2, shorts.data(), 16, true},
      {"the first two pixels of the middle row in bytes", 0, 1, 2, bytes.data(), 8, true},
      {"a row below the buffer", 0, 3, 1, floats.data(), 32, false},
      {"a negative row", 0, -1, 1, floats.data(), 32, false},
      {"a negative column", -1, 0, 2, floats.data(), 32, false},
      {"a column past the width", 4, 0, 1, floats.data(), 32, false},
      {"a run past the width", 3, 0, 2, floats.data(), 32, false},
      {"no pixels", 0, 0, 0, floats.data(), 32, false},
      {"no data", 0, 0, 1, nullptr, 32, false},
      {"another depth", 0, 0, 1, floats.data(), 24, false},
  };
  VPBuffer buffer(4, 3);
  EXPECT_EQ(buffer.GetBw(), 4);
  EXPECT_EQ(buffer.GetBh(), 3);
  // Counts the lines taken so far. The buffer's list must match after each case, so a refused line
  // cannot slip into it.
  std::size_t accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A capture made anew for each case keeps an earlier refusal's message from satisfying this
    // one.
    kalvo::test::LogCapture log;
    EXPECT_EQ(buffer.SetLine(c.x, c.y, c.count, c.data, c.bitDepth, true), c.accepted);
    if (c.accepted) {
      ++accepted;
      EXPECT_FALSE(log.contains("[Host] VPBuffer::SetLine"));
    } else {
      EXPECT_TRUE(log.contains("[Host] VPBuffer::SetLine")) << log.text();
    }
    EXPECT_EQ(buffer.lines().size(), accepted);
  }
  EXPECT_EQ(buffer.pixel(0, 0), (std::vector<Float32>{0.5f, 0.25f, 1.5f, 1.0f}));
  EXPECT_EQ(buffer.pixel(3, 0), (std::vector<Float32>{2, 2, 2, 2}));
  EXPECT_EQ(buffer.pixel(2, 2), (std::vector<Float32>{1.0f, 0.0f, 32768 / 65535.0f, 1.0f}));
  EXPECT_EQ(buffer.pixel(0, 1), (std::vector<Float32>{1.0f, 0.2f, 0.0f, 1.0f}));
  // What the refused lines would have written is not there.
  EXPECT_EQ(buffer.pixel(3, 1), (std::vector<Float32>{0, 0, 0, 0}));
  // The list holds accepted lines in call order, so index 1 is the 16-bit line.
  EXPECT_EQ(buffer.lines()[1].bitDepth, 16);
  EXPECT_TRUE(buffer.lines()[1].dithering);

  // A negative width becomes 0, which leaves no column a line could start in.
  VPBuffer empty(-1, 5);
  EXPECT_EQ(empty.GetBw(), 0);
  EXPECT_FALSE(empty.SetLine(0, 0, 1, floats.data(), 32, false));
}

TEST(VPBufferTest, AnOverrunningOrMalformedLineIsRefusedWithItsReasonAndWritesNothing) {
  // A value other than zero, so that anything written by mistake shows up in the pixel check at
  // the end.
  const std::vector<Float32> floats(16, 0.75f);
  struct Case {
    const char* what;
    Int32 x, count, bitDepth;
    const char* reason;
  };
  // The first case starts at -1 with two pixels and so would reach column 0. It is still refused,
  // not trimmed to the part inside.
  const Case cases[] = {
      {"a start left of the buffer", -1, 2, 32, "a negative start column"},
      {"no pixels", 0, 0, 32, "no pixels"},
      {"a negative count", 0, -3, 32, "no pixels"},
      {"depth 0", 0, 1, 0, "a bit depth other than 8, 16 or 32"},
      {"depth 64", 0, 1, 64, "a bit depth other than 8, 16 or 32"},
  };
  VPBuffer buffer(4, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kalvo::test::LogCapture log;
    const std::size_t before = buffer.refusals().size();
    EXPECT_FALSE(buffer.SetLine(c.x, 0, c.count, floats.data(), c.bitDepth, false));
    EXPECT_TRUE(log.contains(c.reason)) << log.text();
    // Checked with ASSERT because back() on an empty list is undefined.
    ASSERT_EQ(buffer.refusals().size(), before + 1);
    EXPECT_EQ(buffer.refusals().back().reason, c.reason);
    // The refusal keeps the line as it was asked for, including values such as a count of -3.
    EXPECT_EQ(buffer.refusals().back().line.x, c.x);
    EXPECT_EQ(buffer.refusals().back().line.count, c.count);
    EXPECT_EQ(buffer.refusals().back().line.bitDepth, c.bitDepth);
  }
  EXPECT_TRUE(buffer.lines().empty());
  // Reads back the eight pixels of the 4 x 2 buffer, four zero channels apiece, to show that no
  // refused line left a trace.
  for (Int32 y = 0; y < 2; ++y) {
    for (Int32 x = 0; x < 4; ++x) {
      EXPECT_EQ(buffer.pixel(x, y), (std::vector<Float32>{0, 0, 0, 0})) << x << ", " << y;
    }
  }
}

TEST(VPBufferTest, ABufferAnswersItsSizeDepthAndTheChannelsOfItsType) {
  struct Case {
    Int32 type;
    Int32 channels;
  };
  // Type 2 has no constant here and gets three channels, as a named buffer does.
  const Case cases[] = {{kVPBufferRgba, 4}, {kVPBufferDepth, 1}, {kVPBufferObject, 1}, {kVPBufferNamed, 3}, {2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(VPBufferChannels(c.type), c.channels);
    VPBuffer buffer(5, 3, c.type, 16);
    EXPECT_EQ(buffer.GetInfo(kVPGetInfoXResolution), 5);
    EXPECT_EQ(buffer.GetInfo(kVPGetInfoYResolution), 3);
    EXPECT_EQ(buffer.GetInfo(kVPGetInfoChannels), c.channels);
    // A query the buffer does not know answers 0.
    EXPECT_EQ(buffer.GetInfo(2), 0);
    EXPECT_EQ(buffer.GetBt(), 16);
  }
  // A line of a depth buffer carries one value a pixel, so a whole row of three holds three values
  // and the next row is left alone.
  VPBuffer depth(3, 2, kVPBufferDepth, 32);
  // Three values fill the row of three pixels. Counting four channels a pixel would read past the
  // end of this vector.
  const std::vector<Float32> row = {0.25f, 0.5f, 0.75f};
  ASSERT_TRUE(depth.SetLine(0, 0, 3, row.data(), 32, false));
  EXPECT_EQ(depth.pixel(2, 0), (std::vector<Float32>{0.75f}));
  EXPECT_EQ(depth.pixel(0, 1), (std::vector<Float32>{0.0f}));
}

TEST(RenderObjectTest, BuffersAreFoundByTypeAndIdAndNamedOnesGetIdsOfTheirOwn) {
  RenderObject render(6, 4);
  // Success answers 0 for index 0, and a refusal answers -1, so 0 must not be read as failure.
  EXPECT_EQ(render.AllocateBuffer(kVPBufferRgba, 0, 32, true), 0);
  EXPECT_EQ(render.AllocateBuffer(kVPBufferDepth, 0, 32, false), 0);
  // Named buffers share one type, so the id returned here is the only way to tell them apart
  // later. It is above 0 and differs for each name.
  const Int32 diffuse = render.AllocateNamedBuffer(kVPBufferNamed, "Diffuse", 16, true);
  const Int32 normal = render.AllocateNamedBuffer(kVPBufferNamed, "Normal", 32, true);
  EXPECT_GT(diffuse, 0);
  EXPECT_GT(normal, 0);
  EXPECT_NE(diffuse, normal);

  VPBuffer* rgba = render.GetBuffer(kVPBufferRgba, 0);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->GetBw(), 6);
  EXPECT_EQ(rgba->GetBh(), 4);
  EXPECT_EQ(rgba->GetInfo(kVPGetInfoChannels), 4);
  ASSERT_NE(render.GetBuffer(kVPBufferNamed, diffuse), nullptr);
  ASSERT_NE(render.GetBuffer(kVPBufferNamed, normal), nullptr);
  EXPECT_NE(render.GetBuffer(kVPBufferNamed, diffuse), render.GetBuffer(kVPBufferNamed, normal));
  EXPECT_EQ(render.GetBuffer(kVPBufferNamed, diffuse)->GetBt(), 16);
  EXPECT_EQ(render.GetBuffer(kVPBufferNamed, normal)->GetInfo(kVPGetInfoChannels), 3);
  EXPECT_NE(render.GetBuffer(kVPBufferDepth, 0), rgba);

  // What was not allocated is none: another type, another index, an id no named buffer has.
  EXPECT_EQ(render.GetBuffer(kVPBufferObject, 0), nullptr);
  EXPECT_EQ(render.GetBuffer(kVPBufferRgba, 1), nullptr);
  EXPECT_EQ(render.GetBuffer(kVPBufferNamed, normal + 1), nullptr);

  // Allocating a buffer it has answers the same buffer, with what was written kept.
  const std::vector<Float32> pixel = {1, 0, 0, 1};
  ASSERT_TRUE(rgba->SetLine(0, 0, 1, pixel.data(), 32, false));
  // A renderer may repeat an allocation without losing pixels: the pointer stays the same and the
  // red pixel written above is still there.
  EXPECT_EQ(render.AllocateBuffer(kVPBufferRgba, 0, 32, true), 0);
  EXPECT_EQ(render.GetBuffer(kVPBufferRgba, 0), rgba);
  EXPECT_EQ(rgba->pixel(0, 0), pixel);

  // Ids are per render object: another one starts its own.
  RenderObject other(2, 2);
  // The first named buffer of a new render object gets the same id as the first one of the other.
  // An id therefore means nothing without its render object, and the second id is unknown here.
  EXPECT_EQ(other.AllocateNamedBuffer(kVPBufferNamed, "Diffuse", 8, true), diffuse);
  EXPECT_EQ(other.GetBuffer(kVPBufferNamed, normal), nullptr);
}

TEST(RenderObjectTest, AllocationsItCannotServeAreRefusedAndLogged) {
  struct Case {
    const char* what;
    bool named;
    Int32 type, index, bitDepth;
    const char* reason;
  };
  // The reason for a named type asked for without a name points to the call to use instead. In the
  // named cases the index is not used.
  const Case cases[] = {
      {"depth 64", false, kVPBufferRgba, 0, 64, "a bit depth other than 8, 16 or 32"},
      {"a negative index", false, kVPBufferDepth, -1, 32, "a negative index"},
      {"a named type without a name", false, kVPBufferNamed, 0, 32, "AllocateNamedBuffer"},
      {"a named buffer of another type", true, kVPBufferRgba, 0, 32, "only type 111"},
      {"a named buffer of depth 0", true, kVPBufferNamed, 0, 0, "a bit depth other than 8, 16 or 32"},
  };
  RenderObject render(4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kalvo::test::LogCapture log;
    // Both ways of allocating report failure with the same -1, so one check serves the two.
    const Int32 id = c.named ? render.AllocateNamedBuffer(c.type, "Pass", c.bitDepth, true)
                             : render.AllocateBuffer(c.type, c.index, c.bitDepth, true);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(log.contains(c.reason)) << log.text();
  }
  // A refused allocation leaves no half-made buffer behind.
  EXPECT_TRUE(render.buffers().empty());
  kalvo::test::LogCapture log;
  // A render object without width can be made; it is the allocation that fails, since there would
  // be no pixels to hold.
  RenderObject empty(0, 4);
  EXPECT_EQ(empty.AllocateBuffer(kVPBufferRgba, 0, 32, true), -1);
  EXPECT_TRUE(log.contains("an image without pixels")) << log.text();
}

}  // namespace
}  // namespace kvhost
