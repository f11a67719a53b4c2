/*
 * Takes over as the installed URL opener on construction and reinstalls the one it displaced on
 * destruction, so instances must end in reverse order of creation. One mutex guards the recorded
 * addresses and the answer.
 */
#include "platform/fakes/RecordingUrlOpener.h"

#include "platform/UrlOpener.h"

namespace quillo::platform {

RecordingUrlOpener::RecordingUrlOpener() : m_previous(installUrlOpener(this)) {}

RecordingUrlOpener::~RecordingUrlOpener() {
  installUrlOpener(m_previous);
}

bool RecordingUrlOpener::openUrl(const std::string& url) {
  const std::lock_guard lock(m_mutex);
  m_addresses.push_back(url);
  return m_answer;
}

void RecordingUrlOpener::setAnswer(bool answer) {
  const std::lock_guard lock(m_mutex);
  m_answer = answer;
}

std::vector<std::string> RecordingUrlOpener::addresses() const {
  const std::lock_guard lock(m_mutex);
  return m_addresses;
}

}  // namespace quillo::platform
