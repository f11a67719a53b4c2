#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace quillo::data {

// A scene's motion-blur mode and frame numbers. Owned (shared) by its scene repository and shared
// with every stream and update that reads it, so it outlives them all. A REST thread writes it while
// the render thread reads it: each field reads atomically on its own, and `snapshot` gives all three
// as one consistent state (a new mode never comes with the old frames). Readers never block; writers
// take turns.
class FrameClock {
public:
  struct State {
    // 0: no motion blur; 1: motion blur without a frame sequence; 2: motion blur over a rendered sequence.
    std::int32_t motionMode = 0;
    // The frame number before the current one.
    std::int64_t previousFrame = 0;
    // The absolute frame number of the last render settings received.
    std::int64_t currentFrame = 0;

    bool operator==(const State&) const = default;
  };

  FrameClock() = default;
  explicit FrameClock(const State& state);
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  // The three fields as one write left them.
  State snapshot() const;
  std::int32_t motionMode() const { return m_motionMode.load(); }
  std::int64_t previousFrame() const { return m_previousFrame.load(); }
  std::int64_t currentFrame() const { return m_currentFrame.load(); }

  void set(const State& state);
  // In one step: the current frame becomes the previous one, `frame` the current one, and the mode
  // changes to `motionMode`.
  void advance(std::int32_t motionMode, std::int64_t frame);
  // Changes the mode only; the frames stay.
  void setMotionMode(std::int32_t motionMode);

private:
  void store(const State& state);

  std::mutex m_writeMutex;
  // Odd while a write is in progress; a reader that saw it change reads again.
  std::atomic<std::uint64_t> m_sequence{0};
  std::atomic<std::int32_t> m_motionMode{0};
  std::atomic<std::int64_t> m_previousFrame{0};
  std::atomic<std::int64_t> m_currentFrame{0};
};

}  // namespace quillo::data
