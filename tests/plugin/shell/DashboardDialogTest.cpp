/*
 * Opens the dashboard dialog for each test and checks its layout, its edits and its sync message.
 * The dialog holds a single description view of the shared settings object. An edit there travels
 * to the tracked parameters and into the active document's container; a sync goes the other way,
 * from document to parameters and settings object, and then hands the object to the view again.
 */
#include "plugin/shell/DashboardDialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/gui/BaseCustomGui.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "plugin/constants/PluginIds.h"
#include "support/plugin/DashboardFixture.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::DescID;
using kvhost::GeData;
using kvhost::Int32;

class DashboardDialogTest : public test::DashboardFixture {
protected:
  void SetUp() override {
    // The base comes first here and last in TearDown, so the dialog is open only while the fixture
    // around it stands.
    DashboardFixture::SetUp();
    ASSERT_TRUE(dialog.Open(kvhost::kDialogAsync, kOpenDashboardCommandId, -1, -1, 400, 400));
  }
  void TearDown() override {
    dialog.Close();
    DashboardFixture::TearDown();
  }
  // Null when the dialog has no such element or it is of another type.
  kvhost::DescriptionCustomGui* view() const {
    return dynamic_cast<kvhost::DescriptionCustomGui*>(
        dialog.FindCustomGui(DashboardDialog::kDescriptionView, kvhost::kCustomGuiDescription));
  }
  DashboardDialog dialog;
};

TEST_F(DashboardDialogTest, TheLayoutIsOneDescriptionViewOfTheSettingsObject) {
  const kvhost::DialogLayout& layout = dialog.layout();
  EXPECT_EQ(layout.title.utf8(), "Kalvo");
  EXPECT_EQ(std::vector<Int32>(std::begin(layout.root.borderSpace), std::end(layout.root.borderSpace)),
            (std::vector<Int32>{2, 2, 2, 2}));
  ASSERT_EQ(layout.root.children.size(), 1u);
  const kvhost::LayoutElement& element = layout.root.children[0];
  EXPECT_EQ(element.kind, kvhost::DialogElementKind::CustomGui);
  EXPECT_EQ(element.id, 1000);
  EXPECT_EQ(element.customType, 1000469);
  EXPECT_EQ(element.text.utf8(), "DashboardSettings");
  EXPECT_EQ(element.flags, kvhost::kScaleFitH | kvhost::kScaleFitV);
  EXPECT_EQ(element.width, 100);
  EXPECT_EQ(element.height, 0);
  const BaseContainer& settings = element.settings;
  // Pins the number of entries, so a setting added to the view fails here even if the five below
  // are right.
  EXPECT_EQ(settings.GetEntryCount(), 5);
  // The default passed is true, so a missing entry fails as well as one that is on.
  EXPECT_FALSE(settings.GetBool(kvhost::kDescriptionViewShowTitle, true));
  EXPECT_TRUE(settings.GetBool(kvhost::kDescriptionViewFoldGroups));
  EXPECT_TRUE(settings.GetBool(kvhost::kDescriptionViewNoUndo));
  EXPECT_EQ(settings.GetInt32(kvhost::kDescriptionViewModal), 1);
  EXPECT_TRUE(settings.GetBool(kvhost::kDescriptionViewOutsideDocument));
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->GetObject(), DashboardSettingsObject::instance());
}

TEST_F(DashboardDialogTest, AnEditInTheViewReachesTheParametersAndTheActiveDocument) {
  kvhost::BaseDocument* document = host.newDocument("Scene");
  // Edits through the view as a user would. The 2 must arrive in two places: in objectMoves, and
  // under the same id 20000 in the settings container inside the document.
  ASSERT_TRUE(host.editInDescriptionView(&dialog, DashboardDialog::kDescriptionView, DescID(20000), GeData(Int32{2})));
  EXPECT_EQ(trackedLive().objectMoves.value(), 2);
  const BaseContainer* stored = document->GetDataInstance()->GetContainerInstance(kDashboardSettingsObjectId);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetInt32(20000), 2);
}

TEST_F(DashboardDialogTest, SyncTakesTheActiveDocumentsValuesAndShowsTheSettingsObjectAgain) {
  kvhost::BaseDocument* document = host.newDocument("Saved");
  BaseContainer stored;
  stored.SetInt32(30030, 640);
  // Written straight into the document, so neither the parameters nor the settings object knows
  // the 640 until the sync.
  document->GetDataInstance()->SetContainer(kDashboardSettingsObjectId, stored);
  // The view shows the same object before and after, so only this counter can tell that it was set
  // again.
  const Int32 shown = view()->objectSets();
  BaseContainer result;
  EXPECT_EQ(host.sendDialogMessage(&dialog, BaseContainer(4711)), 0);
  EXPECT_EQ(view()->objectSets(), shown) << "another message shows nothing anew";
  EXPECT_EQ(host.sendDialogMessage(&dialog, BaseContainer(DashboardDialog::kSyncMessage)), 0);
  EXPECT_EQ(view()->objectSets(), shown + 1);
  EXPECT_EQ(view()->GetObject(), DashboardSettingsObject::instance());
  EXPECT_EQ(trackedLive().fixedWidth.value(), 640);
  EXPECT_EQ(DashboardSettingsObject::instance()->GetDataInstance()->GetInt32(30030), 640);
  // Both went on to the host's default handling.
  const std::vector<Int32>& handled = dialog.defaultMessageIds();
  EXPECT_NE(std::find(handled.begin(), handled.end(), 4711), handled.end());
  EXPECT_NE(std::find(handled.begin(), handled.end(), DashboardDialog::kSyncMessage), handled.end());
}

}  // namespace
}  // namespace pryden
