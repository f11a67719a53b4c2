/*
 * Starts the log worker and the fatal signal handlers, writes the version to the log and the
 * console, then shuts the worker down; without a log folder no file sink is added.
 */
#include <iostream>
#include <memory>

#include "base/data/Folders.h"
#include "logging/FileSink.h"
#include "logging/Log.h"

int main(int /*argc*/, char** /*argv*/) {
  auto& worker = quillo::logging::LogWorker::start();
  quillo::logging::installFatalSignalHandlers();
  const auto logFolder = quillo::data::getApplicationDataFolder(0);
  if (!logFolder.empty()) {
    worker.addSink(std::make_shared<quillo::logging::FileSink>("KalvoStandalone", logFolder));
  }
  LOG(INFO) << "Kalvo " << KALVO_VERSION;
  std::cout << "Kalvo " << KALVO_VERSION << std::endl;
  quillo::logging::LogWorker::shutdown();
  return 0;
}
