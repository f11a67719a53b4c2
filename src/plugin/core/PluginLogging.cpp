/*
 * Sets up and ends the plug-in's logging around one log worker. The setup replaces a worker that
 * is still held, attaches a file sink when the folder and file can be made, then the console sink,
 * and only then logs its first lines, so that they reach every sink attached.
 */
#include "plugin/core/PluginLogging.h"

#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "base/data/Folders.h"
#include "host/services/HostFacts.h"
#include "logging/FileSink.h"
#include "logging/Log.h"
#include "logging/LogWorker.h"
#include "plugin/core/G3ConsoleSink.h"

namespace pryden {

using quillo::logging::LogWorker;

std::string pluginVersionLine(kvhost::Int32 sdkVersion, kvhost::Int32 hostVersion) {
  return fmt::format("KALVO {}.{}.{}-{}  (Cinema SDK Version: {}, Cinema 4D Version: {}) loaded.", kPluginVersionMajor,
                     kPluginVersionMinor, kPluginVersionPatch, kPluginBuildHash, sdkVersion, hostVersion);
}

std::string logFilePrefix(kvhost::Int32 release) { return fmt::format("KalvoC4DBridgeR{}.g3log", release); }

std::filesystem::path initializeKVC4DLogging(kvhost::Int32 release, kvhost::Int32 sdkVersion) {
  LogWorker::shutdown();
  LogWorker& worker = LogWorker::start();

  const std::filesystem::path folder = quillo::data::getApplicationDataFolder(0);
  std::error_code error;
  // create_directories also answers false when the folder already exists, so its result is ignored
  // and is_directory decides. Both take the error code and report a failure there instead of
  // throwing.
  const bool hasFolder =
      !folder.empty() && (std::filesystem::create_directories(folder, error), std::filesystem::is_directory(folder, error));
  std::shared_ptr<quillo::logging::FileSink> file;
  if (hasFolder) {
    file = std::make_shared<quillo::logging::FileSink>(logFilePrefix(release), folder);
    if (file->isOpen()) {
      worker.addSink(file);
    } else {
      // From here on a null `file` stands for "no log file": it triggers the warning and makes the
      // returned path empty.
      file.reset();
    }
  }
  worker.addSink(std::make_shared<G3ConsoleSink>(release));
  if (!file) {
    LOG(WARNING) << "[Logging] no log file could be made in \"" << folder.string()
                 << "\": the log goes to the host console only";
  }
  LOG(INFO) << pluginVersionLine(sdkVersion, kvhost::GeGetVersion());
  return file ? file->path() : std::filesystem::path();
}

void shutdownKVC4DLogging() { LogWorker::shutdown(); }

}  // namespace pryden
