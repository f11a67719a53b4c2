/*
 * Runs texture searches against a real folder tree on disk and checks which file wins, what
 * happens to the caller's result on failure, and what is recorded. A search takes the document's
 * folder, a name and a suggested folder, and also consults the global paths set on the host. Those
 * paths and the list of past searches are shared state that lasts between calls until a reset, and
 * the list can also be cleared by itself.
 */
#include "host/services/TexturePaths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "detail/HostTest.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using TexturePathsTest = test::ScenarioTest;

// document/scene.c4d beside document/near.png and document/tex/wood/oak.png; suggested/s.png;
// global/g.png in an enabled path, hidden/h.png in a disabled one; outside.png next to document.
struct Tree {
  kalvo::test::ScratchFolder scratch;
  // near.png exists both beside the document and in the suggested folder, so a search that finds
  // it shows which folder was tried first. Parent folders are made before a file is written into
  // them.
  Tree() {
    for (const char* file : {"document/near.png", "document/tex/wood/oak.png", "suggested/s.png",
                             "suggested/near.png", "global/g.png", "hidden/h.png", "outside.png"}) {
      std::filesystem::create_directories(scratch.file(file).parent_path());
      scratch.write(file, "x");
    }
  }
  // Gives the full path inside the scratch folder, since its location differs between runs.
  Filename at(const char* relative) const { return Filename(String(scratch.file(relative).string())); }
};

TEST_F(TexturePathsTest, TheSearchLooksInItsFoldersInOrder) {
  Tree tree;
  // The disabled path stays in the list, which is why two are counted. It is skipped when
  // searching, not when storing.
  host.setGlobalTexturePaths({{tree.at("hidden"), false}, {tree.at("global"), true}});
  EXPECT_EQ(GetGlobalTexturePaths().size(), 2u);
  struct Case {
    const char* what;
    const char* name;
    bool suggested;
    const char* found;  // relative to the tree; none when nothing is found
    const char* relativeFolder = nullptr;  // a suggested folder given relative to the document's
  };
  const Case cases[] = {
      {"beside the document", "near.png", false, "document/near.png"},
      {"the suggested folder comes first", "near.png", true, "suggested/near.png"},
      {"in the suggested folder", "s.png", true, "suggested/s.png"},
      {"in the document's tex folder, backslashes as separators", "wood\\oak.png", false, "document/tex/wood/oak.png"},
      {"in a suggested folder below the document's", "oak.png", true, "document/tex/wood/oak.png", "tex/wood"},
      {"in an enabled global path", "g.png", false, "global/g.png"},
      {"not in a disabled global path", "h.png", false, nullptr},
      {"not anywhere", "missing.png", true, nullptr},
      {"not above the folders", "../outside.png", false, nullptr},
      {"an empty name", "", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A name no search would produce. It must still be there after a failed search, because the
    // result is written on success alone.
    Filename result("unchanged");
    // A relative folder in the case wins over the flag. Without either, the empty name means no
    // suggestion.
    const Filename suggested = c.relativeFolder != nullptr ? Filename(c.relativeFolder)
                               : c.suggested               ? tree.at("suggested")
                                                           : Filename();
    const Bool found = GenerateTexturePath(tree.at("document"), Filename(c.name), suggested, &result, nullptr, nullptr);
    EXPECT_EQ(found, c.found != nullptr);
    EXPECT_EQ(result, c.found != nullptr ? tree.at(c.found) : Filename("unchanged"));
  }
}

TEST_F(TexturePathsTest, AbsoluteNamesAreTakenAsTheyAreOrSearchedByTheirFileName) {
  Tree tree;
  Filename result;
  // A full path to an existing file needs no document folder.
  EXPECT_TRUE(GenerateTexturePath(Filename(), tree.at("outside.png"), Filename(), &result));
  EXPECT_EQ(result, tree.at("outside.png"));
  // A texture that moved with its document still resolves.
  EXPECT_TRUE(GenerateTexturePath(tree.at("document"), Filename("/old/machine/near.png"), Filename(), &result));
  EXPECT_EQ(result, tree.at("document/near.png"));
  kalvo::test::LogCapture log;
  // Seen from document/tex this name reaches the tree's outside.png, which exists. The refusal
  // therefore comes from climbing out of the folder, not from a missing file.
  EXPECT_FALSE(GenerateTexturePath(tree.at("document"), Filename("../../outside.png"), Filename(), &result));
  EXPECT_TRUE(log.contains("[Host] GenerateTexturePath: ../../outside.png leaves the folder")) << log.text();
  // With no document folder, suggestion or global path there is nowhere to look for a relative
  // name. The result pointer may be null.
  EXPECT_FALSE(GenerateTexturePath(Filename(), Filename("near.png"), Filename(), nullptr));
  // A reset forgets the global paths and the searches.
  host.setGlobalTexturePaths({{tree.at("global"), true}});
  HostScenario::resetHost();
  EXPECT_TRUE(GetGlobalTexturePaths().empty());
  EXPECT_TRUE(TexturePaths::searches().empty());
}

TEST_F(TexturePathsTest, EverySearchIsRecordedWithWhatItFound) {
  Tree tree;
  EXPECT_TRUE(GenerateTexturePath(tree.at("document"), Filename("near.png"), Filename(), nullptr));
  // The document's folder is passed as the suggestion here and holds no s.png. The failed search
  // is recorded as well, with false as its last field.
  EXPECT_FALSE(GenerateTexturePath(Filename(), Filename("s.png"), tree.at("document"), nullptr));
  const std::vector<TextureSearch> expected = {{tree.at("document"), Filename("near.png"), Filename(), true},
                                               {Filename(), Filename("s.png"), tree.at("document"), false}};
  // Records keep the order of the calls and hold the arguments as given, not the path that was
  // found.
  EXPECT_EQ(TexturePaths::searches(), expected);
  TexturePaths::clearSearches();
  EXPECT_TRUE(TexturePaths::searches().empty());
}

}  // namespace
}  // namespace kvhost
