/*
 * Checks how a texture name is turned into a file on disk, using real files in a scratch folder
 * and the host's record of the searches made. A name is split so that its directories join the
 * folder and the bare file name is left. Documents are tried in turn, and the first find ends the
 * work. A name kept in a settings container is resolved by a mode, which decides between searching
 * and answering from a cache. A hash tells whether the global paths have changed.
 */
#include "plugin/hostaccess/TextureLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/fixtures/DocumentBuilder.h"
#include "host/scenario/HostScenario.h"
#include "host/services/TexturePaths.h"
#include "host/values/BaseContainer.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using namespace kvhost;

// first/scene.c4d, second/scene.c4d and their files; a suggested folder; three global paths.
class TextureLookupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // fir.png does exist below the disabled folder, so failing to find it shows the switch at work
    // and not a lacking file.
    for (const char* file : {"first/tex/wood/oak.png", "second/tex/stone/slate.png", "suggested/tex/wood/ash.png",
                             "suggested/pine.png", "global/elm.png", "disabled/fir.png"}) {
      std::filesystem::create_directories(scratch.file(file).parent_path());
      scratch.write(file, "x");
    }
    first.document()->SetDocumentPath(at("first"));
    second.document()->SetDocumentPath(at("second"));
    host.setGlobalTexturePaths({{at("global"), true}, {at("disabled"), false}, {at("empty"), true}});
  }
  Filename at(const char* relative) const { return Filename(String(scratch.file(relative).string())); }

  HostScenario host;
  kalvo::test::ScratchFolder scratch;
  fixtures::DocumentBuilder first{"First"};
  fixtures::DocumentBuilder second{"Second"};
};

TEST_F(TextureLookupTest, RelativeNamesAreSplitAtBothKindsOfSlash) {
  // Both arguments are changed in place: the name keeps its last part, and tex and wood move to
  // the end of the folder.
  Filename name("tex\\wood/oak.png");
  Filename folder("/F");
  splitRelativePath(name, folder);
  EXPECT_EQ(name, Filename("oak.png"));
  EXPECT_EQ(folder, Filename("/F/tex/wood"));

  Filename plain("oak.png");
  Filename empty;
  splitRelativePath(plain, empty);
  EXPECT_EQ(plain, Filename("oak.png"));
  EXPECT_EQ(empty, Filename());

  // Empty parts between doubled slashes are dropped, and the folder's own closing slash does not
  // lead to a second one.
  Filename doubled("a//b\\\\c.png");
  Filename base("/F/");
  splitRelativePath(doubled, base);
  EXPECT_EQ(doubled, Filename("c.png"));
  EXPECT_EQ(base, Filename("/F/a/b"));
}

TEST_F(TextureLookupTest, ATextureNamedBelowTheSuggestedFolderIsFound) {
  Filename result;
  EXPECT_TRUE(resolveTexturePath(at("first"), Filename("tex\\wood/ash.png"), at("suggested"), result));
  EXPECT_EQ(result, at("suggested/tex/wood/ash.png"));
  EXPECT_FALSE(resolveTexturePath(at("first"), Filename(), at("suggested"), result));
  // This miss still counts as a search, which makes two recorded with the find above.
  EXPECT_FALSE(resolveTexturePath(at("first"), Filename("tex/wood/none.png"), at("suggested"), result));
  const std::vector<TextureSearch> searches = TexturePaths::searches();
  ASSERT_EQ(searches.size(), 2u);  // the empty name searched nothing
  EXPECT_EQ(searches[0].fileName, Filename("ash.png"));
  EXPECT_EQ(searches[0].suggestedFolder, at("suggested/tex/wood"));
}

TEST_F(TextureLookupTest, EachDocumentIsSearchedInTurnWithTheSuggestedFolderAndTheGlobalPaths) {
  const Filename name("tex\\none/missing.png");
  const std::vector<const BaseDocument*> documents = {first.document(), first.document(), second.document()};
  Filename result("unchanged");

  const Filename suggested = at("suggested");
  EXPECT_FALSE(findTextureFile(documents, name, &suggested, result));
  EXPECT_EQ(result, Filename("unchanged"));
  // The four searches one document costs when nothing is found: the split name in the joined
  // folder, the whole name in the plain folder, then the whole name in each enabled global path.
  // The disabled path gets none.
  const auto searchesOf = [&](const Filename& documentPath, const Filename& split, const Filename& splitFolder,
                              const Filename& folder) {
    return std::vector<TextureSearch>{{documentPath, split, splitFolder, false},
                                      {documentPath, name, folder, false},
                                      {documentPath, name, at("global"), false},
                                      {documentPath, name, at("empty"), false}};
  };
  // Splitting moves tex and none into the folder, leaving missing.png. Two documents at four
  // searches each give eight entries, in document order.
  std::vector<TextureSearch> expected = searchesOf(at("first"), Filename("missing.png"), at("suggested/tex/none"), suggested);
  for (const TextureSearch& search : searchesOf(at("second"), Filename("missing.png"), at("suggested/tex/none"), suggested)) {
    expected.push_back(search);
  }
  EXPECT_EQ(TexturePaths::searches(), expected);  // the first document listed twice is tried once

  // Without a suggested folder the name is split against each document's own folder.
  TexturePaths::clearSearches();
  // The split folder now changes with the document, and the second search gets an empty folder.
  EXPECT_FALSE(findTextureFile(documents, name, nullptr, result));
  expected = searchesOf(at("first"), Filename("missing.png"), at("first/tex/none"), Filename());
  for (const TextureSearch& search : searchesOf(at("second"), Filename("missing.png"), at("second/tex/none"), Filename())) {
    expected.push_back(search);
  }
  EXPECT_EQ(TexturePaths::searches(), expected);

  TexturePaths::clearSearches();
  EXPECT_FALSE(findTextureFile(documents, Filename(), nullptr, result));
  EXPECT_TRUE(TexturePaths::searches().empty());
}

TEST_F(TextureLookupTest, TheFirstFindAnswers) {
  const std::vector<const BaseDocument*> documents = {first.document(), second.document()};
  struct Case {
    const char* what;
    const char* name;
    bool suggested;
    const char* found;
    std::size_t searches;
  };
  // The counts follow from four searches per document: slate.png costs four misses at the first
  // document and one hit at the second, so 5, and fir.png misses all 2 * 4 = 8.
  const Case cases[] = {
      {"below the first document", "tex\\wood/oak.png", false, "first/tex/wood/oak.png", 1},
      {"below the second document", "tex/stone/slate.png", false, "second/tex/stone/slate.png", 5},
      {"below the suggested folder", "tex/wood/ash.png", true, "suggested/tex/wood/ash.png", 1},
      {"in the suggested folder", "pine.png", true, "suggested/pine.png", 1},
      // The host's own search looks in the global paths too.
      {"in an enabled global path", "elm.png", false, "global/elm.png", 1},
      {"not in a disabled one", "fir.png", false, nullptr, 8},
  };
  const Filename suggested = at("suggested");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record is shared across the cases, so it is emptied to count from zero each time.
    TexturePaths::clearSearches();
    Filename result;
    EXPECT_EQ(findTextureFile(documents, Filename(c.name), c.suggested ? &suggested : nullptr, result),
              c.found != nullptr);
    if (c.found != nullptr) {
      EXPECT_EQ(result, at(c.found));
    }
    EXPECT_EQ(TexturePaths::searches().size(), c.searches);
  }
}

TEST_F(TextureLookupTest, FileNameParametersResolveByModeAndSearchOnlyWhenSomethingChanged) {
  constexpr Int32 kId = 2050;
  BaseContainer settings;
  settings.SetFilename(kId, Filename("tex\\wood/oak.png"));
  const std::string found = at("first/tex/wood/oak.png").GetString().utf8();
  const auto searches = [] { return TexturePaths::searches().size(); };

  struct Step {
    const char* what;
    int mode;
    bool withCache;
    const char* storedName;  // none: unchanged
    bool changePaths;
    std::string answer;
    std::size_t newSearches;
  };
  // The order matters, as the steps share one cache and one container. Modes 0 and 4 search each
  // time; modes 1 and 2 repeat the last resolved path, even after other.png is stored; mode 3
  // searches only when the stored name or the global paths have changed. A miss counts as resolved
  // too: other.png is remembered as its own answer, so the step after it searches nothing.
  const Step steps[] = {
      {"mode 0 resolves", 0, true, nullptr, false, found, 1},
      {"and resolves again", 0, true, nullptr, false, found, 1},
      {"mode 4 resolves", 4, true, nullptr, false, found, 1},
      {"mode 1 keeps the last resolved path", 1, true, "other.png", false, found, 0},
      {"mode 2 too", 2, true, nullptr, false, found, 0},
      {"mode 1 without a cache: nothing", 1, false, nullptr, false, "", 0},
      {"mode 3, a new name: resolved, not found: the name itself", 3, true, nullptr, false, "other.png", 1},
      {"mode 3, unchanged: no search", 3, true, nullptr, false, "other.png", 0},
      {"mode 3, the name changed", 3, true, "tex/wood/oak.png", false, found, 1},
      {"mode 3, unchanged again", 3, true, nullptr, false, found, 0},
      {"mode 3, the global paths changed", 3, true, nullptr, true, found, 1},
      {"mode 3 without a cache: nothing", 3, false, nullptr, false, "", 0},
  };
  TexturePathCache cache;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.storedName != nullptr) {
      settings.SetFilename(kId, Filename(step.storedName));
    }
    if (step.changePaths) {
      host.setGlobalTexturePaths({{at("global"), true}});
    }
    const std::size_t before = searches();
    const TextureResolveContext context{step.mode, step.withCache ? &cache : nullptr};
    EXPECT_EQ(resolveFilenameParameter(context, first.document(), &settings, kId), step.answer);
    EXPECT_EQ(searches() - before, step.newSearches);
  }
  // The last step ran without a cache, so the cache still holds what the step before it resolved.
  // The name is kept as stored, the path as found.
  EXPECT_EQ(cache.lastResolved, found);
  EXPECT_EQ(cache.lastName, "tex/wood/oak.png");

  const TextureResolveContext resolving{0, &cache};
  EXPECT_EQ(resolveFilenameParameter(resolving, first.document(), nullptr, kId), "");
  // Nothing was ever stored under this id; it ends like a null container and an empty name, with
  // an empty text.
  EXPECT_EQ(resolveFilenameParameter(resolving, first.document(), &settings, kId + 1), "");
  settings.SetFilename(kId, Filename());
  EXPECT_EQ(resolveFilenameParameter(resolving, first.document(), &settings, kId), "");
}

TEST_F(TextureLookupTest, TheGlobalPathsHashFollowsTheirTextsOrderAndSwitches) {
  const std::uint64_t initial = globalTexturePathsHash();
  EXPECT_EQ(globalTexturePathsHash(), initial);
  // The same entries with first and last swapped: the order alone changes the hash.
  host.setGlobalTexturePaths({{at("empty"), true}, {at("disabled"), false}, {at("global"), true}});
  EXPECT_NE(globalTexturePathsHash(), initial);
  // Only the switch of the middle path differs from the setup.
  host.setGlobalTexturePaths({{at("global"), true}, {at("disabled"), true}, {at("empty"), true}});
  EXPECT_NE(globalTexturePathsHash(), initial);
  // A disabled path counts by its place, not its text.
  host.setGlobalTexturePaths({{at("global"), true}, {at("elsewhere"), false}, {at("empty"), true}});
  EXPECT_EQ(globalTexturePathsHash(), initial);
  host.setGlobalTexturePaths({});
  EXPECT_EQ(globalTexturePathsHash(), 0u);
}

}  // namespace
}  // namespace pryden
