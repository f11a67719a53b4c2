/*
 * Remembers the debugger override in force, sets its own, and restores the remembered one, so
 * nested instances must end innermost first.
 */
#include "platform/fakes/ScopedDebuggerOverride.h"

#include "platform/Debugger.h"

namespace quillo::platform {

ScopedDebuggerOverride::ScopedDebuggerOverride(bool attached) : m_previous(debuggerOverride()) {
  setDebuggerOverride(attached);
}

ScopedDebuggerOverride::~ScopedDebuggerOverride() {
  setDebuggerOverride(m_previous);
}

}  // namespace quillo::platform
