#include <iostream>
#include <memory>
#include <string>

#include "app/AppFolders.h"
#include "app/ProcessRegistries.h"
#include "app/StandaloneViewer.h"
#include "logging/FileSink.h"
#include "logging/Log.h"
#include "platform/PrivateFiles.h"

int main(int /*argc*/, char** /*argv*/) {
  pryden::setUpProcessRegistries();
  auto& worker = quillo::logging::LogWorker::start();
  quillo::logging::installFatalSignalHandlers();
  const auto folders = pryden::defaultAppFolders();
  std::string folderError;
  if (quillo::platform::ensurePrivateFolders(folders.applicationFolder, folderError)) {
    worker.addSink(std::make_shared<quillo::logging::FileSink>("KalvoStandalone", folders.applicationFolder));
  } else {
    LOG(WARNING) << "[App] no log file: " << folderError;
  }
  LOG(INFO) << "Kalvo " << KALVO_VERSION;
  std::cout << "Kalvo " << KALVO_VERSION << std::endl;
  const int status = pryden::runStandaloneViewer(folders);
  quillo::logging::LogWorker::shutdown();
  return status;
}
