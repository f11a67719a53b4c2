#pragma once

#include <optional>

namespace quillo::platform {

// Makes isDebuggerAttached answer `attached` while it lives, then puts back what was set before.
class ScopedDebuggerOverride {
public:
  explicit ScopedDebuggerOverride(bool attached);
  ~ScopedDebuggerOverride();
  ScopedDebuggerOverride(const ScopedDebuggerOverride&) = delete;
  ScopedDebuggerOverride& operator=(const ScopedDebuggerOverride&) = delete;

private:
  std::optional<bool> m_previous;
};

}  // namespace quillo::platform
