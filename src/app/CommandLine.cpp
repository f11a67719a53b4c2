#include "app/CommandLine.h"

#include <cctype>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <thread>

#include "base/data/Text.h"
#include "engine/StandardOutSink.h"
#include "engine/settings/EngineSettings.h"
#include "logging/Log.h"

namespace pryden {

namespace {

constexpr std::int32_t lowestPort = 1;
constexpr std::int32_t highestPort = 65535;
constexpr std::chrono::milliseconds debuggerPollInterval{100};

SettingsManager& storeOf(EngineSettings& settings, SettingsStore store) {
  return store == SettingsStore::User ? settings.userSettings : settings.applicationSettings;
}

// The digits the standard string-to-int conversion would read, without its locale and errno.
std::optional<std::int64_t> leadingInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::int64_t value = 0;
  bool anyDigit = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    anyDigit = true;
    value = value * 10 + (text[at] - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      return std::nullopt;
    }
  }
  if (!anyDigit) {
    return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
    return std::nullopt;
  }
  return value;
}

// A present, non-empty value.
std::optional<std::string> valueOf(const std::vector<std::string>& arguments, std::string_view option) {
  auto value = quillo::data::getArgumentValue(arguments, option);
  if (!value || value->empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool parseBooleanWord(std::string_view word) {
  return word == "on" || word == "true" || word == "1";
}

std::optional<std::int32_t> parsePortValue(std::string_view value) {
  const auto number = leadingInteger(value);
  if (!number) {
    LOG(WARNING) << "Could not parse NetworkListeningPort: " << value;
    return std::nullopt;
  }
  if (*number < lowestPort || *number > highestPort) {
    LOG(WARNING) << "[CommandLine] NetworkListeningPort must lie between " << lowestPort << " and " << highestPort
                 << ", not " << *number << "; the port of the settings is kept";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

void parseCommandLine(const std::vector<std::string>& arguments, EngineSettings& settings,
                      const CommandLineActions& actions) {
  if (const auto value = valueOf(arguments, portOption)) {
    if (const auto port = parsePortValue(*value)) {
      settings.userSettings.setInt(portKey, *port, true);
    }
  }
  for (const BooleanOption& option : booleanOptions) {
    if (const auto value = valueOf(arguments, option.option)) {
      storeOf(settings, option.store).setBool(option.key, parseBooleanWord(*value), true);
    }
  }
  if (const auto value = valueOf(arguments, logLevelOption)) {
    (void)(actions.setConsoleLogLevel ? actions.setConsoleLogLevel(*value) : StandardOutSink::setLogLevel(*value));
  }
  if (quillo::data::getArgumentValue(arguments, waitForDebuggerOption)) {
    const auto attached = actions.isDebuggerAttached ? actions.isDebuggerAttached : [] { return isDebuggerAttached(); };
    if (!attached()) {
      LOG(INFO) << "[CommandLine] waiting for a debugger to attach";
      do {
        if (actions.sleep) {
          actions.sleep(debuggerPollInterval);
        } else {
          std::this_thread::sleep_for(debuggerPollInterval);
        }
      } while (!attached());
    }
  }
}

std::u16string applicationMutexName(const std::vector<std::string>& arguments) {
  if (const auto value = valueOf(arguments, appMutexOption)) {
    try {
      return quillo::data::stringToWString(*value);
    } catch (const std::range_error&) {
      LOG(WARNING) << "[CommandLine] the name after " << appMutexOption
                   << " is not valid UTF-8; using the default mutex name";
    }
  }
  return std::u16string(defaultAppMutexName);
}

bool isDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) {
      const auto pid = leadingInteger(std::string_view(line).substr(10));
      return pid && *pid != 0;
    }
  }
  return false;
}

}  // namespace pryden
