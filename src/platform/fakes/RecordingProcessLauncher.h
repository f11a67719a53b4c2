#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/IProcessLauncher.h"
#include "platform/fakes/FakeChild.h"

namespace quillo::platform {

// Installed as the process's launcher while it lives: records every launch and starts nothing.
// Each accepted launch gives a FakeChild (process ids 4242, 4243, ...), running unless the test
// asked for children that end at once. Any thread.
class RecordingProcessLauncher final : public IProcessLauncher {
public:
  RecordingProcessLauncher();
  ~RecordingProcessLauncher() override;
  RecordingProcessLauncher(const RecordingProcessLauncher&) = delete;
  RecordingProcessLauncher& operator=(const RecordingProcessLauncher&) = delete;

  std::unique_ptr<IChildProcess> launch(const ProcessLaunch& launch, std::string& error) override;

  // Refuse every launch from now on with this error (recorded all the same); empty: accept again.
  void refuseWith(std::optional<std::string> error);
  // Children of later launches have already ended with this code; empty: they run.
  void endAtOnceWith(std::optional<int> exitCode);

  std::vector<ProcessLaunch> launches() const;
  // The children of the accepted launches, in order.
  std::vector<std::shared_ptr<FakeChild>> children() const;

private:
  mutable std::mutex m_mutex;
  std::vector<ProcessLaunch> m_launches;
  std::vector<std::shared_ptr<FakeChild>> m_children;
  std::optional<std::string> m_refusal;
  std::optional<int> m_endAtOnce;
  std::uint32_t m_nextProcessId = 4242;
  IProcessLauncher* m_previous = nullptr;
};

}  // namespace quillo::platform
