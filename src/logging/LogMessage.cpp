#include "logging/LogMessage.h"

#include <ctime>

#include <fmt/format.h>

namespace quillo::logging {

const char* levelName(Level level) {
  switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Fatal: return "FATAL";
  }
  return "UNKNOWN";
}

std::string LogMessage::toString() const {
  const auto seconds = std::chrono::system_clock::to_time_t(time);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() % 1000000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}.{:06} {} [{}:{} {}] {}", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, micros,
                     levelName(level), file, line, function, text);
}

}  // namespace quillo::logging
