/*
 * Drives a plug-in through its entry codes and checks the answer to each call. Most tests load the
 * module named by KVHOST_TEST_MODULE and call it through the host fixture, so they see its work
 * through return values and the console lines it prints. The last test builds a PluginKit in
 * process and feeds dispatch directly, with handlers that count their calls or throw. The order of
 * calls matters: an accepted initialisation has to come before a start or a message reaches the
 * plug-in, and an end takes that back.
 */
#include "host/plugins/kit/PluginKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/services/Console.h"

namespace kvhost {
namespace {

using PluginKitTest = test::ScenarioTest;

// Compares whole lines, so a line that merely contains the text is not counted.
int countLines(const std::string& line) {
  const auto lines = Console::lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), String(line)));
}

TEST_F(PluginKitTest, ActionTableOfTheTestModule) {
  std::string error;
  ASSERT_TRUE(host.loadModule(KVHOST_TEST_MODULE, error)) << error;
  // Starts at 0 so that the 1 expected further down can only have been written by the plug-in's
  // answer to the handshake.
  Int32 handshake = 0;
  // What the module answers before it is initialised: nothing of the plug-in runs.
  EXPECT_EQ(host.callEntry(kEntryStart), 0);
  EXPECT_EQ(host.sendPluginMessage(kPluginMessageHandshake, &handshake), -1);
  EXPECT_EQ(handshake, 0);

  EXPECT_EQ(host.callEntry(kEntryInitialise), 1);
  EXPECT_EQ(host.callEntry(kEntryQuery), 5);
  EXPECT_EQ(host.sendPluginMessage(kPluginMessageHandshake, &handshake), 1);
  EXPECT_EQ(handshake, 1);
  EXPECT_EQ(host.sendPluginMessage(kPluginMessageResources, nullptr), 1);
  EXPECT_EQ(host.sendPluginMessage(4711, nullptr), -1);  // a message the plug-in refuses
  // Codes 7 and 5 are answered with -1, unlike a start that comes too early, which gets 0.
  EXPECT_EQ(host.callEntry(7), -1);
  EXPECT_EQ(host.callEntry(5), -1);
  EXPECT_EQ(host.callEntry(kEntryStart), 1);
  EXPECT_EQ(countLines("test module: start in host 21200"), 1);

  // Two initialisations and one end leave the plug-in running; the second end runs PluginEnd once.
  EXPECT_EQ(host.callEntry(kEntryInitialise), 1);
  // The count of initialisations goes from 2 to 1 here and to 0 at the next end, which is the one
  // that prints the line. A further end still answers 1 but runs nothing.
  EXPECT_EQ(host.callEntry(kEntryEnd), 1);
  EXPECT_EQ(countLines("test module: end"), 0);
  EXPECT_EQ(host.callEntry(kEntryEnd), 1);
  EXPECT_EQ(countLines("test module: end"), 1);
  EXPECT_EQ(host.callEntry(kEntryEnd), 1);  // nothing counted any more
  EXPECT_EQ(countLines("test module: end"), 1);
  EXPECT_EQ(host.sendPluginMessage(kPluginMessageHandshake, &handshake), -1);
}

TEST_F(PluginKitTest, InitialisationIsRefusedForAnOldOrMissingHostInterface) {
  struct Case {
    const char* name;
    Int32 interfaceVersion;
    bool missing;
    Int32 answer;
  };
  // 21199 against 21200 marks the limit, and 23000 shows that the version is a minimum, not an
  // exact match. The second case has a good version and is refused just the same, because the
  // record itself is absent.
  const Case cases[] = {
      {"one below the SDK version", 21199, false, -3},
      {"no record", 21200, true, -3},
      {"the SDK version", 21200, false, 1},
      {"a newer host", 23000, false, 1},
  };
  std::string error;
  ASSERT_TRUE(host.loadModule(KVHOST_TEST_MODULE, error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases start the module. Without clearing, the last one would find two start lines
    // instead of one.
    Console::clear();
    host.setInterfaceVersion(c.interfaceVersion);
    host.setHostInterfaceMissing(c.missing);
    EXPECT_EQ(host.callEntry(kEntryInitialise), c.answer);
    const Int32 started = host.callEntry(kEntryStart);
    EXPECT_EQ(started, c.answer == 1 ? 1 : 0);
    EXPECT_EQ(countLines("test module: start in host 21200"), c.answer == 1 ? 1 : 0);
    // Balances an accepted initialisation, so that the next case begins with a module that is not
    // initialised.
    host.callEntry(kEntryEnd);
  }
}

TEST_F(PluginKitTest, StartSequenceStopsWhereTheModuleRefuses) {
  std::string error;
  ASSERT_TRUE(host.loadModule(KVHOST_TEST_MODULE, error)) << error;
  // This is the release the module looks at, not the interface version of the test above.
  // Initialisation is therefore accepted, and the refusal comes from the module's own start.
  host.setHostVersion(22000);  // the test module, like the plug-in, refuses another release
  EXPECT_FALSE(host.startModule(error));
  EXPECT_EQ(error, "the module refused to start");
  EXPECT_EQ(countLines("test module: refusing host 22000"), 1);
  EXPECT_EQ(countLines("test module: menus"), 0);
  host.endModule();
  EXPECT_EQ(countLines("test module: end"), 1);  // the end runs after a refused start too
}

TEST_F(PluginKitTest, ModulesThatCannotBeUsedAreNamed) {
  std::string error;
  EXPECT_FALSE(host.loadModule("/nonexistent/module.so", error));
  EXPECT_NE(error.find("cannot be loaded"), std::string::npos) << error;
  EXPECT_EQ(host.callEntry(kEntryInitialise), -1);  // no module: nothing to call
}

// The kit's checks run for any release: here a build made against SDK 20000 in process.
namespace other {

// The kit takes plain functions, so what the handlers saw is kept in these variables. Nothing
// resets the counts.
int starts = 0;
int ends = 0;
bool throwOnStart = false;

Bool start() {
  // Counted before the throw, so a start that fails is counted as well.
  ++starts;
  if (throwOnStart) {
    throw std::runtime_error("broken start");
  }
  return true;
}
Bool message(Int32 id, void*) {
  if (id == 99) {
    throw std::runtime_error("broken message");
  }
  return id == 1;
}
void end() { ++ends; }

}  // namespace other

TEST_F(PluginKitTest, KitChecksTheSdkVersionItWasBuiltFor) {
  kit::PluginKit kit(20000, {&other::start, &other::message, &other::end});
  HostInterface old{19999, 19999};
  HostInterface matching{20000, 20000};
  EXPECT_EQ(kit.dispatch(kEntryInitialise, nullptr, nullptr, &old), -3);
  EXPECT_EQ(kit.hostInterface(), nullptr);
  EXPECT_EQ(kit.dispatch(kEntryInitialise, nullptr, nullptr, &matching), 1);
  // Compares addresses: the kit keeps a pointer to the caller's record, which must therefore live
  // until the end entry drops it.
  EXPECT_EQ(kit.hostInterface(), &matching);
  // The message id travels as the value of the first pointer argument. The handler's true becomes
  // 1, and its false becomes -1.
  EXPECT_EQ(kit.dispatch(kEntryMessage, reinterpret_cast<void*>(1), nullptr, nullptr), 1);
  EXPECT_EQ(kit.dispatch(kEntryMessage, reinterpret_cast<void*>(2), nullptr, nullptr), -1);
  // A handler that throws never lets the exception reach the host.
  EXPECT_EQ(kit.dispatch(kEntryMessage, reinterpret_cast<void*>(99), nullptr, nullptr), -1);
  other::throwOnStart = true;
  EXPECT_EQ(kit.dispatch(kEntryStart, nullptr, nullptr, nullptr), 0);
  other::throwOnStart = false;
  // The start that threw left the kit initialised, so this one needs no new initialise. Both runs
  // were counted, which makes 2.
  EXPECT_EQ(kit.dispatch(kEntryStart, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(other::starts, 2);
  EXPECT_EQ(kit.dispatch(kEntryEnd, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(other::ends, 1);
  EXPECT_EQ(kit.hostInterface(), nullptr);
  const auto lines = Console::lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), String("[Kit] PluginStart threw: broken start")), lines.end());
}

}  // namespace
}  // namespace kvhost
