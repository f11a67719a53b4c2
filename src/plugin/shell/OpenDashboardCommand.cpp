/*
 * Opens the dashboard dialog from a host command and registers that command with its icon and
 * texts. The dialog is a member of the command, so one dialog serves each run and layout restore.
 * Open and RestoreLayout pass the same plug-in id and sub-id 0.
 */
#include "plugin/shell/OpenDashboardCommand.h"

#include "host/draw/BaseBitmap.h"
#include "host/gui/DialogRegistry.h"
#include "host/plugins/Registration.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/PluginUsageEvents.h"

namespace pryden {

namespace {

using kvhost::Int32;

constexpr Int32 kNameString = 10041;
constexpr Int32 kHelpString = 10042;
constexpr Int32 kCommandFlags = 0x10000000;
constexpr Int32 kDialogSize = 400;

}  // namespace

kvhost::Bool OpenDashboardCommand::Execute(kvhost::BaseDocument*) {
  // Read once before opening, so the report tells the state the user found and not the one this
  // call creates.
  const bool alreadyOpen = m_dialog.IsOpen();
  reportPluginEvent({"open_dashboard", {{"AlreadyOpen", alreadyOpen}}});
  if (!alreadyOpen) {
    m_dialog.Open(kvhost::kDialogAsync, kOpenDashboardCommandId, -1, -1, kDialogSize, kDialogSize, 0);
  }
  return true;
}

kvhost::Bool OpenDashboardCommand::RestoreLayout(void* secret) {
  return m_dialog.RestoreLayout(kOpenDashboardCommandId, 0, secret);
}

kvhost::Bool registerOpenDashboardCommand() {
  // The host reads the icon during the call; the bitmap stays ours.
  kvhost::BaseBitmap* icon = kvhost::LoadResourceBitmap("Dashboard.png", 1.0);
  const kvhost::Bool registered =
      kvhost::RegisterCommand(kOpenDashboardCommandId, kvhost::LoadResourceString(kNameString), kCommandFlags, icon,
                              kvhost::LoadResourceString(kHelpString), new OpenDashboardCommand());
  // Freed only after the registration call has returned, whether or not it succeeded.
  kvhost::BaseBitmap::Free(icon);
  return registered;
}

}  // namespace pryden
