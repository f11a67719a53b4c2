#pragma once

#include <functional>
#include <string>

#include "host/threads/C4DThread.h"

namespace kvhost {

// A thread the test host runs for itself (ours): a render or a material preview, as the host runs
// them off its main thread. It starts at construction; GeGetCurrentThread inside the body answers
// its BaseThread, so the scenario can ask it to break like any host thread. The destructor waits
// for the body without asking it to stop.
class HostThread final : public C4DThread {
public:
  HostThread(std::string name, std::function<void(BaseThread&)> body);
  ~HostThread() override;

  // Runs `body` on a host thread of that name and waits for it.
  static void run(std::string name, std::function<void(BaseThread&)> body);

  void Main() override;
  const char* GetThreadName() override { return m_name.c_str(); }

private:
  std::string m_name;
  std::function<void(BaseThread&)> m_body;
};

}  // namespace kvhost
