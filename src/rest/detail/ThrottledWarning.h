#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pryden::shared::detail {

// A warning a client can make repeat at its own pace (refused connections, failed accepts): the
// first occurrence is logged at once, later ones are counted and logged as one line per interval
// with their number, so the log grows at the interval's pace, never the client's. One thread.
class ThrottledWarning {
public:
  using Clock = std::chrono::steady_clock;

  // `event` names what happened ("refused a connection"); lines read
  // "[REST] <event>: <detail>" and "[REST] <event> (<n> times within <interval> ms): <detail>".
  explicit ThrottledWarning(std::string event, std::chrono::milliseconds interval = std::chrono::seconds(1));

  // One occurrence; `detail` is the reason of the latest, which its line gives.
  void note(std::string_view detail, Clock::time_point now = Clock::now());
  // Logs the occurrences counted since the last line once the interval is over.
  void flush(Clock::time_point now = Clock::now());
  // When flush has a line to write; nothing while none is counted.
  std::optional<Clock::time_point> dueAt() const;

private:
  void write(Clock::time_point now);

  std::string m_event;
  std::chrono::milliseconds m_interval;
  std::size_t m_pending = 0;
  std::string m_detail;
  Clock::time_point m_nextLine{};
};

}  // namespace pryden::shared::detail
