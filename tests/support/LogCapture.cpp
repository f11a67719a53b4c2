/*
 * Hooks a capture sink into the shared log worker for the life of one object. Queries and clear()
 * flush the worker first, so records still queued reach the sink before it is read or emptied.
 */
#include "support/LogCapture.h"

#include "logging/LogWorker.h"

namespace kalvo::test {

using quillo::logging::LogWorker;

LogCapture::LogCapture() : m_sink(std::make_shared<quillo::logging::CaptureSink>()) {
  // Records logged before the capture began may still be queued: let them pass first.
  auto& worker = LogWorker::start();
  worker.flush();
  worker.addSink(m_sink);
}

LogCapture::~LogCapture() {
  // instance() may return null, and then there is no worker left to detach from.
  if (auto* worker = LogWorker::instance()) {
    worker->removeSink(m_sink);
  }
}

bool LogCapture::contains(const std::string& fragment) const {
  LogWorker::start().flush();
  return m_sink->contains(fragment);
}

bool LogCapture::contains(quillo::logging::Level level, const std::string& fragment) const {
  LogWorker::start().flush();
  return m_sink->contains(level, fragment);
}

std::vector<quillo::logging::LogMessage> LogCapture::messages() const {
  LogWorker::start().flush();
  return m_sink->messages();
}

std::string LogCapture::text() const {
  std::string all;
  // messages() has already flushed the worker, so no flush is needed here.
  for (const auto& message : messages()) {
    all += message.toString();
    all += '\n';
  }
  return all;
}

void LogCapture::clear() {
  LogWorker::start().flush();
  m_sink->clear();
}

}  // namespace kalvo::test
