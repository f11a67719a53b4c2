// The install slots parsing declares for the rooms above it (IFinalRenderQueries, IMaterialReader,
// IRenderSettingsImageStep, ISceneHookAccess), the shared plug-in fixture's check of them, and a
// module's start and end over them.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/fixtures/DocumentBuilder.h"
#include "host/scenario/HostScenario.h"
#include "host/services/Console.h"
#include "plugin/core/InstallSlot.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/SceneParseIO.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"
#include "support/ScopedVariable.h"
#include "support/ScratchFolder.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/FakeSceneHook.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;
using quillo::logging::Level;

class ParsingSlotsTest : public test::PluginTest {};

// Each slot used twice while empty, through the call of parsing that goes through it: the neutral
// answer both times, one error naming the slot and its room, both uses counted.
TEST_F(ParsingSlotsTest, EachEmptySlotGivesItsNeutralAnswerAndOneErrorNamingIt) {
  DocumentBuilder doc;
  test::FakeSceneHook::attachTo(*doc.document());
  BaseMaterial* material = doc.addMaterial(5703, "Mat");
  SceneParseIO io;
  const ParseOptions options;
  C4dSceneParser parser(&io, &options, ParseFlags::kFull);
  shared::RenderSettings settings(Identifier(1));
  settings.environmentTexture = "sky.hdr";

  const struct {
    const char* slot;
    const char* room;
    std::function<bool()> useGivesTheNeutralAnswer;
  } cases[] = {
      {"IFinalRenderQueries", "finalrender",
       [&] { return FinalRenderQueries::get()->getRenderResolution(doc.document()) == PixelSize{}; }},
      {"IMaterialReader", "materials",
       [&] { return ParseServices::registered()->getOrParseMaterial(parser, material, false, false) == nullptr; }},
      {"IRenderSettingsImageStep", "sync",
       [&] {
         ParseServices::registered()->prepareRenderSettingsImage(nullptr, settings);
         return true;
       }},
      {"ISceneHookAccess", "sync",
       [&] { return findSceneHookAccess(doc.document(), false) == nullptr; }},  // though the document has one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    kalvo::test::LogCapture log;
    EXPECT_TRUE(c.useGivesTheNeutralAnswer());
    EXPECT_TRUE(c.useGivesTheNeutralAnswer());
    std::vector<std::string> errors;
    for (const auto& message : log.messages()) {
      if (message.text.find("[Slots]") != std::string::npos) {
        EXPECT_EQ(message.level, Level::Warning);
        errors.push_back(message.text);
      }
    }
    EXPECT_EQ(errors, std::vector<std::string>{std::string("[Slots] ERROR: ") + c.slot + " was used before " +
                                               c.room + " installed it; the call gets the neutral answer"});
    EXPECT_TRUE(test::slotsUsedUninstalled({c.slot}));
    const auto states = InstallSlots::states();
    const auto state = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.name == c.slot; });
    ASSERT_NE(state, states.end());
    EXPECT_EQ(state->uninstalledUses, 2u);
    EXPECT_EQ(state->room, c.room);
    InstallSlots::forgetUninstalledUses();
  }
}

TEST_F(ParsingSlotsTest, ParsingDeclaresItsFourSlotsWhenItLoads) {
  std::vector<std::string> names;
  for (const InstallSlotState& state : InstallSlots::states()) {
    names.push_back(state.name + " (" + state.room + ")" + (state.isInstalled ? " installed" : ""));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"IFinalRenderQueries (finalrender)", "IMaterialReader (materials)",
                                             "IRenderSettingsImageStep (sync)", "ISceneHookAccess (sync)"}))
      << "none used yet, none installed";
}

// A fixture of its own, whose tear-down this test runs under a reporter that catches its failures.
class SlotCheckProbe : public test::PluginTest {
public:
  void TestBody() override {}
  using PluginTest::expectUninstalledUse;
  using PluginTest::TearDown;
};

// No PluginTest itself: the probe holds the test's host.
TEST(PluginTestFixtureTest, AFixtureThatCallsASlotWithoutItsRoomFailsInItsTearDown) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    SlotCheckProbe probe;
    DocumentBuilder doc;
    SceneParseIO io;
    io.setDocuments(doc.document());  // asks for the render camera and the scene hook
    probe.TearDown();
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message())
                .find("install slots used before their room installed them: IFinalRenderQueries, ISceneHookAccess "
                      "(expected: none)"),
            std::string::npos)
      << failures.GetTestPartResult(0).message();

  ::testing::TestPartResultArray none;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &none);
    SlotCheckProbe probe;
    probe.expectUninstalledUse({"ISceneHookAccess", "IFinalRenderQueries"});
    DocumentBuilder doc;
    SceneParseIO io;
    io.setDocuments(doc.document());
    probe.TearDown();
  }
  EXPECT_EQ(none.size(), 0) << "a test that says so may use them empty";

  ::testing::TestPartResultArray installed;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &installed);
    SlotCheckProbe probe;
    test::InstalledFinalRenderQueries queries;
    test::InstalledSceneHookLookup hookLookup;
    DocumentBuilder doc;
    SceneParseIO io;
    io.setDocuments(doc.document());
    probe.TearDown();
  }
  EXPECT_EQ(installed.size(), 0) << "with the fakes installed nothing is used empty";
  InstallSlots::forgetUninstalledUses();
}

// The module of the rooms built so far, with stand-ins for the rooms above parsing (see
// module/ParsingTestModule.cpp), run by the host. The product's application-data folder for its log
// lies in a scratch folder.
class ParsingSlotsModuleTest : public test::PluginTest {
protected:
  void SetUp() override {
    host.setHostVersion(21999);
    host.setPluginFolder(Filename((scratch.path() / "plugin").string().c_str()));
  }

  // The console's lines that contain `fragment`, sorted (the module's slots are listed in the order
  // its libraries were loaded).
  static std::vector<std::string> consoleLines(const std::string& fragment) {
    std::vector<std::string> lines;
    for (const String& line : Console::lines()) {
      if (line.utf8().find(fragment) != std::string::npos) {
        lines.push_back(line.utf8().substr(line.utf8().find(fragment)));
      }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  kalvo::test::ScratchFolder scratch;
  kalvo::test::ScopedVariable tmpdir{"TMPDIR", scratch.path().string()};
};

TEST_F(ParsingSlotsModuleTest, TheStartInstallsEverySlotTheRoomsDeclareAndTheEndEmptiesThem) {
  std::string error;
  ASSERT_TRUE(host.loadModule(PARSING_TEST_MODULE, error)) << error;
  ASSERT_TRUE(host.startModule(error)) << error;
  EXPECT_EQ(consoleLines("[Test] after start"),
            (std::vector<std::string>{"[Test] after start: IFinalRenderQueries installed",
                                      "[Test] after start: IMaterialReader installed",
                                      "[Test] after start: IRenderSettingsImageStep installed",
                                      "[Test] after start: ISceneHookAccess installed"}));
  host.endModule();  // its log reaches the console by the end
  EXPECT_EQ(consoleLines("[Test] after end"),
            (std::vector<std::string>{"[Test] after end: IFinalRenderQueries empty",
                                      "[Test] after end: IMaterialReader empty",
                                      "[Test] after end: IRenderSettingsImageStep empty",
                                      "[Test] after end: ISceneHookAccess empty"}));
  EXPECT_TRUE(consoleLines("[Slots] ERROR").empty()) << ::testing::PrintToString(consoleLines("[Slots]"));
  EXPECT_EQ(consoleLines("[Slots] every slot is installed").size(), 1u) << "the start's check ran";
}

TEST_F(ParsingSlotsModuleTest, ARoomLeftOutOfTheStartLeavesItsSlotEmptyAndTheStartFails) {
  const kalvo::test::ScopedVariable leftOut("KALVO_TEST_LEFT_OUT_ROOM", "materials");
  std::string error;
  ASSERT_TRUE(host.loadModule(PARSING_TEST_MODULE, error)) << error;
  EXPECT_FALSE(host.startModule(error));
  EXPECT_EQ(consoleLines("[Test] after start: IMaterialReader"),
            std::vector<std::string>{"[Test] after start: IMaterialReader empty"});
  EXPECT_EQ(consoleLines(" installed").size(), 3u);
  host.endModule();  // its log reaches the console by the end
  EXPECT_EQ(consoleLines("[Slots] ERROR"),
            std::vector<std::string>{"[Slots] ERROR: the rooms started without installing IMaterialReader (materials)"});
  EXPECT_EQ(consoleLines("[Test] after end").size(), 4u);
}

}  // namespace
}  // namespace pryden
