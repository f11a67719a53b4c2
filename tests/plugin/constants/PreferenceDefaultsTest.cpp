/*
 * Pins down the values that the preferences start with when the user has set nothing: thread
 * count, path of the standalone program, update channel, and the text form of dates. The first two
 * depend on the machine, so the tests set the hardware thread count on the fake host and point the
 * program folder at a scratch directory.
 */
#include "plugin/constants/PreferenceDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/values/BaseContainer.h"
#include "support/ScopedVariable.h"
#include "support/ScratchFolder.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::DateTime;
using kvhost::Int32;

using PreferenceDefaultsTest = test::PluginTest;

TEST_F(PreferenceDefaultsTest, TheShaderThreadCountFollowsTheHardwareThreads) {
  // The count never falls below 1, even for 0 reported threads. It does not rise steadily: 10
  // threads give 8 but 11 give 7, so no single fraction describes the table.
  const std::pair<Int32, Int32> cases[] = {{0, 1},  {1, 1},  {2, 1},  {3, 2},   {4, 3},   {6, 5},  {7, 5},
                                           {8, 6},  {10, 8}, {11, 7}, {12, 8},  {16, 12}, {32, 28}};
  for (const auto& [threads, count] : cases) {
    SCOPED_TRACE(threads);
    host.setHardwareThreadCount(threads);
    EXPECT_EQ(defaultShaderRenderThreadCount(), count);
  }
}

TEST_F(PreferenceDefaultsTest, TheStandaloneDefaultIsTheInstalledProgramOnlyWhenItIsThere) {
  kalvo::test::ScratchFolder programs;
  kalvo::test::ScopedVariable folder("KALVO_PROGRAM_FOLDER", programs.path().string());
  EXPECT_TRUE(defaultStandalonePath().IsEmpty()) << "nothing installed";
  std::filesystem::create_directories(programs.file("KALVO") / "Kalvo");
  EXPECT_TRUE(defaultStandalonePath().IsEmpty()) << "a folder is no program";
  // The folder has to go first, as the program file is written under the same path.
  std::filesystem::remove(programs.file("KALVO") / "Kalvo");
  const auto program = programs.write("KALVO/Kalvo", "#!/bin/sh\n");
  EXPECT_EQ(defaultStandalonePath().GetString().utf8(), program.string());
  // This second override is destroyed before the first, so the variable is restored in the right
  // order.
  kalvo::test::ScopedVariable relative("KALVO_PROGRAM_FOLDER", "relative");
  EXPECT_TRUE(defaultStandalonePath().IsEmpty()) << "no program folder";
}

TEST_F(PreferenceDefaultsTest, ThePreviewBuildStartsOnItsOwnChannel) {
  EXPECT_EQ(defaultUpdateChannel(), 4);
  EXPECT_EQ(defaultUpdateChannel(""), 4);
  // The name is compared with its case: "Preview" gives 2, while "preview" counts as unknown and
  // gives 4.
  EXPECT_EQ(defaultUpdateChannel("Preview"), 2);
  EXPECT_EQ(defaultUpdateChannel("preview"), 4);
  EXPECT_EQ(defaultUpdateChannel("Insider"), 4);
}

TEST_F(PreferenceDefaultsTest, DatesGoThroughTheirTextAndATextThatDoesNotReadIsTheStartDate) {
  const DateTime date{2021, 3, 5, 13, 7, 9};
  EXPECT_EQ(formatPreferenceDate(date).utf8(), "05.03.2021 13::07:09");
  EXPECT_EQ(parsePreferenceDate(formatPreferenceDate(date)), date);
  const DateTime endOfYear{1999, 12, 31, 23, 59, 59};
  EXPECT_EQ(parsePreferenceDate(formatPreferenceDate(endOfYear)), endOfYear);
  // The hour is followed by two colons, so the usual single colon is refused. So are a day of 32
  // and a valid date with text after it.
  for (const char* text : {"", "yesterday", "05.03.2021", "05.03.2021 13:07:09", "32.01.2021 10::00:00",
                           "05.03.2021 13::07:09 and more"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parsePreferenceDate(text), DateTime{});  // 2000-01-01 00:00:00, not a date read halfway
  }
}

}  // namespace
}  // namespace pryden
