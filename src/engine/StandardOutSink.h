#pragma once

// Writes log records to the console, one line each: the level name in its colour, the shortened
// function name and line in grey, the message in bright white. Colours are ANSI escapes and only
// sent to a terminal; redirected output gets plain text. The level threshold is process-wide.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logging/ILogSink.h"

namespace pryden {

// Where the sink writes; the real one is standard output, tests record.
class IConsole {
public:
  virtual ~IConsole() = default;
  virtual bool isTerminal() const = 0;
  virtual void write(std::string_view text) = 0;
  virtual void flush() = 0;
};

// Standard output; a terminal when stdout is one.
std::shared_ptr<IConsole> makeStandardOutConsole();

class StandardOutSink final : public quillo::logging::ILogSink {
public:
  // The console's text attributes, as the Windows console numbers them.
  static constexpr int attributeBlue = 9;    // blue and intensity: DEBUG
  static constexpr int attributeRed = 12;    // red and intensity: WARNING
  static constexpr int attributeWhite = 15;  // every colour and intensity: other levels, messages
  static constexpr int attributeGrey = 7;    // every colour: function and line

  explicit StandardOutSink(std::shared_ptr<IConsole> console = makeStandardOutConsole());

  // "debug" 100, "info" 300, "warn" 500, "error" 1000, "fatal" 2000, compared exactly. Another
  // name keeps the threshold, logs "Unknown LogLevel requested: <name>" and gives false.
  static bool setLogLevel(const std::string& name);
  static std::int32_t logLevel() { return s_threshold.load(); }

  // The worker's callback: records below the threshold are dropped.
  void receive(const quillo::logging::LogMessage& message) override;
  void flush() override { m_console->flush(); }

  // The function name from just after its second-to-last "::"; whole with fewer than two.
  static std::string_view shortFunctionName(std::string_view function);
  // The ANSI escape that shows an attribute.
  static const char* ansiColour(int attribute);

private:
  void setAttribute(int attribute);

  static std::atomic<std::int32_t> s_threshold;
  std::shared_ptr<IConsole> m_console;
};

}  // namespace pryden
