/*
 * Checks how a shared set of macro definitions reaches registered shaders. Shaders are registered
 * by id, directly or through a featured shader; apply() then copies the definitions to them, marks
 * those whose values changed for rebuilding and drops the compiled variants. Recompiling is a
 * separate step by the caller. The set holds plain pointers, so the tests keep the shaders alive
 * themselves.
 */
#include "gl/MacroDefinitionSet.h"

#include <gtest/gtest.h>

#include "detail/TempDataRoot.h"
#include "gl/FeaturedShader.h"
#include "gl/Shader.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

class MacroDefinitionSetGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    m_files = std::make_unique<test::TempDataRoot>("kalvo-macroset");
    m_files->write("data/a.vs", "layout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n");
    // The macro has no default in this source, so the shader compiles only when a definition
    // reaches it.
    m_files->write("data/a.fs", "layout(location = 0) out vec4 c;\nvoid main() { c = vec4(PRYD_REVERSE_ZBUFFER); }\n");
  }
  void TearDown() override {
    // The temporary files go first, in reverse order of SetUp.
    m_files.reset();
    GlTestContext::TearDown();
  }
  static std::unique_ptr<Shader> built(const std::string& name) {
    // Built with the value 0, so a later definition of 1 is a real change.
    auto shader = Shader::createFromFiles(name, "data/a.vs", "data/a.fs", {{"PRYD_REVERSE_ZBUFFER", "0"}}, {});
    EXPECT_TRUE(Shader::loadAndCompile(shader.get(), true));
    return shader;
  }
  std::unique_ptr<test::TempDataRoot> m_files;
};

TEST_F(MacroDefinitionSetGLTest, ApplyMarksShadersAndDropsVariants) {
  const auto plain = built("Plain");
  const auto base = built("Base");
  FeaturedShader featured;
  featured.setBaseShader(base.get());
  // Created before apply() so that there is a variant to drop. The pointer is not used again after
  // that.
  Shader* variant = featured.getShader("F");
  ASSERT_NE(variant, nullptr);

  MacroDefinitionSet set;
  set.addShader(plain.get());
  // Registering the featured shader is enough to reach its base: base is never added by itself,
  // yet it is marked below.
  set.addFeaturedShader(&featured);
  set.setDefinition("PRYD_REVERSE_ZBUFFER", "1");
  set.apply();
  EXPECT_TRUE(plain->needsRebuild());
  EXPECT_TRUE(base->needsRebuild());
  EXPECT_EQ(plain->getMacroDefinitions().at("PRYD_REVERSE_ZBUFFER"), "1");
  // Compiling clears the rebuild mark, without which the second apply() could not show that equal
  // values leave it unset.
  ASSERT_TRUE(Shader::loadAndCompile(plain.get(), true));
  ASSERT_TRUE(Shader::loadAndCompile(base.get(), true));

  kalvo::test::LogCapture capture;
  Shader* rebuilt = featured.getShader("F");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(capture.contains(Level::Debug, "Creating shader Base : F"));
  EXPECT_EQ(rebuilt->getMacroDefinitions().at("PRYD_REVERSE_ZBUFFER"), "1");

  capture.clear();
  set.apply();
  EXPECT_FALSE(plain->needsRebuild()) << "the same values mark nothing";
  EXPECT_FALSE(base->needsRebuild());
  ASSERT_NE(featured.getShader("F"), nullptr);
  EXPECT_TRUE(capture.contains(Level::Debug, "Creating shader Base : F")) << "variants are dropped all the same";
}

TEST_F(MacroDefinitionSetGLTest, RegistrationsAreKeyedById) {
  const auto first = built("First");
  const auto second = built("Second");
  // Sharing an id makes the second registration replace the first.
  second->setId(first->getId());
  MacroDefinitionSet set;
  set.addShader(nullptr);
  set.addShader(first.get());
  set.addShader(second.get());
  ASSERT_EQ(set.shaders.size(), 1u);
  set.setDefinition("EXTRA", "");
  set.apply();
  EXPECT_EQ(second->getMacroDefinitions().count("EXTRA"), 1u) << "the later registration receives the definitions";
  EXPECT_EQ(first->getMacroDefinitions().count("EXTRA"), 0u);
  EXPECT_FALSE(first->needsRebuild());

  FeaturedShader withoutBase;
  set.addFeaturedShader(&withoutBase);
  set.addFeaturedShader(nullptr);
  EXPECT_TRUE(set.featuredShaders.empty());

  const auto third = built("Third");
  // The first id is preset to a different shader. The copy skips that id and adds the third
  // shader's own, which gives two entries.
  std::map<data::Identifier, Shader*> target{{first->getId(), third.get()}};
  set.addShader(third.get());
  set.copyShadersTo(target);
  EXPECT_EQ(target.size(), 2u);
  EXPECT_EQ(target.at(first->getId()), third.get()) << "an id already present keeps its entry";

  set.clearRegistrations();
  EXPECT_TRUE(set.shaders.empty());
  // An empty value and an undefined name both read as "", so hasDefinition() is needed to tell
  // them apart. Definitions survive clearing the registrations.
  EXPECT_EQ(set.getDefinition("EXTRA"), "");
  EXPECT_TRUE(set.hasDefinition("EXTRA"));
  EXPECT_EQ(set.getDefinition("UNDEFINED"), "");
  EXPECT_FALSE(set.hasDefinition("UNDEFINED")) << "reading creates nothing";
}

}  // namespace
}  // namespace quillo::gl
