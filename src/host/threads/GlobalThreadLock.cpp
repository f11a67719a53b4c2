/*
 * A re-entrant lock made of a mutex, a condition variable, a holder id and a depth count. The
 * mutex is held only while these are read or changed, so another thread can query the lock while
 * it is owned. Just the outermost take and the final release are recorded.
 */
#include "host/threads/GlobalThreadLock.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "host/threads/BaseThread.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

struct Lock {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id holder;
  Int32 depth = 0;
  std::vector<ThreadLockRecord> records;
  std::map<std::thread::id, Int32> ordinals;

  // Called with the mutex held.
  void record(ThreadLockRecord::Kind kind) {
    // The size is read before the insertion, so the first thread gets 0 + 1 = 1; emplace leaves a
    // known thread's number unchanged.
    const auto [it, added] = ordinals.emplace(std::this_thread::get_id(), static_cast<Int32>(ordinals.size()) + 1);
    const BaseThread* thread = GeGetCurrentThread();
    records.push_back({kind, thread ? thread->name() : String(), it->second});
  }
};

Lock& lock() {
  static Lock instance;
  return instance;
}

}  // namespace

void GeThreadLock() {
  Lock& l = lock();
  std::unique_lock guard(l.mutex);
  const auto self = std::this_thread::get_id();
  if (l.depth > 0 && l.holder == self) {
    // Two takes bring the depth to 2, so the first unlock only lowers it to 1.
    ++l.depth;
    return;
  }
  l.released.wait(guard, [&] { return l.depth == 0; });
  l.holder = self;
  l.depth = 1;
  l.record(ThreadLockRecord::Kind::Lock);
}

void GeThreadUnlock() {
  Lock& l = lock();
  std::unique_lock guard(l.mutex);
  if (l.depth == 0 || l.holder != std::this_thread::get_id()) {
    LOG(WARNING) << "[Host] GeThreadUnlock: the calling thread does not hold the global thread lock";
    return;
  }
  if (--l.depth > 0) {
    return;
  }
  l.holder = std::thread::id();
  l.record(ThreadLockRecord::Kind::Unlock);
  guard.unlock();
  // One wake is enough, because only one waiter can become the holder.
  l.released.notify_one();
}

std::vector<ThreadLockRecord> GlobalThreadLock::records() {
  std::lock_guard guard(lock().mutex);
  return lock().records;
}

bool GlobalThreadLock::isHeld() {
  std::lock_guard guard(lock().mutex);
  return lock().depth > 0;
}

void GlobalThreadLock::reset() {
  std::lock_guard guard(lock().mutex);
  lock().records.clear();
  // Numbering restarts at 1, so a thread that holds the lock across a reset gets a new ordinal at
  // its unlock.
  lock().ordinals.clear();
}

}  // namespace kvhost
