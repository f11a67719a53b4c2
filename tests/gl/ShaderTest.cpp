/*
 * Exercises shader objects purely through the text and data they hold. Shaders are built from
 * names, file lists or source strings, and the resulting fields, prologue text and captured log
 * messages are compared with exact expectations. The loading tests use a fixture that gives each
 * test its own temporary data root, writes small source files into it and checks the expanded
 * result. The global extension list belongs to the class and not to one shader, so a test that
 * adds entries has to remove them again before the next test builds a prologue.
 */
#include "gl/Shader.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/data/Folders.h"
#include "support/LogCapture.h"

// Shader operations that make no GL call: identity, data, loading and the prologue.
namespace quillo::gl {
namespace {

namespace fs = std::filesystem;
using quillo::logging::Level;

// Two slashes, 80 dashes and a newline; the prologue prints this line above and below the file
// name.
const std::string kBanner = "//" + std::string(80, '-') + "\n";

// Only the difference of the two ids is compared, because the first value depends on how many
// shaders earlier tests created. An empty name drops the brackets: "7(Alpha)" is followed by plain
// "8".
TEST(ShaderTest, IdsCountUpAndNameTheShader) {
  Shader first("Alpha");
  Shader second("");
  EXPECT_EQ(second.getId().value, first.getId().value + 1);
  EXPECT_EQ(first.toString(), std::to_string(first.getId().value) + "(Alpha)");
  EXPECT_EQ(second.toString(), std::to_string(second.getId().value));
  // Until a build is attempted the program name stays 0 and the status None.
  EXPECT_FALSE(first.isReady());
  EXPECT_EQ(first.getProgram(), 0u);
  EXPECT_EQ(first.getBuildStatus(), ShaderBuildStatus::None);
}

TEST(ShaderTest, CreateCopiesFilesAndMaps) {
  kalvo::test::LogCapture capture;
  // The files are assigned by position, so "a.tes" in fifth and "a.cs" in sixth place must reach
  // their own fields; a shift by one stage would show here.
  const auto shader = Shader::create("Tess", {"a.vs", "a.fs", "a.gs", "a.tcs", "a.tes", "a.cs"}, {{"A", "1"}},
                                     {{"GL_ARB_x", "enable"}});
  EXPECT_TRUE(capture.contains(Level::Debug, "Creating shader Tess"));
  const ShaderData& data = *shader->getData();
  EXPECT_EQ(data.tessEvaluationFile, "a.tes");
  EXPECT_EQ(data.computeFile, "a.cs");
  EXPECT_EQ(shader->getMacroDefinitions(), (MacroDefinitions{{"A", "1"}}));
  EXPECT_EQ(data.extensions, (ShaderExtensions{{"GL_ARB_x", "enable"}}));

  // The two-file variant leaves the other stages' file names empty.
  const auto plain = Shader::createFromFiles("Plain", "p.vs", "p.fs", {}, {});
  EXPECT_EQ(plain->getData()->vertexFile, "p.vs");
  EXPECT_EQ(plain->getData()->fragmentFile, "p.fs");
  EXPECT_EQ(plain->getData()->geometryFile, "");
}

// A control stage alone does not count as tessellation; the answer turns true only once the
// evaluation source is there too.
TEST(ShaderTest, TessellationNeedsBothStages) {
  Shader shader("T");
  shader.addSource(GL_TESS_CONTROL_SHADER, "c");
  EXPECT_FALSE(shader.hasTessellation());
  shader.addSource(GL_TESS_EVALUATION_SHADER, "e");
  EXPECT_TRUE(shader.hasTessellation());
}

// The second call replaces A and leaves B alone: {A=1, B=""} merged with {A=2} gives {A=2, B=""}.
TEST(ShaderTest, SetMacroDefinitionsMergesWithoutRemoving) {
  Shader shader("M");
  shader.setMacroDefinitions({{"A", "1"}, {"B", ""}});
  shader.setMacroDefinitions({{"A", "2"}});
  EXPECT_EQ(shader.getMacroDefinitions(), (MacroDefinitions{{"A", "2"}, {"B", ""}}));
}

// GL_TEXTURE_2D is a valid GL constant but no shader stage. The text is dropped, no source is
// marked as changed, and the only trace is a debug message.
TEST(ShaderTest, AddSourceOfUnknownStage) {
  Shader shader("U");
  kalvo::test::LogCapture capture;
  shader.addSource(GL_TEXTURE_2D, "text");
  EXPECT_TRUE(capture.contains(Level::Debug, "Unknown shader type " + shader.toString()));
  EXPECT_FALSE(shader.getData()->hasChangedSources());
}

TEST(ShaderTest, PrologueWithoutDirectives) {
  ShaderData data;
  EXPECT_EQ(Shader::buildPrologue("data/a.fs", data),
            kBanner + "// SHADER-FILE: data/a.fs\n" + kBanner + "#version 450 core\n\n\n#line 1\n");
}

TEST(ShaderTest, PrologueWithExtensionsAndDefinitions) {
  // After the name come the require flag and then the enabled flag. Enabled entries print "enable"
  // or "require"; the disabled one prints no directive, only the blank line seen between its two
  // neighbours.
  ASSERT_TRUE(Shader::addGlobalExtension({"GL_ARB_parallel_shader_compile", false, true}));
  ASSERT_TRUE(Shader::addGlobalExtension({"GL_EXT_off", true, false}));
  ASSERT_TRUE(Shader::addGlobalExtension({"GL_ARB_req", true, true}));
  // The name alone decides what is a duplicate, so differing flags do not get the entry in.
  EXPECT_FALSE(Shader::addGlobalExtension({"GL_EXT_off", false, true})) << "one entry per name";

  ShaderData data;
  // Both maps are filled out of order on purpose: the output is sorted by name. The shader's own
  // extensions come before the global ones, which keep the order in which they were added. A macro
  // with an empty value prints no trailing space.
  data.extensions = {{"GL_B", "require"}, {"GL_A", "enable"}};
  data.macroDefinitions = {{"ZED", "1"}, {"ALPHA", ""}, {"MID", "a b"}};
  EXPECT_EQ(Shader::buildPrologue("f", data), kBanner + "// SHADER-FILE: f\n" + kBanner +
                                                  "#version 450 core\n"
                                                  "#extension GL_A : enable\n"
                                                  "#extension GL_B : require\n"
                                                  "#extension GL_ARB_parallel_shader_compile : enable\n"
                                                  "\n"
                                                  "#extension GL_ARB_req : require\n"
                                                  "\n"
                                                  "#define ALPHA\n"
                                                  "#define MID a b\n"
                                                  "#define ZED 1\n"
                                                  "\n"
                                                  "#line 1\n");
  const auto list = Shader::getGlobalExtensions();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[1].require) << "the refused second entry changed nothing";
  EXPECT_FALSE(list[1].enabled);

  // Removal reports whether an entry was found, so the second attempt returns false; the remaining
  // entries keep their order.
  EXPECT_TRUE(Shader::removeGlobalExtension("GL_EXT_off"));
  EXPECT_FALSE(Shader::removeGlobalExtension("GL_EXT_off"));
  const auto rest = Shader::getGlobalExtensions();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].name, "GL_ARB_parallel_shader_compile");
  EXPECT_EQ(rest[1].name, "GL_ARB_req");
  EXPECT_TRUE(Shader::removeGlobalExtension("GL_ARB_parallel_shader_compile"));
  EXPECT_TRUE(Shader::removeGlobalExtension("GL_ARB_req"));
}

TEST(ShaderTest, StageNames) {
  // The last row covers the fallback: a value that is no shader stage yields an empty string.
  const std::pair<GLenum, const char*> names[] = {
      {GL_VERTEX_SHADER, "Vertex"},
      {GL_FRAGMENT_SHADER, "Fragment"},
      {GL_GEOMETRY_SHADER, "Geometry"},
      {GL_TESS_CONTROL_SHADER, "Tesselation Control"},
      {GL_TESS_EVALUATION_SHADER, "Tesselation Evaluation"},
      {GL_COMPUTE_SHADER, "Compute"},
      {GL_TEXTURE_2D, ""},
  };
  for (const auto& [type, name] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Shader::getStageName(type), name);
  }
}

// Gives each test a private data root, so that relative names such as "data/a.fs" resolve to files
// the test has just written.
class ShaderLoadTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and neighbouring tests out of each other's
    // files.
    m_root = fs::temp_directory_path() / ("kalvo-shaderload-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_root / "data");
    data::setDataRoot(m_root);
  }
  // Runs even after a failed ASSERT. The root is reset first, so it does not go on pointing at a
  // deleted folder.
  void TearDown() override {
    data::setDataRoot(std::nullopt);
    fs::remove_all(m_root);
  }
  // Binary mode keeps "\n" unchanged on every platform, which the exact text comparisons need. The
  // temporary stream closes at the end of the statement, so the file is complete before a load
  // reads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(m_root / name, std::ios::binary) << text;
  }
  fs::path m_root;
};

TEST_F(ShaderLoadTest, LoadSourceExpandsAndStores) {
  write("data/common.glsl", "float f() { return 1.0; }\n");
  write("data/a.fs", "#include \"data/common.glsl\"\nvoid main() {}\n");
  Shader shader("L");
  ASSERT_TRUE(shader.loadSource(GL_FRAGMENT_SHADER, "data/a.fs"));
  const ShaderData& data = *shader.getData();
  EXPECT_EQ(data.fragmentFile, "data/a.fs");
  EXPECT_TRUE(data.fragmentChanged);
  // The included text, framed by its two markers, comes before the MAIN FILE line. The blank line
  // after that one is the newline left behind by the replaced #include directive.
  EXPECT_EQ(data.fragmentSource, "\n// === start include from file: data/common.glsl\nfloat f() { return 1.0; }\n"
                                 "\n// === end include from file: data/common.glsl\n// MAIN FILE: " +
                                     (m_root / "data/a.fs").string() + "\n\nvoid main() {}\n");
}

// Stages are compiled separately, so having included a file for the vertex stage must not suppress
// it for the fragment stage of the same shader.
TEST_F(ShaderLoadTest, StagesHaveTheirOwnIncludeSets) {
  write("data/common.glsl", "C\n");
  write("data/a.vs", "#include \"data/common.glsl\"\n");
  write("data/a.fs", "#include \"data/common.glsl\"\n");
  Shader shader("S");
  ASSERT_TRUE(shader.loadSource(GL_VERTEX_SHADER, "data/a.vs"));
  ASSERT_TRUE(shader.loadSource(GL_FRAGMENT_SHADER, "data/a.fs"));
  EXPECT_NE(shader.getData()->vertexSource.find("start include from file: data/common.glsl"), std::string::npos);
  EXPECT_NE(shader.getData()->fragmentSource.find("start include from file: data/common.glsl"), std::string::npos);
}

TEST_F(ShaderLoadTest, FailedLoadKeepsThePreviousSource) {
  write("data/empty.fs", "");
  const struct {
    const char* file;
    const char* warning;
  } cases[] = {
      {"data/missing.fs", "Shader src not found! data/missing.fs"},
      {"data/empty.fs", "Empty or missing shader source file: data/empty.fs "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Shader shader("F");
    shader.addSource(GL_FRAGMENT_SHADER, "old");
    // Set directly because addSource takes only text; it lets the test see that a failed load
    // leaves the file name as untouched as the source.
    shader.getData()->fragmentFile = "data/old.fs";
    kalvo::test::LogCapture capture;
    EXPECT_FALSE(shader.loadSource(GL_FRAGMENT_SHADER, c.file));
    EXPECT_TRUE(capture.contains(Level::Warning, c.warning)) << capture.text();
    EXPECT_EQ(shader.getData()->fragmentSource, "old");
    EXPECT_EQ(shader.getData()->fragmentFile, "data/old.fs");
  }
}

}  // namespace
}  // namespace quillo::gl
