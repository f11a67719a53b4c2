/*
 * Compiles real programs in a GL context to check how a FeaturedShader derives named variants from
 * one base shader. The fixture writes two source files, builds the base with VALUE=1 and hands it
 * over as a raw pointer; getShader then combines the base definitions with those of the feature.
 * The tests read the chosen value back from the linked program through the "marker" uniform. They
 * take a "Creating shader" log message as the sign of a build and its absence as the sign that a
 * stored result was used.
 */
#include "gl/FeaturedShader.h"

#include <gtest/gtest.h>

#include "detail/TempDataRoot.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

// "marker" exists as a uniform exactly when VALUE is 2, so the program shows which value compiled.
constexpr const char* kFragment =
    "layout(location = 0) out vec4 colour;\n"
    "#if VALUE == 2\n"
    "uniform float marker;\n"
    "#else\n"
    "const float marker = 0.0;\n"
    "#endif\n"
    "#ifdef BREAK_IT\n"
    "  this does not compile\n"
    "#endif\n"
    "void main() { colour = vec4(marker); }\n";

class FeaturedShaderGLTest : public kalvo::test::GlTestContext {
protected:
  // The context must exist before the base compiles, and both files must be written before
  // createFromFiles reads them by their relative paths.
  void SetUp() override {
    GlTestContext::SetUp();
    m_files = std::make_unique<test::TempDataRoot>("kalvo-featured");
    m_files->write("data/light.vs",
                   "layout(location = 0) in vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n");
    m_files->write("data/light.fs", kFragment);
    // With VALUE=1 the base has no "marker" uniform, so a variant that has one must have got the 2
    // from a feature or from a later change to the base.
    m_base = Shader::createFromFiles("Point Light Shader", "data/light.vs", "data/light.fs", {{"VALUE", "1"}}, {});
    m_featured.setBaseShader(m_base.get());
  }
  void TearDown() override {
    // Variants go first because m_featured holds a pointer to the base that the next line
    // destroys. All GL objects are released before the parent TearDown, while the context is still
    // there to delete them.
    m_featured.clearVariants();
    m_base.reset();
    m_files.reset();
    GlTestContext::TearDown();
  }
  // A location of -1 means no active uniform of that name. The shader writes marker to its output,
  // so the linker cannot drop it when it is declared as a uniform.
  static bool compiledWithTwo(const Shader* shader) {
    return glGetUniformLocation(shader->getProgram(), "marker") >= 0;
  }

  std::unique_ptr<test::TempDataRoot> m_files;
  std::unique_ptr<Shader> m_base;
  FeaturedShader m_featured;
};

TEST_F(FeaturedShaderGLTest, VariantIsBuiltOnceAndReused) {
  kalvo::test::LogCapture capture;
  Shader* variant = m_featured.getShader("PlanarShadows");
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->getName(), "Point Light Shader : PlanarShadows");
  EXPECT_TRUE(variant->isReady());
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);
  EXPECT_TRUE(capture.contains(Level::Debug, "Creating shader Point Light Shader : PlanarShadows"));

  capture.clear();
  // Comparing pointers proves reuse: the second call hands back the same object, not an equal new
  // one.
  EXPECT_EQ(m_featured.getShader("PlanarShadows"), variant);
  EXPECT_FALSE(capture.contains("Creating shader")) << capture.text();
}

TEST_F(FeaturedShaderGLTest, UndeclaredFeatureUsesTheBaseDefinitions) {
  Shader* variant = m_featured.getShader("Plain");
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->getMacroDefinitions(), (MacroDefinitions{{"VALUE", "1"}}));
  EXPECT_FALSE(compiledWithTwo(variant));
  EXPECT_TRUE(m_featured.featureMacros("Plain").empty()) << "the feature now exists, without definitions";
}

// A feature defined on first use: the maker's definitions build the variant; a feature that has
// definitions keeps them and the maker is not asked.
TEST_F(FeaturedShaderGLTest, FeatureWithoutDefinitionsIsDefinedByTheMaker) {
  // Captured by reference, so the count shows how often getShader really asked for definitions.
  int calls = 0;
  const auto makeTwo = [&calls] {
    ++calls;
    return MacroDefinitions{{"VALUE", "2"}};
  };
  Shader* made = m_featured.getShader("Made", makeTwo);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(compiledWithTwo(made));
  EXPECT_EQ(m_featured.getShader("Made", makeTwo), made);
  EXPECT_EQ(calls, 1);

  // The value 3 differs from the maker's 2, so a missing marker uniform together with an unchanged
  // call count shows that the maker was passed over.
  m_featured.setFeature("Declared", {{"VALUE", "3"}});
  Shader* declared = m_featured.getShader("Declared", makeTwo);
  ASSERT_NE(declared, nullptr);
  EXPECT_FALSE(compiledWithTwo(declared));
  EXPECT_EQ(calls, 1);
}

TEST_F(FeaturedShaderGLTest, FeatureValueWinsAndChangesRebuildOnlyThatFeature) {
  m_featured.setFeature("Two", {{"VALUE", "2"}});
  Shader* two = m_featured.getShader("Two");
  Shader* plain = m_featured.getShader("Plain");
  ASSERT_NE(two, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(compiledWithTwo(two));
  EXPECT_FALSE(compiledWithTwo(plain));

  // The value is changed through the returned reference, with no further call to announce it. The
  // next getShader has to notice the difference by itself, and the old pointer in two is not used
  // again.
  m_featured.featureMacro("Two", "VALUE") = "3";
  kalvo::test::LogCapture capture;
  Shader* three = m_featured.getShader("Two");
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(capture.contains(Level::Debug, "Creating shader Point Light Shader : Two"));
  EXPECT_FALSE(compiledWithTwo(three));
  EXPECT_EQ(m_featured.getShader("Plain"), plain);

  capture.clear();
  // Plain has no VALUE of its own and so inherits the new 2 from the base. Its stored variant was
  // built with 1 and must be replaced.
  m_base->setMacroDefinitions({{"VALUE", "2"}});
  Shader* rebuilt = m_featured.getShader("Plain");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(capture.contains(Level::Debug, "Creating shader Point Light Shader : Plain")) << "the base changed";
  EXPECT_TRUE(compiledWithTwo(rebuilt));
}

TEST_F(FeaturedShaderGLTest, AddFeatureMacrosKeepsValues) {
  m_featured.setFeature("F", {{"A", "1"}});
  // A exists already and keeps "1"; B is new and starts with an empty value.
  m_featured.addFeatureMacros("F", {"A", "B"});
  EXPECT_EQ(m_featured.featureMacros("F"), (MacroDefinitions{{"A", "1"}, {"B", ""}}));
}

TEST_F(FeaturedShaderGLTest, BrokenVariantIsNotReturned) {
  // An empty value is enough, because the source tests BREAK_IT with #ifdef.
  m_featured.setFeature("Broken", {{"BREAK_IT", ""}});
  kalvo::test::LogCapture capture;
  EXPECT_EQ(m_featured.getShader("Broken"), nullptr);
  EXPECT_TRUE(capture.contains(Level::Warning, "Unable to compile featured shader")) << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "Fragment Shader Compilation failed: data/light.fs"));
  EXPECT_EQ(Shader::getCompilingShaderCount(), 0u);

  capture.clear();
  // The failure is remembered as well: asking again gives null without a second compile.
  EXPECT_EQ(m_featured.getShader("Broken"), nullptr);
  EXPECT_FALSE(capture.contains("Creating shader")) << "the same inputs are not built again";

  // setFeature replaces the whole set. If BREAK_IT were merged and kept, this variant would fail
  // again.
  m_featured.setFeature("Broken", {{"VALUE", "2"}});
  Shader* repaired = m_featured.getShader("Broken");
  ASSERT_NE(repaired, nullptr);
  EXPECT_TRUE(compiledWithTwo(repaired));
}

TEST_F(FeaturedShaderGLTest, VariantKeepsTheBaseExtensions) {
  // Added to the base data after the base was compiled, so the variant has to take the extensions
  // from the current data. With "require" the variant links only on a driver that supports the
  // extension.
  m_base->getData()->extensions["GL_ARB_shader_draw_parameters"] = "require";
  Shader* variant = m_featured.getShader("Ext");
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->getData()->extensions, m_base->getData()->extensions);
}

TEST_F(FeaturedShaderGLTest, NoBaseShaderGivesNone) {
  FeaturedShader empty;
  kalvo::test::LogCapture capture;
  EXPECT_EQ(empty.getShader("Any"), nullptr);
  EXPECT_TRUE(capture.messages().empty()) << capture.text();

  // A variant is built first, so the null result below shows that a stored variant is not handed
  // out once the base is gone.
  ASSERT_NE(m_featured.getShader("Gone"), nullptr);
  m_featured.setBaseShader(nullptr);
  EXPECT_EQ(m_featured.getShader("Gone"), nullptr);
}

}  // namespace
}  // namespace quillo::gl
