/*
 * Wraps a named platform lock so that the object holds either a taken lock with its name or
 * neither. Acquiring builds a fresh lock and keeps it only on success; releasing drops lock and
 * name together.
 */
#include "scenemodel/ApplicationMutex.h"

#include <stdexcept>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "platform/NamedLock.h"

namespace pryden::shared {

ApplicationMutex::ApplicationMutex() = default;

ApplicationMutex::~ApplicationMutex() {
  releaseMutex();
}

bool ApplicationMutex::isHeld() const {
  return m_lock != nullptr && m_lock->isHeld();
}

bool ApplicationMutex::acquire(std::u16string_view name) {
  if (isHeld()) {
    return false;
  }
  // Cleared before the attempt, so a conversion or creation failure isn't mistaken for another
  // holder.
  m_isHeldElsewhere = false;
  std::string narrowName;
  try {
    narrowName = quillo::data::wstringToString(name);
  } catch (const std::range_error&) {
    LOG(WARNING) << "[ApplicationMutex] Could not create mutex: the name is not valid UTF-16";
    return false;
  }
  auto lock = std::make_unique<quillo::platform::NamedLock>();
  switch (lock->tryAcquire(narrowName)) {
    case quillo::platform::LockResult::Acquired:
      // Name and lock are stored only here; in the other cases the local lock is destroyed on
      // return.
      m_name = name;
      m_lock = std::move(lock);
      return true;
    case quillo::platform::LockResult::HeldElsewhere:
      m_isHeldElsewhere = true;
      return false;
    case quillo::platform::LockResult::Failed:
      // Not being able to create the mutex must not count as holding it, or two renderers run.
      LOG(WARNING) << "[ApplicationMutex] Could not create mutex " << narrowName << ": " << lock->lastError();
      return false;
  }
  return false;
}

void ApplicationMutex::releaseMutex() {
  if (!isHeld()) {
    return;
  }
  if (!m_lock->release()) {
    LOG(WARNING) << "Problems occured when releasing mutex! " << m_lock->lastError();
  }
  // Done even when the release reported a problem, so isHeld is false afterwards and acquire can
  // be tried again.
  m_lock.reset();
  m_name.clear();
}

}  // namespace pryden::shared
