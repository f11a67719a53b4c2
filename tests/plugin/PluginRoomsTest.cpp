// The plug-in's rooms keep their layers (src/plugin/CMakeLists.txt): every source of a room includes
// only its own room and rooms of lower layers, and C4dHelper's functions are declared in the host
// access room's C4d headers alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace pryden {
namespace {

namespace fs = std::filesystem;

// Rooms of one layer do not include each other.
const std::map<std::string, int> kLayers = {
    {"core", 1},     {"senders", 1},  {"constants", 2},   {"hostaccess", 3}, {"parsing", 4},  {"drawing", 4},
    {"settings", 5}, {"sync", 6},     {"materials", 7},   {"finalrender", 8}, {"viewport", 9}, {"shell", 10},
};

// Gives an empty path when the variable is not set; the first test then stops at its folder check
// with a hint.
fs::path pluginSources() {
  const char* root = std::getenv("KALVO_TEST_DATA");
  return root != nullptr ? fs::path(root) / "src" / "plugin" : fs::path();
}

// Every source file of the room folders, with the room it belongs to.
std::vector<std::pair<std::string, fs::path>> roomSources() {
  std::vector<std::pair<std::string, fs::path>> sources;
  for (const auto& entry : fs::recursive_directory_iterator(pluginSources())) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
      // The room is the first folder below the plug-in sources: "sync/detail/A.h" belongs to
      // "sync". A file lying directly in the root would get its own name as its room, and the
      // layer lookup would then fail.
      sources.emplace_back(fs::relative(entry.path(), pluginSources()).begin()->string(), entry.path());
    }
  }
  return sources;
}

std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(PluginRoomsTest, EveryRoomIncludesOnlyItselfAndLowerLayers) {
  // This check comes before roomSources, whose directory iterator throws when the folder does not
  // exist.
  ASSERT_TRUE(fs::is_directory(pluginSources())) << "KALVO_TEST_DATA names the source tree";
  const auto sources = roomSources();
  // Without any files the loop below would pass without having checked anything.
  ASSERT_FALSE(sources.empty());
  // Captures the folder after "plugin/". The second slash is required, so a header directly under
  // plugin/ is not matched.
  const std::regex roomInclude(R"(^\s*#\s*include\s*"plugin/([^/"]+)/)");
  for (const auto& [room, file] : sources) {
    SCOPED_TRACE(file.string());
    const auto layer = kLayers.find(room);
    ASSERT_NE(layer, kLayers.end()) << "the room '" << room << "' has no layer: give it its place";
    for (const std::string& line : linesOf(file)) {
      std::smatch match;
      if (!std::regex_search(line, match, roomInclude) || match[1] == room) {
        continue;
      }
      const auto included = kLayers.find(match[1]);
      ASSERT_NE(included, kLayers.end()) << line;
      // The comparison is strict, so rooms sharing a layer are kept apart: drawing (4) may include
      // hostaccess (3) but not parsing (4).
      EXPECT_LT(included->second, layer->second) << room << " includes a room of its own layer or above: " << line;
    }
  }
}

TEST(PluginRoomsTest, SendersSeeNoHostTypes) {
  // Matches quoted includes whose path begins with "host/"; "plugin/hostaccess/" does not match.
  const std::regex hostInclude(R"(^\s*#\s*include\s*"host/)");
  for (const auto& [room, file] : roomSources()) {
    if (room != "senders") {
      continue;
    }
    for (const std::string& line : linesOf(file)) {
      EXPECT_FALSE(std::regex_search(line, hostInclude)) << file.string() << ": " << line;
    }
  }
}

TEST(PluginRoomsTest, OnlyTheHostAccessRoomsC4dFilesOpenC4dHelper) {
  // Matches only a line that opens the namespace, with its brace on that line, in the short or the
  // pryden:: form. Calls such as C4dHelper::f() do not count.
  const std::regex opens(R"(^\s*namespace\s+(pryden::)?C4dHelper\s*\{)");
  int openings = 0;
  for (const auto& [room, file] : roomSources()) {
    for (const std::string& line : linesOf(file)) {
      if (!std::regex_search(line, opens)) {
        continue;
      }
      ++openings;
      // rfind with position 0 can match only at the start, which makes it a prefix test on the
      // file name.
      EXPECT_TRUE(room == "hostaccess" && file.filename().string().rfind("C4d", 0) == 0)
          << file.string() << ": " << line;
    }
  }
  // Guards the pattern itself: if it stopped matching, the loop would find no offender and pass.
  EXPECT_GT(openings, 0) << "C4dHelper is found where it lives";
}

}  // namespace
}  // namespace pryden
