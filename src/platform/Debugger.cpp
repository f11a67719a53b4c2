/*
 * Finds out whether a tracer is attached by reading the process status afresh on each call, unless
 * an override is set. The override is a single atomic integer with three states, so threads can
 * set and read it without a lock.
 */
#include "platform/Debugger.h"

#include <atomic>
#include <fstream>
#include <string>
#include <string_view>

namespace quillo::platform {

namespace {

enum : int { noOverride = -1, overrideDetached = 0, overrideAttached = 1 };

std::atomic<int>& overrideState() {
  static std::atomic<int> state{noOverride};
  return state;
}

}  // namespace

bool isTracerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  constexpr std::string_view field = "TracerPid:";
  while (std::getline(status, line)) {
    if (line.compare(0, field.size(), field) != 0) {
      continue;
    }
    // The tracer's process id, 0 for none.
    for (std::size_t at = field.size(); at < line.size(); ++at) {
      // "TracerPid:", a tab and "0" runs to the end of the line and gives false; with "1042" the
      // leading 1 already gives true.
      const char c = line[at];
      if (c >= '1' && c <= '9') {
        return true;
      }
      if (c != ' ' && c != '\t' && c != '0') {
        return false;
      }
    }
    return false;
  }
  return false;
}

bool isDebuggerAttached() {
  const int state = overrideState().load();
  return state == noOverride ? isTracerAttached() : state == overrideAttached;
}

void setDebuggerOverride(std::optional<bool> attached) {
  overrideState().store(!attached ? noOverride : (*attached ? overrideAttached : overrideDetached));
}

std::optional<bool> debuggerOverride() {
  const int state = overrideState().load();
  if (state == noOverride) {
    return std::nullopt;
  }
  return state == overrideAttached;
}

}  // namespace quillo::platform
