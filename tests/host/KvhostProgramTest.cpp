// The kvhost program, run as a child process with the test module.

#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <string>
#include <vector>

#include "detail/MalformedDocuments.h"
#include "host/MessageIds.h"
#include "module/TestModuleIds.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using web::json::value;

// Gives each test a scratch folder of its own for the input files and the capture. The program
// runs as a separate process, so a test sees nothing but its exit code, its output and the JSON it
// writes.
class KvhostProgramTest : public ::testing::Test {
protected:
  kalvo::test::ScratchFolder scratch;

  kalvo::test::ChildResult run(const std::vector<std::string>& arguments) {
    return kalvo::test::runChild(KVHOST_PROGRAM, arguments, scratch.path());
  }
  std::string write(const std::string& name, const std::string& text) { return scratch.write(name, text).string(); }
  // Throws if the program wrote no valid JSON, so call it after a run that was given the capture
  // option with this file name.
  value capture() { return value::parse(kalvo::test::ScratchFolder::read(scratch.file("capture.json"))); }
};

// The render slot refers to the active view by name instead of describing a second one. The
// document name and the 1280 by 720 frame come back in the dialog and in the drawn text.
constexpr const char* kDocument = R"({"format": "kvhost-document", "version": 1, "document": {"name": "Shot 12",
    "objects": [{"type": 5100, "name": "Cube"}], "views": {"active": {"frame": [1280, 720]}, "render": "active"}}})";
// The outer id equals the command's id, and the inner string is the preference that the module
// prints as "blue" when executed.
constexpr const char* kPreferences = R"({"format": "kvhost-preferences", "version": 1, "container": {"entries": [
    {"id": 1090001, "type": "container", "value": {"entries": [{"id": 1, "type": "string", "value": "blue"}]}}]}})";

std::vector<std::string> strings(const value& array) {
  std::vector<std::string> out;
  for (const auto& element : array.as_array()) {
    out.push_back(element.as_string());
  }
  return out;
}

// One run passes through the module's whole life, and the capture is then checked section by
// section. The sections confirm one another: an event shows up in the event list, in the message
// order and in the console, so a change in the module's behaviour usually needs several
// expectations updated together.
TEST_F(KvhostProgramTest, RunsTheTestModuleEndToEnd) {
  // The arguments go to the child as a list, so "Name with blanks" must arrive as a single host
  // argument.
  const auto result = run({"--plugin", KVHOST_TEST_MODULE, "--document", write("shot.json", kDocument), "--command",
                           "1090001", "--timers", "250", "--host-version", "21026", "--host-arg", "-kalvo_port=65100",
                           "--host-arg", "Name with blanks", "--prefs", write("prefs.json", kPreferences), "--capture",
                           scratch.file("capture.json").string()});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // A good run writes nothing to the error stream; the failure tests rely on that stream for the
  // cause.
  EXPECT_EQ(result.err, "");
  // Kept in a named value because the arrays below are references into it.
  const value c = capture();
  EXPECT_EQ(strings(c.at("console")),
            (std::vector<std::string>{"test module: host argument -kalvo_port=65100",
                                      "test module: host argument Name with blanks",
                                      "test module: start in host 21026", "test module: logging", "test module: menus",
                                      "test module: executed in Shot 12, preference blue", "test module: event 1 2",
                                      "test module: timer",
                                      "test module: sub-id 7", "test module: end activity", "test module: end"}));
  // The messages in the documented order: the start and the event it posted, then the document's
  // command with its event and the timer, then the end.
  std::vector<std::string> order;
  // Reduces each message to one word or number. An entry-point call without a name becomes "action
  // 1", and a message without a name becomes "core 1090009".
  for (const auto& m : c.at("messages").as_array()) {
    if (m.at("kind").as_string() == "entry") {
      order.push_back(m.has_field("name") ? m.at("name").as_string() : "action " + std::to_string(m.at("action").as_integer()));
    } else {
      order.push_back(m.has_field("name") ? m.at("name").as_string() : "core " + std::to_string(m.at("id").as_integer()));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"action 1", "handshake", "resources", "commandLine", "action 2",
                                             "buildMenus", "core 334295845", "core 1090009", "MSG_TIMER",
                                             "callCommand", "endActivity", "action 3"}));
  const auto& events = c.at("events").as_array();
  // Three events were posted, but the order above shows just two core messages: the change event
  // is recorded without becoming one.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events.at(0).at("id").as_integer(), kCoreEventLoggersChanged);
  EXPECT_EQ(events.at(1).at("kind").as_string(), "change");
  EXPECT_EQ(events.at(1).at("flags").as_integer(), 1);
  EXPECT_EQ(events.at(2).at("id").as_integer(), test::kModuleEvent);
  EXPECT_EQ(events.at(2).at("p2").as_integer(), 2);
  const auto& undo = c.at("documents").at(0).at("undo").as_array();
  // The middle entry is the one tied to the material, so the undo steps must keep their order.
  ASSERT_EQ(undo.size(), 3u);
  EXPECT_EQ(undo.at(1).at("type").as_integer(), 44);
  EXPECT_EQ(undo.at(1).at("node").as_string(), "Test material");
  EXPECT_EQ(c.at("loggerWrites").at(0).at("flags").as_integer(), 1);
  const auto& registrations = c.at("registrations").as_array();
  ASSERT_EQ(registrations.size(), 6u);  // command, timer, tag, two video posts, scene hook
  EXPECT_EQ(registrations.at(0).at("name").as_string(), "Test command");  // read from the module's strings
  // Only the end of the path is compared, since the folder before it depends on where the module
  // was built.
  EXPECT_TRUE(registrations.at(0).at("icon").as_string().ends_with("/res/icon.png"));
  const auto& commands = c.at("commands").as_array();
  // One command comes from the command line; the other carries the sub-id 7 that the console also
  // reports.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands.at(1).at("subId").as_integer(), 7);
  // What the command showed: its dialog with the document's render view size, and a message.
  const auto& dialogs = c.at("dialogs").as_array();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs.at(0).at("call").as_string(), "open");
  EXPECT_EQ(dialogs.at(0).at("pluginId").as_integer(), test::kModuleCommand);
  EXPECT_EQ(dialogs.at(0).at("title").as_string(), "Test report");
  const value& text = dialogs.at(0).at("layout").at("children").at(0);
  EXPECT_EQ(text.at("kind").as_string(), "text");
  // Joins the document's name with its view size, which shows that the module read both from the
  // loaded file.
  EXPECT_EQ(text.at("value").at("text").as_string(), "Shot 12 at 1280x720");
  // The document's one view fills both slots and holds what the command drew into it.
  const auto& views = c.at("documents").at(0).at("views").as_array();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(views.at(0).at("active").as_bool());
  EXPECT_TRUE(views.at(0).at("render").as_bool());
  const auto& draws = views.at(0).at("draws").as_array();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws.at(0).at("call").as_string(), "hudText");
  EXPECT_EQ(draws.at(0).at("x").as_integer(), 4);
  EXPECT_EQ(draws.at(0).at("y").as_integer(), 6);
  // The same text as in the dialog, this time drawn into the view.
  EXPECT_EQ(draws.at(0).at("text").as_string(), "Shot 12 at 1280x720");
  const auto& interactions = c.at("interactions").as_array();
  ASSERT_EQ(interactions.size(), 1u);
  EXPECT_EQ(interactions.at(0).at("kind").as_string(), "messageDialog");
  EXPECT_EQ(interactions.at(0).at("text").as_string(), "test module: done");
  // The menu the module added to at the build-menu message.
  const auto& menus = c.at("menus").as_array();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.at(0).at("name").as_string(), "M_VIEW_WINDOW");
  const auto& entries = menus.at(0).at("entries").as_array();
  // The first entry is a nested menu with entries of its own; the second is the command, whose
  // text is built from the id 1090001.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at(1).at("kind").as_integer(), 3);
  EXPECT_EQ(entries.at(1).at("text").as_string(), "PLUGIN_CMD_1090001");
  EXPECT_EQ(entries.at(0).at("entries").at(0).at("text").as_string(), "View");
}

// The exit code tells at which stage a run failed: 1 for the arguments, 2 for loading the module,
// 3 for a module that refuses, 4 for the document and 5 for the preferences. Scripts can tell the
// stages apart without reading the text.
TEST_F(KvhostProgramTest, FailuresExitNonZeroNamingTheCause) {
  const std::string document = write("shot.json", kDocument);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* cause;
  };
  // The last case passes a valid document as the preferences too. The document itself loads, so
  // the run gets as far as the preferences and fails there on the format name.
  const Case cases[] = {
      {"an unknown option", {"--colour", "red"}, 1, "kvhost: unknown option --colour"},
      {"a command that is no number", {"--command", "twelve"}, 1, "kvhost: --command takes <id> or <id>:<sub-id>"},
      {"a module that does not load", {"--plugin", scratch.file("missing.so").string()}, 2, "cannot be loaded"},
      {"a library without an entry point", {"--plugin", "libm.so.6"}, 2, "has no entry point c4d_main"},
      {"an interface older than the module's SDK", {"--plugin", KVHOST_TEST_MODULE, "--interface-version", "21199"}, 3,
       "the module refused to initialise (answer -3)"},
      {"a host release the module refuses", {"--plugin", KVHOST_TEST_MODULE, "--host-version", "22000"}, 3,
       "the module refused to start"},
      {"a document that is not JSON", {"--document", write("bad.json", "{\"format\":")}, 4, "$: not JSON"},
      {"a document with a link to nothing",
       {"--document", write("link.json", R"({"format": "kvhost-document", "version": 1, "document": {"container":
            {"entries": [{"id": 1, "type": "link", "value": "cube"}]}}})")},
       4, "$.document.container.entries[0].value: no node has the reference 'cube'"},
      {"a preference file of another format",
       {"--plugin", KVHOST_TEST_MODULE, "--document", document, "--prefs", document}, 5, "$.format: the format is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run(c.arguments);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Must hold before the next line, which subtracts from the length and would wrap around on an
    // empty text.
    ASSERT_FALSE(result.err.empty());
    // Takes the last line. The search starts before the closing line break: for "x\ny\n" it begins
    // at index 2, finds the break at 1 and yields "y\n". With a single line nothing is found, and
    // npos + 1 wraps to 0, which keeps the whole text.
    const std::string last = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
    EXPECT_NE(last.find(c.cause), std::string::npos) << result.err;
    // A find limited to position 0 tests for the prefix, so the last line must begin with the
    // program's name.
    EXPECT_EQ(last.rfind("kvhost: ", 0), 0u) << result.err;
  }
}

// Runs a shared table of malformed documents through the whole program, so a case added there is
// covered here as well.
TEST_F(KvhostProgramTest, EveryRefusedDocumentEndsTheRunWithItsPathAndReason) {
  for (const test::MalformedDocument& c : test::kMalformedDocuments) {
    SCOPED_TRACE(c.name);
    const auto result = run({"--document", write("document.json", test::malformedFile(c))});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 4);
    // The path and the reason are matched together as one piece, so a right reason reported at the
    // wrong place in the document still fails.
    EXPECT_NE(result.err.find(std::string(" is refused: ") + c.path + ": " + c.reason), std::string::npos) << result.err;
  }
}

// The capture has to be written on the failing path too, since that is when its console text is
// most useful.
TEST_F(KvhostProgramTest, ACaptureIsWrittenAlsoAfterARefusedStart) {
  const auto result = run({"--plugin", KVHOST_TEST_MODULE, "--host-version", "22000", "--capture",
                           scratch.file("capture.json").string()});
  EXPECT_EQ(result.exitCode, 3);
  const value c = capture();
  const auto console = strings(c.at("console"));
  EXPECT_EQ(console.back(), "test module: end");  // the end ran after the refused start
  // A refused start leaves no registrations behind in the capture.
  EXPECT_EQ(c.at("registrations").as_array().size(), 0u);
}

}  // namespace
}  // namespace kvhost
