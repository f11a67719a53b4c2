/*
 * Stands in for the real launcher from construction to destruction. Each accepted launch makes one
 * FakeChild with two owners: the recorder's list, which the test reads, and a thin IChildProcess
 * handle, which the code under test gets.
 */
#include "platform/fakes/RecordingProcessLauncher.h"

#include "platform/ProcessLauncher.h"

namespace quillo::platform {

namespace {

class FakeChildProcess final : public IChildProcess {
public:
  explicit FakeChildProcess(std::shared_ptr<FakeChild> child) : m_child(std::move(child)) {}

  std::uint32_t processId() const override { return m_child->processId(); }
  bool isRunning() override { return m_child->isRunning(); }
  // A released child does not count as running either; FakeChild::exitCode then returns empty for
  // it.
  std::optional<int> exitCode() override { return m_child->isRunning() ? std::nullopt : m_child->exitCode(); }
  bool terminate() override { return m_child->terminate(); }
  void release() override { m_child->release(); }

private:
  std::shared_ptr<FakeChild> m_child;
};

}  // namespace

// The destructor puts back the launcher found here, so nested recorders must be destroyed in
// reverse order of creation.
RecordingProcessLauncher::RecordingProcessLauncher() : m_previous(installProcessLauncher(this)) {}

RecordingProcessLauncher::~RecordingProcessLauncher() {
  installProcessLauncher(m_previous);
}

std::unique_ptr<IChildProcess> RecordingProcessLauncher::launch(const ProcessLaunch& launch, std::string& error) {
  const std::lock_guard lock(m_mutex);
  // Recorded before the refusal check, so a refused launch is listed but adds no child and uses up
  // no process id.
  m_launches.push_back(launch);
  if (m_refusal) {
    error = *m_refusal;
    return nullptr;
  }
  error.clear();
  auto child = std::make_shared<FakeChild>(m_nextProcessId++);
  if (m_endAtOnce) {
    // Ended before the handle is given out, so the caller cannot see it running.
    child->end(*m_endAtOnce);
  }
  // The list takes its copy first, because the move below leaves `child` empty.
  m_children.push_back(child);
  return std::make_unique<FakeChildProcess>(std::move(child));
}

void RecordingProcessLauncher::refuseWith(std::optional<std::string> error) {
  const std::lock_guard lock(m_mutex);
  m_refusal = std::move(error);
}

void RecordingProcessLauncher::endAtOnceWith(std::optional<int> exitCode) {
  const std::lock_guard lock(m_mutex);
  m_endAtOnce = exitCode;
}

std::vector<ProcessLaunch> RecordingProcessLauncher::launches() const {
  const std::lock_guard lock(m_mutex);
  return m_launches;
}

std::vector<std::shared_ptr<FakeChild>> RecordingProcessLauncher::children() const {
  const std::lock_guard lock(m_mutex);
  return m_children;
}

}  // namespace quillo::platform
