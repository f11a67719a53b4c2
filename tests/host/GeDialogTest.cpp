/*
 * Drives dialogs through a simulated host: opening, closing, restoring from a saved layout, button
 * presses, typing and messages. Open runs CreateLayout and then InitValues, because values can be
 * set only on elements that exist; presses and typed text arrive in Command. The dialog classes
 * note the calls they get, test::shape prints the element tree as text, and DialogRegistry keeps a
 * record of open and close calls. Some tests count those records from the start, so they rely on a
 * registry that holds no calls of an earlier test. Refusals are checked through return values and
 * the captured log.
 */
#include "host/gui/GeDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detail/DialogShape.h"
#include "detail/HostTest.h"
#include "host/gui/GeUserArea.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/Registration.h"
#include "host/resources/ResourceRegistry.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using GeDialogTest = test::ScenarioTest;

struct Banner : GeUserArea {
  // Answering true makes the reported size count: it appears as min320x40 in the printed tree,
  // beside the 50x50 given in the layout.
  Bool GetMinSize(Int32& width, Int32& height) override {
    width = 320;
    height = 40;
    return true;
  }
};

// A dialog laid out as a result dialog with a banner: title, border space, a user area, texts in
// groups of two columns, two buttons; it keeps the order of the host's calls.
struct ResultDialog : GeDialog {
  // Gets one entry per step that runs, so two entries mean one complete opening and four mean two.
  std::vector<std::string> steps;
  // A member, so that it lives as long as the dialog; the layout element refers to it by pointer.
  Banner banner;
  // Read in InitValues, so it has to be set before Open to have an effect.
  bool downloadAvailable = false;
  // The answers of the two steps; a false from either one makes Open fail.
  Bool layoutAnswer = true;
  Bool valuesAnswer = true;
  std::vector<Int32> commands;

  Bool CreateLayout() override {
    steps.push_back("layout");
    SetTitle("Update");
    GroupBorderSpace(5, 5, 5, 5);
    AddUserArea(1008, kScaleFitH, 50, 50);
    // The element is named by its id, so AddUserArea with 1008 has to come first.
    AttachUserArea(banner, 1008, 4);
    AddStaticText(1009, kScaleFitH | kScaleFitV, 600, 8);
    // Both groups use the id 1005. The tree keeps them apart by their place, and the dialog looks
    // up its texts and buttons by their own ids.
    GroupBegin(1005, kAlignLeft, 2, 0);
    AddStaticText(1003, kScaleFitH | kScaleFitV, 150, 12, "Latest");
    // Made without a text; InitValues fills it in.
    AddStaticText(1002, kScaleFitH | kScaleFitV, 450, 12);
    GroupEnd();
    GroupBegin(1005, 0, 2, 0);
    AddButton(1006, kAlignLeft, 240, 12, "Download");
    AddButton(1007, kAlignRight, 240, 12, "Close");
    GroupEnd();
    return layoutAnswer;
  }
  Bool InitValues() override {
    // Looking for 1002 notes whether the layout already exists when this step runs, which lets the
    // test check the order of the two steps by content and not just by sequence.
    steps.push_back(std::string("values, layout ") + (findElement(1002) != nullptr ? "made" : "missing"));
    SetString(1002, "2021.02.01 (2021-02-01) ");
    SetDefaultColor(1009, kColorTextDefault, Vector(242.0 / 255.0, 203.0 / 255.0, 12.0 / 255.0));
    Enable(1006, downloadAvailable);
    return valuesAnswer;
  }
  Bool Command(Int32 id, const BaseContainer& message) override {
    // The message repeats the id of the element that was used, so both ways of learning the sender
    // must agree.
    EXPECT_EQ(message.GetId(), kDialogAction);
    EXPECT_EQ(message.GetInt32(kDialogActionElement), id);
    commands.push_back(id);
    if (id == 1007) {
      // Closing from within the command is allowed: it ends the open state, while the dialog
      // object itself lives on.
      Close();
    }
    return true;
  }
};

TEST_F(GeDialogTest, OpeningRunsTheLayoutStepThenTheValueStep) {
  ResultDialog dialog;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739558, 400, 400, 480, 120, 0));
  EXPECT_EQ(dialog.steps, (std::vector<std::string>{"layout", "values, layout made"}));
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_EQ(host.findDialog(2739558), &dialog);
  // The dialog was opened with the sub-id 0. The lookup compares both numbers, so the same id with
  // sub-id 1 finds nothing.
  EXPECT_EQ(host.findDialog(2739558, 1), nullptr);
  const DialogPlacement& placement = dialog.placement();
  EXPECT_EQ(placement.type, kDialogAsync);
  EXPECT_EQ(placement.x, 400);
  EXPECT_EQ(placement.width, 480);
  EXPECT_EQ(placement.height, 120);
}

TEST_F(GeDialogTest, TheLayoutIsRecordedAsATreeWithTheValuesOfItsElements) {
  ResultDialog dialog;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739558, 400, 400, 480, 120));
  EXPECT_EQ(dialog.layout().title.utf8(), "Update");
  // The number after f holds the layout flags: f24 is kScaleFitH alone, and f6168 is the same with
  // kScaleFitV, which adds 6144. A group's border is printed when it has one, as for the root,
  // which took it from the GroupBorderSpace call made before the first GroupBegin.
  EXPECT_EQ(test::shape(dialog.layout().root),
            "group 0 f0 0x0 cols0 border5,5,5,5 {"
            "userarea 1008 f24 50x50 attach4 init min320x40; "
            "text 1009 f6168 600x8; "
            "group 1005 f1 0x0 cols2 {text 1003 f6168 150x12 \"Latest\"; text 1002 f6168 450x12}; "
            "group 1005 f0 0x0 cols2 {button 1006 f1 240x12 \"Download\"; button 1007 f2 240x12 \"Close\"}}");
  String text;
  ASSERT_TRUE(dialog.GetString(1002, text));
  EXPECT_EQ(text.utf8(), "2021.02.01 (2021-02-01) ");
  ASSERT_TRUE(dialog.GetString(1003, text));
  EXPECT_EQ(text.utf8(), "Latest");  // a static text starts with its layout text
  EXPECT_FALSE(dialog.IsEnabled(1006));
  EXPECT_TRUE(dialog.IsEnabled(1007));
  const ElementValues* values = dialog.valuesOf(1009);
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->colors.count(kColorTextDefault), 1u);
  EXPECT_DOUBLE_EQ(values->colors.at(kColorTextDefault).y, 203.0 / 255.0);
  // The record of the open keeps the tree and the values it had.
  const auto calls = DialogRegistry::calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, DialogCall::Kind::Open);
  EXPECT_TRUE(calls[0].answer);
  EXPECT_EQ(test::shape(calls[0].layout.root), test::shape(dialog.layout().root));
  // The recorded tree drops the pointer to the banner, as a record can outlive the dialog and its
  // areas. The first child is the user area.
  EXPECT_EQ(calls[0].layout.root.children[0].userArea, nullptr);
  EXPECT_EQ(calls[0].values.at(1002).text.utf8(), "2021.02.01 (2021-02-01) ");
}

TEST_F(GeDialogTest, ASecondOpenBringsTheDialogToTheFrontAndClosingAndReopeningRunsBothSteps) {
  ResultDialog dialog;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739558));
  EXPECT_TRUE(dialog.Open(kDialogAsync, 2739558, 10, 10));
  EXPECT_EQ(dialog.steps.size(), 2u);  // neither step again
  // The second Open answers true but ignores its position: x stays at -1, the value from the first
  // call, which named none.
  EXPECT_EQ(dialog.placement().x, -1);
  EXPECT_TRUE(dialog.Close());
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_FALSE(dialog.Close());
  EXPECT_EQ(host.findDialog(2739558), nullptr);
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739558));
  EXPECT_EQ(dialog.steps.size(), 4u);
  std::vector<DialogCall::Kind> kinds;
  for (const DialogCall& call : DialogRegistry::calls()) {
    kinds.push_back(call.kind);
  }
  // Four entries for five calls: the second Close found nothing open, answered false and left no
  // record.
  EXPECT_EQ(kinds, (std::vector<DialogCall::Kind>{DialogCall::Kind::Open, DialogCall::Kind::Reopen,
                                                   DialogCall::Kind::Close, DialogCall::Kind::Open}));
  // A dialog that goes while open is no longer open to the host.
  {
    // This dialog is destroyed at the end of the block while still open. Its destructor has to
    // take it off the host's list, or the host would keep a pointer to a dead object.
    ResultDialog other;
    ASSERT_TRUE(other.Open(kDialogAsync, 7));
    EXPECT_EQ(host.openDialogs().size(), 2u);
  }
  EXPECT_EQ(host.openDialogs().size(), 1u);
}

TEST_F(GeDialogTest, DialogsThatRefuseAStepDoNotOpen) {
  for (const bool layoutRefuses : {true, false}) {
    SCOPED_TRACE(layoutRefuses ? "layout refuses" : "values refuse");
    ResultDialog dialog;
    // Exactly one step refuses in each pass: with layoutRefuses true, the layout answers false and
    // the values true, and the other way round.
    dialog.layoutAnswer = !layoutRefuses;
    dialog.valuesAnswer = layoutRefuses;
    EXPECT_FALSE(dialog.Open(kDialogAsync, 2739558));
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(dialog.steps.size(), layoutRefuses ? 1u : 2u);  // no value step after a refused layout
    // A failed opening is recorded as well, with the answer false.
    EXPECT_FALSE(DialogRegistry::calls().back().answer);
  }
}

// A command that is its own dialog, reopened from a saved layout.
struct DashboardCommand : CommandData, GeDialog {
  // Hands the host's restore data on unread, together with the id and sub-id this dialog answers
  // to. The qualification is needed because this one-argument override hides the three-argument
  // function of GeDialog.
  Bool RestoreLayout(void* secret) override { return GeDialog::RestoreLayout(2751202, 0, secret); }
  Bool CreateLayout() override {
    BaseContainer settings;
    settings.SetBool(kDescriptionViewShowTitle, false);
    // AddCustomGui answers the new element's gui or null, and the comparison turns that into the
    // answer of the layout step.
    return AddCustomGui(1000, kCustomGuiDescription, "DashboardSettings", kScaleFitH | kScaleFitV, 100, 0,
                        settings) != nullptr;
  }
};

TEST_F(GeDialogTest, ASavedLayoutReopensTheDialogThroughItsCommand) {
  auto* command = new DashboardCommand();
  ASSERT_TRUE(RegisterCommand(2751202, "Dashboard", 0x10000000, nullptr, "", command));
  EXPECT_FALSE(host.restoreLayout(2751202, LayoutRestoreData{2751202, 1}));  // another sub-id
  EXPECT_FALSE(command->IsOpen());
  EXPECT_FALSE(host.restoreLayout(4711, LayoutRestoreData{2751202, 0}));    // no such command
  // The first number picks the command, and the sub-id in the data has to equal the 0 that the
  // command passes on. The position comes from the saved data, so y is 40 below.
  ASSERT_TRUE(host.restoreLayout(2751202, LayoutRestoreData{2751202, 0, 30, 40, 400, 400}));
  EXPECT_TRUE(command->IsOpen());
  EXPECT_EQ(command->placement().type, kDialogAsync);
  EXPECT_EQ(command->placement().y, 40);
  EXPECT_EQ(DialogRegistry::calls().back().kind, DialogCall::Kind::Restore);
  EXPECT_EQ(test::shape(command->layout().root),
            "group 0 f0 0x0 cols0 {custom 1000 f6168 100x0 \"DashboardSettings\" type1000469}");
  // Element id and gui type must both match: 1000 is found as a description, but not under the
  // type 4711.
  EXPECT_NE(command->FindCustomGui(1000, kCustomGuiDescription), nullptr);
  EXPECT_EQ(command->FindCustomGui(1000, 4711), nullptr);
  EXPECT_FALSE(command->GeDialog::RestoreLayout(2751202, 0, nullptr));
  command->Close();  // the host frees the command with the registrations
}

TEST_F(GeDialogTest, TheScenarioPressesButtonsTypesTextAndSendsMessages) {
  ResultDialog dialog;
  dialog.downloadAvailable = true;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739558));
  EXPECT_TRUE(host.pressDialogButton(&dialog, 1006));
  EXPECT_FALSE(host.pressDialogButton(&dialog, 4711));  // no such element
  dialog.Enable(1006, false);
  EXPECT_FALSE(host.pressDialogButton(&dialog, 1006));  // a user cannot press a disabled button
  EXPECT_FALSE(host.typeDialogText(&dialog, 1002, "x"));  // a static text takes no typing
  BaseContainer sync(FourCharCode("sync"));
  // ResultDialog does not handle messages itself, so the base class answers 0 and notes the id
  // among the default messages.
  EXPECT_EQ(host.sendDialogMessage(&dialog, sync), 0);
  EXPECT_EQ(dialog.defaultMessageIds(), std::vector<Int32>{FourCharCode("sync")});
  EXPECT_TRUE(host.pressDialogButton(&dialog, 1007));  // closes
  // The presses of the unknown and of the disabled button never reached Command; just the two
  // accepted ones did.
  EXPECT_EQ(dialog.commands, (std::vector<Int32>{1006, 1007}));
  EXPECT_FALSE(host.pressDialogButton(&dialog, 1007));
  EXPECT_EQ(host.sendDialogMessage(&dialog, sync), 0);
  EXPECT_EQ(dialog.defaultMessageIds().size(), 1u);  // a closed dialog gets no messages
}

// A dialog whose layout is a dialog resource with a multi-line text and two buttons.
struct ReportDialog : GeDialog {
  // Can be changed before Open, to have the layout step load another resource.
  Int32 resource = 10063;
  // The base step runs first. A resource that cannot be loaded makes the layout step answer false,
  // and with it Open.
  Bool CreateLayout() override { return GeDialog::CreateLayout() && LoadDialogResource(resource); }
  // SetString answers false for an unknown element, so a resource without 10064 would stop the
  // opening here.
  Bool InitValues() override { return SetString(10064, String()); }
  String seen;
  Bool Command(Int32 id, const BaseContainer&) override { return GetString(id, seen); }
};

// Reports a parse error as a test failure with the parser's own message and then returns null. It
// uses EXPECT because a fatal ASSERT is possible only in functions that return void.
std::shared_ptr<const DialogResource> parseDialog(const char* text) {
  std::string error;
  auto resource = DialogResource::parse(text, error);
  EXPECT_TRUE(resource) << error;
  return resource ? std::make_shared<const DialogResource>(*resource) : nullptr;
}

TEST_F(GeDialogTest, ADialogResourceIsLaidOutAndItsTextsAreTyped) {
  // Registered before the dialog opens, as the layout step looks the resource up by its number.
  ResourceRegistry::addDialog(parseDialog(
      "dialog 10063 \"System information\"\n"
      "  group 1 columns 1 border 4 flags 6168\n"
      "    multilinetext 10064 width 400 height 200 style 3\n"
      "    group 2 columns 2\n"
      "      button 10065 \"Copy\"\n"
      "      button 10066 \"Save\"\n"
      "    end\n"
      "  end\n"
      "end\n"));
  ReportDialog dialog;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739365, -1, -1, 0, 0));
  EXPECT_EQ(dialog.layout().title.utf8(), "System information");
  // The single border 4 of the resource counts for all four sides, and flags or sizes that it
  // leaves out are 0.
  EXPECT_EQ(test::shape(dialog.layout().root),
            "group 0 f0 0x0 cols0 {group 1 f6168 0x0 cols1 border4,4,4,4 {multiline 10064 f0 400x200; "
            "group 2 f0 0x0 cols2 {button 10065 f0 0x0 \"Copy\"; button 10066 f0 0x0 \"Save\"}}}");
  // The printed tree does not show the style, so it is read from the element.
  EXPECT_EQ(dialog.findElement(10064)->style, 3);
  EXPECT_TRUE(host.typeDialogText(&dialog, 10064, "KALVO report"));
  EXPECT_EQ(dialog.seen.utf8(), "KALVO report");  // the text is there when the command comes
}

TEST_F(GeDialogTest, LayoutCallsOutsideTheLayoutStepAndResourcesThatCannotBeUsedAreRefused) {
  // The valid text comes before the unknown kind. The tree must still be empty afterwards, so a
  // resource is taken as a whole or not at all.
  ResourceRegistry::addDialog(parseDialog("dialog 20000\n  text 1 \"ok\"\n  slider 2\nend\n"));
  kalvo::test::LogCapture log;
  // 20000 is registered but has an element of an unknown kind; 20001 is not registered.
  for (const Int32 id : {20000, 20001}) {
    SCOPED_TRACE(id);
    ReportDialog dialog;
    dialog.resource = id;
    EXPECT_FALSE(dialog.Open(kDialogAsync, 1));
    EXPECT_TRUE(dialog.layout().root.children.empty());  // nothing of the resource was added
  }
  EXPECT_TRUE(log.contains("[Host] GeDialog::LoadDialogResource 20000: the kind slider is no dialog element"));
  EXPECT_TRUE(log.contains("[Host] GeDialog::LoadDialogResource: no dialog resource 20001"));
  ResultDialog dialog;
  ASSERT_TRUE(dialog.Open(kDialogAsync, 2739558));
  // The dialog is open and its layout step is over, so calls that would change the tree are
  // refused.
  EXPECT_FALSE(dialog.AddButton(1, 0, 0, 0, "late"));
  EXPECT_FALSE(dialog.GroupBegin(2, 0, 1, 0));
  EXPECT_FALSE(dialog.GroupEnd());
  EXPECT_EQ(dialog.AddCustomGui(3, kCustomGuiDescription, "late", 0, 0, 0, BaseContainer()), nullptr);
  EXPECT_TRUE(log.contains("[Host] GeDialog::AddButton outside the layout step is refused"));
  // Calls that name an unknown element answer false or null and do not create it.
  EXPECT_FALSE(dialog.SetString(4711, "x"));
  EXPECT_FALSE(dialog.Enable(4711, false));
  EXPECT_FALSE(dialog.SetDefaultColor(4711, kColorTextDefault, Vector()));
  String text;
  EXPECT_FALSE(dialog.GetString(4711, text));
  EXPECT_EQ(dialog.valuesOf(4711), nullptr);
  // Groups left open by a layout step are closed for it.
  struct Unclosed : GeDialog {
    Bool CreateLayout() override {
      GroupBegin(1, 0, 1, 0);
      GroupEnd();
      GroupEnd();  // one too many
      // Group 2 is left open on purpose. The surplus GroupEnd above must not have closed the root,
      // or this group would have no parent.
      return GroupBegin(2, 0, 1, 0) && AddButton(3, 0, 0, 0, "inside");
    }
  } unclosed;
  // Neither slip stops the opening: both are logged, and the tree comes out complete.
  EXPECT_TRUE(unclosed.Open(kDialogAsync, 2));
  EXPECT_TRUE(log.contains("[Host] GeDialog::GroupEnd without an open group is refused"));
  EXPECT_TRUE(log.contains("[Host] GeDialog 2: 1 groups were left open by the layout step"));
  EXPECT_EQ(test::shape(unclosed.layout().root),
            "group 0 f0 0x0 cols0 {group 1 f0 0x0 cols1 {}; group 2 f0 0x0 cols1 {button 3 f0 0x0 \"inside\"}}");
}

}  // namespace
}  // namespace kvhost
