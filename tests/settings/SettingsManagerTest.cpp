/*
 * Exercises a settings store made of two layers: a JSON value that can be loaded, merged and
 * saved, and overrides that live only in memory. A read looks for an override first, then the JSON
 * field, then takes the caller's default, and a stored value of the wrong type costs a logged
 * warning, not an error. The later tests follow the store through files, where the result of a
 * load decides whether a later save may write to that same path. Captured log text is checked
 * beside the return values, so the wording of the warnings is part of what is fixed here.
 */
#include "settings/SettingsManager.h"

#include <csignal>
#include <string>

#include <cpprest/json.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support/ScratchFolder.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;
using kalvo::test::ScratchFolder;
using web::json::value;

// Malformed text makes cpprest throw, so a slip in a test's literal fails that test instead of
// passing on a null value. A std::string is accepted directly because cpprest's string type is
// narrow outside Windows.
value parse(const std::string& text) {
  return value::parse(text);
}

// A new store holds JSON null, not an empty object. Later tests rely on this difference to show
// that a refused setter did not create the object.
TEST(SettingsManagerTest, EmptyStoreGivesTheDefaults) {
  const SettingsManager settings;
  EXPECT_TRUE(settings.toJson().is_null());
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 1024);
  EXPECT_TRUE(settings.getBool("WindowVsync", true));
  EXPECT_EQ(settings.getString("AppVersion", "KALVO"), "KALVO");
  EXPECT_FALSE(settings.hasJsonField("WindowWidth"));
  EXPECT_FALSE(settings.getOverride<std::int32_t>("WindowWidth"));
}

// The first successful setter turns the null store into an object, and setting an existing key
// replaces its value.
TEST(SettingsManagerTest, SettersWriteJsonFieldsOfTheirType) {
  SettingsManager settings;
  settings.setInt("WindowWidth", 800);
  settings.setBool("WindowVsync", false);
  settings.setString("AppVersion", "Kalvo v1.02.03 \xC3\xA9");
  // UTF-16 input is converted on the way in: U+00E9 becomes the two bytes C3 A9, so it reads back
  // as the same UTF-8 that narrow text would have given.
  settings.setString("Title16", std::u16string_view(u"\u00e9t\u00e9"));
  // The keys come out sorted, not in the order they were set, so WindowWidth is last although it
  // was set first. The literal is spliced because escapes such as \xC3 have no effect inside a raw
  // string.
  EXPECT_EQ(settings.toJsonText(),
            R"({"AppVersion":"Kalvo v1.02.03 )" "\xC3\xA9" R"(","Title16":")" "\xC3\xA9t\xC3\xA9" R"(","WindowVsync":false,"WindowWidth":800})");
  EXPECT_EQ(settings.getInt("WindowWidth", 0), 800);
  EXPECT_FALSE(settings.getBool("WindowVsync", true));
  EXPECT_EQ(settings.getString("Title16", ""), "\xC3\xA9t\xC3\xA9");
  settings.setInt("WindowWidth", 640);  // replaces
  EXPECT_EQ(settings.getInt("WindowWidth", 0), 640);
}

// Passing true as the last setter argument writes to the override layer and leaves the JSON field
// of the same key alone.
TEST(SettingsManagerTest, OverridesWinAndAreNeverSaved) {
  ScratchFolder folder;
  SettingsManager settings;
  settings.setInt("WindowWidth", 1280);
  // From here the key has both values: reads give 800, while 1280 stays in the JSON for saving.
  settings.setInt("WindowWidth", 800, true);
  settings.setBool("WindowHidden", true, true);
  settings.setString("AppVersion", "from the command line", true);
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 800);
  EXPECT_TRUE(settings.getBool("WindowHidden", false));
  EXPECT_EQ(settings.getString("AppVersion", ""), "from the command line");
  // The override was set from narrow text but can be fetched as UTF-16, so the lookup by type has
  // to ask for std::u16string to find it.
  EXPECT_EQ(settings.getOverride<std::u16string>("AppVersion"), std::u16string(u"from the command line"));

  const auto file = folder.file("user-settings.json");
  ASSERT_TRUE(settings.saveToFile(file));
  // The JSON value 1280 is written, not the effective 800, and the two keys that exist only as
  // overrides are absent.
  EXPECT_EQ(ScratchFolder::read(file), R"({"WindowWidth":1280})");

  // One call clears both layers. Were only the override dropped, the read below would give 1280
  // instead of the default 1024.
  settings.remove("WindowWidth");
  EXPECT_FALSE(settings.hasOverride("WindowWidth"));
  EXPECT_FALSE(settings.hasJsonField("WindowWidth"));
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 1024);
}

// An override is never converted to the requested type. A bool override read as an int is logged
// and skipped, and the read goes on to the JSON layer.
TEST(SettingsManagerTest, OverrideOfAnotherKindIsLoggedAndTheJsonDecides) {
  kalvo::test::LogCapture log;
  SettingsManager settings;
  settings.setBool("WindowWidth", true, true);
  // The JSON has no such field yet, so the skipped override leads to the caller's default. After
  // the next line the same read finds 1280.
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 1024);
  settings.setInt("WindowWidth", 1280);
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 1280);
  EXPECT_TRUE(log.contains(Level::Warning, "Invalid variant-access in Settings-Manager for key: WindowWidth"));

  settings.setInt("WindowWidth", 900, true);  // an entry of another kind is replaced
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 900);
  EXPECT_FALSE(settings.getOverride<bool>("WindowWidth"));
}

TEST(SettingsManagerTest, EmptyKeyChangesNothing) {
  SettingsManager settings;
  settings.setInt("", 1);
  settings.setBool("", true, true);
  settings.setString("", "x");
  settings.setString("", std::u16string_view(u"x"), true);
  EXPECT_TRUE(settings.toJson().is_null());
  EXPECT_FALSE(settings.hasOverride(""));
}

// Text is validated before anything is stored. A refused string leaves the store null, so not even
// an empty object appears.
TEST(SettingsManagerTest, InvalidTextIsRefusedWithAReason) {
  kalvo::test::LogCapture log;
  SettingsManager settings;
  // The bytes FF and FE cannot occur anywhere in valid UTF-8.
  settings.setString("Name", std::string_view("\xff\xfe"));
  settings.setString("Name16", std::u16string_view(u"\xd800"));  // a lone surrogate
  EXPECT_TRUE(settings.toJson().is_null());
  EXPECT_TRUE(log.contains(Level::Warning, "[Settings] cannot set \"Name\": the text is not valid UTF-8"));
  EXPECT_TRUE(log.contains(Level::Warning, "[Settings] cannot set \"Name16\": the text is not valid UTF-16"));
}

// Each row puts one JSON value under a key and reads it through four getters. A getter that cannot
// use the value returns its default: 1024, true or KALVO. The row "800.0" counts as the integer
// 800 because it has no fraction, while "800.5" is not rounded. "1e12" is above the 32-bit maximum
// of 2147483647, so getInt gives 1024 and getInt64 gives 1000000000000. 17179869184 is 4 times
// 2^32, so cutting it to 32 bits would give 0; the expected 1024 rules that out.
TEST(SettingsManagerTest, HandEditedValuesOfTheWrongTypeFallBackToTheDefault) {
  const struct {
    const char* json;
    std::int32_t expectedInt;
    std::int64_t expectedInt64;
    bool expectedBool;
    const char* expectedString;
    // True when at least one of the four reads warns. For 800 the integer reads succeed, but the
    // bool and string reads do not. A null field counts as present with the wrong type, so it
    // warns too, unlike a missing key.
    bool warns;
  } cases[] = {
      {R"("800")", 1024, 1024, true, "800", true},
      {"800", 800, 800, true, "KALVO", true},
      {"800.0", 800, 800, true, "KALVO", true},
      {"800.5", 1024, 1024, true, "KALVO", true},
      {"1e12", 1024, 1000000000000, true, "KALVO", true},
      {"17179869184", 1024, 17179869184, true, "KALVO", true},
      {"1e300", 1024, 1024, true, "KALVO", true},
      {"-2147483648", INT32_MIN, INT32_MIN, true, "KALVO", true},
      {"false", 1024, 1024, false, "KALVO", true},
      {"null", 1024, 1024, true, "KALVO", true},
      {"[1]", 1024, 1024, true, "KALVO", true},
      {R"({"a": 1})", 1024, 1024, true, "KALVO", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    kalvo::test::LogCapture log;
    SettingsManager settings;
    // The row's text is spliced in unquoted as the field's value, so a row meant as a JSON string
    // has to carry its own quotes.
    ASSERT_TRUE(settings.mergeJson(parse(std::string(R"({"Key": )") + c.json + "}"), true));
    EXPECT_EQ(settings.getInt("Key", 1024), c.expectedInt);
    EXPECT_EQ(settings.getInt64("Key", 1024), c.expectedInt64);
    EXPECT_EQ(settings.getBool("Key", true), c.expectedBool);
    EXPECT_EQ(settings.getString("Key", "KALVO"), c.expectedString);
    EXPECT_EQ(log.contains(Level::Warning, "[Settings] \"Key\" is not "), c.warns) << log.text();
  }
  kalvo::test::LogCapture log;
  SettingsManager settings;
  // The message shows the value as JSON text, which keeps the quotes around 800 and tells a string
  // from a number.
  ASSERT_TRUE(settings.mergeJson(parse(R"({"WindowWidth": "800"})"), true));
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 1024);
  EXPECT_TRUE(log.contains(Level::Warning,
                           "[Settings] \"WindowWidth\" is not a 32-bit integer (\"800\"); using the default 1024"));
}

// Merging works field by field: b goes from 2 to 3, a stays and c is added.
TEST(SettingsManagerTest, MergeCopiesFieldsAndReplaceTakesAnyValue) {
  SettingsManager settings;
  ASSERT_TRUE(settings.mergeJson(parse(R"({"a": 1, "b": 2})"), true));
  ASSERT_TRUE(settings.mergeJson(parse(R"({"b": 3, "c": 4})"), true));
  EXPECT_EQ(settings.toJsonText(), R"({"a":1,"b":3,"c":4})");

  // Only an object has fields to merge, so an array or a number is refused and the store stays as
  // it was. Replacing, as done below, has no such limit.
  EXPECT_FALSE(settings.mergeJson(parse("[1, 2]"), true));
  EXPECT_FALSE(settings.mergeJson(parse("7"), true));
  EXPECT_EQ(settings.toJsonText(), R"({"a":1,"b":3,"c":4})");

  settings.setInt("kept", 1, true);
  ASSERT_TRUE(settings.mergeJson(parse("[1, 2]"), false));
  EXPECT_EQ(settings.toJsonText(), "[1,2]");
  EXPECT_EQ(settings.getInt("kept", 0), 1);  // the override layer is untouched

  // Keys cannot be set on an array: refused, never turned into an object behind the caller's back.
  kalvo::test::LogCapture log;
  settings.setInt("a", 5);
  EXPECT_EQ(settings.toJsonText(), "[1,2]");
  EXPECT_TRUE(log.contains(Level::Warning, "[Settings] cannot set \"a\": the settings are not a JSON object"));
}

// Both layers are copied, so changing a copy leaves the original alone in each of them.
TEST(SettingsManagerTest, CopiesAreDeep) {
  SettingsManager original;
  original.setInt("a", 1);
  original.setInt("o", 2, true);
  SettingsManager copy = original;
  copy.setInt("a", 10);
  copy.setInt("o", 20, true);
  EXPECT_EQ(original.getInt("a", 0), 1);
  EXPECT_EQ(original.getInt("o", 0), 2);
  EXPECT_EQ(copy.getInt("a", 0), 10);
  // Assignment discards what the target held: its override o goes from 20 back to 2.
  copy = original;
  EXPECT_EQ(copy.getInt("o", 0), 2);
  const SettingsManager jsonOnly = original.withoutOverrides();
  // The key o was set only as an override, so without that layer the read falls to the default 0,
  // while a is still found in the JSON.
  EXPECT_EQ(jsonOnly.getInt("o", 0), 0);
  EXPECT_EQ(jsonOnly.getInt("a", 0), 1);
}

// The second argument chooses between merging into the present JSON (true) and discarding it first
// (false), so the last load leaves only b.
TEST(SettingsManagerTest, LoadingMergesOrReplaces) {
  ScratchFolder folder;
  const auto a = folder.write("a.json", R"({"a": 1})");
  const auto b = folder.write("b.json", R"({"b": 2})");
  SettingsManager settings;
  EXPECT_EQ(settings.loadFromFile(a, true), SettingsLoadResult::Loaded);
  EXPECT_EQ(settings.loadFromFile(b, true), SettingsLoadResult::Loaded);
  EXPECT_EQ(settings.toJsonText(), R"({"a":1,"b":2})");
  EXPECT_EQ(settings.loadFromFile(b, false), SettingsLoadResult::Loaded);
  EXPECT_EQ(settings.toJsonText(), R"({"b":2})");
}

// Every way a settings file can fail to load: nothing is taken from it, the store keeps what it
// had (merging) or is empty (replacing), and a file that holds something is never overwritten.
TEST(SettingsManagerTest, LoadFailuresTakeNothingAndOverwriteNothing) {
  // The flag mayBeReplaced is true where there is nothing to lose: no file, or one without
  // content. For the other rows a failed load must block later saves to that path.
  const struct {
    const char* name;
    const char* contents;  // null: no such file; "/": a folder of that name
    SettingsLoadResult expected;
    bool mayBeReplaced;
    const char* logged;
  } cases[] = {
      {"missing", nullptr, SettingsLoadResult::Missing, true, "no settings file"},
      {"empty", "", SettingsLoadResult::Empty, true, "is empty; using the defaults"},
      {"blank", " \n\t\r\n", SettingsLoadResult::Empty, true, "is empty; using the defaults"},
      {"not JSON", "{\"WindowWidth\": 800,", SettingsLoadResult::Malformed, false,
       "is not JSON"},
      {"not JSON text", "WindowWidth=800", SettingsLoadResult::Malformed, false, "is not JSON"},
      {"a JSON array", R"([{"WindowWidth": 800}])", SettingsLoadResult::NotAnObject, false,
       "does not hold a JSON object; nothing taken from it"},
      {"a JSON number", "800", SettingsLoadResult::NotAnObject, false, "does not hold a JSON object"},
      {"a folder", "/", SettingsLoadResult::Unreadable, false, "cannot read"},
  };
  for (const auto& c : cases) {
    for (const bool merge : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (merge ? ", merged" : ", replacing"));
      ScratchFolder folder;
      const auto file = folder.file("user-settings.json");
      // The null test has to come first, because building a std::string from a null pointer is
      // undefined.
      if (c.contents != nullptr && std::string(c.contents) == "/") {
        std::filesystem::create_directory(file);
      } else if (c.contents != nullptr) {
        folder.write("user-settings.json", c.contents);
      }
      kalvo::test::LogCapture log;
      SettingsManager settings;
      // Gives the store something to lose. Merging must keep this field after the failed load,
      // while replacing must leave JSON null.
      settings.setInt("Before", 1);
      EXPECT_EQ(settings.loadFromFile(file, merge), c.expected);
      EXPECT_EQ(settings.toJsonText(), merge ? R"({"Before":1})" : "null");
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
      EXPECT_TRUE(log.contains(file.string())) << log.text();

      // Changes the store so that a wrongly permitted save would show up in the file's contents.
      settings.setInt("WindowWidth", 640);
      EXPECT_EQ(settings.saveToFile(file), c.mayBeReplaced);
      // The row with null contents may be replaced, so it takes this branch and never reaches the
      // std::string built in the next one.
      if (c.mayBeReplaced) {
        EXPECT_EQ(ScratchFolder::read(file), settings.toJsonText());
      } else if (std::string(c.contents) != "/") {
        EXPECT_EQ(ScratchFolder::read(file), c.contents);
        EXPECT_TRUE(log.contains(Level::Warning, "could not be loaded and is kept for the user to mend"));
      } else {
        EXPECT_TRUE(std::filesystem::is_directory(file));
      }
      // A copy of the manager (what the application saves) guards the file too; a store that
      // never loaded it may write it.
      const SettingsManager copy = settings;
      EXPECT_EQ(copy.saveToFile(file), c.mayBeReplaced);
      EXPECT_EQ(folder.entryCount(), 1u);  // no temporary file left behind
    }
  }
}

// The block on saving lasts until a load of the same path succeeds. The field set afterwards is
// then saved together with the one read from the mended file.
TEST(SettingsManagerTest, AFileMendedByTheUserIsSavedAgain) {
  ScratchFolder folder;
  const auto file = folder.write("user-settings.json", "{broken");
  SettingsManager settings;
  EXPECT_EQ(settings.loadFromFile(file, true), SettingsLoadResult::Malformed);
  EXPECT_FALSE(settings.saveToFile(file));
  folder.write("user-settings.json", R"({"WindowVsync": false})");
  EXPECT_EQ(settings.loadFromFile(file, true), SettingsLoadResult::Loaded);
  settings.setInt("WindowLeft", 10);
  EXPECT_TRUE(settings.saveToFile(file));
  EXPECT_EQ(ScratchFolder::read(file), R"({"WindowLeft":10,"WindowVsync":false})");
}

// Types are checked when a value is read, not when the file is loaded. The getters fall back to
// defaults without changing the stored fields, so the save writes the user's "800" and 1 back as
// they were.
TEST(SettingsManagerTest, WrongTypesInAFileLoadAndAreKeptWhenSaved) {
  ScratchFolder folder;
  const auto file = folder.write("user-settings.json", R"({"WindowWidth": "800", "WindowVsync": 1})");
  kalvo::test::LogCapture log;
  SettingsManager settings;
  EXPECT_EQ(settings.loadFromFile(file, true), SettingsLoadResult::Loaded);
  EXPECT_EQ(settings.getInt("WindowWidth", 1024), 1024);
  EXPECT_TRUE(settings.getBool("WindowVsync", true));
  EXPECT_TRUE(log.contains(Level::Warning, "[Settings] \"WindowVsync\" is not a bool (1); using the default true"));
  ASSERT_TRUE(settings.saveToFile(file));
  EXPECT_EQ(ScratchFolder::read(file), R"({"WindowVsync":1,"WindowWidth":"800"})");
}

// New contents go through a temporary file beside the target, so the old file's mode has to be
// carried over explicitly. A file that did not exist before ends up readable and writable by its
// owner alone.
TEST(SettingsManagerTest, SavingReplacesTheFileWholeAndKeepsItsPermissions) {
  ScratchFolder folder;
  const auto file = folder.write("user-settings.json", R"({"old": true})");
  // Unlike file creation, chmod ignores the umask, so the starting mode is exactly 0640 on any
  // machine.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  SettingsManager settings;
  settings.setInt("WindowWidth", 800);
  ASSERT_TRUE(settings.saveToFile(file));
  EXPECT_EQ(ScratchFolder::read(file), R"({"WindowWidth":800})");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask removes the file-type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(folder.entryCount(), 1u);

  const auto fresh = folder.file("new.json");
  ASSERT_TRUE(settings.saveToFile(fresh));
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The file system refuses the write half way (the file-size limit, as a full disk would): the old
// file stays whole and no temporary file is left.
TEST(SettingsManagerTest, AFailedWriteLeavesTheOldFileWhole) {
  ScratchFolder folder;
  const std::string old = R"({"WindowWidth": 1280, "WindowVsync": false})";
  const auto file = folder.write("user-settings.json", old);
  SettingsManager settings;
  // With 4096 characters the JSON is well past the 1024-byte limit set below, so the write cannot
  // complete.
  settings.setString("Long", std::string(4096, 'x'));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignoring it makes the write fail with an error that the
  // save can handle, so this must happen before the limit is lowered.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
  // limit, which is what makes restoring it possible.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  kalvo::test::LogCapture log;
  const bool saved_ok = settings.saveToFile(file);
  // The limit and the signal handler belong to the whole process, so both are put back before any
  // check can write output or leave the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ScratchFolder::read(file), old);
  EXPECT_EQ(folder.entryCount(), 1u);
  EXPECT_TRUE(log.contains(Level::Warning, "[Settings] cannot save settings: " + file.string() +
                                               ": cannot write the temporary file"))
      << log.text();
}

// Saving turns the null store into {}. Written as null, the file would not hold an object and the
// next load would refuse it.
TEST(SettingsManagerTest, AnEmptyStoreIsSavedAsAnObjectThatLoadsAgain) {
  ScratchFolder folder;
  const auto file = folder.file("user-settings.json");
  ASSERT_TRUE(SettingsManager().saveToFile(file));
  EXPECT_EQ(ScratchFolder::read(file), "{}");
  SettingsManager settings;
  EXPECT_EQ(settings.loadFromFile(file, false), SettingsLoadResult::Loaded);
  EXPECT_EQ(settings.toJsonText(), "{}");
}

// Saving does not create missing parent folders; it fails at the temporary file and returns false.
TEST(SettingsManagerTest, AnUnwritableFolderIsReported) {
  kalvo::test::LogCapture log;
  SettingsManager settings;
  EXPECT_FALSE(settings.saveToFile("/nonexistent-kalvo-folder/user-settings.json"));
  EXPECT_TRUE(log.contains(Level::Warning, "cannot create a temporary file beside it"));
}

}  // namespace
}  // namespace pryden
