/*
 * Checks how a frame turns its supersampling settings into sample positions, a weight and a
 * per-sample jitter. The generator is looked up in a static registry under kAntialiasingGenerator,
 * so the fixture registers one before each test and releases it afterwards. Some tests register a
 * fixed generator over it to see how the frame treats an answer that differs from the request.
 */
#include "renderer/core/FrameSampling.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cg/SampleGenerator2d.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

// Answers a fixed pattern whatever the count, so the frame's handling of the answer shows.
class FixedGenerator : public quillo::cg::SampleGenerator2d {
public:
  explicit FixedGenerator(std::vector<glm::vec2> samples) : m_samples(std::move(samples)) {}
  std::vector<glm::vec2> getSamples(std::int32_t) override { return m_samples; }

private:
  std::vector<glm::vec2> m_samples;
};

class FrameSamplingTest : public ::testing::Test {
protected:
  void SetUp() override {
    quillo::cg::SampleGenerator2d::registerGenerator(kAntialiasingGenerator,
                                                     std::make_unique<quillo::cg::RotatedGrid2dSampleGenerator>());
  }
  // The registry is static and outlives the fixture, so a generator left in it would leak into the
  // next test.
  void TearDown() override { quillo::cg::SampleGenerator2d::releaseGenerators(); }

  shared::RenderSettings settings{quillo::data::Identifier()};
};

// Switched off, the pass count is ignored: 16 passes still request 1. Switched on, counts below
// one are raised to one.
TEST_F(FrameSamplingTest, SampleCountsAndWeights) {
  struct Case {
    const char* name;
    bool enabled;
    std::int32_t passes;
    std::int32_t requested;
  };
  const Case cases[] = {
      {"off", false, 16, 1}, {"one", true, 1, 1}, {"zero raised to one", true, 0, 1},
      {"negative raised to one", true, -5, 1}, {"four", true, 4, 4}, {"sixteen", true, 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.superSamplingEnabled = c.enabled;
    settings.superSamplingPasses = c.passes;
    const auto set = buildFrameSampleSet(&settings);
    EXPECT_EQ(set.requestedCount, c.requested);
    // Asserted before the division below, which needs at least one sample.
    ASSERT_FALSE(set.samples.empty());
    EXPECT_FLOAT_EQ(set.weight, 1.0f / static_cast<float>(set.samples.size()));
    if (!c.enabled) {
      ASSERT_EQ(set.samples.size(), 1u);
      EXPECT_EQ(set.samples[0], glm::vec2(0.0f));
      EXPECT_FLOAT_EQ(set.weight, 1.0f);
    }
  }
}

// Sample coordinates span -1 to 1 on each axis, not 0 to 1.
TEST_F(FrameSamplingTest, RotatedGridSamplesAreDistinctAndInsideTheSquare) {
  settings.superSamplingEnabled = true;
  settings.superSamplingPasses = 4;
  const auto set = buildFrameSampleSet(&settings);
  ASSERT_GE(set.samples.size(), 2u);
  for (std::size_t i = 0; i < set.samples.size(); ++i) {
    EXPECT_LE(std::abs(set.samples[i].x), 1.0f);
    EXPECT_LE(std::abs(set.samples[i].y), 1.0f);
    // Compares each sample with the earlier ones only, which covers each pair once.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(set.samples[i], set.samples[j]);
    }
  }
}

// Eight samples are requested and none come back; the frame must still render once, at the centre
// with full weight.
TEST_F(FrameSamplingTest, GeneratorWithoutSamplesFallsBackToTheCentre) {
  quillo::cg::SampleGenerator2d::registerGenerator(kAntialiasingGenerator,
                                                   std::make_unique<FixedGenerator>(std::vector<glm::vec2>{}));
  settings.superSamplingEnabled = true;
  settings.superSamplingPasses = 8;
  const auto set = buildFrameSampleSet(&settings);
  ASSERT_EQ(set.samples.size(), 1u);
  EXPECT_EQ(set.samples[0], glm::vec2(0.0f));
  EXPECT_FLOAT_EQ(set.weight, 1.0f);
}

// Five are requested and two returned, so the weight is 1/2, not 1/5; the weights of the rendered
// samples still add up to one.
TEST_F(FrameSamplingTest, WeightFollowsTheReturnedCountNotTheRequest) {
  quillo::cg::SampleGenerator2d::registerGenerator(
      kAntialiasingGenerator, std::make_unique<FixedGenerator>(std::vector<glm::vec2>{{0.5f, 0.5f}, {-0.5f, -0.5f}}));
  settings.superSamplingEnabled = true;
  settings.superSamplingPasses = 5;
  const auto set = buildFrameSampleSet(&settings);
  EXPECT_EQ(set.requestedCount, 5);
  ASSERT_EQ(set.samples.size(), 2u);
  EXPECT_FLOAT_EQ(set.weight, 0.5f);
}

// Null settings are allowed and act like supersampling switched off.
TEST_F(FrameSamplingTest, NoSettingsRenderOneSample) {
  const auto set = buildFrameSampleSet(nullptr);
  ASSERT_EQ(set.samples.size(), 1u);
  EXPECT_EQ(set.requestedCount, 1);
}

// The shift per axis is 2 * sample * filter / size. For sample (0.5, 0.25), size 100 by 50 and
// filter 2, x is 2 * 0.5 * 2 / 100 = 0.02 and y is 2 * 0.25 * 2 / 50 = 0.02.
TEST(SampleJitterTest, JitterIsTheSampleInNormalisedDeviceUnits) {
  struct Case {
    glm::vec2 sample;
    int width;
    int height;
    float filter;
    glm::vec2 expected;
  };
  const Case cases[] = {
      {{0.0f, 0.0f}, 64, 64, 1.0f, {0.0f, 0.0f}},
      {{1.0f, -1.0f}, 64, 32, 1.0f, {2.0f / 64.0f, -2.0f / 32.0f}},
      {{0.5f, 0.25f}, 100, 50, 2.0f, {0.02f, 0.02f}},
      // A zero render size gives no shift rather than an infinite one.
      {{1.0f, 1.0f}, 0, 0, 1.0f, {0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    const auto jitter = sampleJitter(c.sample, c.width, c.height, c.filter);
    EXPECT_FLOAT_EQ(jitter.x, c.expected.x);
    EXPECT_FLOAT_EQ(jitter.y, c.expected.y);
  }
}

}  // namespace
}  // namespace pryden
