/*
 * Checks where progress goes: to the host's status bar when the reporter has no render handle, and
 * to the handle otherwise. The host records status bar calls and the handle keeps its own reports,
 * so a test can show both that one side was reached and that the other was left alone.
 */
#include "plugin/finalrender/ProgressReporter.h"

#include <gtest/gtest.h>

#include "host/render/VolumeData.h"
#include "host/services/HostInteractions.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::HostInteraction;
using kvhost::HostInteractions;

class ProgressReporterTest : public test::PluginTest {};

TEST_F(ProgressReporterTest, WithoutAHandleOnlyTheStatusBarChanges) {
  // Never given to the reporter, so a report turning up in it would mean the reporter found a
  // handle by some other way.
  kvhost::VolumeData untouched;
  ProgressReporter reporter;
  reporter.setText("Parsing scene...");
  reporter.setProgress(40);
  EXPECT_EQ(HostInteractions::statusBar().text, kvhost::String("Parsing scene..."));
  EXPECT_EQ(HostInteractions::statusBar().percent, 40);
  reporter.setText("");
  EXPECT_EQ(HostInteractions::statusBar().text, kvhost::String("")) << "an empty text is passed on";
  reporter.clear();
  EXPECT_EQ(HostInteractions::statusBar().text, kvhost::String(""));
  EXPECT_EQ(HostInteractions::statusBar().percent, std::nullopt) << "clear empties the bar";

  std::vector<HostInteraction::Kind> kinds;
  for (const HostInteraction& record : HostInteractions::records()) {
    kinds.push_back(record.kind);
  }
  // One record for each call, in call order. Clearing is a single action of its own kind, not a
  // text and a percentage.
  EXPECT_EQ(kinds, (std::vector<HostInteraction::Kind>{
                       HostInteraction::Kind::StatusText, HostInteraction::Kind::StatusBar,
                       HostInteraction::Kind::StatusText, HostInteraction::Kind::StatusClear}));
  EXPECT_TRUE(untouched.progress().empty());
}

TEST_F(ProgressReporterTest, WithAHandleTextAndFractionGoToItAndNotToTheStatusBar) {
  kvhost::VolumeData handle;
  ProgressReporter reporter(&handle);
  // Percent becomes a fraction for the handle: 50 is reported as 0.5. It comes before the first
  // text, so reports[0] has none yet.
  reporter.setProgress(50);
  reporter.setText("Sending images...");
  ProgressReporter copy = reporter;
  copy.setText("");
  reporter.clear();

  const std::vector<kvhost::RenderProgress> reports = handle.progress();
  // Two calls on the reporter, one on its copy and the clear make four reports.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].fraction, 0.5);
  EXPECT_EQ(reports[0].text, kvhost::String(""));
  EXPECT_EQ(reports[1].text, kvhost::String("Sending images..."));
  EXPECT_EQ(reports[1].fraction, 0.5) << "a text keeps the fraction handed over last";
  EXPECT_EQ(reports[2].text, kvhost::String("")) << "a copy reports to the same handle, an empty text too";
  EXPECT_EQ(reports[3].text, kvhost::String(""));
  // With a handle, clear resets only the text; the fraction stays at 0.5.
  EXPECT_EQ(reports[3].fraction, 0.5);
  EXPECT_TRUE(HostInteractions::records().empty());
}

}  // namespace
}  // namespace pryden
