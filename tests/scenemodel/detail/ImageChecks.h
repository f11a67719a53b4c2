#pragma once

#include <gtest/gtest.h>

#include "base/cg/Image.h"

namespace pryden::shared::test {

// Expects the metrics that describe an image's pixels (not its name, depth or bytes) to match.
inline void expectSameMetrics(const quillo::cg::Image& actual, const quillo::cg::Image& expected) {
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.bitsPerPixel, expected.bitsPerPixel);
  EXPECT_EQ(actual.channelCount, expected.channelCount);
  EXPECT_EQ(actual.imageDataType, expected.imageDataType);
  EXPECT_EQ(actual.colorSpace, expected.colorSpace);
  EXPECT_EQ(actual.gamma, expected.gamma);
  EXPECT_EQ(actual.isRgbInversed, expected.isRgbInversed);
}

}  // namespace pryden::shared::test
