#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "host/threads/BaseThread.h"

namespace kvhost {

// Start modes and priorities (the host's numbers).
inline constexpr Int32 THREADMODE_SYNCHRONOUS = 0;  // Start returns once Main has returned
inline constexpr Int32 THREADMODE_ASYNC = 1;
inline constexpr Int32 THREADPRIORITY_NORMAL = 0;

// The host's thread class: a plug-in derives from it and gives Main and GetThreadName.
//
// - Start runs Main on a thread of its own (asynchronously, or waiting for it in the synchronous
//   mode) and clears an earlier stop request; false, logged, while the thread still runs. The
//   priority is taken and not used.
// - End asks the thread to stop (TestBreak becomes true); with `wait` it then joins it, so End(true)
//   returns only after Main has returned. Wait joins without asking. Neither waits when called from
//   the thread itself.
// - TestBreak: the stop request, or the extra break test TestDBreak (a thread may make it check
//   its parent thread's TestBreak).
// - Get: the thread's BaseThread, which GeGetCurrentThread answers inside Main.
// - The test host can make starts fail (refuseStarts): Start then answers false, logged, and Main
//   never runs; IsRunning stays false.
// A derived class must end its thread (End(true)) before its own members go: the base destructor
// still joins a thread that runs, but Main may then use what the derived destructor freed (logged).
// An exception that leaves Main is caught and logged; it never crosses the thread.
class C4DThread {
public:
  C4DThread();
  virtual ~C4DThread();
  C4DThread(const C4DThread&) = delete;
  C4DThread& operator=(const C4DThread&) = delete;

  virtual Bool TestDBreak() { return false; }
  virtual void Main() = 0;
  virtual const char* GetThreadName() = 0;

  Bool Start(Int32 mode = THREADMODE_ASYNC, Int32 priority = THREADPRIORITY_NORMAL);
  void End(Bool wait = true);
  void Wait(Bool checkEvents = false);
  Bool TestBreak() { return m_base.TestBreak(); }
  Bool IsRunning() const { return m_running; }
  BaseThread* Get() { return &m_base; }

  // Ours: while set, every Start of a thread whose GetThreadName is `name` (every thread when the
  // name is empty) fails. The scenario's reset lifts it.
  static void refuseStarts(bool refused, std::string name = {});

private:
  void run();
  void join();

  BaseThread m_base;
  std::mutex m_mutex;  // Start, Wait and End from several threads
  std::thread m_thread;
  std::atomic<bool> m_running{false};
};

}  // namespace kvhost
