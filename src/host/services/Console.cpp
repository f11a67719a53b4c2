/*
 * Keeps console lines in one process-wide log that GePrint and Console::append fill, lines() reads
 * and clear() empties.
 */
#include "host/services/Console.h"

#include "host/detail/RecordLog.h"

namespace kvhost {
namespace {

detail::RecordLog<String>& console() {
  static detail::RecordLog<String> lines;
  return lines;
}

}  // namespace

void GePrint(const String& text) { Console::append(text); }

std::vector<String> Console::lines() { return console().all(); }

void Console::clear() { console().clear(); }

void Console::append(const String& line) { console().add(line); }

}  // namespace kvhost
