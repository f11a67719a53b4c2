/*
 * Tests the functions that turn the program's arguments into setting overrides and actions. Each
 * option is looked up in the whole list by itself: its first occurrence counts and the argument
 * behind it is its value, so one argument can be a value and an option at once. Overrides lie on
 * top of the stored settings and do not show up in their JSON text. The log level and the wait for
 * a debugger go through callbacks that the tests replace. Help, usage, ignored arguments and the
 * mutex name have functions of their own.
 */
#include "app/CommandLine.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/StandardOutSink.h"
#include "settings/EngineSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using kalvo::test::LogCapture;
using quillo::logging::Level;
using Arguments = std::vector<std::string>;

class CommandLineTest : public testing::Test {
protected:
  // Writes into the fixture's settings. Tests that loop over cases use local settings instead, so
  // that an override from one case cannot make the next one pass.
  void parse(const Arguments& arguments) { parseCommandLine(arguments, m_settings, m_actions); }

  EngineSettings m_settings;
  CommandLineActions m_actions;
  LogCapture m_log;
};

TEST_F(CommandLineTest, BooleanWords) {
  struct Case {
    const char* word;
    bool meaning;
  };
  // Only the exact words on, true and 1 mean true; capitals, blanks and further digits make the
  // word false.
  const Case cases[] = {{"on", true},   {"true", true},  {"1", true},  {"TRUE", false}, {"On", false},
                        {"yes", false}, {"off", false}, {"0", false}, {"11", false},   {" 1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parseBooleanWord(c.word), c.meaning);
    EngineSettings settings;
    parseCommandLine({"-hidden", c.word}, settings, m_actions);
    // An unknown word still sets an override, with the value false. A missing override would not
    // be equal to false here.
    EXPECT_EQ(settings.applicationSettings.getOverride<bool>("WindowHidden"), c.meaning);
  }
}

TEST_F(CommandLineTest, EachBooleanOptionOverridesItsSettingInItsStore) {
  // Runs over the program's own table, so a new boolean option is covered without a change here.
  for (const BooleanOption& option : booleanOptions) {
    SCOPED_TRACE(std::string(option.option));
    EngineSettings settings;
    // Both stores start with a stored false, so a true can only come from the override, and the
    // other store shows that it was left alone.
    settings.applicationSettings.setBool(option.key, false);
    settings.userSettings.setBool(option.key, false);
    // The "x" in front shows that an option is found wherever it stands.
    parseCommandLine({"x", std::string(option.option), "on"}, settings, m_actions);
    SettingsManager& written = option.store == SettingsStore::User ? settings.userSettings : settings.applicationSettings;
    SettingsManager& other = option.store == SettingsStore::User ? settings.applicationSettings : settings.userSettings;
    EXPECT_TRUE(written.getBool(option.key, false));
    EXPECT_TRUE(written.hasOverride(option.key));
    EXPECT_FALSE(other.hasOverride(option.key));
    EXPECT_FALSE(other.getBool(option.key, false));
  }
  EXPECT_EQ(booleanOptions[0].key, "WindowAlwaysOnTop");
  EXPECT_EQ(booleanOptions[0].store, SettingsStore::User);
}

TEST_F(CommandLineTest, Ports) {
  struct Case {
    const char* value;
    // nullopt means that no override is set, so the stored port stays in force.
    std::optional<std::int32_t> stored;
    const char* warning;  // null: none
  };
  // Leading blanks and a plus sign are accepted, and reading stops at the first character that is
  // no digit, so "5000x" gives 5000. The two warnings part at the 32-bit limit: 2147483647 can
  // still be read and fails the range check, while 2147483648 cannot be read at all.
  const Case cases[] = {
      {"5000", 5000, nullptr},
      {"  42", 42, nullptr},
      {"+80", 80, nullptr},
      {"5000x", 5000, nullptr},
      {"1", 1, nullptr},
      {"65535", 65535, nullptr},
      {"0", std::nullopt, "NetworkListeningPort must lie between 1 and 65535, not 0"},
      {"-1", std::nullopt, "NetworkListeningPort must lie between 1 and 65535, not -1"},
      {"70000", std::nullopt, "NetworkListeningPort must lie between 1 and 65535, not 70000"},
      {"2147483647", std::nullopt, "NetworkListeningPort must lie between 1 and 65535, not 2147483647"},
      {"abc", std::nullopt, "Could not parse NetworkListeningPort: abc"},
      {"2147483648", std::nullopt, "Could not parse NetworkListeningPort: 2147483648"},
      {"99999999999999999999", std::nullopt, "Could not parse NetworkListeningPort: 99999999999999999999"},
      {"-", std::nullopt, "Could not parse NetworkListeningPort: -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The log is shared by the cases; without clearing it, an earlier warning would break the
    // check for none.
    m_log.clear();
    EngineSettings settings;
    parseCommandLine({"-port", c.value}, settings, m_actions);
    EXPECT_EQ(settings.userSettings.getOverride<std::int32_t>("NetworkListeningPort"), c.stored);
    EXPECT_FALSE(settings.applicationSettings.hasOverride("NetworkListeningPort"));
    if (c.warning != nullptr) {
      EXPECT_TRUE(m_log.contains(Level::Warning, c.warning)) << m_log.text();
    } else {
      EXPECT_TRUE(m_log.messages().empty()) << m_log.text();
    }
  }
}

TEST_F(CommandLineTest, OptionsWithoutValuesAreIgnoredSilently) {
  // The option either stands last, with no argument behind it, or is followed by an empty one.
  for (const Arguments& arguments : {Arguments{"-port"}, Arguments{"-port", ""}, Arguments{"-hidden"},
                                     Arguments{"-loglevel"}, Arguments{"-scene"}, Arguments{"-scene", ""}}) {
    SCOPED_TRACE(arguments.front());
    EngineSettings settings;
    bool levelSet = false;
    m_actions.setConsoleLogLevel = [&](const std::string&) { return levelSet = true; };
    parseCommandLine(arguments, settings, m_actions);
    EXPECT_FALSE(settings.userSettings.hasOverride("NetworkListeningPort"));
    // No override at all, unlike a word that is not understood, which sets false.
    EXPECT_FALSE(settings.applicationSettings.hasOverride("WindowHidden"));
    EXPECT_FALSE(settings.applicationSettings.hasOverride("SceneFolder"));
    EXPECT_FALSE(levelSet);
  }
  // The log is not cleared in the loop, so this one check covers all the cases.
  EXPECT_TRUE(m_log.messages().empty()) << m_log.text();
}

TEST_F(CommandLineTest, ArgumentsThatAreNeitherOptionsNorTheirValuesAreIgnored) {
  struct Case {
    Arguments arguments;
    Arguments ignored;
  };
  // What follows an option that takes a value counts as used, even if it begins with a dash like
  // "-odd-folder". Behind an unknown word nothing is used up, so the word and its would-be value
  // are both listed, in their order.
  const Case cases[] = {
      {{}, {}},
      {{"-port", "5000", "-hidden", "on", "-scene", "-odd-folder", "-loglevel", "warn"}, {}},
      {{"-hidden", "-port", "5000"}, {}},  // "-port" is both a value and an option
      {{"-wait-for-debugger", "-h", "--help"}, {}},
      {{"-Port", "5000"}, {"-Port", "5000"}},  // letter case counts, and only options take values
      {{"-port=5000"}, {"-port=5000"}},
      {{"--port", "5000"}, {"--port", "5000"}},
      {{"x", "-hidden", "on", "y"}, {"x", "y"}},
      {{"-wait-for-debugger", "no"}, {"no"}},  // it takes no value
      {{"-port", "5000", "5001"}, {"5001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(ignoredArguments(c.arguments), c.ignored);
  }
}

TEST_F(CommandLineTest, IgnoredArgumentsAreNamedInOneWarningAndChangeNothing) {
  parse({"--verbose", "-port", "5000", "stray", "-port=6000"});
  // "-port=6000" is a single unknown word, so it neither sets the port nor disturbs the valid
  // option before it.
  EXPECT_EQ(m_settings.userSettings.getOverride<std::int32_t>("NetworkListeningPort"), 5000);
  ASSERT_EQ(m_log.messages().size(), 1u) << m_log.text();
  EXPECT_TRUE(m_log.contains(Level::Warning, R"([CommandLine] ignored "--verbose", "stray", "-port=6000": not an )"
                                             "option of Kalvo (Kalvo --help lists them)"))
      << m_log.text();
}

TEST_F(CommandLineTest, TheSceneFolderIsKeptAbsoluteAsAnOverride) {
  parse({"-scene", "scenes/../mine"});
  // The path is completed with the working folder and its ".." is resolved, so the override is a
  // full path without such steps.
  ASSERT_TRUE(m_settings.applicationSettings.hasOverride("SceneFolder"));
  EXPECT_EQ(m_settings.applicationSettings.getString("SceneFolder", ""),
            (std::filesystem::current_path() / "mine").string())
      << "relative to the working folder";

  EngineSettings settings;
  parseCommandLine({"-scene", "/somewhere/else"}, settings, m_actions);
  EXPECT_EQ(settings.applicationSettings.getString("SceneFolder", ""), "/somewhere/else");
  // "null" is the text of a store without values of its own; the override is left out of it.
  EXPECT_EQ(settings.applicationSettings.toJsonText(), "null") << "never in the stored settings";
  // The folder is not checked at this point. A folder that cannot be loaded is reported when the
  // scene is loaded.
  EXPECT_TRUE(m_log.messages().empty()) << m_log.text();
}

TEST_F(CommandLineTest, HelpIsAskedForByEitherWordAnywhere) {
  struct Case {
    Arguments arguments;
    bool isHelp;
  };
  // The whole argument has to match exactly: one dash too few, capitals or an added "=yes" are not
  // a request for help.
  const Case cases[] = {
      {{"-h"}, true},          {{"--help"}, true},        {{"-port", "5000", "--help"}, true},
      {{"-appmutex", "-h"}, true},  // wherever it stands, as every option is found
      {{}, false},             {{"-help"}, false},        {{"--HELP"}, false},
      {{"-hidden", "on"}, false}, {{"--help=yes"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(isHelpRequested(c.arguments), c.isHelp);
  }
}

TEST_F(CommandLineTest, TheUsageNamesEveryOptionWithItsDefault) {
  const std::string usage = usageText();
  // These options are listed by hand, so a new one has to be added here; the boolean ones come
  // from their table.
  std::vector<std::string_view> options = {portOption, sceneOption, logLevelOption, waitForDebuggerOption,
                                           appMutexOption, helpOption, shortHelpOption};
  for (const BooleanOption& option : booleanOptions) {
    options.push_back(option.option);
  }
  for (const std::string_view option : options) {
    // Three forms are accepted: at the start of a line followed by a blank, there followed by a
    // comma when a second spelling comes next, or as that second spelling.
    SCOPED_TRACE(std::string(option));
    // Each at the start of its line, as the program takes it (no prefix of a longer option).
    EXPECT_TRUE(usage.find("\n  " + std::string(option) + " ") != std::string::npos ||
                usage.find("\n  " + std::string(option) + ",") != std::string::npos ||
                usage.find(", " + std::string(option) + " ") != std::string::npos)
        << usage;
  }
  // The usage repeats these defaults as text, so a changed default has to be changed here too.
  for (const char* fact : {"default: the port of the preferences, at first 61056", "default: data/scenes/anchor",
                           R"(default: Global\KalvoStandalone)", "default: debug", "v2021.01.03-7e3b91c20"}) {
    EXPECT_NE(usage.find(fact), std::string::npos) << fact << "\n" << usage;
  }
  EXPECT_EQ(usage.back(), '\n');
}

TEST_F(CommandLineTest, TheFirstOccurrenceWins) {
  // The repeated options carry different values, so taking the last one would give false and 6000.
  parse({"-always-on-top", "1", "-always-on-top", "0", "-port", "5000", "-port", "6000"});
  EXPECT_EQ(m_settings.userSettings.getOverride<bool>("WindowAlwaysOnTop"), true);
  EXPECT_EQ(m_settings.userSettings.getOverride<std::int32_t>("NetworkListeningPort"), 5000);
}

TEST_F(CommandLineTest, ArgumentsAreNotConsumed) {
  parse({"-hidden", "-port", "5000"});
  // "-port" is taken as the value of "-hidden" and, not being a word for true, gives false. It is
  // still found as an option and gets its 5000.
  EXPECT_EQ(m_settings.applicationSettings.getOverride<bool>("WindowHidden"), false);
  EXPECT_EQ(m_settings.userSettings.getOverride<std::int32_t>("NetworkListeningPort"), 5000);
}

TEST_F(CommandLineTest, OverridesWinOverFileValues) {
  m_settings.userSettings.setInt("NetworkListeningPort", 6000);
  parse({"-port", "5000"});
  EXPECT_EQ(m_settings.userSettings.getInt("NetworkListeningPort", 61056), 5000);
  // Reading gives the override, but the stored text keeps 6000, so a port from the command line
  // applies to this run only.
  EXPECT_EQ(m_settings.userSettings.toJsonText(), R"({"NetworkListeningPort":6000})");
}

TEST_F(CommandLineTest, LogLevelWordGoesToTheConsole) {
  std::vector<std::string> words;
  m_actions.setConsoleLogLevel = [&](const std::string& word) {
    words.push_back(word);
    return true;
  };
  parse({"-loglevel", "warn", "-loglevel", "debug"});
  // The callback is called once and gets the word as it was typed; judging the word is left to the
  // callback.
  EXPECT_EQ(words, std::vector<std::string>{"warn"});
}

TEST_F(CommandLineTest, LogLevelWordsSetTheConsoleThreshold) {
  // The threshold belongs to the whole process. The test relies on 100 at the start and sets it
  // back through "debug" at the end, so that other tests find it unchanged.
  ASSERT_EQ(StandardOutSink::logLevel(), 100);
  parse({"-loglevel", "warn"});
  EXPECT_EQ(StandardOutSink::logLevel(), 500);

  EngineSettings settings;
  // With no callback set, the word goes to StandardOutSink itself; an unknown word is reported and
  // leaves the threshold alone.
  parseCommandLine({"-loglevel", "verbose"}, settings, {});
  EXPECT_TRUE(m_log.contains("Unknown LogLevel requested: verbose")) << m_log.text();
  EXPECT_EQ(StandardOutSink::logLevel(), 500);  // unchanged
  parseCommandLine({"-loglevel", "debug"}, settings, {});
  EXPECT_EQ(StandardOutSink::logLevel(), 100);
}

TEST_F(CommandLineTest, WaitForDebuggerPollsUntilOneAttaches) {
  for (const Arguments& arguments : {Arguments{"-wait-for-debugger"}, Arguments{"-wait-for-debugger", "no"}}) {
    int polls = 0;
    std::vector<std::chrono::milliseconds> sleeps;
    // Answers false three times and true on the fourth poll, so there are four polls with three
    // pauses of 100 ms between them.
    m_actions.isDebuggerAttached = [&] { return ++polls > 3; };
    m_actions.sleep = [&](std::chrono::milliseconds interval) { sleeps.push_back(interval); };
    parse(arguments);
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(100)));
  }
  int polls = 0;
  m_actions.isDebuggerAttached = [&] { return ++polls > 3; };
  parse({"-port", "5000"});
  // Without the option the debugger is not asked for even once.
  EXPECT_EQ(polls, 0);
}

TEST_F(CommandLineTest, ApplicationMutexName) {
  EXPECT_EQ(applicationMutexName({}), u"Global\\KalvoStandalone");
  // A missing value and an empty one both lead to the default name, without a warning.
  EXPECT_EQ(applicationMutexName({"-appmutex"}), u"Global\\KalvoStandalone");
  EXPECT_EQ(applicationMutexName({"-appmutex", ""}), u"Global\\KalvoStandalone");
  // The bytes C3 A9 are é in UTF-8 and become one UTF-16 unit. The second "-appmutex" is passed
  // over, as with the other options.
  EXPECT_EQ(applicationMutexName({"-appmutex", "Kalvo-\xC3\xA9", "-appmutex", "other"}), u"Kalvo-\u00e9");
  EXPECT_TRUE(m_log.messages().empty()) << m_log.text();
  // C3 announces a second byte that does not follow, so the name cannot be converted and the
  // default is used, this time with a warning.
  EXPECT_EQ(applicationMutexName({"-appmutex", "bad\xC3"}), u"Global\\KalvoStandalone");
  EXPECT_TRUE(m_log.contains(Level::Warning, "is not valid UTF-8")) << m_log.text();
}

}  // namespace
}  // namespace pryden
