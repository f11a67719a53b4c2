/*
 * Checks how the settings files are read at the start and written at the end, how the version text
 * is formed and how the application's folders are set up. loadSettings merges the application file
 * and the user file into EngineSettings, and storeSettings later writes the user's part back,
 * without command-line overrides. The two calls are linked: a user file that was present but could
 * not be read at the load is left alone by the store. The tests work in a scratch folder and
 * compare exact file texts, modes and log messages.
 */
#include "app/SettingsFiles.h"

#include <string>

#include <gtest/gtest.h>

#include "app/AppFolders.h"
#include "app/AppVersion.h"
#include "app/CommandLine.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using kalvo::test::LogCapture;
using kalvo::test::ScratchFolder;
using quillo::logging::Level;

// A data folder and a settings folder of their own, with the stores pointing at them.
class SettingsFilesTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_scratch.path().empty());
    // create_directory makes a single level, so the scratch folder itself must exist already.
    std::filesystem::create_directory(dataFolder());
    std::filesystem::create_directory(settingsFolder());
    m_settings.dataFolder = dataFolder();
    m_settings.settingsFolder = settingsFolder();
  }

  std::filesystem::path dataFolder() const { return m_scratch.file("data"); }
  std::filesystem::path settingsFolder() const { return m_scratch.file("KALVO"); }
  // The same file that writeUser names relative to the scratch folder.
  std::filesystem::path userFile() const { return settingsFolder() / "user-settings.json"; }
  void writeApplication(const std::string& text) const { m_scratch.write("data/settings.json", text); }
  void writeUser(const std::string& text) const { m_scratch.write("KALVO/user-settings.json", text); }

  ScratchFolder m_scratch;
  EngineSettings m_settings;
  LogCapture m_log;
};

TEST_F(SettingsFilesTest, BothFilesAreMergedAndAppVersionIsSet) {
  writeApplication(R"({"EnableDebugUi":true,"AppVersion":"old"})");
  writeUser(R"({"NetworkListeningPort":6000,"EnableUpdateCheck":false})");
  m_settings.userSettings.setString("LastUpdateCheckTime", "2026-12-01");  // kept: the file lacks it

  EXPECT_TRUE(loadSettings(m_settings, applicationVersion()));

  EXPECT_TRUE(m_settings.applicationSettings.getBool("EnableDebugUi", false));
  // The load overwrites the "old" that the application file carries.
  EXPECT_EQ(m_settings.applicationSettings.getString("AppVersion", ""), "KALVO: 2021.01.03");
  // The defaults passed here differ from the file's values, 61056 against 6000 and true against
  // false, so a key that was not merged fails the check.
  EXPECT_EQ(m_settings.userSettings.getInt("NetworkListeningPort", 61056), 6000);
  EXPECT_FALSE(m_settings.userSettings.getBool("EnableUpdateCheck", true));
  EXPECT_EQ(m_settings.userSettings.getString("LastUpdateCheckTime", ""), "2026-12-01");
}

TEST_F(SettingsFilesTest, FilesThatAreNotTakenMakeTheLoadFail) {
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    bool loaded;
  };
  // A file with nothing but white space counts as loaded and holds no settings, whereas a missing
  // file makes the load fail.
  const Case cases[] = {
      {"missing", nullptr, false},
      {"a JSON array", R"([{"NetworkListeningPort":6000}])", false},
      {"not JSON", R"({"NetworkListeningPort":6000,)", false},
      {"empty", "  \n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the former case's file, so that a case without contents really has none.
    std::filesystem::remove(userFile());
    if (c.contents != nullptr) {
      writeUser(c.contents);
    }
    // A valid application file leaves the user file as the one thing that decides the result.
    writeApplication("{}");
    EngineSettings settings;
    settings.dataFolder = dataFolder();
    settings.settingsFolder = settingsFolder();
    EXPECT_EQ(loadSettings(settings, applicationVersion()), c.loaded);
    // Two of the texts contain 6000, but nothing of a refused file may reach the settings, so the
    // default comes back.
    EXPECT_EQ(settings.userSettings.getInt("NetworkListeningPort", 61056), 61056);
    // "AppVersion" is set whatever the files held.
    EXPECT_EQ(settings.applicationSettings.getString("AppVersion", ""), "KALVO: 2021.01.03");
  }
}

TEST_F(SettingsFilesTest, MissingApplicationFileFailsTheLoadButTheUserFileIsStillRead) {
  writeUser(R"({"NetworkListeningPort":6000})");
  // A false result means that one of the files was not taken, not that the settings are empty.
  EXPECT_FALSE(loadSettings(m_settings, applicationVersion()));
  EXPECT_EQ(m_settings.userSettings.getInt("NetworkListeningPort", 61056), 6000);
}

TEST_F(SettingsFilesTest, ABrokenUserFileIsKeptAndNotOverwritten) {
  // One text breaks off and is no JSON at all; the other is valid JSON but not an object.
  for (const std::string broken : {R"({"NetworkListeningPort":6000,)", R"([1,2,3])"}) {
    SCOPED_TRACE(broken);
    writeUser(broken);
    EngineSettings settings;
    settings.dataFolder = dataFolder();
    settings.settingsFolder = settingsFolder();
    EXPECT_FALSE(loadSettings(settings, applicationVersion()));
    // Gives the store something to write, so that the refusal below is not just a case of nothing
    // having changed.
    settings.userSettings.setInt("NetworkListeningPort", 7000);  // changed during the run

    // Drops the load's own messages, so the warning must come from the store.
    m_log.clear();
    EXPECT_FALSE(storeSettings(settings));
    EXPECT_EQ(ScratchFolder::read(userFile()), broken);
    EXPECT_TRUE(m_log.contains(Level::Warning, "not saving")) << m_log.text();
  }
}

TEST_F(SettingsFilesTest, TheStoredUserDocumentHasNoCommandLineOverrides) {
  writeApplication("{}");
  writeUser(R"({"EnableUpdateCheck":false})");
  // Parsed before the load: the override has to survive the merge of the files, as the 5000 below
  // shows.
  parseCommandLine({"-port", "5000", "-always-on-top", "1", "-hidden", "1"}, m_settings, {});
  ASSERT_TRUE(loadSettings(m_settings, applicationVersion()));
  EXPECT_EQ(m_settings.userSettings.getInt("NetworkListeningPort", 61056), 5000);
  m_settings.userSettings.setString("LastUpdateCheckTime", "2026-12-19");  // written during the run

  ASSERT_TRUE(storeSettings(m_settings));

  // The exact text shows that the file's own key and the one written during the run are there, and
  // that none of the three command-line options left a trace.
  EXPECT_EQ(ScratchFolder::read(userFile()), R"({"EnableUpdateCheck":false,"LastUpdateCheckTime":"2026-12-19"})");
  EXPECT_EQ(m_scratch.entryCount(), 2u);  // data and KALVO: no temporary file left
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settingsFolder()), std::filesystem::directory_iterator()), 1);
}

TEST_F(SettingsFilesTest, FirstStartWritesTheUserFile) {
  // The load fails because both files are missing, yet the store below succeeds: unlike a broken
  // user file, a missing one holds nothing to preserve.
  EXPECT_FALSE(loadSettings(m_settings, applicationVersion()));
  m_settings.userSettings.setBool("SendAnonymousUsage", false);
  ASSERT_TRUE(storeSettings(m_settings));
  EXPECT_EQ(ScratchFolder::read(userFile()), R"({"SendAnonymousUsage":false})");
  // Mode 0600: read and write for the owner, nothing for anyone else.
  EXPECT_EQ(ScratchFolder::modeOf(userFile()), 0600u);
}

TEST_F(SettingsFilesTest, UnknownFoldersNeverFallBackToTheWorkingFolder) {
  const auto saved = std::filesystem::current_path();
  // The working folder belongs to the whole process and must be put back. The two checks before
  // that are EXPECT and not ASSERT, so that a failing one still reaches the restore.
  std::filesystem::current_path(dataFolder());
  writeApplication(R"({"EnableDebugUi":true})");
  // Both files lie where a bare relative file name would find them, so a fallback to the working
  // folder would show up in the values below.
  m_scratch.write("data/user-settings.json", R"({"NetworkListeningPort":6000})");
  EngineSettings settings;  // neither folder known

  EXPECT_FALSE(loadSettings(settings, applicationVersion()));
  EXPECT_FALSE(storeSettings(settings));
  std::filesystem::current_path(saved);

  EXPECT_FALSE(settings.applicationSettings.getBool("EnableDebugUi", false));
  EXPECT_EQ(settings.userSettings.getInt("NetworkListeningPort", 61056), 61056);
  // The unchanged text shows that the store did not write here either.
  EXPECT_EQ(ScratchFolder::read(dataFolder() / "user-settings.json"), R"({"NetworkListeningPort":6000})");
}

TEST(AppVersionTest, TextsOfTheVersionRecord) {
  EXPECT_EQ(appVersionText(applicationVersion()), "KALVO: 2021.01.03");
  EXPECT_EQ(applicationVersion().toString(), "v2021.01.03-7e3b91c20");  // the log line and crash annotation
  shared::VersionInformation preview{"KALVO", 2021, 1, 3, "", "", 3};
  EXPECT_EQ(appVersionText(preview), "KALVO: 2021.01.03 Preview");
  preview.suffix = "beta";
  // The second and third numbers are padded to two digits: 1 gives 01 and 12 stays 12. A suffix
  // comes before the word Preview.
  preview.minor = 12;
  EXPECT_EQ(appVersionText(preview), "KALVO: 2021.12.03 beta Preview");
}

TEST(AppFoldersTest, SettingsFolderIsCreatedForTheUserAlone) {
  ScratchFolder scratch;
  LogCapture log;
  const auto folder = scratch.file("share") / "KALVO";  // its parent is missing too

  ASSERT_TRUE(setupAppFolders(folder));
  EXPECT_EQ(ScratchFolder::modeOf(folder), 0700u);
  EXPECT_EQ(ScratchFolder::modeOf(folder.parent_path()), 0700u);
  EXPECT_TRUE(setupAppFolders(folder));  // exists already

  // This makes the mode 0744. The next call has to tighten an existing folder back to 0700, not
  // merely accept it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  EXPECT_TRUE(setupAppFolders(folder));
  EXPECT_EQ(ScratchFolder::modeOf(folder), 0700u);
  EXPECT_FALSE(log.contains(Level::Warning, "Could not create Settings Folder in: "));
}

TEST(AppFoldersTest, SomethingElseUnderTheNameIsRefused) {
  ScratchFolder scratch;
  LogCapture log;
  const auto file = scratch.write("KALVO", "not a folder");
  std::filesystem::create_directory(scratch.file("elsewhere"));
  // The link leads to a real folder, so a check that follows links would accept it; the refusal
  // shows that the link itself is looked at.
  std::filesystem::create_directory_symlink(scratch.file("elsewhere"), scratch.file("linked"));

  for (const auto& folder : {file, scratch.file("linked")}) {
    SCOPED_TRACE(folder.string());
    log.clear();
    EXPECT_FALSE(setupAppFolders(folder));
    EXPECT_TRUE(log.contains(Level::Warning, "Could not create Settings Folder in: " + folder.string()))
        << log.text();
  }
}

TEST(AppFoldersTest, DataFolderLiesBesideTheExecutable) {
  const auto folders = defaultAppFolders();
  EXPECT_EQ(folders.dataFolder.filename(), "data");
  // On Linux this link names the running executable, here the test program, which makes the
  // expected folder independent of the working folder.
  EXPECT_EQ(folders.dataFolder.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_EQ(folders.settingsFolder.filename(), "KALVO");
  EXPECT_EQ(folders.crashDatabaseFolder, folders.applicationFolder / "db");
}

}  // namespace
}  // namespace pryden
