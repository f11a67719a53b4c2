#pragma once

// Streaming log statements:
//   LOG(INFO) << "[Scene] loaded " << count << " meshes";
//   LOG_IF(WARNING, size == 0) << "...";
//   CHECK(pointer != nullptr) << "contract: ...";   // logs FATAL and ends the program when false
// Levels: DEBUG, INFO, WARNING, FATAL. Each record carries source file, line and the qualified
// function name ("quillo::cg::MeshGeometryUtils::calculateTangents").

#include <sstream>
#include <string>

#include "logging/LogWorker.h"

namespace quillo::logging {

inline constexpr Level level_DEBUG = Level::Debug;
inline constexpr Level level_INFO = Level::Info;
inline constexpr Level level_WARNING = Level::Warning;
inline constexpr Level level_FATAL = Level::Fatal;

// Collects one statement's text and submits it when the statement ends.
class LogStatement {
public:
  LogStatement(Level level, const char* file, int line, const char* function)
      : m_level(level), m_file(file), m_line(line), m_function(function) {}
  // `function` is the compiler's full signature (__PRETTY_FUNCTION__); records carry its qualified name.
  ~LogStatement() { submit(m_level, m_file, m_line, internedFunctionName(m_function), m_stream.str()); }
  LogStatement(const LogStatement&) = delete;
  LogStatement& operator=(const LogStatement&) = delete;

  std::ostream& stream() { return m_stream; }

private:
  Level m_level;
  const char* m_file;
  int m_line;
  const char* m_function;
  std::ostringstream m_stream;
};

}  // namespace quillo::logging

#define KALVO_LOG_STREAM(lvl) ::quillo::logging::LogStatement(lvl, __FILE__, __LINE__, __PRETTY_FUNCTION__).stream()

#define LOG(level)                                                  \
  if (!::quillo::logging::isEnabled(::quillo::logging::level_##level)) \
    ;                                                               \
  else                                                              \
    KALVO_LOG_STREAM(::quillo::logging::level_##level)

#define LOG_IF(level, condition)                                                     \
  if (!((condition) && ::quillo::logging::isEnabled(::quillo::logging::level_##level))) \
    ;                                                                                \
  else                                                                               \
    KALVO_LOG_STREAM(::quillo::logging::level_##level)

#define CHECK(condition) \
  if (condition)         \
    ;                    \
  else                   \
    KALVO_LOG_STREAM(::quillo::logging::Level::Fatal) << "CHECK failed: " #condition " "
