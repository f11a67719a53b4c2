/*
 * Builds the dashboard's single description view and keeps it pointed at the shared settings
 * object. CreateLayout adds the view and fills it at once; a sync message later copies the active
 * document's values into that object and sets it on the view again. The dialog holds no values
 * itself.
 */
#include "plugin/shell/DashboardDialog.h"

#include "host/gui/BaseCustomGui.h"
#include "host/gui/DialogLayout.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "plugin/settings/DashboardSettingsObject.h"

namespace pryden {

namespace {

constexpr const char* kViewName = "DashboardSettings";
constexpr kvhost::Int32 kBorder = 2;
constexpr kvhost::Int32 kViewMinimumWidth = 100;

}  // namespace

kvhost::Bool DashboardDialog::CreateLayout() {
  SetTitle("Kalvo");
  GroupBorderSpace(kBorder, kBorder, kBorder, kBorder);
  kvhost::BaseContainer settings;
  settings.SetBool(kvhost::kDescriptionViewShowTitle, false);
  settings.SetBool(kvhost::kDescriptionViewFoldGroups, true);
  settings.SetBool(kvhost::kDescriptionViewNoUndo, true);
  settings.SetInt32(kvhost::kDescriptionViewModal, 1);
  settings.SetBool(kvhost::kDescriptionViewOutsideDocument, true);
  AddCustomGui(kDescriptionView, kvhost::kCustomGuiDescription, kViewName, kvhost::kScaleFitH | kvhost::kScaleFitV,
               kViewMinimumWidth, 0, settings);
  // The view must already be added, because showSettings looks it up by its element id.
  showSettings();
  return true;
}

kvhost::Int32 DashboardDialog::Message(const kvhost::BaseContainer& message, kvhost::BaseContainer& result) {
  if (message.GetId() == kSyncMessage) {
    // The values are taken over before the view is set again, so it shows the new ones.
    DashboardSettingsObject::syncFromDocument(kvhost::GetActiveDocument());
    showSettings();
  }
  return GeDialog::Message(message, result);
}

void DashboardDialog::showSettings() {
  // A failed lookup or a gadget of another type gives null in the cast, and the refresh is
  // skipped.
  if (auto* view =
          dynamic_cast<kvhost::DescriptionCustomGui*>(FindCustomGui(kDescriptionView, kvhost::kCustomGuiDescription))) {
    view->SetObject(DashboardSettingsObject::instance());
  }
}

}  // namespace pryden
