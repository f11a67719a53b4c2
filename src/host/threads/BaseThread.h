#pragma once

#include <atomic>

#include "host/values/String.h"

namespace kvhost {

class C4DThread;

// A thread the host knows: its main thread, a plug-in's C4DThread, or a render or preview thread
// the test host runs (HostThread). TestBreak answers the thread's stop request and, for a
// C4DThread, its extra break test (C4DThread::TestDBreak). The stop request can be raised from any
// thread (the scenario, C4DThread::End) and stays raised until the thread is started again or the
// host is reset. Safe from any thread.
class BaseThread {
public:
  explicit BaseThread(String name, C4DThread* owner = nullptr);
  BaseThread(const BaseThread&) = delete;
  BaseThread& operator=(const BaseThread&) = delete;

  Bool TestBreak() const;

  // Ours.
  // The name the thread gives (GetThreadName for a C4DThread).
  String name() const;
  void requestBreak() { m_break = true; }
  void clearBreak() { m_break = false; }
  bool isBreakRequested() const { return m_break; }
  // The host's main thread (named "main").
  static BaseThread& mainThread();

private:
  String m_name;
  C4DThread* m_owner;
  std::atomic<bool> m_break{false};
};

// The calling thread's host thread: the one a C4DThread or HostThread runs, the main thread's on
// the main thread, none on a thread the host did not start.
BaseThread* GeGetCurrentThread();

namespace detail {
// Marks the calling thread as running `thread` (none: back to unknown); the thread classes call it.
void setCurrentThread(BaseThread* thread);
}  // namespace detail

}  // namespace kvhost
