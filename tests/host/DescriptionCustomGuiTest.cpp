/*
 * Drives a description view inside a dialog the way a user would, by editing a parameter and
 * pressing a button. Dashboard builds the view in CreateLayout and gives it an object, and the
 * host's edit and press calls then reach that object's Settings data as messages. The tests cover
 * the order of write and message, objects freed while shown, objects outside a document, and undo.
 */
#include "host/gui/BaseCustomGui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/gui/GeDialog.h"
#include "host/nodes/BaseObject.h"
#include "host/plugins/ObjectData.h"
#include "host/plugins/Registration.h"

namespace kvhost {
namespace {

// The settings object a dashboard shows: it keeps what it was told, in order.
struct Settings : ObjectData {
  // Registered as the allocator, so the Settings behind a node is made by the host; tests reach it
  // through dataOf.
  static NodeData* alloc() { return new Settings(); }
  std::vector<std::string> told;
  Bool Message(GeListNode* node, Int32 type, void* data) override {
    if (type == MSG_DESCRIPTION_POSTSETPARAMETER) {
      // The type decides what data points to, so the cast must stay inside its branch. Here the id
      // is a pointer, while the command message below holds it by value.
      const DescID& id = *static_cast<DescriptionPostSetValue*>(data)->id;
      GeData value;
      // The value is read back from the node rather than taken from the message, so the recorded
      // text shows that the parameter was already written when the message arrived.
      static_cast<BaseList2D*>(node)->GetParameter(id, value);
      told.push_back("19 " + std::to_string(id.GetFirstLevelId()) + " = " + std::to_string(value.GetInt32()));
    } else if (type == MSG_DESCRIPTION_COMMAND) {
      told.push_back("18 " + std::to_string(static_cast<DescriptionCommand*>(data)->id.GetFirstLevelId()));
    }
    return true;
  }
};

// The members are read when Open builds the layout, so tests set them before opening.
struct Dashboard : GeDialog {
  BaseList2D* object = nullptr;
  bool outsideDocument = true;
  bool noUndo = true;
  Bool CreateLayout() override {
    SetTitle("Kalvo");
    GroupBorderSpace(2, 2, 2, 2);
    BaseContainer settings;
    settings.SetBool(kDescriptionViewShowTitle, false);
    settings.SetBool(kDescriptionViewFoldGroups, true);
    settings.SetBool(kDescriptionViewNoUndo, noUndo);
    settings.SetInt32(kDescriptionViewModal, 1);
    settings.SetBool(kDescriptionViewOutsideDocument, outsideDocument);
    auto* view = static_cast<DescriptionCustomGui*>(
        AddCustomGui(1000, kCustomGuiDescription, "DashboardSettings", kScaleFitH | kScaleFitV, 100, 0, settings));
    // A view that refuses its object makes CreateLayout return false, and Open then fails, which
    // the strict dialog below relies on.
    return view != nullptr && view->SetObject(object);
  }
};

class DescriptionCustomGuiTest : public test::ScenarioTest {
protected:
  // The type must be registered before any test calls Alloc with this id.
  void SetUp() override { ASSERT_TRUE(RegisterObject(2751203, "Settings", 0x30000000, &Settings::alloc, "", nullptr, 0)); }
  static Settings* dataOf(BaseList2D* node) { return static_cast<Settings*>(node->GetNodeData()); }
};

TEST_F(DescriptionCustomGuiTest, AnEditWritesTheParameterThenSends19AndAPressSends18WithTheId) {
  std::unique_ptr<BaseObject> settings(BaseObject::Alloc(2751203));  // in no document
  ASSERT_NE(settings, nullptr);
  Dashboard dialog;
  dialog.object = settings.get();
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2751202, -1, -1, 400, 400));
  const auto& element = dialog.layout().root.children.at(0);
  EXPECT_EQ(element.settings.GetInt32(kDescriptionViewModal), 1);
  EXPECT_TRUE(element.settings.GetBool(kDescriptionViewOutsideDocument));
  // The default of true matters: a missing entry would answer true, so false shows that the
  // setting was really stored.
  EXPECT_FALSE(element.settings.GetBool(kDescriptionViewShowTitle, true));
  EXPECT_TRUE(host.editInDescriptionView(&dialog, 1000, DescID(30010), GeData(Int32{2})));
  EXPECT_TRUE(host.pressInDescriptionView(&dialog, 1000, DescID(30000)));
  EXPECT_EQ(dataOf(settings.get())->told, (std::vector<std::string>{"19 30010 = 2", "18 30000"}));
  EXPECT_EQ(settings->GetDataInstance()->GetInt32(30010), 2);
  EXPECT_FALSE(host.editInDescriptionView(&dialog, 1001, DescID(30010), GeData(Int32{3})));  // no such view
}

TEST_F(DescriptionCustomGuiTest, AFreedObjectLeavesTheViewEmptyAndAnObjectOutsideADocumentNeedsOnid) {
  auto settings = std::unique_ptr<BaseObject>(BaseObject::Alloc(2751203));
  Dashboard dialog;
  dialog.object = settings.get();
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2751202));
  auto* view = static_cast<DescriptionCustomGui*>(dialog.FindCustomGui(1000, kCustomGuiDescription));
  ASSERT_EQ(view->GetObject(), settings.get());
  // The dialog stays open, so the view has to notice by itself that its object is gone. The edit
  // and press that follow must fail rather than reach freed memory.
  settings.reset();  // the plug-in replaces its instance while the dialog shows it
  EXPECT_EQ(view->GetObject(), nullptr);
  EXPECT_FALSE(host.editInDescriptionView(&dialog, 1000, DescID(30010), GeData(Int32{2})));
  EXPECT_FALSE(host.pressInDescriptionView(&dialog, 1000, DescID(30000)));
  // Shown anew.
  std::unique_ptr<BaseObject> fresh(BaseObject::Alloc(2751203));
  EXPECT_TRUE(view->SetObject(fresh.get()));
  // One set came from CreateLayout and one from the call above, so the count covers replacements
  // as well as the first object.
  EXPECT_EQ(view->objectSets(), 2);
  EXPECT_TRUE(host.pressInDescriptionView(&dialog, 1000, DescID(30000)));
  // Without 'onid' a view shows only objects of a document.
  Dashboard strict;
  strict.object = fresh.get();
  strict.outsideDocument = false;
  EXPECT_FALSE(strict.Open(kDialogAsync, 1));
}

TEST_F(DescriptionCustomGuiTest, WithoutNoUndoAnEditIsOneUndoStepOfTheObjectsDocument) {
  BaseDocument* document = host.newDocument("Scene");
  BaseObject* settings = BaseObject::Alloc(2751203);
  ASSERT_TRUE(document->InsertObject(settings, nullptr, nullptr));
  // The order of the two passes matters. The first writes 5 without an undo step and the second
  // writes 6 with one, so the single DoUndo after the loop must give 5.
  for (const bool noUndo : {true, false}) {
    SCOPED_TRACE(noUndo ? "noun" : "undo");
    Dashboard dialog;
    dialog.object = settings;
    dialog.outsideDocument = false;
    dialog.noUndo = noUndo;
    ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
    // The log belongs to the document and outlives the dialog, so each pass compares against its
    // own starting count.
    const std::size_t before = document->undoLog().records().size();
    EXPECT_TRUE(host.editInDescriptionView(&dialog, 1000, DescID(30020), GeData(Int32{noUndo ? 5 : 6})));
    EXPECT_EQ(document->undoLog().records().size() - before, noUndo ? 0u : 3u);  // start, add 40, end
  }
  EXPECT_TRUE(document->DoUndo());
  EXPECT_EQ(settings->GetDataInstance()->GetInt32(30020), 5);  // back to before the edit that made a step
}

}  // namespace
}  // namespace kvhost
