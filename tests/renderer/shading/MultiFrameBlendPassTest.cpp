/*
 * Checks the static helpers that give a sample's blend weight and the finish label's text; neither
 * needs a GL context.
 */
#include "renderer/shading/MultiFrameBlendPass.h"

#include <string>

#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(MultiFrameBlendPassTest, WeightsAndLabelsFollowTheSuperSamplingSwitch) {
  struct Case {
    bool isSuperSampling;
    int count;
    float weight;
  };
  // The count matters only with super-sampling on: 4 gives 1 / 4, while 0 gives 1.0 and not an
  // infinite weight.
  for (const Case& c : {Case{false, 1, 1.0f}, Case{false, 8, 1.0f}, Case{true, 4, 0.25f}, Case{true, 3, 1.0f / 3.0f},
                        Case{true, 0, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.isSuperSampling) + " " + std::to_string(c.count));
    EXPECT_FLOAT_EQ(MultiFrameBlendPass::sampleWeight(c.isSuperSampling, c.count), c.weight);
  }
  EXPECT_EQ(MultiFrameBlendPass::finishLabel(false, 0), "Finish Scene-Render SingleFrame");
  EXPECT_EQ(MultiFrameBlendPass::finishLabel(true, 3), "Finish Scene-Render MultiFrame: #3");
}

}  // namespace
}  // namespace pryden
