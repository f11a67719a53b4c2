#include "base/data/FrameClock.h"

#include <thread>

namespace quillo::data {

FrameClock::FrameClock(const State& state) {
  store(state);
}

FrameClock::State FrameClock::snapshot() const {
  // Every access is sequentially consistent: a reader that sees the same even count before and after
  // its reads saw no store of a write that had not finished (a sequence lock without fences).
  for (;;) {
    const std::uint64_t before = m_sequence.load();
    if (before % 2 == 0) {
      const State state{m_motionMode.load(), m_previousFrame.load(), m_currentFrame.load()};
      if (m_sequence.load() == before) {
        return state;
      }
    }
    std::this_thread::yield();
  }
}

void FrameClock::set(const State& state) {
  std::lock_guard lock(m_writeMutex);
  store(state);
}

void FrameClock::advance(std::int32_t motionMode, std::int64_t frame) {
  std::lock_guard lock(m_writeMutex);
  store(State{motionMode, m_currentFrame.load(), frame});
}

void FrameClock::setMotionMode(std::int32_t motionMode) {
  std::lock_guard lock(m_writeMutex);
  store(State{motionMode, m_previousFrame.load(), m_currentFrame.load()});
}

void FrameClock::store(const State& state) {
  m_sequence.fetch_add(1);
  m_motionMode.store(state.motionMode);
  m_previousFrame.store(state.previousFrame);
  m_currentFrame.store(state.currentFrame);
  m_sequence.fetch_add(1);
}

}  // namespace quillo::data
