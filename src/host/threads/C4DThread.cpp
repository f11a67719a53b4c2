/*
 * Runs a plug-in's Main on its own system thread, with cooperative stopping. Start launches run,
 * which marks the thread as current, calls Main and clears the running flag; End raises the break
 * request, which Main has to poll for, and Wait joins. m_mutex keeps starts and joins from
 * overlapping, and a process-wide refusal can make Start fail by thread name.
 */
#include "host/threads/C4DThread.h"

#include <pthread.h>

#include <exception>
#include <string>

#include "logging/Log.h"

namespace kvhost {

namespace {

struct StartRefusal {
  std::mutex mutex;
  bool refused = false;
  std::string name;
};

StartRefusal& startRefusal() {
  static StartRefusal instance;
  return instance;
}

bool startRefusedFor(const char* threadName) {
  StartRefusal& r = startRefusal();
  std::lock_guard lock(r.mutex);
  // An empty refused name matches every thread; a null thread name counts as empty text.
  return r.refused && (r.name.empty() || r.name == (threadName ? threadName : ""));
}

}  // namespace

C4DThread::C4DThread() : m_base(String(), this) {}

void C4DThread::refuseStarts(bool refused, std::string name) {
  StartRefusal& r = startRefusal();
  std::lock_guard lock(r.mutex);
  r.refused = refused;
  r.name = refused ? std::move(name) : std::string();
}

C4DThread::~C4DThread() {
  if (m_running) {
    LOG(WARNING) << "[Host] a C4DThread was freed while it ran; it is joined now, after its own members went";
  }
  m_base.requestBreak();
  join();
}

Bool C4DThread::Start(Int32 mode, Int32 /*priority*/) {
  if (startRefusedFor(GetThreadName())) {
    LOG(WARNING) << "[Host] C4DThread::Start: " << (GetThreadName() ? GetThreadName() : "")
                 << " could not be started (the test host refuses it)";
    return false;
  }
  {
    std::lock_guard lock(m_mutex);
    if (m_running) {
      LOG(WARNING) << "[Host] C4DThread::Start: " << GetThreadName() << " runs already";
      return false;
    }
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program.
    if (m_thread.joinable()) {
      m_thread.join();
    }
    // Drops a stop request left from the last run, which would make TestBreak true from the
    // outset.
    m_base.clearBreak();
    m_running = true;
    m_thread = std::thread([this] { run(); });
  }
  if (mode == THREADMODE_SYNCHRONOUS) {
    Wait();
  }
  return true;
}

void C4DThread::run() {
  // The system's thread name is cut to 15 bytes; debuggers show it.
  const std::string name = GetThreadName() ? GetThreadName() : "";
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  detail::setCurrentThread(&m_base);
  // An exception leaving a thread's function would terminate the program.
  try {
    Main();
  } catch (const std::exception& e) {
    LOG(WARNING) << "[Host] the thread " << name << " ended with an exception: " << e.what();
  } catch (...) {
    LOG(WARNING) << "[Host] the thread " << name << " ended with an exception";
  }
  detail::setCurrentThread(nullptr);
  m_running = false;
}

void C4DThread::End(Bool wait) {
  m_base.requestBreak();
  if (wait) {
    Wait();
  }
}

void C4DThread::Wait(Bool /*checkEvents*/) { join(); }

void C4DThread::join() {
  std::lock_guard lock(m_mutex);
  // A thread cannot join itself, so the join is skipped when Main calls End or Wait on its own
  // thread.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
    m_thread.join();
  }
}

}  // namespace kvhost
