/*
 * Turns each log record that reaches the threshold into one console line. receive filters by
 * level, then writes the level name, the function with its line number and the text as separate
 * pieces, setting a colour before each, and flushes at the end. The output goes through IConsole,
 * which also decides by isTerminal whether escapes are sent.
 */
#include "engine/StandardOutSink.h"

#include <cstdio>

#include <unistd.h>

#include "logging/Log.h"

namespace pryden {

namespace {

class StandardOutConsole final : public IConsole {
public:
  bool isTerminal() const override { return isatty(fileno(stdout)) == 1; }
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void flush() override { std::fflush(stdout); }
};

// Left-aligned in a field of the width; longer text is written whole.
std::string padded(std::string_view text, std::size_t width) {
  std::string field(text);
  if (field.size() < width) {
    field.append(width - field.size(), ' ');
  }
  return field;
}

}  // namespace

// Atomic, because the level can be set on one thread while the log worker reads it in receive. The
// starting value equals the "debug" threshold.
std::atomic<std::int32_t> StandardOutSink::s_threshold{100};

std::shared_ptr<IConsole> makeStandardOutConsole() { return std::make_shared<StandardOutConsole>(); }

StandardOutSink::StandardOutSink(std::shared_ptr<IConsole> console) : m_console(std::move(console)) {}

bool StandardOutSink::setLogLevel(const std::string& name) {
  static const std::pair<const char*, std::int32_t> levels[] = {
      {"debug", 100}, {"info", 300}, {"warn", 500}, {"error", 1000}, {"fatal", 2000},
  };
  for (const auto& [levelName, threshold] : levels) {
    if (name == levelName) {
      s_threshold.store(threshold);
      return true;
    }
  }
  LOG(WARNING) << "Unknown LogLevel requested: " << name;
  return false;
}

std::string_view StandardOutSink::shortFunctionName(std::string_view function) {
  const std::size_t last = function.rfind("::");
  // No separator, or one at the very start, leaves nothing to shorten. The zero case must leave
  // here, since last - 1 would wrap around to the largest index.
  if (last == std::string_view::npos || last == 0) {
    return function;
  }
  // Searches backwards from just before the last separator. For "a::b::c" last is 4, the search
  // from 3 finds 1, and the text from 3 on is "b::c".
  const std::size_t secondToLast = function.rfind("::", last - 1);
  if (secondToLast == std::string_view::npos) {
    return function;
  }
  return function.substr(secondToLast + 2);
}

const char* StandardOutSink::ansiColour(int attribute) {
  switch (attribute) {
    case attributeBlue:
      return "\x1b[94m";
    case attributeRed:
      return "\x1b[91m";
    case attributeGrey:
      return "\x1b[37m";
    default:
      return "\x1b[97m";
  }
}

void StandardOutSink::setAttribute(int attribute) {
  if (m_console->isTerminal()) {
    m_console->write(ansiColour(attribute));
  }
}

void StandardOutSink::receive(const quillo::logging::LogMessage& message) {
  const auto level = static_cast<std::int32_t>(message.level);
  // A record exactly at the threshold is written.
  if (level < s_threshold.load()) {
    return;
  }
  switch (message.level) {
    case quillo::logging::Level::Debug:
      setAttribute(attributeBlue);
      break;
    case quillo::logging::Level::Warning:
      setAttribute(attributeRed);
      break;
    default:
      setAttribute(attributeWhite);
      break;
  }
  m_console->write(padded(quillo::logging::levelName(message.level), 8) + " ");
  setAttribute(attributeGrey);
  // The line number fills at least four columns, so 42 is followed by two spaces of padding and
  // then the separating one.
  m_console->write(std::string(shortFunctionName(message.function)) + ":" +
                   padded(std::to_string(message.line), 4) + " ");
  setAttribute(attributeWhite);
  m_console->write(message.text);
  // Resets the colours before the line ends, so they do not spill into whatever is printed next.
  if (m_console->isTerminal()) {
    m_console->write("\x1b[0m");
  }
  m_console->write("\n");
  m_console->flush();
}

}  // namespace pryden
