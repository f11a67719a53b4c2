#pragma once

#include "logging/LogMessage.h"

namespace quillo::logging {

// Receives every record at or above the worker's level. Called on the log worker's thread only,
// one record at a time, so a sink needs no lock of its own against other sinks.
class ILogSink {
public:
  virtual ~ILogSink() = default;
  virtual void receive(const LogMessage& message) = 0;
  virtual void flush() = 0;
};

}  // namespace quillo::logging
