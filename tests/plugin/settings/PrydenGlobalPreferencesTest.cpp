/*
 * Exercises the preference page from registration to editing. Opening the page fills the shared
 * world container with defaults; reads and edits of known ids then go to that container, while
 * unknown ids stay in the page node's own one. Further tests cover the repair of entries with a
 * wrong type, the checks on the standalone path, defaults placed in descriptions and the list of
 * thread choices. The fixture fixes clock, thread count and program folder, because defaults are
 * derived from them.
 */
#include "plugin/settings/PrydenGlobalPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/HostState.h"
#include "host/nodes/Description.h"
#include "host/plugins/Registration.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "host/services/HostInteractions.h"
#include "host/threads/HostEvents.h"
#include "host/values/BaseContainer.h"
#include "plugin/constants/PreferenceDefaults.h"
#include "plugin/constants/PreferenceIds.h"
#include "support/ScopedVariable.h"
#include "support/ScratchFolder.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::DescID;
using kvhost::Filename;
using kvhost::GeData;
using kvhost::Int32;

class PrydenGlobalPreferencesTest : public test::PluginTest {
protected:
  // Resources are loaded before registration, as the page takes its name from a string resource.
  // The thread count of 8 gives the default of 6 render threads, and the fixed local time gives
  // the default date 05.03.2021 13::07:09. Both are set before a test opens the page, which is
  // when the defaults are written.
  void SetUp() override {
    ASSERT_TRUE(loadPluginResources());
    ASSERT_TRUE(registerPrydenGlobalPreferences());
    host.setHardwareThreadCount(8);
    kvhost::HostState::instance().setLocalTime(kvhost::DateTime{2021, 3, 5, 13, 7, 9});
  }
  // Null until the page or a test has made the container. It is looked up anew on each call, so no
  // test holds a pointer across a change.
  BaseContainer* preferences() { return host.worldPreferences().GetContainerInstance(kPreferencePageId); }
  // Keeps the order of the host's records, so back() is the newest dialog.
  std::vector<std::string> messageDialogs() const {
    std::vector<std::string> texts;
    for (const auto& record : kvhost::HostInteractions::records()) {
      if (record.kind == kvhost::HostInteraction::Kind::MessageDialog) {
        texts.push_back(record.text.utf8());
      }
    }
    return texts;
  }
  // A running total since the records began; callers take it before and after an action and
  // compare.
  std::size_t interfaceUpdates() const {
    std::size_t updates = 0;
    for (const auto& event : kvhost::HostEvents::events()) {
      updates += event.kind == kvhost::HostEvent::Kind::UserInterface ? 1 : 0;
    }
    return updates;
  }

  // Must be declared before programFolder, whose initialiser reads this folder's path. Members are
  // also destroyed in reverse, so the variable goes before the folder it names.
  kalvo::test::ScratchFolder programs;
  kalvo::test::ScopedVariable programFolder{"KALVO_PROGRAM_FOLDER", programs.path().string()};
};

TEST_F(PrydenGlobalPreferencesTest, ThePageIsRegisteredWithItsNameDescriptionAndPlace) {
  const auto registration = kvhost::PluginRegistry::find(kPreferencePageId);
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->kind, kvhost::PluginKind::PreferencePage);
  EXPECT_EQ(registration->name.utf8(), "Kalvo");  // string 10018
  EXPECT_EQ(registration->description.utf8(), "Prefsprydenrender");
  EXPECT_EQ(registration->parentId, 0);
  EXPECT_EQ(registration->sortId, 10000070);
}

TEST_F(PrydenGlobalPreferencesTest, OnceThePageIsMadeEveryPreferenceHoldsItsDefaultInIdOrder) {
  // Registration alone writes nothing; the container appears when the page is opened.
  ASSERT_EQ(preferences(), nullptr);
  ASSERT_NE(host.openPreferencePage(kPreferencePageId), nullptr);
  ASSERT_NE(preferences(), nullptr);
  // Listed by ascending id, because the loop compares position by position. The type counts too:
  // the standalone path is an empty file name, not an empty string, and the on/off entries are
  // integers.
  const std::vector<std::pair<Int32, GeData>> expected = {
      {11001, GeData(Int32{61056})}, {11002, GeData(Int32{40})}, {11003, GeData(Filename())},
      {11004, GeData(Int32{1})},     {11005, GeData(Int32{0})},  {11101, GeData(Int32{1})},
      {11102, GeData(Int32{0})},     {11103, GeData("05.03.2021 13::07:09")},
      {11104, GeData(Int32{4})},     {11201, GeData(Int32{3})},  {11202, GeData(Int32{6})},
      {11301, GeData(Int32{0})},     {11302, GeData(Int32{0})},  {11304, GeData(Int32{0})},
      {11401, GeData(Int32{1})},     {90010, GeData(Int32{0})}};
  // Stops the test on a different count, since the loop below uses the container's index on the
  // expected list.
  ASSERT_EQ(preferences()->GetEntryCount(), static_cast<kvhost::Int>(expected.size()));
  for (kvhost::Int i = 0; i < preferences()->GetEntryCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(preferences()->GetIndexId(i), expected[i].first);
    EXPECT_EQ(*preferences()->GetIndexData(i), expected[i].second);
  }
}

TEST_F(PrydenGlobalPreferencesTest, AnEntryOfTheWrongTypeIsReplacedAndOneOfTheRightTypeKept) {
  // The default for the standalone path is looked up below the program folder, so a program is put
  // at KALVO/Kalvo for it to find.
  std::filesystem::create_directory(programs.file("KALVO"));
  const auto program = programs.write("KALVO/Kalvo", "#!/bin/sh\n");
  BaseContainer stored;
  // An integer under the path's id is the wrong type and gets replaced, whereas the port below
  // already has the right type and keeps 65100.
  stored.SetInt32(kPrefStandalonePath, 5);
  stored.SetInt32(kPrefNetworkPort, 65100);
  host.worldPreferences().SetContainer(kPreferencePageId, stored);
  PrydenGlobalPreferences page;
  // The result tells whether a default was written: true for the replaced path, false for the kept
  // port and for 11303, which lies between known ids but is no preference.
  EXPECT_TRUE(initialiseMissingPreference(page, kPrefStandalonePath));
  EXPECT_FALSE(initialiseMissingPreference(page, kPrefNetworkPort)) << "kept";
  EXPECT_FALSE(initialiseMissingPreference(page, 11303)) << "no preference";
  EXPECT_EQ(preferences()->GetFilename(kPrefStandalonePath).GetString().utf8(), program.string());
  EXPECT_EQ(preferences()->GetInt32(kPrefNetworkPort), 65100);
  // A file name is the right type, whatever it names.
  preferences()->SetFilename(kPrefStandalonePath, Filename("/elsewhere/Kalvo"));
  // Fills in everything the two-entry container lacked, such as the analytics switch, and leaves
  // the path alone although /elsewhere/Kalvo is not where the default was found.
  initialiseMissingPreferences();
  EXPECT_EQ(preferences()->GetFilename(kPrefStandalonePath).GetString().utf8(), "/elsewhere/Kalvo");
  EXPECT_EQ(preferences()->GetInt32(kPrefAnalytics), 1);
  // Without world preferences nothing is written and nothing fails.
  host.setWorldPreferencesAvailable(false);
  initialiseMissingPreferences();
  EXPECT_FALSE(initialiseMissingPreference(page, kPrefAnalytics));
}

TEST_F(PrydenGlobalPreferencesTest, ThePageReadsAndStoresPreferencesAndLeavesOtherIdsToTheHost) {
  kvhost::BaseList2D* page = host.openPreferencePage(kPreferencePageId);
  ASSERT_NE(page, nullptr);
  // Stored directly, past the page, to get a number an on/off edit would not leave; the page has
  // to turn the 5 into 1 when it is read.
  preferences()->SetInt32(kPrefAutoStartStandalone, 5);
  GeData value;
  ASSERT_TRUE(page->GetParameter(DescID(kPrefAutoStartStandalone), value));
  EXPECT_EQ(value, GeData(Int32{1})) << "on/off reads 0 or 1";
  // Taken just before the edit, as opening the page may already have added updates.
  const std::size_t updates = interfaceUpdates();
  ASSERT_TRUE(host.editParameter(page, DescID(kPrefLiveUpdateInterval), GeData(Int32{120})));
  EXPECT_EQ(preferences()->GetInt32(kPrefLiveUpdateInterval), 120);
  EXPECT_EQ(interfaceUpdates(), updates + 1);
  EXPECT_EQ(page->GetDataInstance()->GetEntryCount(), 0) << "nothing in the page's own container";
  // An id that is no preference is the host's: it lands in the page node's container.
  ASSERT_TRUE(page->SetParameter(DescID(4711), GeData(Int32{3})));
  EXPECT_EQ(page->GetDataInstance()->GetInt32(4711), 3);
  EXPECT_EQ(preferences()->GetType(4711), kvhost::kDataNone);
  EXPECT_TRUE(page->GetEnabling(DescID(kPrefStandalonePath), GeData()));
}

TEST_F(PrydenGlobalPreferencesTest, TheStandalonePathIsStoredOnlyWhenItNamesAProgramToStart) {
  kvhost::BaseList2D* page = host.openPreferencePage(kPreferencePageId);
  ASSERT_NE(page, nullptr);
  // Three files separate name from permission: Kalvo and Kalvo.EXE may be executed, while
  // Kalvo.exe has the usual suffix but no execute bit and must be refused.
  const auto executable = programs.write("Kalvo", "#!/bin/sh\n");
  std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
  const auto capitals = programs.write("Kalvo.EXE", "#!/bin/sh\n");
  std::filesystem::permissions(capitals, std::filesystem::perms::owner_all);
  const auto plain = programs.write("Kalvo.exe", "text");
  std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    const char* name;
    GeData value;
    // Holds the exact dialog text expected, which depends on the reason: a file name that can't be
    // started gives the program message, a value that is no file name gives the type message.
    std::optional<std::string> refusal;  // none: stored
  };
  const Case cases[] = {
      {"an executable file", GeData(Filename(executable.string().c_str())), std::nullopt},
      {"a suffix in capitals", GeData(Filename(capitals.string().c_str())), std::nullopt},
      {"no execute permission", GeData(Filename(plain.string().c_str())), std::string(kStandalonePathProgramMessage)},
      {"a relative path", GeData(Filename("KALVO/Kalvo")), std::string(kStandalonePathProgramMessage)},
      {"a missing file", GeData(Filename((programs.path() / "gone").string().c_str())),
       std::string(kStandalonePathProgramMessage)},
      {"a folder", GeData(Filename(programs.path().string().c_str())), std::string(kStandalonePathProgramMessage)},
      {"an empty name clears it", GeData(Filename()), std::nullopt},
      {"an integer", GeData(Int32{7}), std::string(kStandalonePathTypeMessage)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases build on each other: the file without execute permission must leave the Kalvo.EXE
    // path of the case before, and the integer must leave the empty name that cleared it.
    const GeData before = preferences()->GetData(kPrefStandalonePath);
    const std::size_t dialogs = messageDialogs().size();
    EXPECT_EQ(host.editParameter(page, DescID(kPrefStandalonePath), c.value), !c.refusal.has_value());
    if (c.refusal) {
      ASSERT_EQ(messageDialogs().size(), dialogs + 1);
      EXPECT_EQ(messageDialogs().back(), *c.refusal);
      EXPECT_EQ(preferences()->GetData(kPrefStandalonePath), before) << "nothing stored";
    } else {
      EXPECT_EQ(messageDialogs().size(), dialogs);
      EXPECT_EQ(preferences()->GetData(kPrefStandalonePath), c.value);
    }
  }
  // Four refused file names (no permission, relative, missing, folder) and the integer give one
  // dialog each.
  EXPECT_EQ(messageDialogs().size(), 5u);
}

TEST_F(PrydenGlobalPreferencesTest, ADefaultGoesIntoTheDescriptionWhenOneIsGivenElseIntoAMissingEntry) {
  kvhost::BaseList2D* node = host.openPreferencePage(kPreferencePageId);
  ASSERT_NE(node, nullptr);
  // The cast relies on the node having been opened under this page's id, whose node data is of
  // this class.
  auto* page = static_cast<PrydenGlobalPreferences*>(node->GetNodeData());
  kvhost::Description description;
  ASSERT_TRUE(description.LoadDescription("Prefsprydenrender"));
  // Differs from the default 61056, so a default written to the wrong place would show.
  preferences()->SetInt32(kPrefNetworkPort, 65100);
  EXPECT_TRUE(page->InitValues(DescID(kPrefNetworkPort), &description));
  EXPECT_EQ(description.GetParameter(DescID(kPrefNetworkPort))->GetInt32(kvhost::kDescDefault), 61056);
  EXPECT_EQ(preferences()->GetInt32(kPrefNetworkPort), 65100) << "a description takes the default";
  // Removing the entry makes it missing again; without a description, InitValues then writes the
  // default into the container.
  preferences()->RemoveData(kPrefNetworkPort);
  EXPECT_TRUE(page->InitValues(DescID(kPrefNetworkPort), nullptr));
  EXPECT_EQ(preferences()->GetInt32(kPrefNetworkPort), 61056);
  EXPECT_TRUE(page->InitValues(DescID(4711), nullptr)) << "no preference: nothing to do";
  // The host asks for the default of one parameter.
  kvhost::Description single;
  // Asks for the default of one parameter only, so the port in the same description must stay
  // without one.
  ASSERT_TRUE(host.describe(node, single, DescID(kvhost::DescLevel(kPrefMaterialPreviewSize, 15)),
                            kvhost::kDescFlagsNeedDefaults));
  EXPECT_EQ(single.GetParameter(DescID(kPrefMaterialPreviewSize))->GetInt32(kvhost::kDescDefault), 3);
  EXPECT_EQ(single.GetParameter(DescID(kPrefNetworkPort))->GetType(kvhost::kDescDefault), kvhost::kDataNone);
  host.setWorldPreferencesAvailable(false);
  // A known preference that can't be written is a failure, unlike the unknown id above, which
  // counts as done.
  EXPECT_FALSE(page->InitValues(DescID(kPrefNetworkPort), nullptr));
}

TEST_F(PrydenGlobalPreferencesTest, TheThreadChoicesAreOneAndTheEvenCountsUpToTheMachines) {
  kvhost::BaseList2D* page = host.openPreferencePage(kPreferencePageId);
  ASSERT_NE(page, nullptr);
  // For 7 threads the even numbers stop at 6, and 11 threads stop at 10. A reported count of 0
  // still offers the choice 1, so the list is not empty.
  const std::pair<Int32, std::vector<Int32>> cases[] = {
      {0, {1}}, {1, {1}}, {7, {1, 2, 4, 6}}, {8, {1, 2, 4, 6, 8}}, {11, {1, 2, 4, 6, 8, 10}}};
  for (const auto& [threads, choices] : cases) {
    SCOPED_TRACE(threads);
    host.setHardwareThreadCount(threads);
    // A new description for each count, so choices from the previous one can't remain.
    kvhost::Description description;
    ASSERT_TRUE(host.describe(page, description));
    const BaseContainer listed = description.GetParameter(DescID(kPrefShaderRenderThreads))->GetContainer(kvhost::kDescChoices);
    std::vector<Int32> ids;
    for (kvhost::Int i = 0; i < listed.GetEntryCount(); ++i) {
      ids.push_back(listed.GetIndexId(i));
      // Each choice's id is the thread count itself and its label the same number as text.
      EXPECT_EQ(listed.GetIndexData(i)->GetString().utf8(), std::to_string(listed.GetIndexId(i)));
    }
    EXPECT_EQ(ids, choices);
  }
}

TEST_F(PrydenGlobalPreferencesTest, WithoutItsDescriptionResourceThePageHasNoDescription) {
  kvhost::BaseList2D* page = host.openPreferencePage(kPreferencePageId);
  ASSERT_NE(page, nullptr);
  // Released after the page is open, so it is the description that fails and not the opening of
  // the page.
  kvhost::ReleasePluginResources();
  kvhost::Description description;
  EXPECT_FALSE(host.describe(page, description));
}

}  // namespace
}  // namespace pryden
