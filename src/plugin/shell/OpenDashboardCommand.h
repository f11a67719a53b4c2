#pragma once

#include "plugin/shell/CommandDataMigration.h"
#include "plugin/shell/DashboardDialog.h"

namespace pryden {

// Command 2751202: opens the dashboard, or leaves it as it is when it is open. Host main thread.
class OpenDashboardCommand : public CommandDataMigration {
public:
  // Reports "open_dashboard" with "AlreadyOpen"; a closed dashboard opens as a non-modal dialog
  // (type 20) at the host's default place, 400 by 400, sub-id 0. True.
  kvhost::Bool Execute(kvhost::BaseDocument* document) override;
  // A saved layout reopens the dashboard (plug-in id 2751202, sub-id 0).
  kvhost::Bool RestoreLayout(void* secret) override;

  const DashboardDialog& dialog() const { return m_dialog; }

private:
  DashboardDialog m_dialog;
};

// Registers the command: name and help strings 10041 and 10042, flags 0x10000000, the icon
// "Dashboard.png". Answers the host's answer.
kvhost::Bool registerOpenDashboardCommand();

}  // namespace pryden
