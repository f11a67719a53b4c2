#include "host/services/Console.h"

#include <mutex>

namespace kvhost {
namespace {

struct Lines {
  std::mutex mutex;
  std::vector<String> lines;
};

Lines& console() {
  static Lines instance;
  return instance;
}

}  // namespace

void GePrint(const String& text) { Console::append(text); }

std::vector<String> Console::lines() {
  Lines& c = console();
  std::lock_guard lock(c.mutex);
  return c.lines;
}

void Console::clear() {
  Lines& c = console();
  std::lock_guard lock(c.mutex);
  c.lines.clear();
}

void Console::append(const String& line) {
  Lines& c = console();
  std::lock_guard lock(c.mutex);
  c.lines.push_back(line);
}

}  // namespace kvhost
