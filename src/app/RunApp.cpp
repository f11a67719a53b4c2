#include "app/RunApp.h"

#include <cstdio>
#include <iomanip>
#include <memory>
#include <sstream>
#include <system_error>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppFolders.h"
#include "app/CommandLine.h"
#include "app/ShutdownSignals.h"
#include "base/data/Folders.h"
#include "base/data/Text.h"
#include "base/data/qRuntimeLogger.h"
#include "engine/StandardOutSink.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "logging/FileSink.h"
#include "logging/Log.h"
#include "logging/LogWorker.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "scenemodel/ApplicationMutex.h"

namespace pryden {

namespace {

std::vector<std::string> argumentsToVector(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  return arguments;
}

std::string quotedPath(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::quoted(path.string());
  return text.str();
}

// The whole run of the first instance, from the command line to the release of the application.
ExitCode runFirstInstance(App& app, const std::vector<std::string>& arguments) {
  app.parseCommandLine(arguments);
  const auto databaseFolder = quillo::data::getApplicationDataFolder(2);
  if (app.startCrashHandler(databaseFolder)) {
    LOG(INFO) << "crashpad initialized at: " << quotedPath(databaseFolder);
  }
  app.initialize();
  bool isEngineFine = true;
  do {
    if (!app.loadSettings()) {
      LOG(WARNING) << "Could not load application & user settings";
    }
    app.getSettings()->applicationSettings.setBool(StandaloneNetworkListener::isNetworkReceiverKey, true);
    isEngineFine = app.run() && isEngineFine;
    if (!app.storeSettings()) {
      LOG(WARNING) << "Could not store user settings";
    }
    SettingsRegistry::instance().reset();
  } while (app.isRestartRequested());
  app.onRelease();
  return isEngineFine ? ExitCode::Success : ExitCode::EngineFailure;
}

}  // namespace

int runApp(int argc, char** argv) {
  const std::vector<std::string> arguments = argumentsToVector(argc, argv);
  // Before anything is logged, locked or opened: the usage alone, even beside a running instance.
  if (isHelpRequested(arguments)) {
    std::fputs(usageText().c_str(), stdout);
    std::fflush(stdout);
    return static_cast<int>(ExitCode::Success);
  }
  auto& worker = quillo::logging::LogWorker::start();
  quillo::logging::installFatalSignalHandlers();
  // After the log's handlers, which would report SIGTERM as a crash.
  (void)ShutdownSignals::install();
  const auto applicationFolder = quillo::data::getApplicationDataFolder(0);
  std::string folderError;
  const bool hasLogFolder = quillo::platform::ensurePrivateFolders(applicationFolder, folderError);
  if (hasLogFolder) {
    worker.addSink(std::make_shared<quillo::logging::FileSink>("KalvoStandalone", applicationFolder));
  }
  worker.addSink(std::make_shared<StandardOutSink>());

  // Relative resource paths ("data/..." shaders, the splash scene) start at the folder holding the
  // program's data folder, never at the working folder. The data folder may be a link (the build
  // tree's points at the sources): its target's parent is the root, so scene paths checked to stay
  // below the root accept it.
  if (const auto executable = quillo::platform::executableFolder(); !executable.empty()) {
    std::error_code error;
    const auto data = std::filesystem::canonical(executable / "data", error);
    quillo::data::setDataRoot(error ? executable : data.parent_path());
  }

  App& app = App::instance();
  const auto& version = app.getVersionInformation();
  LOG(INFO) << version.application << ": " << version.toString();
  if (!hasLogFolder) {
    LOG(WARNING) << "[App] no log file: " << folderError;
  }
  shared::qRuntimeLogger::getInstance().setProcessName("Kalvo Standalone");

  const std::u16string mutexName = applicationMutexName(arguments);
  ExitCode result = ExitCode::Success;
  shared::ApplicationMutex mutex;
  if (!mutex.acquire(mutexName)) {
    if (mutex.isHeldElsewhere()) {
      LOG(WARNING) << "A second instance of the Application " << quillo::data::wstringToString(mutexName)
                   << " is already running!";
      result = ExitCode::SecondInstance;
    } else {
      // Running without the lock could put two renderers on one port.
      LOG(WARNING) << "[App] The single-instance lock could not be created: not starting";
      result = ExitCode::LockUnavailable;
    }
  } else {
    result = runFirstInstance(app, arguments);
  }
  mutex.releaseMutex();
  ShutdownSignals::uninstall();
  quillo::logging::LogWorker::shutdown();
  return static_cast<int>(result);
}

}  // namespace pryden
