#include "host/render/VPBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/LogCapture.h"

namespace kvhost {
namespace {

TEST(VPBufferTest, SetLineAcceptsLinesInsideAndRefusesTheRest) {
  const std::vector<Float32> floats = {0.5f, 0.25f, 1.5f, 1.0f, 0.0f, 0.125f, 0.0f, 0.0f, 1, 1, 1, 1, 2, 2, 2, 2};
  const std::vector<UInt16> shorts = {65535, 0, 32768, 65535, 0, 0, 0, 0};
  const std::vector<UChar> bytes = {255, 51, 0, 255, 102, 0, 0, 0};
  struct Case {
    const char* what;
    Int32 x, y, count;
    const void* data;
    Int32 bitDepth;
    bool accepted;
  };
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
  std::size_t accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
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
  EXPECT_EQ(buffer.lines()[1].bitDepth, 16);
  EXPECT_TRUE(buffer.lines()[1].dithering);

  VPBuffer empty(-1, 5);
  EXPECT_EQ(empty.GetBw(), 0);
  EXPECT_FALSE(empty.SetLine(0, 0, 1, floats.data(), 32, false));
}

}  // namespace
}  // namespace kvhost
