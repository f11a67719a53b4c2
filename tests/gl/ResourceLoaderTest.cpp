/*
 * Checks reading shader files and expanding their include directives, which is text work and needs
 * no GL context. A source is passed in with a set of names already included; live directives are
 * replaced by the file's content between marker lines, recursively, and the set suppresses
 * repeats. The expected strings spell out each newline, because the markers and the line breaks
 * around them are part of the output. Problems such as missing files, cycles or broken directives
 * produce a warning and a readable comment or the original text, and expansion carries on.
 */
#include "gl/ResourceLoader.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/data/Folders.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

namespace fs = std::filesystem;
using quillo::logging::Level;

// Shader files in a temporary data root.
class ResourceLoaderTest : public testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep parallel runs out of each other's folder.
    m_root = fs::temp_directory_path() /
             ("kalvo-shaders-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_root / "inc");
    // Relative shader names resolve against this root, so it must be set before any file is read
    // by name.
    data::setDataRoot(m_root);
  }
  void TearDown() override {
    // The root is reset before the folder goes, so that it does not point to a deleted path.
    data::setDataRoot(std::nullopt);
    fs::remove_all(m_root);
  }
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps "\r\n" and "\n" exactly as given on any platform.
    std::ofstream(m_root / name, std::ios::binary) << text;
  }
  std::string expand(const std::string& source, const std::string& mainFile = "/abs/main.fs") {
    // A fresh set per call, so files included by one expansion are not skipped in the next. Tests
    // that inspect the set call the loader themselves.
    IncludeSet includes;
    return ResourceLoader::preprocessShader(source, includes, mainFile);
  }
  static std::string start(const std::string& name) { return "// === start include from file: " + name + "\n"; }
  // Begins with a newline, so content that already ends in one is followed by an empty line.
  static std::string end(const std::string& name) { return "\n// === end include from file: " + name + "\n"; }

  fs::path m_root;
};

TEST_F(ResourceLoaderTest, ReadFromFile) {
  write("a.glsl", "x\r\ny\n");
  EXPECT_EQ(ResourceLoader::readFromFile("a.glsl"), "x\r\ny\n") << "bytes as stored, relative to the data root";
  EXPECT_EQ(ResourceLoader::readFromFile((m_root / "a.glsl").string()), "x\r\ny\n");
  kalvo::test::LogCapture capture;
  EXPECT_EQ(ResourceLoader::readFromFile("missing.glsl"), "");
  EXPECT_EQ(ResourceLoader::readFromFile("inc"), "") << "a folder";
  // Reading stays silent about a missing file; the warning about an empty include comes from the
  // expansion.
  EXPECT_FALSE(capture.contains(Level::Warning, "Could not load")) << capture.text();
}

TEST_F(ResourceLoaderTest, SourceWithoutLiveDirectiveIsUnchanged) {
  // A directive is live with the quoted form, one space after the keyword and no "//" earlier on
  // its line. The variants here each break one of these, and a.glsl exists, so a match would
  // change the text.
  const char* sources[] = {"", "void main() {}\n", "// #include \"a.glsl\"\nx\n", "#include <a.glsl>\n",
                           "#include  \"a.glsl\"\n", "#include\t\"a.glsl\"\n", "x // y #include \"a.glsl\"\n"};
  write("a.glsl", "A\n");
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    EXPECT_EQ(expand(source), source);
  }
}

TEST_F(ResourceLoaderTest, NestedIncludesWithMarkers) {
  write("a.glsl", "a1\n#include \"inc/b.glsl\"\na2\n");
  write("inc/b.glsl", "b\n");
  // A directive is replaced by a newline and the marked block, and the line break behind it stays.
  // The main file marker follows the directive of the outermost source and not the nested one.
  EXPECT_EQ(expand("A\n#include \"a.glsl\"\nB\n"),
            "A\n\n"
            "// === start include from file: a.glsl\n"
            "a1\n\n"
            "// === start include from file: inc/b.glsl\n"
            "b\n\n"
            "// === end include from file: inc/b.glsl\n"
            "\na2\n\n"
            "// === end include from file: a.glsl\n"
            "// MAIN FILE: /abs/main.fs\n"
            "\nB\n");
}

TEST_F(ResourceLoaderTest, RepeatedIncludeIsSkipped) {
  write("a.glsl", "A\n");
  write("b.glsl", "#include \"a.glsl\"\n");
  IncludeSet includes;
  const std::string text =
      ResourceLoader::preprocessShader("#include \"a.glsl\"\n#include \"b.glsl\"\n#include \"a.glsl\"\n", includes, "m");
  // The second a.glsl is met inside b.glsl and the third back in the main source, so the set is
  // shared across nesting levels. The main file marker appears once, after the last directive.
  EXPECT_EQ(text, "\n" + start("a.glsl") + "A\n" + end("a.glsl") + "\n\n" + start("b.glsl") + "\n" +
                      "// === skipped secondary include: a.glsl\n\n" + end("b.glsl") + "\n\n" +
                      "// === skipped secondary include: a.glsl\n" + "// MAIN FILE: m\n\n");
  EXPECT_EQ(includes, (IncludeSet{"a.glsl", "b.glsl"}));
}

TEST_F(ResourceLoaderTest, OptOutIsExpandedEveryTime) {
  write("multi.glsl", "#pragma once_disabled\nM\n");
  kalvo::test::LogCapture capture;
  IncludeSet includes;
  const std::string text = ResourceLoader::preprocessShader("#include \"multi.glsl\"\n#include \"multi.glsl\"\n",
                                                            includes, "");
  const std::string block = start("multi.glsl") + "#pragma once_disabled\nM\n" + end("multi.glsl");
  EXPECT_EQ(text, "\n" + block + "\n\n" + block + "\n");
  // A file that opts out is not recorded, which is why the second directive expands it again.
  EXPECT_TRUE(includes.empty());
  EXPECT_TRUE(capture.contains(Level::Debug, "Skipping automatic include guarding because #pragma once_disabled"));
}

TEST_F(ResourceLoaderTest, CommentedDirectiveStaysText) {
  write("a.glsl", "A\n");
  // A comment ends with its line, so the directive on the third line is live. An empty main file
  // name leaves out the main file marker.
  EXPECT_EQ(expand("// #include \"a.glsl\"\n//x\n#include \"a.glsl\"\n", ""),
            "// #include \"a.glsl\"\n//x\n\n" + start("a.glsl") + "A\n" + end("a.glsl") + "\n");
  EXPECT_EQ(expand("#include \"a.glsl\"", ""), "\n" + start("a.glsl") + "A\n" + end("a.glsl"))
      << "a directive at the very start is live";
}

TEST_F(ResourceLoaderTest, MissingEmptyAndUnnamedIncludes) {
  write("empty.glsl", "");
  // A missing file and an empty one give the same output. Without a name there are no markers: the
  // directive leaves a newline, so "x" is followed by two empty lines.
  const struct {
    const char* source;
    std::string expected;
    const char* warning;
  } cases[] = {
      {"#include \"missing.glsl\"\n",
       "\n" + start("missing.glsl") + "// !!! include content is empty\n" + end("missing.glsl") + "\n",
       "Include from missing.glsl is empty"},
      {"#include \"empty.glsl\"\n",
       "\n" + start("empty.glsl") + "// !!! include content is empty\n" + end("empty.glsl") + "\n",
       "Include from empty.glsl is empty"},
      {"x\n#include \"\"\ny\n", "x\n\n\ny\n", "Include file name is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // A new capture per case, so a warning from an earlier one cannot satisfy the check.
    kalvo::test::LogCapture capture;
    EXPECT_EQ(expand(c.source, ""), c.expected);
    EXPECT_TRUE(capture.contains(Level::Warning, c.warning)) << capture.text();
  }
}

TEST_F(ResourceLoaderTest, IncludeCyclesEnd) {
  write("self.glsl", "S\n#include \"self.glsl\"\n");
  write("ping.glsl", "#include \"pong.glsl\"\n");
  write("pong.glsl", "#include \"ping.glsl\"\n");
  // Opting out keeps this file out of the include set, so the set cannot end the recursion; files
  // currently being expanded have to be tracked separately.
  write("loop.glsl", "#pragma once_disabled\n#include \"loop.glsl\"\n");
  // The cycle is cut where a file that is still open is named again: ping opens pong, and pong's
  // directive for ping becomes a comment. Its wording differs from that of an ordinary repeat.
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"self.glsl", "\n" + start("self.glsl") + "S\n\n// === skipped cyclic include: self.glsl\n\n" +
                        end("self.glsl") + "\n"},
      {"ping.glsl", "\n" + start("ping.glsl") + "\n" + start("pong.glsl") +
                        "\n// === skipped cyclic include: ping.glsl\n\n" + end("pong.glsl") + "\n" +
                        end("ping.glsl") + "\n"},
      {"loop.glsl", "\n" + start("loop.glsl") + "#pragma once_disabled\n\n// === skipped cyclic include: loop.glsl\n\n" +
                        end("loop.glsl") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    EXPECT_EQ(expand("#include \"" + std::string(c.name) + "\"\n", ""), c.expected);
    EXPECT_TRUE(capture.contains(Level::Warning, "Include cycle stopped at: ")) << capture.text();
  }
}

TEST_F(ResourceLoaderTest, UnterminatedDirectiveIsKeptAsText) {
  kalvo::test::LogCapture capture;
  // The newline that precedes a replaced directive is still inserted, and the rest of the source
  // follows unchanged.
  EXPECT_EQ(expand("x\n#include \"a.glsl\n", ""), "x\n\n#include \"a.glsl\n");
  EXPECT_TRUE(capture.contains(Level::Warning, "Include directive without closing quote")) << capture.text();
}

}  // namespace
}  // namespace quillo::gl
