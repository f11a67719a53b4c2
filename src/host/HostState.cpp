/*
 * Keeps the host's process-wide switches and document lists behind one mutex. Each setter and
 * getter holds the lock for its whole body, and std::mutex is not recursive, so a member must not
 * call another locking member while it holds the lock. Getters return copies, which may be out of
 * date as soon as the lock is released. Document pointers are borrowed, so forgetDocument has to
 * run before a document's memory goes away.
 */
#include "host/HostState.h"

#include <algorithm>

namespace kvhost {

HostState& HostState::instance() {
  // A function-local static is built once, on first use, even when several threads arrive
  // together.
  static HostState state;
  return state;
}

// m_nextGuid is left alone, so GUIDs given out after a reset do not repeat earlier ones.
void HostState::reset() {
  std::lock_guard lock(m_mutex);
  m_refusedAppIds.clear();
  m_refusedAllocations.clear();
  m_allAppDataRefused = false;
  m_multiInstanceAvailable = true;
  m_localTime.reset();
  m_activeDocument = nullptr;
  m_openDocuments.clear();
}

void HostState::setApplicationDataRefused(Int32 appId, bool refused) {
  std::lock_guard lock(m_mutex);
  if (refused) {
    m_refusedAppIds.insert(appId);
  } else {
    m_refusedAppIds.erase(appId);
  }
}

void HostState::setAllApplicationDataRefused(bool refused) {
  std::lock_guard lock(m_mutex);
  m_allAppDataRefused = refused;
}

bool HostState::isApplicationDataRefused(Int32 appId) const {
  std::lock_guard lock(m_mutex);
  // The blanket switch does not touch the id set, so single refusals still hold once it is turned
  // off.
  return m_allAppDataRefused || m_refusedAppIds.count(appId) != 0;
}

void HostState::setAllocationRefused(Int32 type, bool refused) {
  std::lock_guard lock(m_mutex);
  if (refused) {
    m_refusedAllocations.insert(type);
  } else {
    m_refusedAllocations.erase(type);
  }
}

bool HostState::isAllocationRefused(Int32 type) const {
  std::lock_guard lock(m_mutex);
  return m_refusedAllocations.count(type) != 0;
}

void HostState::setMultiInstanceLibraryAvailable(bool available) {
  std::lock_guard lock(m_mutex);
  m_multiInstanceAvailable = available;
}

bool HostState::isMultiInstanceLibraryAvailable() const {
  std::lock_guard lock(m_mutex);
  return m_multiInstanceAvailable;
}

void HostState::setLocalTime(std::optional<DateTime> value) {
  std::lock_guard lock(m_mutex);
  m_localTime = value;
}

std::optional<DateTime> HostState::localTime() const {
  std::lock_guard lock(m_mutex);
  return m_localTime;
}

BaseDocument* HostState::activeDocument() const {
  std::lock_guard lock(m_mutex);
  return m_activeDocument;
}

void HostState::setActiveDocument(BaseDocument* document) {
  std::lock_guard lock(m_mutex);
  m_activeDocument = document;
}

void HostState::forgetDocument(const BaseDocument* document) {
  std::lock_guard lock(m_mutex);
  if (m_activeDocument == document) {
    m_activeDocument = nullptr;
  }
  std::erase(m_openDocuments, document);
}

void HostState::openDocument(BaseDocument* document) {
  std::lock_guard lock(m_mutex);
  // Null is ignored, and the search keeps a document from being listed twice.
  if (document != nullptr && std::find(m_openDocuments.begin(), m_openDocuments.end(), document) == m_openDocuments.end()) {
    m_openDocuments.push_back(document);
  }
}

std::vector<BaseDocument*> HostState::openDocuments() const {
  std::lock_guard lock(m_mutex);
  return m_openDocuments;
}

}  // namespace kvhost
