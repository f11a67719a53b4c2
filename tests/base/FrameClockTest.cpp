/*
 * Checks which of the three state fields, mode, previous frame and current frame, each write
 * changes.
 */
#include "base/data/FrameClock.h"

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

using State = FrameClock::State;

TEST(FrameClockTest, WritesChangeTheFieldsTheySay) {
  FrameClock clock(State{0, -1, 0});
  EXPECT_EQ(clock.snapshot(), (State{0, -1, 0}));
  // advance moves the current frame to previous before storing the new one: {0, -1, 0} becomes {2,
  // 0, 10}.
  clock.advance(2, 10);
  EXPECT_EQ(clock.snapshot(), (State{2, 0, 10}));
  clock.advance(1, 11);
  EXPECT_EQ(clock.snapshot(), (State{1, 10, 11}));
  clock.setMotionMode(0);
  EXPECT_EQ(clock.snapshot(), (State{0, 10, 11}));
  clock.set(State{2, 4, 7});
  EXPECT_EQ(clock.snapshot(), (State{2, 4, 7}));
  EXPECT_EQ(clock.motionMode(), 2);
  EXPECT_EQ(clock.previousFrame(), 4);
  EXPECT_EQ(clock.currentFrame(), 7);
  EXPECT_EQ(FrameClock().snapshot(), (State{0, 0, 0}));
}

}  // namespace
}  // namespace quillo::data
