/*
 * Drives the calls that would normally face a user, such as dialogs, browser, clipboard, file
 * selection and status bar, and checks what the host recorded in their place. The calls append to
 * one shared list in call order, and the clipboard and status bar also keep a current state. File
 * selections take their answers from a script that must be filled beforehand.
 */
#include "host/services/HostInteractions.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using HostInteractionsTest = test::ScenarioTest;
using Kind = HostInteraction::Kind;

TEST_F(HostInteractionsTest, DialogsBrowserAndClipboardAreRecordedInOrder) {
  String text;
  // A clipboard read leaves no record, which is why the list below has four entries and starts
  // with the dialog.
  EXPECT_FALSE(GetStringFromClipboard(text));  // nothing copied yet
  MessageDialog("Only executable files are allowed");
  EXPECT_TRUE(OpenInWebBrowser("https://example.invalid/download?x=1;rm -rf /"));
  // An empty address is refused but still recorded.
  EXPECT_FALSE(OpenInWebBrowser(""));
  EXPECT_TRUE(CopyStringToClipboard("report\nline two"));
  ASSERT_TRUE(GetStringFromClipboard(text));
  EXPECT_EQ(text.utf8(), "report\nline two");
  const auto records = HostInteractions::records();
  const std::pair<Kind, const char*> expected[] = {
      {Kind::MessageDialog, "Only executable files are allowed"},
      {Kind::WebBrowser, "https://example.invalid/download?x=1;rm -rf /"},
      {Kind::WebBrowser, ""},
      {Kind::Clipboard, "report\nline two"},
  };
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].kind, expected[i].first);
    EXPECT_EQ(records[i].text.utf8(), expected[i].second);
  }
  // The reset clears the clipboard as well as the records.
  HostScenario::resetHost();
  EXPECT_TRUE(HostInteractions::records().empty());
  EXPECT_FALSE(HostInteractions::clipboard());
}

TEST_F(HostInteractionsTest, FileSelectionsAnswerWhatTheScenarioScriptedWithTheForcedSuffix) {
  // The scripted answers are used up in this order, one per selection. Four answers serve five
  // cases, so the last case finds none left.
  host.scriptFileSelection(Filename("/tmp/reports/system"));
  host.scriptFileSelection(std::nullopt);
  host.scriptFileSelection(Filename("/tmp/reports/old.log"));
  host.scriptFileSelection(Filename("/tmp/reports/kept.txt"));
  struct Case {
    const char* what;
    const char* suffix;
    bool answer;
    const char* file;  // the file name afterwards
  };
  const Case cases[] = {
      {"a name without suffix gets it", "txt", true, "/tmp/reports/system.txt"},
      {"a cancel leaves the name alone", "txt", false, "before"},
      {"another suffix is replaced", "txt", true, "/tmp/reports/old.txt"},
      {"no forced suffix", "", true, "/tmp/reports/kept.txt"},
      {"nothing scripted is a cancel", "txt", false, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh name for each case shows whether a cancel has left it untouched.
    Filename file("before");
    // With the suffix txt, the scripted old.log comes back as old.txt, while an empty suffix
    // leaves kept.txt as it is.
    EXPECT_EQ(FileSelect(file, kFileSelectAnyType, kFileSelectSave, "Save system info", c.suffix), c.answer);
    EXPECT_EQ(file.GetString().utf8(), c.file);
  }
  const auto records = HostInteractions::records();
  ASSERT_EQ(records.size(), std::size(cases));
  EXPECT_EQ(records[0].kind, Kind::FileSelection);
  EXPECT_EQ(records[0].text.utf8(), "Save system info");
  EXPECT_EQ(records[0].type, kFileSelectAnyType);
  EXPECT_EQ(records[0].mode, kFileSelectSave);
  EXPECT_EQ(records[0].forcedSuffix.utf8(), "txt");
  // The record holds the name after the suffix was forced, not the scripted one; a cancelled
  // selection has no chosen file at all.
  EXPECT_EQ(records[0].chosen, Filename("/tmp/reports/system.txt"));
  EXPECT_FALSE(records[1].chosen);
}

TEST_F(HostInteractionsTest, MessageBoxesKeepTheirStyleAndTheStatusBarItsTextAndProgress) {
  EXPECT_EQ(ShowMessageBox("Kalvo", "Unable to share the context", kMessageBoxWarning), 1);
  MessageDialog("plain");
  StatusSetText("Rendering frame 2");
  StatusSetBar(40);
  EXPECT_EQ(HostInteractions::statusBar().text.utf8(), "Rendering frame 2");
  EXPECT_EQ(HostInteractions::statusBar().percent, 40);
  // The bar is held within 0 to 100, and the record keeps the limited value: 140 is listed below
  // as 100 and -5 as 0.
  StatusSetBar(140);  // past the end of the bar
  EXPECT_EQ(HostInteractions::statusBar().percent, 100);
  StatusSetBar(-5);
  StatusClear();
  EXPECT_EQ(HostInteractions::statusBar().text.utf8(), "");
  // Clearing leaves no percentage at all, which differs from a bar standing at 0.
  EXPECT_FALSE(HostInteractions::statusBar().percent);

  struct Expected {
    Kind kind;
    const char* text;
    const char* title;
    Int32 style;
    Int32 percent;
  };
  // Fields that a kind does not use stay empty or 0, so comparing all five also catches a value
  // leaking from one record into the next.
  const Expected expected[] = {
      {Kind::MessageBox, "Unable to share the context", "Kalvo", 48, 0},
      {Kind::MessageDialog, "plain", "", 0, 0},
      {Kind::StatusText, "Rendering frame 2", "", 0, 0},
      {Kind::StatusBar, "", "", 0, 40},
      {Kind::StatusBar, "", "", 0, 100},
      {Kind::StatusBar, "", "", 0, 0},
      {Kind::StatusClear, "", "", 0, 0},
  };
  const auto records = HostInteractions::records();
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].kind, expected[i].kind);
    EXPECT_EQ(records[i].text.utf8(), expected[i].text);
    EXPECT_EQ(records[i].title.utf8(), expected[i].title);
    EXPECT_EQ(records[i].style, expected[i].style);
    EXPECT_EQ(records[i].percent, expected[i].percent);
  }
}

}  // namespace
}  // namespace kvhost
