#pragma once

// The standalone program's command-line options. They become overrides of the settings stores
// (winning over the files for the whole process, never saved), set the console's log level and can
// hold the start until a debugger attaches. Arguments that are not options are ignored (and logged
// once); only the first occurrence of an option counts, and an option's value is the argument after
// it (which may itself look like an option). "-h" or "--help" anywhere prints the usage instead.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pryden {

struct EngineSettings;

// Which store a boolean option writes into.
enum class SettingsStore { Application, User };

struct BooleanOption {
  std::string_view option;
  std::string_view key;
  SettingsStore store;
};

// In the order they are read.
inline constexpr BooleanOption booleanOptions[] = {
    {"-always-on-top", "WindowAlwaysOnTop", SettingsStore::User},
    {"-hidden", "WindowHidden", SettingsStore::Application},
    {"-debug-background", "DebugBackground", SettingsStore::Application},
    {"-enable-renderdoc", "RenderDocCapture", SettingsStore::Application},
};

inline constexpr std::string_view portOption = "-port";
inline constexpr std::string_view portKey = "NetworkListeningPort";  // user settings
inline constexpr std::string_view logLevelOption = "-loglevel";
inline constexpr std::string_view waitForDebuggerOption = "-wait-for-debugger";
inline constexpr std::string_view appMutexOption = "-appmutex";
inline constexpr std::u16string_view defaultAppMutexName = u"Global\\KalvoStandalone";
// A JSON scene folder to show instead of the splash scene; stored, made absolute against the
// working folder, as an override of "SceneFolder" in the application settings.
inline constexpr std::string_view sceneOption = "-scene";
inline constexpr std::string_view sceneFolderKey = "SceneFolder";
inline constexpr std::string_view helpOption = "--help";
inline constexpr std::string_view shortHelpOption = "-h";

// What the options act on besides the settings stores; empty ones are the real ones (the console
// sink's process-wide threshold, quillo::platform::isDebuggerAttached, the thread's sleep).
struct CommandLineActions {
  // Sets the console threshold by its word; false (and logged by it) for an unknown word.
  std::function<bool(const std::string&)> setConsoleLogLevel;
  std::function<bool()> isDebuggerAttached;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Exactly "on", "true" and "1" mean true; every other word means false.
bool parseBooleanWord(std::string_view word);

// A listening port: leading white space, an optional sign and decimal digits, reading stops at the
// first other character ("5000x" is 5000). No digit or no 32-bit number logs "Could not parse
// NetworkListeningPort: <value>"; a number outside 1 to 65535 is refused with its own warning (it
// would make every later start fail to listen). No value in both cases.
std::optional<std::int32_t> parsePortValue(std::string_view value);

// Reads the options into the stores' override layers and the actions, in this order: "-port",
// "-always-on-top", "-hidden", "-debug-background", "-enable-renderdoc", "-scene", "-loglevel",
// "-wait-for-debugger". An option without a value (the last argument) or with an empty value is
// ignored, except "-wait-for-debugger", which takes none and polls every 100 ms without a limit.
// Ignored arguments are named in one warning.
void parseCommandLine(const std::vector<std::string>& arguments, EngineSettings& settings,
                      const CommandLineActions& actions);

// Whether "-h" or "--help" is among the arguments (wherever it stands).
bool isHelpRequested(const std::vector<std::string>& arguments);

// The usage: every option with its value, what it does and its default. Ends with a new line.
std::string usageText();

// The arguments that are neither an option nor the value right after an option that takes one, in
// their order: the program ignores them.
std::vector<std::string> ignoredArguments(const std::vector<std::string>& arguments);

// The single-instance mutex name: the value of "-appmutex" when it is present, not empty and valid
// UTF-8 (otherwise logged), else "Global\KalvoStandalone".
std::u16string applicationMutexName(const std::vector<std::string>& arguments);

}  // namespace pryden
