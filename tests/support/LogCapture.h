#pragma once

#include <memory>
#include <string>

#include "logging/CaptureSink.h"

namespace kalvo::test {

// Captures what is logged while it lives (starting the log worker when needed).
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every record logged so far has reached the capture once these return.
  bool contains(const std::string& fragment) const;
  bool contains(quillo::logging::Level level, const std::string& fragment) const;
  std::vector<quillo::logging::LogMessage> messages() const;
  // All captured texts, one per line, for failure output.
  std::string text() const;
  void clear();

private:
  std::shared_ptr<quillo::logging::CaptureSink> m_sink;
};

}  // namespace kalvo::test
