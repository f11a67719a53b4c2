#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "logging/ILogSink.h"

namespace quillo::logging {

// Keeps every record it receives, for tests and diagnostics. Readable from any thread.
class CaptureSink : public ILogSink {
public:
  void receive(const LogMessage& message) override;
  void flush() override {}

  std::vector<LogMessage> messages() const;
  // True when a record's text contains the fragment (and, when given, has the level).
  bool contains(const std::string& fragment) const;
  bool contains(Level level, const std::string& fragment) const;
  void clear();

private:
  mutable std::mutex m_mutex;
  std::vector<LogMessage> m_messages;
};

}  // namespace quillo::logging
