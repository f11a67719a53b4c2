/*
 * Turns the argument vector into settings overrides, a console log threshold and an optional wait
 * for a debugger. parseCommandLine does the writing: it fetches each value through valueOf, which
 * treats an empty value as absent, and converts it before it reaches a store. The knownOptions
 * table serves a separate purpose: ignoredArguments uses it to tell options and their values from
 * stray words. The help check, the usage text and the mutex name don't touch the settings, so they
 * can be asked for before or without parsing.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/AppVersion.h"
#include "app/SceneCommands.h"
#include "app/StandaloneNetworkListener.h"
#include "base/data/Text.h"
#include "engine/StandardOutSink.h"
#include "settings/EngineSettings.h"
#include "logging/Log.h"
#include "platform/Debugger.h"

namespace pryden {

namespace {

constexpr std::int32_t lowestPort = 1;
constexpr std::int32_t highestPort = 65535;
constexpr std::chrono::milliseconds debuggerPollInterval{100};

struct KnownOption {
  std::string_view option;
  bool takesValue;
};

// An option missing here would still be read by parseCommandLine but also be reported as ignored,
// so a new option needs an entry. takesValue decides whether the argument after the option counts
// as its value or as a stray word.
constexpr KnownOption knownOptions[] = {
    {portOption, true},
    {booleanOptions[0].option, true},
    {booleanOptions[1].option, true},
    {booleanOptions[2].option, true},
    {booleanOptions[3].option, true},
    {sceneOption, true},
    {logLevelOption, true},
    {waitForDebuggerOption, false},
    {appMutexOption, true},
    {helpOption, false},
    {shortHelpOption, false},
};
// The table above picks the boolean options by index, while parseCommandLine loops over the whole
// array. A fifth boolean option would work and yet be reported as ignored; this stops the build
// until the table has it too.
static_assert(std::size(booleanOptions) == 4, "every boolean option is a known option");

// Matches the whole argument exactly, so "-Port" and "-port=80" are not found. The pointer leads
// into the constant table and stays valid for the whole run.
const KnownOption* findOption(std::string_view argument) {
  const auto found = std::find_if(std::begin(knownOptions), std::end(knownOptions),
                                  [&](const KnownOption& known) { return known.option == argument; });
  return found != std::end(knownOptions) ? found : nullptr;
}

// Gives a reference into the caller's settings, so a write through it changes that store itself.
SettingsManager& storeOf(EngineSettings& settings, SettingsStore store) {
  return store == SettingsStore::User ? settings.userSettings : settings.applicationSettings;
}

// The digits the standard string-to-int conversion would read, without its locale and errno.
std::optional<std::int64_t> leadingInteger(std::string_view text) {
  std::size_t at = 0;
  // std::isspace is undefined for negative values, which a plain char holding a non-ASCII byte can
  // have; hence the cast.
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
    // Checking after each digit keeps value far below the 64-bit limit, however long the text is.
    // The bound is one above the largest 32-bit number because the sign is applied later:
    // 2147483648 must get through here so that "-2147483648" can be read.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      return std::nullopt;
    }
  }
  // Tells "", "-" and "abc", which have no number, from "0", which has one.
  if (!anyDigit) {
    return std::nullopt;
  }
  value = negative ? -value : value;
  // Catches the one magnitude the loop let through without a minus sign: "2147483648" is refused
  // here, "-2147483648" passes.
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
  // Compares the 64-bit number before it is narrowed. "0", "-5" and "70000" all parse as numbers
  // and are turned down here, each with the range warning rather than the parse warning.
  if (*number < lowestPort || *number > highestPort) {
    LOG(WARNING) << "[CommandLine] NetworkListeningPort must lie between " << lowestPort << " and " << highestPort
                 << ", not " << *number << "; the port of the settings is kept";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

void parseCommandLine(const std::vector<std::string>& arguments, EngineSettings& settings,
                      const CommandLineActions& actions) {
  // A value that parsePortValue refuses writes nothing, so the store keeps the port it had.
  if (const auto value = valueOf(arguments, portOption)) {
    if (const auto port = parsePortValue(*value)) {
      settings.userSettings.setInt(portKey, *port, true);
    }
  }
  // An absent option leaves its setting alone, whereas a present one is written even when it means
  // false: "-always-on-top off" overrides a stored true.
  for (const BooleanOption& option : booleanOptions) {
    if (const auto value = valueOf(arguments, option.option)) {
      storeOf(settings, option.store).setBool(option.key, parseBooleanWord(*value), true);
    }
  }
  if (const auto value = valueOf(arguments, sceneOption)) {
    // With the error_code overload a failure to resolve the path doesn't throw; the text is then
    // stored as given. Normalising works on the text alone, so the folder need not exist:
    // "scenes/../demo" started from /work becomes /work/demo.
    std::error_code error;
    const auto folder = std::filesystem::absolute(std::filesystem::u8path(*value), error);
    settings.applicationSettings.setString(sceneFolderKey, error ? *value : folder.lexically_normal().string(),
                                           true);
  }
  // The bool result is dropped on purpose of control flow: an unknown level word doesn't keep the
  // remaining options from being handled. A supplied action replaces the console sink's call
  // entirely.
  if (const auto value = valueOf(arguments, logLevelOption)) {
    (void)(actions.setConsoleLogLevel ? actions.setConsoleLogLevel(*value) : StandardOutSink::setLogLevel(*value));
  }
  // Comes after the log level was applied, so a threshold chosen by "-loglevel" already holds for
  // this warning.
  if (const auto ignored = ignoredArguments(arguments); !ignored.empty()) {
    std::ostringstream names;
    for (std::size_t i = 0; i < ignored.size(); ++i) {
      names << (i == 0 ? "" : ", ") << '"' << ignored[i] << '"';
    }
    LOG(WARNING) << "[CommandLine] ignored " << names.str() << ": not an option of Kalvo (Kalvo --help lists them)";
  }
  // Asks getArgumentValue directly, since valueOf would turn an empty value into an absent one and
  // for this option presence alone counts. The wait stands last, so the overrides are all in place
  // while the program is held.
  if (quillo::data::getArgumentValue(arguments, waitForDebuggerOption)) {
    const auto attached = actions.isDebuggerAttached ? actions.isDebuggerAttached : [] { return quillo::platform::isDebuggerAttached(); };
    if (!attached()) {
      LOG(INFO) << "[CommandLine] waiting for a debugger to attach";
      // Sleeps before asking again, as the check above has just answered no. This blocks the
      // calling thread; with a debugger attached from the outset there is neither a log line nor a
      // sleep.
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

// Looks at every position, values included, so "-scene -h" asks for help too.
bool isHelpRequested(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::string& argument) { return argument == helpOption || argument == shortHelpOption; });
}

std::string usageText() {
  struct Line {
    std::string option;
    std::string meaning;
  };
  // Taken from the constant, so the printed default follows a change of the mutex name.
  const std::string mutexName = quillo::data::wstringToString(std::u16string(defaultAppMutexName));
  const Line lines[] = {
      {"-port <number>", "listen for REST requests on this port (1 to 65535) in this run\n"
                         "default: the port of the preferences, at first " +
                             std::to_string(StandaloneNetworkListener::defaultPort)},
      {"-scene <folder>", "show this JSON scene folder instead of the example scene\n"
                          "default: " + std::string(splashScenePath) + " beside the program"},
      {"-hidden <on|off>", "start with the window hidden\ndefault: off"},
      {"-always-on-top <on|off>", "keep the window above all others in this run\n"
                                  "default: the window menu's choice, at first off"},
      {"-loglevel <level>", "lowest level shown on the console: debug, info, warn, error or fatal\n"
                            "default: debug (the log file keeps every level)"},
      {"-appmutex <name>", "name of the single-instance lock (a second Kalvo needs its own)\n"
                           "default: " + mutexName},
      {"-wait-for-debugger", "wait before starting until a debugger attaches"},
      {"-debug-background <on|off>", "kept as the setting \"DebugBackground\", which nothing reads yet\ndefault: off"},
      {"-enable-renderdoc <on|off>", "kept as the setting \"RenderDocCapture\"; this build has no RenderDoc\n"
                                     "capture; default: off"},
      {"-h, --help", "print this text and exit"},
  };
  std::ostringstream text;
  text << "Usage: Kalvo [option [value]]...\n\n"
       << "Kalvo " << applicationVersion().toString() << " renders 3D scenes in real time in its window. It shows\n"
       << "the example scene at start and takes scenes, changes and render requests over a REST\n"
       << "interface on this machine: http://localhost:<port>/pryden/v1/\n\n"
       << "Options (an option counts where it first appears; its value is the argument after it):\n";
  // Column at which the meanings start. The longest leads now, such as "  -debug-background
  // <on|off>", have 28 characters and get two spaces; a lead of 30 or more would take a line of
  // its own, with the meaning starting below it.
  constexpr std::size_t column = 30;
  for (const Line& line : lines) {
    // Each line break inside a meaning starts a new output line. Only the first carries the
    // option; the others have an empty lead and are indented by the full 30 spaces.
    std::istringstream meaning(line.meaning);
    std::string part;
    bool isFirst = true;
    while (std::getline(meaning, part)) {
      const std::string lead = isFirst ? "  " + line.option : std::string();
      text << lead;
      if (lead.size() >= column) {
        text << "\n" << std::string(column, ' ');
      } else {
        text << std::string(column - lead.size(), ' ');
      }
      text << part << "\n";
      isFirst = false;
    }
  }
  text << "\nOn and off: exactly \"on\", \"true\" or \"1\" mean on; any other word means off.\n"
       << "Other arguments are ignored, with one warning in the log.\n";
  return text.str();
}

// Judges each argument by itself and its predecessor. In "-port 5000 extra" only "extra" is
// reported; in "-h 5" the "5" is, because "-h" takes no value. In "-port -hidden on" nothing is:
// "-hidden" is an option itself, and "on" follows it.
std::vector<std::string> ignoredArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> ignored;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (findOption(arguments[i]) != nullptr) {
      continue;
    }
    const KnownOption* before = i > 0 ? findOption(arguments[i - 1]) : nullptr;
    if (before == nullptr || !before->takesValue) {
      ignored.push_back(arguments[i]);
    }
  }
  return ignored;
}

std::u16string applicationMutexName(const std::vector<std::string>& arguments) {
  if (const auto value = valueOf(arguments, appMutexOption)) {
    // A failed conversion is caught here, so a malformed name can't end the start; control then
    // falls through to the default below.
    try {
      return quillo::data::stringToWString(*value);
    } catch (const std::range_error&) {
      LOG(WARNING) << "[CommandLine] the name after " << appMutexOption
                   << " is not valid UTF-8; using the default mutex name";
    }
  }
  return std::u16string(defaultAppMutexName);
}

}  // namespace pryden
