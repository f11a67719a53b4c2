#include "base/data/FrameClock.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

using State = FrameClock::State;

// Every state the writer stores is one of these: any mixture of two of them fails `isWhole`.
State stateOf(std::int64_t frame) {
  return State{static_cast<std::int32_t>(frame % 3), -frame, frame};
}
bool isWhole(const State& state) {
  return state == stateOf(state.currentFrame);
}

// A REST thread writes whole states while the render thread takes snapshots: no snapshot may mix
// the fields of two writes, and frames never run backwards.
TEST(FrameClockConcurrencyTest, SnapshotsNeverMixTwoWrites) {
  constexpr std::int64_t frames = 100'000;
  FrameClock clock(stateOf(0));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::int64_t frame = 1; frame <= frames; ++frame) {
      clock.set(stateOf(frame));
    }
    done = true;
  });

  std::int64_t mixed = 0;
  std::int64_t backwards = 0;
  std::int64_t reads = 0;
  std::int64_t last = 0;
  State firstMixed;
  while (!done.load() || reads == 0) {
    const State state = clock.snapshot();
    if (!isWhole(state) && mixed++ == 0) {
      firstMixed = state;
    }
    backwards += state.currentFrame < last ? 1 : 0;
    last = state.currentFrame;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(mixed, 0) << "first mixed state: mode " << firstMixed.motionMode << ", previous "
                      << firstMixed.previousFrame << ", current " << firstMixed.currentFrame;
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(clock.snapshot(), stateOf(frames));
}

}  // namespace
}  // namespace quillo::data
