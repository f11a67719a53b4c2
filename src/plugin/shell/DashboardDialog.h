#pragma once

#include "host/gui/GeDialog.h"

namespace pryden {

// The dashboard: a non-modal host dialog holding one description view, which shows and edits the
// dashboard's settings object (DashboardSettingsObject::instance). Host main thread.
class DashboardDialog : public kvhost::GeDialog {
public:
  // The description view's element id.
  static constexpr kvhost::Int32 kDescriptionView = 1000;
  // The message that takes the active document's dashboard values and shows the settings object
  // again ('sync').
  static constexpr kvhost::Int32 kSyncMessage = kvhost::FourCharCode("sync");

  // Title "Kalvo", a border of 2, and the description view "DashboardSettings" filling the dialog
  // (at least 100 wide): no title, foldable groups, no undo, modal mode 1, objects outside a
  // document allowed; it shows the settings object.
  kvhost::Bool CreateLayout() override;
  // 'sync': the settings object takes the active document's values and the view shows it again.
  // Every message then goes to the host's default handling, whose answer is the answer.
  kvhost::Int32 Message(const kvhost::BaseContainer& message, kvhost::BaseContainer& result) override;

private:
  void showSettings();
};

}  // namespace pryden
