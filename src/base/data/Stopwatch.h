#pragma once

#include <cstdint>
#include <functional>

namespace quillo::data {

// Nanoseconds of a monotonic clock. Tests pass their own; empty means the performance counter.
using NanosecondClock = std::function<std::int64_t()>;

// Performance counter in nanoseconds: counter / f * 1e9 + (counter % f) * 1e9 / f, no overflow.
std::int64_t monotonicNanoseconds();

// Measures time between start and stop. Not thread-safe.
class Stopwatch {
public:
  explicit Stopwatch(bool startNow = false, NanosecondClock clock = {});

  void start();
  void stop();
  // Milliseconds from start to stop, or to now while running; 0 when never started.
  std::int64_t elapsedMs(bool stopFirst = false);
  bool isRunning() const { return m_running; }

private:
  std::int64_t now() const;

  std::int64_t m_startNs = 0;
  std::int64_t m_stopNs = 0;
  bool m_running = false;
  NanosecondClock m_clock;
};

// Lets periodic work run only once its interval has passed.
class IntervalTimer {
public:
  IntervalTimer(std::int32_t intervalMs, bool startNow, NanosecondClock clock = {});

  // True once the interval has passed since the last (re)start; restarts then when asked.
  bool hasElapsed(bool restart);
  void restart();
  std::int32_t getInterval() const { return m_intervalMs; }
  // Takes effect at the next hasElapsed; the running period is not restarted.
  void setInterval(std::int32_t intervalMs) { m_intervalMs = intervalMs; }

private:
  Stopwatch m_stopwatch;
  std::int32_t m_intervalMs;
};

}  // namespace quillo::data
