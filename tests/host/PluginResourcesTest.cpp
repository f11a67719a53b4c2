/*
 * Checks how the files below a plug-in's "res" folder are read: strings, descriptions, dialogs and
 * bitmaps. The tests write a scratch folder and point the host at it, then go through the kit's
 * functions or the module's resource message; where the error text matters, PluginResources::load
 * is called directly. Strings, descriptions and dialogs can be found between
 * InitialisePluginResources and ReleasePluginResources, while bitmaps are read by file name
 * without that step.
 */
#include "host/resources/PluginResources.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/draw/BaseBitmap.h"
#include "host/nodes/Description.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "host/resources/ResourceRegistry.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using PluginResourcesTest = test::ScenarioTest;

// A plug-in folder with the given resource files (paths below "res").
struct PluginFolder {
  kalvo::test::ScratchFolder scratch;
  // Contents are given as C strings, which end at the first zero byte. Binary files have to be
  // written through scratch instead, as the icon is further down.
  explicit PluginFolder(std::initializer_list<std::pair<const char*, const char*>> files) {
    for (const auto& [name, text] : files) {
      const auto path = scratch.path() / "res" / name;
      // A name may include a subfolder, such as "description/Tthing.desc", so the folder above the
      // file is made first.
      std::filesystem::create_directories(path.parent_path());
      // The write takes a path relative to the scratch folder, whereas the path above already
      // includes that folder.
      scratch.write((std::filesystem::path("res") / name).string(), text);
    }
  }
  Filename folder() const { return Filename(String(scratch.path().string())); }
};

TEST_F(PluginResourcesTest, TheKitLoadsTheModulesResourcesAndPublishesItsDescriptionsAndDialogs) {
  // Escapes are resolved twice. The compiler turns \\n into a backslash and an n in the file, and
  // the string reader turns those into a line break. The line starting with # adds no string.
  PluginFolder plugin({{"strings.txt", "# names\n10001 \"K\xc3\xa4lvo\"\n10002 \"Two\\nlines \\\"quoted\\\"\"\n"},
                       {"description/Tthing.desc", "param 1001 15 \"Size\"\n"},
                       {"dialogs/about.dlg", "dialog 10063 \"About\"\n  text 10064 \"Hello\" width 150\nend\n"}});
  host.setPluginFolder(plugin.folder());
  EXPECT_EQ(GetPluginFolder(), plugin.folder());
  EXPECT_EQ(LoadResourceString(10001).utf8(), "");  // nothing before the resources are read
  ASSERT_TRUE(InitialisePluginResources());
  EXPECT_EQ(LoadResourceString(10001).utf8(), "K\xc3\xa4lvo");
  EXPECT_EQ(LoadResourceString(10002).utf8(), "Two\nlines \"quoted\"");
  // An id that the file does not have gives an empty string, the same answer as before the
  // resources were read.
  EXPECT_EQ(LoadResourceString(10003).utf8(), "");
  Description description;
  // Descriptions are found by file name without folder and extension, dialogs by the id written in
  // the file.
  EXPECT_TRUE(description.LoadDescription("Tthing"));
  const auto dialog = ResourceRegistry::findDialog(10063);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->dialog.text.utf8(), "About");
  ASSERT_EQ(dialog->dialog.children.size(), 1u);
  EXPECT_EQ(dialog->dialog.children[0].kind, "text");
  EXPECT_EQ(dialog->dialog.children[0].attribute("width"), 150);
  // The kit's end withdraws them.
  ReleasePluginResources();
  EXPECT_FALSE(description.LoadDescription("Tthing"));
  EXPECT_EQ(ResourceRegistry::findDialog(10063), nullptr);
  EXPECT_EQ(LoadResourceString(10002).utf8(), "");
}

TEST_F(PluginResourcesTest, MissingOrMalformedFilesAreRefused) {
  struct Case {
    const char* name;
    // An initializer_list only refers to its elements. Those written in the braces of the table
    // live as long as the table does; a copy of a Case would not keep them alive any longer.
    std::initializer_list<std::pair<const char*, const char*>> files;
    const char* fault;
  };
  // The cases about descriptions and dialogs carry an empty strings.txt, because a folder without
  // one is refused for that alone, as the first case shows. 4294967296 is 2 to the power of 32,
  // one more than 32 bits can hold, and gets the same message as an entry without text. Dialog ids
  // have to be unique across files: a.dlg takes the id 1, and the error names b.dlg.
  const Case cases[] = {
      {"no string file", {{"other.txt", ""}}, "strings.txt: no string resources"},
      {"a line without text", {{"strings.txt", "10001 \"a\"\n10002\n"}}, "strings.txt: line 2: an entry is an id and a quoted text"},
      {"an id twice", {{"strings.txt", "1 \"a\"\n1 \"b\"\n"}}, "line 2: the id 1 is given twice"},
      {"an open text", {{"strings.txt", "1 \"a\n"}}, "line 1: the text is not closed"},
      {"an unknown escape", {{"strings.txt", "1 \"\\q\"\n"}}, "line 1: unknown escape \\q"},
      {"an id beyond 32 bits", {{"strings.txt", "4294967296 \"a\"\n"}}, "line 1: an entry is an id and a quoted text"},
      {"a description naming a group not declared",
       {{"strings.txt", ""}, {"description/D.desc", "param 1 15 \"a\" in 9\n"}},
       "D.desc: line 1: no group 9 is declared before"},
      {"a choice for no parameter", {{"strings.txt", ""}, {"description/D.desc", "choice 1 1 \"a\"\n"}},
       "line 1: no parameter 1 is declared before"},
      {"an unknown element", {{"strings.txt", ""}, {"description/D.desc", "button 1 \"a\"\n"}},
       "line 1: unknown element 'button'"},
      {"a dialog block left open", {{"strings.txt", ""}, {"dialogs/a.dlg", "dialog 1\ngroup 2\nend\n"}},
       "a.dlg: the block of 'dialog 1' is not closed"},
      {"two dialogs of one id", {{"strings.txt", ""}, {"dialogs/a.dlg", "dialog 1\nend\n"}, {"dialogs/b.dlg", "dialog 1\nend\n"}},
       "b.dlg: the dialog id 1 is given by another file too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginFolder plugin(c.files);
    std::string error;
    kalvo::test::LogCapture log;
    EXPECT_EQ(PluginResources::load(plugin.folder(), error), nullptr);
    // Searches for a part of the message, since several cases leave the file name out of the
    // expected text.
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_TRUE(log.contains("are refused")) << log.text();
  }
}

TEST_F(PluginResourcesTest, MessageOneAnswersFalseForResourcesThatCannotBeRead) {
  std::string error;
  ASSERT_TRUE(host.loadModule(KVHOST_TEST_MODULE, error)) << error;
  ASSERT_EQ(host.callEntry(kEntryInitialise), 1);
  // The module's own folder has its resources.
  EXPECT_EQ(host.sendPluginMessage(kPluginMessageResources, nullptr), 1);
  // The cast gives both list elements the type const char*; with a bare nullptr the compiler could
  // not deduce the list's type. The null entry means that no strings.txt is written at all.
  for (const char* strings : {static_cast<const char*>(nullptr), "10001 oops\n"}) {
    SCOPED_TRACE(strings ? "malformed" : "missing");
    // The missing case still writes an icon, so the "res" folder exists and just the string file
    // is absent.
    PluginFolder plugin = strings ? PluginFolder({{"strings.txt", strings}}) : PluginFolder({{"icon.png", ""}});
    host.setPluginFolder(plugin.folder());
    // The module is initialised and has answered this message with 1 before, so the -1 is due to
    // the folder.
    EXPECT_EQ(host.sendPluginMessage(kPluginMessageResources, nullptr), -1);
  }
}

TEST_F(PluginResourcesTest, ResourceBitmapsAreLoadedAndThoseThatDoNotLoadAreNone) {
  // The damaged file begins with a correct PNG signature and fails because no image data follow
  // it.
  PluginFolder plugin({{"strings.txt", "10001 \"K\"\n"}, {"damaged.png", "\x89PNG\r\n\x1a\n and nothing more"}});
  // The icon is taken from the test module's own "res" folder, which lies beside the module file.
  const std::string png = kalvo::test::ScratchFolder::read(std::filesystem::path(KVHOST_TEST_MODULE).parent_path() /
                                                           "res" / "icon.png");
  plugin.scratch.write("res/icon.png", png);
  host.setPluginFolder(plugin.folder());
  BaseBitmap* icon = LoadResourceBitmap("icon.png");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 2);
  EXPECT_EQ(icon->GetColorMode(), kColorModeARGB);
  EXPECT_EQ(icon->sourceFile(), plugin.folder() + Filename("res") + Filename("icon.png"));
  // The bitmap belongs to the caller, who has to free it.
  BaseBitmap::Free(icon);
  kalvo::test::LogCapture log;
  EXPECT_EQ(LoadResourceBitmap("damaged.png"), nullptr);
  EXPECT_TRUE(log.contains("(-5)")) << log.text();
  EXPECT_EQ(LoadResourceBitmap("missing.png"), nullptr);
  EXPECT_EQ(LoadResourceBitmap(""), nullptr);
}

}  // namespace
}  // namespace kvhost
