#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProgramProcess.h"
#include "support/ScratchFolder.h"

namespace kalvo::test {

// Runs the real Kalvo program with every folder it writes redirected into a scratch folder (HOME,
// TMPDIR, XDG_RUNTIME_DIR and the XDG data and configuration folders), a lock name and a port of
// its own, and a window of 160 x 90. The splash scene renders at 160 x 90 too. Start it under the
// private Xvfb (the GL test label runs there).
class KalvoProgramTest : public ::testing::Test {
protected:
  void SetUp() override;

  std::filesystem::path home() const { return scratch.path() / "home"; }
  std::filesystem::path temporary() const { return scratch.path() / "tmp"; }
  std::filesystem::path runtime() const { return scratch.path() / "run"; }
  std::filesystem::path dataHome() const { return home() / ".local/share"; }
  std::filesystem::path userSettingsFile() const { return dataHome() / "KALVO" / "user-settings.json"; }
  std::string lockName(const std::string& suffix = "") const;

  // The program's environment: the scratch folders, two llvmpipe threads, the small splash render.
  ProgramProcess::Environment environment(ProgramProcess::Environment extra = {}) const;

  // Starts the program with "-port <port> -appmutex <lock>" and then `arguments`; its output goes
  // to "<name>.out" in the scratch folder.
  std::unique_ptr<ProgramProcess> start(const std::string& name, int port, const std::string& lock,
                                        ProgramProcess::Environment extra = {},
                                        const std::vector<std::string>& arguments = {});
  // Starts the program with exactly these arguments.
  std::unique_ptr<ProgramProcess> startWith(const std::string& name, const std::vector<std::string>& arguments,
                                            ProgramProcess::Environment extra = {});

  // A start-up hold: the program waits before its engine starts while the file exists.
  std::filesystem::path holdFile(const std::string& name) const;

  // The program's log file in its application folder; empty when there is none.
  std::string logFileText() const;

  // The fixture writes the user settings with blanks; the program stores them compactly.
  bool isStoredByTheProgram() const;

  static std::string programPath();

  ScratchFolder scratch;
};

}  // namespace kalvo::test
