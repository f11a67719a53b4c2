#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillo::logging {

// Severity of a log record; the numeric order is the filter order.
enum class Level : int { Debug = 100, Info = 300, Warning = 500, Fatal = 1000 };

// "DEBUG", "INFO", "WARNING" or "FATAL".
const char* levelName(Level level);

// One log record as every sink receives it.
struct LogMessage {
  Level level = Level::Info;
  std::string file;      // source file name without its folders
  int line = 0;
  std::string function;
  std::string text;
  std::chrono::system_clock::time_point time;
  std::uint64_t threadId = 0;

  // "2026/12/19 03:42:22.123456 INFO [File.cpp:12 function] text"
  std::string toString() const;
};

}  // namespace quillo::logging
