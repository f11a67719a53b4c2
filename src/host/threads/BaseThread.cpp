/*
 * Finds the host thread behind the calling thread through a thread-local pointer, and answers a
 * thread's name and stop state, asking the owning C4DThread where there is one.
 */
#include "host/threads/BaseThread.h"

#include "host/services/HostFacts.h"
#include "host/threads/C4DThread.h"

namespace kvhost {
namespace {

thread_local BaseThread* t_current = nullptr;

}  // namespace

BaseThread::BaseThread(String name, C4DThread* owner) : m_name(std::move(name)), m_owner(owner) {}

String BaseThread::name() const {
  if (m_owner != nullptr) {
    const char* name = m_owner->GetThreadName();
    return String(name ? name : "");
  }
  return m_name;
}

Bool BaseThread::TestBreak() const { return m_break || (m_owner != nullptr && m_owner->TestDBreak()); }

BaseThread& BaseThread::mainThread() {
  static BaseThread instance("main");
  return instance;
}

BaseThread* GeGetCurrentThread() {
  // A thread marked by setCurrentThread wins; only an unmarked one is tested for being the main
  // thread.
  if (t_current != nullptr) {
    return t_current;
  }
  return IsMainThread() ? &BaseThread::mainThread() : nullptr;
}

void detail::setCurrentThread(BaseThread* thread) { t_current = thread; }

}  // namespace kvhost
