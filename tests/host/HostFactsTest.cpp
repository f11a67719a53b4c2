/*
 * Reads the facts the host reports about itself through the global functions, first as defaults
 * and then after the scenario has overridden them. The setters take effect at once, so a later
 * read in the same test sees the new value.
 */
#include "host/services/HostFacts.h"

#include <gtest/gtest.h>

#include <thread>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using HostFactsTest = test::ScenarioTest;

TEST_F(HostFactsTest, FactsAreTheDefaultsOrWhatTheScenarioSet) {
  EXPECT_EQ(GeGetVersion(), 21200);
  EXPECT_EQ(GeGetVersionType(), kVersionTypeApplication);
  EXPECT_TRUE(GetHostExecutablePath().GetString().utf8().ends_with("hostTest"));
  EXPECT_TRUE(GetHostFolder(kHostFolderUserStartup).GetString().utf8().ends_with(".kvhost/user"));
  EXPECT_EQ(GetHardwareThreadCount(), static_cast<Int32>(std::thread::hardware_concurrency()));

  host.setHostVersion(20999);
  host.setVersionType(kVersionTypeCommandLine);
  host.setExecutablePath("C:/Program Files/Maxon/Commandline.exe");
  host.setHostFolder(kHostFolderUserStartup, Filename("/home/artist/prefs"));
  // Setting no folder makes the query answer an empty file name.
  host.setHostFolder(3, std::nullopt);
  host.setHardwareThreadCount(0);
  EXPECT_EQ(GeGetVersion(), 20999);
  EXPECT_EQ(host.hostInterface().hostVersion, 20999);
  EXPECT_EQ(GeGetVersionType(), 11);
  EXPECT_EQ(GetHostExecutablePath().GetFile().GetString().utf8(), "Commandline.exe");
  EXPECT_EQ(GetHostFolder(8).GetString().utf8(), "/home/artist/prefs");
  EXPECT_TRUE(GetHostFolder(3).IsEmpty());
  EXPECT_EQ(GetHardwareThreadCount(), 0);  // unknown
  // A negative count is held at 0, the same answer as for an unknown one.
  host.setHardwareThreadCount(-4);
  EXPECT_EQ(GetHardwareThreadCount(), 0);
}

TEST_F(HostFactsTest, RunningStatesByKind) {
  host.setRunning(kRunningExternalRendering, true);
  host.setRunning(kRunningBaking, true);
  host.setRunning(8, true);  // no such kind: ignored
  // The range runs one past the valid kinds on both sides, so -1 and 8 must answer false, although
  // 8 was set above.
  for (Int32 kind = -1; kind <= 8; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(CheckIsRunning(kind), kind == 3 || kind == 7);
  }
}

TEST_F(HostFactsTest, InputStateAnswersTheKeyboardQualifiersOnly) {
  host.setQualifier(kQualifierShift | kQualifierCtrl);
  BaseContainer state;
  ASSERT_TRUE(GetInputState(1801812322, 1768973153, state));
  // The shift and control bits combine to 3 in a single entry.
  EXPECT_EQ(state.GetInt32(1768976737), 3);
  EXPECT_TRUE(state.GetInt32(kInputQualifier) & kQualifierShift);
  BaseContainer other;
  // Both the device and the channel must match; a refused query also leaves the container empty.
  EXPECT_FALSE(GetInputState(1801812322, 4711, other));
  EXPECT_FALSE(GetInputState(4711, 1768973153, other));
  EXPECT_EQ(other.GetEntryCount(), 0);
}

TEST_F(HostFactsTest, TheScenariosThreadIsTheMainThread) {
  EXPECT_TRUE(IsMainThread());
  // Starts as true so that only the worker's own answer can turn it false.
  bool onWorker = true;
  std::thread([&] { onWorker = IsMainThread(); }).join();
  EXPECT_FALSE(onWorker);
}

}  // namespace
}  // namespace kvhost
