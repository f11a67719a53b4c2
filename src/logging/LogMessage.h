#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillo::logging {

// Severity of a log record; the numeric order is the filter order.
enum class Level : int { Debug = 100, Info = 300, Warning = 500, Fatal = 1000 };

// "DEBUG", "INFO", "WARNING" or "FATAL".
const char* levelName(Level level);

// The qualified name of a function from its full signature as __PRETTY_FUNCTION__ gives it: no
// return type, parameters, qualifiers or template arguments list of the signature, e.g.
// "static void quillo::cg::MeshGeometryUtils::calculateTangents(int)" gives
// "quillo::cg::MeshGeometryUtils::calculateTangents". A text it cannot take apart comes back as it is.
std::string qualifiedFunctionName(std::string_view signature);
// The qualified name of a signature with static storage (__PRETTY_FUNCTION__), kept for the life of
// the process: records are written out later, on the log worker's thread.
const char* internedFunctionName(const char* signature);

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
