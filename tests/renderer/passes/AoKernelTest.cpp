/*
 * Checks the ambient occlusion sample kernels and rotation noise by recomputing each vector from
 * the raw random draws. The Mersenne variants are compared with a local generator seeded with 1,
 * the others with std::rand replayed from the same seed. Both depend on draw order: every test
 * pulls its numbers in the sequence the kernel code must use, so one extra or swapped draw shifts
 * all later vectors. The last test covers the limits on the sample count.
 */
#include "renderer/passes/AoKernel.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace pryden {
namespace {

// MT19937 written out from its definition (Matsumoto and Nishimura 1998), independent of <random>.
class ReferenceTwister {
public:
  explicit ReferenceTwister(std::uint32_t seed) {
    m_state[0] = seed;
    for (std::uint32_t i = 1; i < 624; ++i) {
      // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on.
      m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
    }
  }
  std::uint32_t next() {
    if (m_index == 624) {
      for (int i = 0; i < 624; ++i) {
        const std::uint32_t y = (m_state[i] & 0x80000000u) | (m_state[(i + 1) % 624] & 0x7fffffffu);
        // The update works in place: from i = 227 on, (i + 397) % 624 lands on words already
        // renewed in this pass, and i = 623 pairs with the new word 0. Filling a separate array
        // from the old state would give another sequence.
        m_state[i] = m_state[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
      }
      m_index = 0;
    }
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }
  // 0x80000000 gives 0.5. The largest outputs round up to 2^32 as floats, so 1.0 itself can occur.
  float unit() { return static_cast<float>(next()) / 4294967296.0f; }

private:
  std::array<std::uint32_t, 624> m_state{};
  // Starting at the end makes the first next() renew the whole state before it hands out a word.
  int m_index = 624;
};

TEST(AoKernel, ReferenceTwisterMatchesThePublishedCheckValue) {
  // The 10000th output of the default seed, as the C++ standard states it.
  ReferenceTwister twister(5489u);
  std::uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) {
    value = twister.next();
  }
  EXPECT_EQ(value, 4123659995u);
}

TEST(AoKernel, MersenneNoiseIsTheSeedOneSequenceNormalisedInThePlane) {
  ReferenceTwister twister(1u);
  const AoKernel::RotationNoise noise = AoKernel::makeRotationNoise();
  for (std::size_t i = 0; i < noise.size(); ++i) {
    SCOPED_TRACE(i);
    // Named locals fix the draw order, since C++ leaves the evaluation order of function arguments
    // open. The first draw becomes y, the second x.
    const float u1 = twister.unit();
    const float u2 = twister.unit();
    const glm::vec3 expected = glm::normalize(glm::vec3(2.0f * u2 - 1.0f, 2.0f * u1 - 1.0f, 0.0f));
    EXPECT_NEAR(noise[i].x, expected.x, 1e-6f);
    EXPECT_NEAR(noise[i].y, expected.y, 1e-6f);
    EXPECT_EQ(noise[i].z, 0.0f);
    EXPECT_NEAR(glm::length(noise[i]), 1.0f, 1e-5f);
  }
  // A fresh generator each time: always the same 16 vectors.
  EXPECT_EQ(AoKernel::makeRotationNoise(), noise);
}

TEST(AoKernel, MersenneKernelIsTheSeedOneSequenceScaledLinearly) {
  constexpr int kSamples = 16;
  ReferenceTwister twister(1u);
  const auto kernel = AoKernel::makeHemisphereKernelMt(kSamples);
  // Fatal on a mismatch, because the loop below indexes the kernel up to kSamples.
  ASSERT_EQ(kernel.size(), static_cast<std::size_t>(kSamples));
  for (int j = 0; j < kSamples; ++j) {
    SCOPED_TRACE(j);
    const float u1 = twister.unit();
    const float u2 = twister.unit();
    const float u3 = twister.unit();
    const float u4 = twister.unit();
    // The first draw is z and stays in 0..1, which keeps the sample in the upper hemisphere; x and
    // y are mapped to -1..1. With j = 8 and u4 = 0.5 the length is 0.5 * 8 / 16 = 0.25.
    const glm::vec3 expected = glm::normalize(glm::vec3(2.0f * u3 - 1.0f, 2.0f * u2 - 1.0f, u1)) * u4 *
                               (static_cast<float>(j) / kSamples);
    EXPECT_NEAR(kernel[j].x, expected.x, 1e-6f);
    EXPECT_NEAR(kernel[j].y, expected.y, 1e-6f);
    EXPECT_NEAR(kernel[j].z, expected.z, 1e-6f);
    EXPECT_GE(kernel[j].z, 0.0f) << "inside the upper hemisphere";
    EXPECT_LE(glm::length(kernel[j]), static_cast<float>(j) / kSamples + 1e-6f);
  }
  EXPECT_EQ(kernel[0], glm::vec3(0.0f));
}

TEST(AoKernel, RandKernelAndNoiseFollowTheProcessGenerator) {
  constexpr int kSamples = 8;
  std::srand(7u);
  const auto kernel = AoKernel::makeHemisphereKernel(kSamples);
  const auto noise = AoKernel::makeRotationNoiseRand();
  // Reseeding replays the draws in call order: 4 for each of the 8 kernel samples, then 2 for each
  // noise vector.
  std::srand(7u);
  for (int j = 0; j < kSamples; ++j) {
    SCOPED_TRACE(j);
    // The remainder keeps 15 bits, so the range is 0..32767 whatever RAND_MAX is.
    const float r1 = static_cast<float>(std::rand() % 32768);
    const float r2 = static_cast<float>(std::rand() % 32768);
    const float r3 = static_cast<float>(std::rand() % 32768);
    const float r4 = static_cast<float>(std::rand() % 32768);
    // The scale grows with the square of t: 0.1 at j = 0, 0.325 at j = 4.
    const float t = static_cast<float>(j) * (1.0f / kSamples);
    const glm::vec3 expected =
        glm::normalize(glm::vec3(r3 * 2.0f / 32767.0f - 1.0f, r2 * 2.0f / 32767.0f - 1.0f, r1 / 32767.0f)) *
        (r4 / 32767.0f) * (t * t * 0.9f + 0.1f);
    EXPECT_NEAR(glm::length(kernel[j] - expected), 0.0f, 1e-6f);
  }
  for (const glm::vec3& v : noise) {
    const float r1 = static_cast<float>(std::rand() % 32768);
    const float r2 = static_cast<float>(std::rand() % 32768);
    const glm::vec3 expected = glm::normalize(glm::vec3(r2 * 2.0f / 32767.0f - 1.0f, r1 * 2.0f / 32767.0f - 1.0f, 0.0f));
    EXPECT_NEAR(glm::length(v - expected), 0.0f, 1e-6f);
  }
  // The shared state moved on: a second kernel differs.
  EXPECT_NE(AoKernel::makeHemisphereKernel(kSamples), kernel);
}

TEST(AoKernel, SampleCountsFromOutsideAreClampedToTheShaderArray) {
  struct Case {
    std::int64_t requested;
    int expected;
  };
  const Case cases[] = {{0, 0},
                        {-1, 0},
                        {std::numeric_limits<std::int32_t>::min(), 0},
                        {1, 1},
                        {AoKernel::kMaxKernelSize, AoKernel::kMaxKernelSize},
                        {AoKernel::kMaxKernelSize + 1, AoKernel::kMaxKernelSize},
                        {std::numeric_limits<std::int32_t>::max(), AoKernel::kMaxKernelSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(AoKernel::clampSampleCount(c.requested), c.expected);
    if (c.requested >= std::numeric_limits<int>::min() && c.requested <= std::numeric_limits<int>::max()) {
      // Both generators must apply the clamp themselves: -1 has to give an empty kernel.
      EXPECT_EQ(AoKernel::makeHemisphereKernelMt(static_cast<int>(c.requested)).size(),
                static_cast<std::size_t>(c.expected));
      EXPECT_EQ(AoKernel::makeHemisphereKernel(static_cast<int>(c.requested)).size(),
                static_cast<std::size_t>(c.expected));
    }
  }
}

}  // namespace
}  // namespace pryden
