#pragma once

#include <vector>

#include "host/values/String.h"

namespace kvhost {

// Prints one line to the host's console. Safe from any thread.
void GePrint(const String& text);

// The host's console as the tests read it (ours): every GePrint line and every logger write that
// reaches the console (HostLogger), in the order they came.
class Console {
public:
  static std::vector<String> lines();
  static void clear();
  // Ours, for the host's own loggers.
  static void append(const String& line);
};

}  // namespace kvhost
