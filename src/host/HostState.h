#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "host/values/DateTime.h"

namespace kvhost {

class BaseDocument;

// The process-wide state of the host that is not owned by a document: the switches a scenario sets
// to inject failures, the fixed local time, the active document. One instance per process (kvhost is
// a shared library). Safe to use from any thread.
class HostState {
public:
  static HostState& instance();

  // Back to the defaults: no refusals, the multi-instance library available, the real clock, no
  // active and no open document. Frees nothing.
  void reset();

  // AddUniqueID answers false for these application ids (or for every id).
  void setApplicationDataRefused(Int32 appId, bool refused);
  void setAllApplicationDataRefused(bool refused);
  bool isApplicationDataRefused(Int32 appId) const;

  // Allocating a node of this type answers none (the host is out of memory for it).
  void setAllocationRefused(Int32 type, bool refused);
  bool isAllocationRefused(Int32 type) const;

  // Whether the host's multi-instance library can be reached; without it an instance object has no
  // copies to give out.
  void setMultiInstanceLibraryAvailable(bool available);
  bool isMultiInstanceLibraryAvailable() const;

  // The local time GetDateTimeNow answers; none means the clock.
  void setLocalTime(std::optional<DateTime> value);
  std::optional<DateTime> localTime() const;

  // The process-wide active document (not owned; a document clears it when it is freed).
  BaseDocument* activeDocument() const;
  void setActiveDocument(BaseDocument* document);
  // Clears the active document when it is `document` and takes it off the open documents (a
  // document being freed calls it).
  void forgetDocument(const BaseDocument* document);

  // The host's open documents in the order they were opened (not owned; the test host opens the
  // documents it makes, loads or adopts). Opening an open document again changes nothing.
  void openDocument(BaseDocument* document);
  std::vector<BaseDocument*> openDocuments() const;

  // A GUID no node of this process had before.
  UInt64 nextGuid() { return m_nextGuid.fetch_add(1); }

private:
  HostState() = default;

  mutable std::mutex m_mutex;
  std::set<Int32> m_refusedAppIds;
  std::set<Int32> m_refusedAllocations;
  bool m_allAppDataRefused = false;
  bool m_multiInstanceAvailable = true;
  std::optional<DateTime> m_localTime;
  BaseDocument* m_activeDocument = nullptr;
  std::vector<BaseDocument*> m_openDocuments;
  std::atomic<UInt64> m_nextGuid{0x4B56000000000001ull};
};

}  // namespace kvhost
