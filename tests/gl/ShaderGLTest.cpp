/*
 * Drives real shader builds from files in a temporary data root and checks each state a build can
 * reach: linked, failed, still linking or without a program. A build compiles the changed stages,
 * links, and puts the shader on a process-wide compiling list until its link is known. The tests
 * replace the link query, also process-wide, to hold links open on demand, then finish them by
 * polling, by hand, by a bounded wait or by destroying the shader. Log messages serve as evidence
 * of what was rebuilt.
 */
#include "gl/Shader.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/data/Folders.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

namespace fs = std::filesystem;
using quillo::logging::Level;

// Holds chosen programs "still linking", which llvmpipe never shows.
class FakeLinkQuery : public IProgramLinkQuery {
public:
  // A program counts as complete unless its name is in running. With the set empty, as each test
  // starts, links finish at the first poll.
  bool isLinkComplete(GLuint program) override { return running.count(program) == 0; }
  std::set<GLuint> running;
};

class NeverCompleteLinkQuery : public IProgramLinkQuery {
public:
  // For tests that must hold a link before the program name is known, or where completion never
  // arrives.
  bool isLinkComplete(GLuint /*program*/) override { return false; }
};

constexpr const char* kVertex =
    "layout(location = 0) in vec3 position;\n"
    "void main() { gl_Position = vec4(position, 1.0); }\n";
// Also written over the broken and absent files later, to show that a failed shader can still be
// built.
constexpr const char* kFragment =
    "layout(location = 0) out vec4 colour;\n"
    "uniform vec4 tint;\n"
    "void main() { colour = tint; }\n";
// The error is on source line 3.
constexpr const char* kBrokenFragment =
    "layout(location = 0) out vec4 colour;\n"
    "void main() {\n"
    "  colour = undefinedThing;\n"
    "}\n";
// Compiles, but nothing defines the declared function.
constexpr const char* kUnlinkableFragment =
    "layout(location = 0) out vec4 colour;\n"
    "vec4 missingFunction();\n"
    "void main() { colour = missingFunction(); }\n";

class ShaderGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    // Process id and test name make the folder unique, so tests running side by side do not
    // overwrite each other's files.
    m_root = fs::temp_directory_path() / ("kalvo-shadergl-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_root / "data");
    // Shader files are named relative to this root, so it must be set before a test loads any.
    data::setDataRoot(m_root);
    write("data/plain.vs", kVertex);
    write("data/plain.fs", kFragment);
    write("data/broken.fs", kBrokenFragment);
    write("data/unlinkable.fs", kUnlinkableFragment);
    m_query = std::make_shared<FakeLinkQuery>();
    // The query is shared by all shaders in the process, so the previous one is kept and put back
    // in TearDown.
    m_previousQuery = Shader::setLinkQuery(m_query);
  }
  void TearDown() override {
    // Undoes the process-wide settings before the context goes. The shaders are locals of the test
    // body and are already destroyed here, so a count above 0 means that a build or a destructor
    // failed to take its entry off the list.
    Shader::setLinkQuery(m_previousQuery);
    glUseProgram(0);
    data::setDataRoot(std::nullopt);
    fs::remove_all(m_root);
    EXPECT_EQ(Shader::getCompilingShaderCount(), 0u) << "a shader was left on the compiling list";
    GlTestContext::TearDown();
  }
  // Replaces an existing file. The stream is a temporary, so the text is flushed and closed when
  // the statement ends and the next load sees it. Binary mode keeps the newlines as written.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(m_root / name, std::ios::binary) << text;
  }
  // Only creates the shader; nothing is built until the caller runs loadAndCompile. The vertex
  // stage is fixed, so a failure comes from the fragment file.
  static std::unique_ptr<Shader> make(const std::string& name, const std::string& fragment,
                                      const MacroDefinitions& definitions = {}) {
    return Shader::createFromFiles(name, "data/plain.vs", fragment, definitions, {});
  }
  static GLuint boundProgram() {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
  }

  fs::path m_root;
  std::shared_ptr<FakeLinkQuery> m_query;
  std::shared_ptr<IProgramLinkQuery> m_previousQuery;
};

TEST_F(ShaderGLTest, GoodShaderLinksAndIsReused) {
  const auto shader = make("Good", "data/plain.fs");
  kalvo::test::LogCapture capture;
  ASSERT_TRUE(Shader::loadAndCompile(shader.get(), false));
  EXPECT_TRUE(shader->isReady());
  EXPECT_EQ(shader->getBuildStatus(), ShaderBuildStatus::Linked);
  // Even without waiting the list is empty, because the fake query reports the link complete
  // straight away.
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);
  // A successful build clears the changed flags, which is what lets the second load below keep the
  // program.
  EXPECT_FALSE(shader->getData()->hasChangedSources());
  EXPECT_TRUE(capture.contains(Level::Debug, "Compiling program finished " + std::to_string(shader->getProgram())));
  EXPECT_TRUE(shader->validate());

  shader->use();
  EXPECT_EQ(boundProgram(), shader->getProgram());

  // Drops the messages of the first build, so the search for "Created program" sees only the
  // second call.
  capture.clear();
  const GLuint program = shader->getProgram();
  EXPECT_TRUE(Shader::loadAndCompile(shader.get(), false)) << "nothing changed";
  EXPECT_EQ(shader->getProgram(), program);
  EXPECT_FALSE(capture.contains("Created program")) << capture.text();
}

TEST_F(ShaderGLTest, WaitReturnsAfterTheLink) {
  const auto shader = make("Waited", "data/plain.fs");
  EXPECT_TRUE(Shader::loadAndCompile(shader.get(), true));
  EXPECT_TRUE(shader->isReady());
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);
}

TEST_F(ShaderGLTest, BrokenStageIsAFailureWithListing) {
  const auto shader = make("Broken", "data/broken.fs");
  // Created before the build, since it has to catch messages logged during the build.
  kalvo::test::LogCapture capture;
  EXPECT_FALSE(Shader::loadAndCompile(shader.get(), false));
  EXPECT_TRUE(shader->hasFailed());
  EXPECT_FALSE(shader->isReady());
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u) << "a failed build leaves the list at once";
  EXPECT_TRUE(capture.contains(Level::Warning, "Fragment Shader Compilation failed: ")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not compile FS: data/broken.fs"));
  // Mesa reports "0:3(12): error: ..." for the third source line; the listing must mark that line.
  EXPECT_TRUE(capture.contains(Level::Debug, "ERROR:\t  colour = undefinedThing;\n")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Debug, "    2:\tvoid main() {\n"));
  EXPECT_TRUE(capture.contains(Level::Debug, ">>>>> 0:3(")) << capture.text();
  // The vertex stage compiled and is done, while the fragment flag stays up so that the next
  // compile tries again.
  EXPECT_TRUE(shader->getData()->fragmentChanged) << "the failed stage stays pending";
  EXPECT_FALSE(shader->getData()->vertexChanged);

  capture.clear();
  // Using a failed shader binds no program and logs a warning.
  shader->use();
  EXPECT_EQ(boundProgram(), 0u);
  EXPECT_TRUE(capture.contains(Level::Warning, "Shader failed to build")) << capture.text();

  capture.clear();
  // Nothing was edited, yet a new program is created because the fragment stage is still pending.
  // A link failure behaves differently, as the next test shows.
  EXPECT_FALSE(shader->compile(false));
  EXPECT_TRUE(capture.contains(Level::Debug, "Created program")) << "a pending stage rebuilds";

  write("data/broken.fs", kFragment);
  // loadAndCompile reads the files again, so the new text is picked up without a call to
  // addSource.
  EXPECT_TRUE(Shader::loadAndCompile(shader.get(), false)) << "the repaired file builds";
  EXPECT_TRUE(shader->isReady());
}

TEST_F(ShaderGLTest, LinkFailureIsAFailure) {
  // Both stages compile here; the undefined function only comes to light when the program is
  // linked.
  const auto shader = make("Unlinkable", "data/unlinkable.fs");
  kalvo::test::LogCapture capture;
  EXPECT_FALSE(Shader::loadAndCompile(shader.get(), false));
  EXPECT_TRUE(shader->hasFailed());
  EXPECT_FALSE(shader->isReady());
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);
  EXPECT_TRUE(capture.contains(Level::Warning, "ERROR: Shader Program Linking: "));
  EXPECT_TRUE(capture.contains(Level::Warning, "Shader Linking failed. " + shader->toString()));
  EXPECT_TRUE(capture.contains(Level::Warning, "missingFunction")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Debug, "Fragment Shader file: data/unlinkable.fs\n"));
  EXPECT_FALSE(shader->validate());

  capture.clear();
  // Every stage compiled, so none is pending. The stored failure is returned without another link,
  // and waiting makes no difference.
  EXPECT_FALSE(shader->compile(false)) << "unchanged inputs keep the failed program";
  EXPECT_FALSE(capture.contains("Created program"));
  EXPECT_FALSE(shader->compile(true));
}

// A fragment file that is not there must not leave a vertex-only program that "links".
TEST_F(ShaderGLTest, NamedStageThatNeverLoadedFailsTheBuild) {
  const auto shader = make("Half", "data/absent.fs");
  kalvo::test::LogCapture capture;
  EXPECT_FALSE(Shader::loadAndCompile(shader.get(), true));
  EXPECT_TRUE(shader->hasFailed());
  EXPECT_TRUE(capture.contains(Level::Warning, "No source for")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "data/absent.fs")) << capture.text();

  // The missing file did not settle the build for good: loading again finds it and succeeds.
  write("data/absent.fs", kFragment);
  EXPECT_TRUE(Shader::loadAndCompile(shader.get(), true)) << "the file once there builds";
  EXPECT_TRUE(shader->isReady());
}

TEST_F(ShaderGLTest, InputChangesRebuild) {
  // Each row alters one input after a good build and says whether the next compile has to make a
  // new program. The starting macro is TINT=1, so setting the same map changes nothing, while
  // TINT=2 does. Edits made straight through getData bypass the setters, so compile must compare
  // the maps itself. The process-wide extension list is not among the compared inputs.
  const struct {
    const char* name;
    void (*change)(Shader&);
    bool rebuilds;
  } cases[] = {
      {"nothing", [](Shader&) {}, false},
      {"same macro value", [](Shader& s) { s.setMacroDefinitions({{"TINT", "1"}}); }, false},
      {"new macro", [](Shader& s) { s.setMacroDefinitions({{"OTHER", ""}}); }, true},
      {"changed macro", [](Shader& s) { s.setMacroDefinitions({{"TINT", "2"}}); }, true},
      {"macro map edited directly", [](Shader& s) { s.getData()->macroDefinitions["TINT"] = "3"; }, true},
      {"extension map", [](Shader& s) { s.getData()->extensions["GL_ARB_shader_draw_parameters"] = "enable"; }, true},
      {"source", [](Shader& s) { s.addSource(GL_FRAGMENT_SHADER, std::string(kFragment) + "\n"); }, true},
      {"process-wide extension list",
       [](Shader&) { ASSERT_TRUE(Shader::addGlobalExtension({"GL_ARB_shader_draw_parameters", false, true})); },
       false},
  };
  // A new shader for each row keeps the changes apart. The extension is removed at the end of each
  // pass because that list outlives the shader and would reach later rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shader = make("Rebuild", "data/plain.fs", {{"TINT", "1"}});
    ASSERT_TRUE(Shader::loadAndCompile(shader.get(), false));
    c.change(*shader);
    // Starts after the first build, whose own "Created program" message would otherwise count as a
    // rebuild.
    kalvo::test::LogCapture capture;
    EXPECT_TRUE(shader->compile(false));
    EXPECT_EQ(capture.contains(Level::Debug, "Created program"), c.rebuilds) << capture.text();
    EXPECT_TRUE(shader->isReady());
    (void)Shader::removeGlobalExtension("GL_ARB_shader_draw_parameters");
  }
}

TEST_F(ShaderGLTest, MacroDefinitionsReachTheCompiler) {
  // The name extra is a uniform only when WITH_EXTRA is defined and a constant otherwise, so its
  // location shows which branch the compiler took. An empty macro value still defines the name.
  write("data/macro.fs",
        "layout(location = 0) out vec4 colour;\n"
        "#ifdef WITH_EXTRA\n"
        "uniform float extra;\n"
        "#else\n"
        "const float extra = 0.0;\n"
        "#endif\n"
        "void main() { colour = vec4(extra); }\n");
  const auto shader = make("Macro", "data/macro.fs");
  ASSERT_TRUE(Shader::loadAndCompile(shader.get(), false));
  EXPECT_EQ(glGetUniformLocation(shader->getProgram(), "extra"), -1);
  shader->setMacroDefinitions({{"WITH_EXTRA", ""}});
  ASSERT_TRUE(shader->compile(false));
  EXPECT_GE(glGetUniformLocation(shader->getProgram(), "extra"), 0);
}

TEST_F(ShaderGLTest, CompilingListFollowsTheLinks) {
  EXPECT_EQ(Shader::updateCompilingShaders(), 0u) << "empty list";
  const auto first = make("First", "data/plain.fs");
  const auto second = make("Second", "data/plain.fs");
  // Program names are known only once created: hold every link by answering "running" for any
  // program until told otherwise.
  auto holdAll = std::make_shared<NeverCompleteLinkQuery>();
  Shader::setLinkQuery(holdAll);
  ASSERT_TRUE(Shader::loadAndCompile(first.get(), false));
  ASSERT_TRUE(Shader::loadAndCompile(second.get(), false));
  // Swapping the query finishes nothing by itself. Links are only looked at when something polls,
  // so both programs can be added to running first.
  Shader::setLinkQuery(m_query);
  m_query->running = {first->getProgram(), second->getProgram()};

  EXPECT_EQ(Shader::getCompilingShaderCount(), 2u);
  EXPECT_EQ(first->getBuildStatus(), ShaderBuildStatus::Linking);
  EXPECT_FALSE(first->isReady());
  // Returns how many shaders are still linking after the poll, here both.
  EXPECT_EQ(Shader::updateCompilingShaders(), 2u);

  kalvo::test::LogCapture capture;
  // A shader that is still linking refuses a second build and is not listed twice.
  EXPECT_FALSE(first->compile(false));
  EXPECT_TRUE(capture.contains(Level::Warning, "Trying to compile a shader that is compiling right now. " +
                                                   first->toString()));
  EXPECT_EQ(Shader::getCompilingShaderCount(), 2u);

  first->use();
  EXPECT_TRUE(capture.contains(Level::Warning, "Shader is not done compiling. " + first->toString()));
  EXPECT_EQ(boundProgram(), first->getProgram()) << "a linking program is bound all the same";
  glUseProgram(0);

  // Lets one link complete. The next poll takes only that shader off the list and leaves the other
  // waiting.
  m_query->running.erase(first->getProgram());
  EXPECT_EQ(Shader::updateCompilingShaders(), 1u);
  EXPECT_TRUE(first->isReady());
  EXPECT_FALSE(second->isReady());

  capture.clear();
  // Finishing a shader a second time returns false and logs two warnings: it is already done, and
  // it is no longer on the list.
  EXPECT_FALSE(first->compilingFinished());
  EXPECT_TRUE(capture.contains(Level::Warning, "Shader has finished compiling already. "));
  EXPECT_TRUE(capture.contains(Level::Warning,
                               "Shader could not be removed from list of compiling shaders since it was not found it "
                               "the list. " +
                                   first->toString()));

  m_query->running.clear();
  EXPECT_EQ(Shader::updateCompilingShaders(), 0u);
  EXPECT_TRUE(second->isReady());
}

TEST_F(ShaderGLTest, FinishingALinkingShaderByHandLearnsItsResult) {
  Shader::setLinkQuery(std::make_shared<NeverCompleteLinkQuery>());
  const auto good = make("ByHand", "data/plain.fs");
  const auto bad = make("ByHandBroken", "data/unlinkable.fs");
  ASSERT_TRUE(Shader::loadAndCompile(good.get(), false));
  // Counts as success for now, because a link still in progress has no result yet, even though
  // this one will fail.
  ASSERT_TRUE(Shader::loadAndCompile(bad.get(), false));
  // Finishing by hand reads the link result although the query still reports the program as
  // running. The return value means the shader was taken off the list, not that it linked: the bad
  // one returns true and has failed.
  EXPECT_TRUE(good->compilingFinished());
  EXPECT_TRUE(bad->compilingFinished());
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);
  EXPECT_TRUE(good->isReady());
  EXPECT_TRUE(bad->hasFailed());
  EXPECT_FALSE(bad->isReady());
}

TEST_F(ShaderGLTest, DestroyingALinkingShaderLeavesTheList) {
  Shader::setLinkQuery(std::make_shared<NeverCompleteLinkQuery>());
  auto shader = make("Doomed", "data/plain.fs");
  ASSERT_TRUE(Shader::loadAndCompile(shader.get(), false));
  ASSERT_EQ(Shader::getCompilingShaderCount(), 1u);
  // The destructor must take the shader off the list, or the next poll would work on an object
  // that no longer exists.
  shader.reset();
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);
  EXPECT_EQ(Shader::updateCompilingShaders(), 0u);
}

TEST_F(ShaderGLTest, WaitIsBoundedWhenCompletionIsNeverReported) {
  Shader::setLinkQuery(std::make_shared<NeverCompleteLinkQuery>());
  const auto good = make("Stuck", "data/plain.fs");
  ASSERT_TRUE(Shader::loadAndCompile(good.get(), false));
  kalvo::test::LogCapture capture;
  // The query never agrees, so the wait ends at its limit, logs a warning and takes the result
  // from the driver instead of leaving the shader in Linking.
  good->waitUntilCompiled(std::chrono::milliseconds(20));
  EXPECT_TRUE(capture.contains(Level::Warning, "Link did not report completion within 20 ms")) << capture.text();
  EXPECT_EQ(good->getBuildStatus(), ShaderBuildStatus::Linked) << "read from GL_LINK_STATUS";
  EXPECT_EQ(Shader::updateCompilingShaders(), 0u) << "a link with a known result leaves the list";
  EXPECT_TRUE(good->isReady());

  // The same path with a program that cannot link: the timeout alone is not the failure, the
  // driver's link status is.
  const auto bad = make("StuckBroken", "data/unlinkable.fs");
  ASSERT_TRUE(Shader::loadAndCompile(bad.get(), false));
  bad->waitUntilCompiled(std::chrono::milliseconds(5));
  EXPECT_TRUE(bad->hasFailed());
  EXPECT_EQ(Shader::updateCompilingShaders(), 0u);
  EXPECT_FALSE(bad->isReady());
}

TEST_F(ShaderGLTest, UseWithoutProgram) {
  // Constructed but never built. Each call has to cope without a program: use warns, isCompiling
  // answers false with a warning, and a null shader is refused.
  Shader shader("Empty");
  kalvo::test::LogCapture capture;
  shader.use();
  EXPECT_TRUE(capture.contains(Level::Warning, "Shader has no OpenGL program " + shader.toString()));
  EXPECT_FALSE(shader.isCompiling());
  EXPECT_TRUE(capture.contains(Level::Warning, "Checking if finished compiling on a shader without program. "));
  EXPECT_FALSE(Shader::loadAndCompile(nullptr, false));
}

TEST_F(ShaderGLTest, GeometryAndTessellationStages) {
  write("data/pass.vs", "layout(location = 0) in vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n");
  write("data/pass.tcs",
        "layout(vertices = 3) out;\n"
        "void main() {\n"
        "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
        "  gl_TessLevelInner[0] = 1.0;\n"
        "  gl_TessLevelOuter[0] = 1.0; gl_TessLevelOuter[1] = 1.0; gl_TessLevelOuter[2] = 1.0;\n"
        "}\n");
  write("data/pass.tes",
        "layout(triangles) in;\n"
        "void main() { gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position"
        " + gl_TessCoord.z * gl_in[2].gl_Position; }\n");
  write("data/pass.gs",
        "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
        "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } }\n");
  // The files are given in the order vertex, fragment, geometry, tessellation control,
  // tessellation evaluation, compute. An empty name means the stage is not wanted, unlike a named
  // file that cannot be loaded.
  const auto shader =
      Shader::create("Tess", {"data/pass.vs", "data/plain.fs", "data/pass.gs", "data/pass.tcs", "data/pass.tes", ""},
                     {}, {});
  ASSERT_TRUE(Shader::loadAndCompile(shader.get(), true));
  EXPECT_TRUE(shader->hasTessellation());
  GLint attached = 0;
  glGetProgramiv(shader->getProgram(), GL_ATTACHED_SHADERS, &attached);
  // One attached shader for each of the five named stages; the empty compute slot adds none.
  EXPECT_EQ(attached, 5);

  write("data/fill.cs",
        "layout(local_size_x = 1) in;\nlayout(std430, binding = 0) buffer Out { float v[]; };\n"
        "void main() { v[0] = 1.0; }\n");
  // Compute stands alone in its program. The five empty slots before it must not be taken for
  // missing sources.
  auto compute = Shader::create("Compute", {"", "", "", "", "", "data/fill.cs"}, {}, {});
  ASSERT_TRUE(Shader::loadAndCompile(compute.get(), true));
}

}  // namespace
}  // namespace quillo::gl
