// A plug-in module over the core room alone: its start sets the plug-in's logging up and
// loads the status icons, its end frees them and ends the logging, as the plug-in's own module
// does. The tests load it through the host to see the log from inside a module, with its own copy
// of the logging library.

#include "host/plugins/kit/PluginKit.h"
#include "logging/Log.h"
#include "plugin/core/PluginLogging.h"
#include "plugin/core/StatusIconSet.h"

kvhost::Bool PluginStart() {
  pryden::initializeKVC4DLogging();
  pryden::StatusIconSet::preload();
  LOG(INFO) << "[Test] module started";
  return true;
}

kvhost::Bool PluginMessage(kvhost::Int32 /*id*/, void* /*data*/) { return false; }

void PluginEnd() {
  LOG(INFO) << "[Test] module ends";
  pryden::StatusIconSet::release();
  pryden::shutdownKVC4DLogging();
}
