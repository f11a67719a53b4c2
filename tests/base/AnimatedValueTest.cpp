/*
 * Pins down how three kinds of value holder treat current, previous and per-frame values.
 * static_single_value keeps one value, animated_prev_curr keeps two that are set separately, and
 * animated_swap moves its current value to previous as frame numbers advance. The swap kind also
 * shares a FrameClock, which supplies the frame for setCurrent() and assign(). Assigning between
 * kinds and cloning must keep these rules intact.
 */
#include "base/data/AnimatedValue.h"

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

// A matrix with v on its diagonal, so different numbers give matrices that compare unequal.
glm::mat4 m(float v) {
  return glm::mat4(v);
}

// The answer expected for a frame that has no stored value.
const glm::mat4 kZero(0.0f);

class AnimatedValueTest : public testing::Test {
protected:
  std::shared_ptr<FrameClock> m_clock = std::make_shared<FrameClock>();
};

TEST_F(AnimatedValueTest, SwapFollowsFrameSequences) {
  const struct {
    const char* name;
    // Frame and value pairs in the order they are written. For {5, 5}, {8, 8} the second write
    // pushes 5 to previous despite the gap. For {8, 8}, {3, 3} the frame runs backwards, so 8 is
    // dropped and both become 3. For {4, 1}, {4, 2} only current is replaced.
    std::vector<std::pair<std::int64_t, float>> frames;
    float current;
    float previous;
  } cases[] = {
      {"consecutive", {{5, 5}, {6, 6}, {7, 7}}, 7, 6},
      {"jump forward keeps previous", {{5, 5}, {8, 8}}, 8, 5},
      {"restart takes the new value", {{8, 8}, {3, 3}}, 3, 3},
      {"same frame again", {{4, 1}, {4, 2}}, 2, 1},
      {"first value fills both", {{9, 9}}, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    animated_swap<glm::mat4> stream(m_clock);
    for (const auto& [frame, value] : c.frames) {
      stream.setValueAtFrame(frame, m(value));
    }
    EXPECT_EQ(stream.current(), m(c.current));
    EXPECT_EQ(stream.previous(), m(c.previous));
  }
}

TEST_F(AnimatedValueTest, SwapAnswersForTheClocksFrameAndTheOneBefore) {
  animated_swap<glm::mat4> stream(m_clock);
  // The second argument is the frame under which the next setCurrent() stores its value.
  m_clock->advance(2, 9);
  stream.setCurrent(m(9));
  m_clock->advance(2, 10);
  stream.setCurrent(m(10));
  EXPECT_EQ(stream.valueAtFrame(10), m(10));
  EXPECT_EQ(stream.valueAtFrame(9), m(9));
  // With the clock at 10, frame 9 is answered from the previous value. Frames 8 and 11 lie outside
  // the stored pair and give zero.
  EXPECT_EQ(stream.valueAtFrame(8), kZero);
  EXPECT_EQ(stream.valueAtFrame(11), kZero);
}

TEST_F(AnimatedValueTest, OtherKindsHaveNoPerFrameValues) {
  static_single_value<glm::mat4> single(m(2));
  animated_prev_curr prevCurr;
  prevCurr.setCurrent(m(3));
  for (std::int64_t frame : {0, 1, 100}) {
    EXPECT_EQ(single.valueAtFrame(frame), kZero);
    EXPECT_EQ(prevCurr.valueAtFrame(frame), kZero);
  }
  // For a vector type the neutral answer is an empty vector rather than a zero matrix.
  EXPECT_EQ(static_single_value<std::vector<glm::mat4>>().valueAtFrame(0).size(), 0u);
}

TEST_F(AnimatedValueTest, SingleValueIgnoresPrevious) {
  static_single_value<glm::mat4> single(m(2));
  single.setPrevious(m(7));
  EXPECT_FALSE(single.hasPrevious());
  // previous() falls back to the single value, so callers can read it without asking hasPrevious()
  // first.
  EXPECT_EQ(single.previous(), m(2));
  // The frame number has no effect on this kind; the value is simply replaced.
  single.setValueAtFrame(42, m(4));
  EXPECT_EQ(single.current(), m(4));
}

TEST_F(AnimatedValueTest, AssignAcrossKinds) {
  m_clock->advance(2, 12);
  static_single_value<glm::mat4> single(m(5));
  animated_swap<glm::mat4> swap(m_clock);
  // The source has no previous value of its own, so its 5 fills both slots, stamped with the
  // clock's frame 12.
  swap.assign(single);
  EXPECT_EQ(swap.current(), m(5));
  EXPECT_EQ(swap.previous(), m(5));
  EXPECT_EQ(swap.storedFrame(), 12);

  animated_prev_curr prevCurr;
  prevCurr.setPrevious(m(1));
  prevCurr.setCurrent(m(2));
  animated_prev_curr target;
  target.assign(prevCurr);
  EXPECT_EQ(target.previous(), m(1));
  EXPECT_EQ(target.current(), m(2));
  // Only the current value fits into a single value; the previous 1 is lost.
  single.assign(prevCurr);
  EXPECT_EQ(single.current(), m(2));
}

TEST_F(AnimatedValueTest, ClonesAreIndependentAndKeepTheClock) {
  animated_swap<glm::mat4> stream(m_clock);
  stream.setValueAtFrame(3, m(3));
  auto copy = stream.clone();
  stream.setValueAtFrame(4, m(4));
  EXPECT_EQ(copy->current(), m(3));
  // Frame 4 follows the copied frame 3, so 3 moves to previous. A clone without its frame would
  // treat this as a first value and hold 40 in both.
  copy->setValueAtFrame(4, m(40));
  EXPECT_EQ(copy->previous(), m(3));  // its stored frame came along
  // The clock advances after cloning, and the copy still follows it because both share one clock
  // object.
  m_clock->advance(2, 4);
  EXPECT_EQ(copy->valueAtFrame(4), m(40));
}

}  // namespace
}  // namespace quillo::data
