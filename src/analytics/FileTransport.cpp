/*
 * Appends events to a local file through jobs posted to one worker. A login job only probes the
 * file and sets m_loggedIn; a write job checks that flag, rotates the file if needed and appends
 * one line. Both report through the callback, which is dropped once the worker is stopping.
 */
#include "analytics/FileTransport.h"

#include "analytics/AnalyticsJson.h"
#include "analytics/detail/AnalyticsFiles.h"
#include "analytics/detail/TransportWorker.h"

namespace kalvo::analytics {

FileTransport::FileTransport(std::filesystem::path eventsFile, std::uintmax_t sizeLimit)
    : m_file(std::move(eventsFile)), m_sizeLimit(sizeLimit), m_worker(std::make_unique<detail::TransportWorker>()) {}

FileTransport::~FileTransport() {
  shutdown();
}

void FileTransport::loginWithCustomId(const std::string&, TransportCallback done) {
  m_worker->post([this, done = std::move(done)](const detail::TransportWorker::StopToken& stop) {
    std::string reason;
    std::optional<TransportError> error;
    if (detail::canAppend(m_file, reason)) {
      m_loggedIn = true;
    } else {
      error = TransportError{0, "FileError", reason};
    }
    if (!stop.isStopping() && done) {
      done(error);
    }
  });
}

void FileTransport::writeTelemetryEvent(const EventContents& event, TransportCallback done) {
  // The text is made before posting, so the job holds no reference to the caller's event.
  m_worker->post([this, text = toCompactJson(toJson(event)), done = std::move(done)](
                     const detail::TransportWorker::StopToken& stop) {
    std::optional<TransportError> error;
    std::string reason;
    if (!m_loggedIn) {
      error = TransportError{401, "NotAuthenticated", "no successful login before the event"};
    } else {
      rotateIfFull(text.size() + 1);
      if (!detail::appendLine(m_file, text, reason)) {
        error = TransportError{0, "FileError", reason};
      }
    }
    if (!stop.isStopping() && done) {
      done(error);
    }
  });
}

void FileTransport::rotateIfFull(std::uintmax_t adding) const {
  std::error_code code;
  const auto size = std::filesystem::file_size(m_file, code);
  // With a limit of 100, a 90-byte file still takes 10 bytes but is moved before 11. An empty file
  // stays, so a line longer than the limit is written all the same.
  if (!code && size > 0 && size + adding > m_sizeLimit) {
    auto older = m_file;
    older += ".1";
    std::filesystem::rename(m_file, older, code);
  }
}

void FileTransport::shutdown() {
  m_worker->stop();
}

}  // namespace kalvo::analytics
