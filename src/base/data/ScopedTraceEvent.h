#pragma once

#include <memory>

#include "base/data/ProfilerScope.h"

namespace pryden::shared {

// Shares one trace scope between several owners: the step ends when the last owner lets go.
// Holds a null scope when no trace was recording.
class ScopedTraceEvent {
public:
  explicit ScopedTraceEvent(std::unique_ptr<quillo::data::ProfilerScope> scope) : m_scope(std::move(scope)) {}
  ScopedTraceEvent(const ScopedTraceEvent&) = delete;
  ScopedTraceEvent& operator=(const ScopedTraceEvent&) = delete;

  quillo::data::ProfilerScope* scope() const { return m_scope.get(); }

private:
  std::unique_ptr<quillo::data::ProfilerScope> m_scope;  // stopped when destroyed
};

}  // namespace pryden::shared
