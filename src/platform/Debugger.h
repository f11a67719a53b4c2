#pragma once

// Whether a debugger watches this process: the standalone program waits for one on request, and
// the plug-in's network client gives its requests a long time-out while one is attached.

#include <optional>

namespace quillo::platform {

// True while a tracer (a debugger) is attached to this process, unless a test override is set, in
// which case its answer. Any thread.
bool isDebuggerAttached();

// What the system says, ignoring any override: the tracer of /proc/self/status.
bool isTracerAttached();

// Replaces the answer of isDebuggerAttached for the whole process (this copy of the library);
// empty goes back to asking the system. For tests (ScopedDebuggerOverride sets and restores it).
void setDebuggerOverride(std::optional<bool> attached);
std::optional<bool> debuggerOverride();

}  // namespace quillo::platform
