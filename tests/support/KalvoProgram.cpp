/*
 * Prepares a private home, temporary, runtime and data folder for each test and starts the Kalvo
 * program with its environment pointing there. SetUp has to come first, since it creates the
 * folders and the settings file the program will find. start and startWith both launch through
 * environment(), and the remaining helpers read back what the program left in those folders.
 */
#include "support/KalvoProgram.h"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace kalvo::test {

void KalvoProgramTest::SetUp() {
  // With an empty scratch path home() would be the relative path "home", and the folders would
  // land in the working directory.
  ASSERT_FALSE(scratch.path().empty());
  for (const auto& folder : {home(), temporary(), runtime(), dataHome() / "KALVO"}) {
    std::filesystem::create_directories(folder);
    // create_directories leaves the mode to the umask, while a runtime folder must be open to its
    // owner alone.
    chmod(folder.c_str(), 0700);
  }
  std::ofstream(userSettingsFile()) << R"({"EnableUpdateCheck": false, "WindowLeft": 0, "WindowTop": 0,)"
                                    << R"( "WindowRight": 160, "WindowBottom": 90, "WindowState": 1})";
}

// The process id keeps test programs running side by side from sharing a lock; within one process
// only the suffix tells names apart.
std::string KalvoProgramTest::lockName(const std::string& suffix) const {
  return "KalvoTest-" + std::to_string(getpid()) + suffix;
}

ProgramProcess::Environment KalvoProgramTest::environment(ProgramProcess::Environment extra) const {
  ProgramProcess::Environment variables = {
      {"HOME", home().string()},
      {"TMPDIR", temporary().string()},
      {"XDG_RUNTIME_DIR", runtime().string()},
      {"XDG_DATA_HOME", dataHome().string()},
      {"XDG_CONFIG_HOME", (home() / ".config").string()},
      {"LP_NUM_THREADS", "2"},
      {"KALVO_TEST_SPLASH_SIZE", "160x90"},
  };
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

std::unique_ptr<ProgramProcess> KalvoProgramTest::start(const std::string& name, int port, const std::string& lock,
                                                        ProgramProcess::Environment extra,
                                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"-port", std::to_string(port), "-appmutex", lock};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return startWith(name, words, std::move(extra));
}

std::unique_ptr<ProgramProcess> KalvoProgramTest::startWith(const std::string& name,
                                                            const std::vector<std::string>& arguments,
                                                            ProgramProcess::Environment extra) {
  return std::make_unique<ProgramProcess>(programPath(), arguments, environment(std::move(extra)),
                                          scratch.path() / (name + ".out"));
}

std::filesystem::path KalvoProgramTest::holdFile(const std::string& name) const {
  const auto file = scratch.path() / (name + ".hold");
  std::ofstream(file) << "hold";
  return file;
}

std::string KalvoProgramTest::logFileText() const {
  std::error_code error;
  // With the error code passed in, a folder that does not exist gives an empty iteration instead
  // of an exception, and the result is an empty string.
  for (const auto& entry : std::filesystem::directory_iterator(temporary() / "Kalvo", error)) {
    if (entry.path().filename().string().rfind("KalvoStandalone", 0) == 0) {
      return ScratchFolder::read(entry.path());
    }
  }
  return {};
}

bool KalvoProgramTest::isStoredByTheProgram() const {
  return ScratchFolder::read(userSettingsFile()).find("\"EnableUpdateCheck\":false") != std::string::npos;
}

std::string KalvoProgramTest::programPath() { return KALVO_PROGRAM; }

}  // namespace kalvo::test
