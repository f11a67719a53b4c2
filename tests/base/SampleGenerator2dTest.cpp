/*
 * Checks the rotated grid patterns, their cache per count, and the registry that finds generators
 * by name. generate builds a pattern directly and is the reference for both other routes:
 * getSamples on an object and the static getSamples with a name. The registry is static state
 * shared between tests, so its test empties it at both ends. Small counts are compared with
 * hand-worked points, larger ones by properties of the pattern.
 */
#include "base/cg/SampleGenerator2d.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace quillo::cg {
namespace {

TEST(SampleGenerator2dTest, SmallCountsByHand) {
  EXPECT_TRUE(RotatedGrid2dSampleGenerator::generate(0).empty());
  EXPECT_TRUE(RotatedGrid2dSampleGenerator::generate(-3).empty());
  // A single sample sits in the centre of the square from -1 to 1.
  EXPECT_EQ(RotatedGrid2dSampleGenerator::generate(1), std::vector<glm::vec2>{glm::vec2(0.0f)});
  // Count 2: one row of two, (-0.5, 0) and (0.5, 0), turned; every neighbouring tile falls outside.
  const auto two = RotatedGrid2dSampleGenerator::generate(2);
  ASSERT_EQ(two.size(), 2u);
  // The turn keeps the distance from the centre: 0.258 and 0.428 give a length of 0.5. The two
  // points stay opposite each other.
  EXPECT_NEAR(two[0].x, 0.25815198f, 1e-6f);
  EXPECT_NEAR(two[0].y, 0.4282027f, 1e-6f);
  EXPECT_NEAR(two[1].x, -0.25815198f, 1e-6f);
  EXPECT_NEAR(two[1].y, -0.4282027f, 1e-6f);
}

TEST(SampleGenerator2dTest, PatternsLieInTheSquareWithNoSharedRowsOrColumns) {
  for (int count : {2, 3, 4, 5, 8, 9, 16, 32, 64}) {
    SCOPED_TRACE(count);
    const auto samples = RotatedGrid2dSampleGenerator::generate(count);
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(count))));
    // Integer division leaves part of the count out: 8 gives 3 columns and 2 rows, so 6 points to
    // a tile, and 5 gives 3 columns and 1 row.
    const int rows = count / columns;
    ASSERT_FALSE(samples.empty());
    EXPECT_LE(samples.size(), size_t(5 * rows * columns));
    std::set<float> xs;
    std::set<float> ys;
    for (const glm::vec2& p : samples) {
      EXPECT_GE(p.x, -1.0f);
      EXPECT_LE(p.x, 1.0f);
      EXPECT_GE(p.y, -1.0f);
      EXPECT_LE(p.y, 1.0f);
      // Rounding to steps of 0.0001 makes coordinates that differ only by float noise fall
      // together, so a shared column or row shrinks the set and is found by the size checks.
      xs.insert(std::round(p.x * 1e4f));
      ys.insert(std::round(p.y * 1e4f));
    }
    EXPECT_EQ(xs.size(), samples.size());
    EXPECT_EQ(ys.size(), samples.size());
    // The pattern is a rotated lattice of the tile's density: about rows * columns samples per area 4.
    EXPECT_NEAR(double(samples.size()), double(rows * columns), 0.5 * rows * columns + 2);
  }
}

TEST(SampleGenerator2dTest, HugeCountsAreRefused) {
  kalvo::test::LogCapture capture;
  // The limit itself is still accepted.
  EXPECT_FALSE(RotatedGrid2dSampleGenerator::generate(RotatedGrid2dSampleGenerator::kMaxCount).empty());
  EXPECT_TRUE(RotatedGrid2dSampleGenerator::generate(2147483647).empty());
  EXPECT_TRUE(
      capture.contains(logging::Level::Warning, "[RotatedGrid2dSampleGenerator] sample count too large: 2147483647"));
}

TEST(SampleGenerator2dTest, PatternsAreCachedPerCount) {
  RotatedGrid2dSampleGenerator generator;
  EXPECT_FALSE(generator.isCached(8));
  const auto first = generator.getSamples(8);
  EXPECT_TRUE(generator.isCached(8));
  EXPECT_FALSE(generator.isCached(4));
  EXPECT_EQ(generator.getSamples(8), first);
  EXPECT_EQ(first, RotatedGrid2dSampleGenerator::generate(8));
  EXPECT_NE(generator.getSamples(4), first);
}

// Counts how often it is asked, to show what the registry hands through.
class CountingGenerator : public SampleGenerator2d {
public:
  // The generator writes through this pointer up to and including its destructor, so the counter
  // has to outlive it.
  explicit CountingGenerator(int* calls) : m_calls(calls) {}
  // -1 cannot arise from counting up from 0, so it marks destruction unmistakably.
  ~CountingGenerator() override { *m_calls = -1; }
  std::vector<glm::vec2> getSamples(std::int32_t count) override {
    ++*m_calls;
    return std::vector<glm::vec2>(count, glm::vec2(0.5f));
  }

private:
  int* m_calls;
};

TEST(SampleGenerator2dTest, Registry) {
  // Generators left by another test in the same process would otherwise still be registered.
  SampleGenerator2d::releaseGenerators();
  SampleGenerator2d::registerGenerator("antialiasing", std::make_unique<RotatedGrid2dSampleGenerator>());
  EXPECT_EQ(SampleGenerator2d::getSamples("antialiasing", 4), RotatedGrid2dSampleGenerator::generate(4));
  EXPECT_TRUE(SampleGenerator2d::getSamples("unknown", 4).empty());

  // A null generator leaves the registered one in place.
  SampleGenerator2d::registerGenerator("antialiasing", nullptr);
  EXPECT_EQ(SampleGenerator2d::getSamples("antialiasing", 4), RotatedGrid2dSampleGenerator::generate(4));

  int firstCalls = 0;
  int secondCalls = 0;
  SampleGenerator2d::registerGenerator("other", std::make_unique<CountingGenerator>(&firstCalls));
  EXPECT_EQ(SampleGenerator2d::getSamples("other", 3).size(), 3u);
  EXPECT_EQ(firstCalls, 1);
  // Replacing deletes the former generator.
  SampleGenerator2d::registerGenerator("other", std::make_unique<CountingGenerator>(&secondCalls));
  EXPECT_EQ(firstCalls, -1);
  EXPECT_EQ(SampleGenerator2d::getSamples("other", 2).size(), 2u);
  EXPECT_EQ(secondCalls, 1);

  // The registry still owns the second CountingGenerator, which points at a local variable.
  // Releasing it here lets its destructor run while secondCalls exists.
  SampleGenerator2d::releaseGenerators();
  EXPECT_EQ(secondCalls, -1);
  EXPECT_TRUE(SampleGenerator2d::getSamples("antialiasing", 4).empty());
}

}  // namespace
}  // namespace quillo::cg
