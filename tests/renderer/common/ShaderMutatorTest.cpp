/*
 * Checks how the shader mutators write one macro definition into a group of shaders, at
 * construction and again at each switch. The tests need no GL context, since they only inspect
 * definitions and never compile. Shaders are passed as raw pointers and stay owned by the test,
 * which declares them first so that they outlive the mutators.
 */
#include "renderer/common/ShaderMutator.h"

#include <gtest/gtest.h>

#include "gl/FeaturedShader.h"
#include "gl/Shader.h"

namespace pryden {
namespace {

using quillo::gl::Shader;

// KEEP is an unrelated definition, there to show that a mutator leaves the others alone.
std::unique_ptr<Shader> makeShader(const std::string& name) {
  return Shader::createFromFiles(name, "data/fullscreen.vs", "data/basicTexture.fs", {{"KEEP", "1"}}, {});
}

std::string definition(const Shader& shader, const std::string& name) {
  const auto definitions = shader.getMacroDefinitions();
  const auto entry = definitions.find(name);
  // A marker that cannot be mistaken for a real value keeps "never written" apart from "0".
  return entry != definitions.end() ? entry->second : "<absent>";
}

// The two mutators differ only in their definition and its value at construction.
TEST(ShaderMutatorTest, ConstructionWritesTheInitialValue) {
  auto a = makeShader("a");
  auto b = makeShader("b");
  // The null entry is skipped, so three list entries register two shaders.
  const ReverseZShaderMutator reverseZ({a.get(), nullptr, b.get()});
  const CompressedNormalsShaderMutator compressed({a.get()});
  EXPECT_EQ(definition(*a, "PRYD_REVERSE_ZBUFFER"), "1");
  EXPECT_EQ(definition(*b, "PRYD_REVERSE_ZBUFFER"), "1");
  EXPECT_EQ(definition(*a, "PRYD_COMPRESSED_NORMALS"), "0");
  EXPECT_EQ(definition(*b, "PRYD_COMPRESSED_NORMALS"), "<absent>");
  EXPECT_EQ(definition(*a, "KEEP"), "1");
  EXPECT_EQ(reverseZ.getShaderCount(), 2u);
  EXPECT_EQ(reverseZ.getDefinitionName(), "PRYD_REVERSE_ZBUFFER");
  EXPECT_EQ(compressed.getDefinitionName(), "PRYD_COMPRESSED_NORMALS");
}

TEST(ShaderMutatorTest, SwitchingWritesOneOrZeroAndCompilesNothing) {
  auto a = makeShader("a");
  ReverseZShaderMutator reverseZ({a.get()});
  CompressedNormalsShaderMutator compressed({a.get()});
  // Repeated values cover a switch to the current state as well as real changes. Reverse Z starts
  // at 1 and compressed normals at 0, so the first false changes only the former.
  for (const bool value : {false, false, true, true, false}) {
    reverseZ.setEnabled(value);
    compressed.setCompressedNormals(value);
    EXPECT_EQ(definition(*a, "PRYD_REVERSE_ZBUFFER"), value ? "1" : "0");
    EXPECT_EQ(definition(*a, "PRYD_COMPRESSED_NORMALS"), value ? "1" : "0");
    EXPECT_EQ(reverseZ.getDefinitionValue(), value ? "1" : "0");
  }
  // Program 0 means nothing was built; switching leaves the shader marked for a rebuild that
  // happens elsewhere.
  EXPECT_EQ(a->getProgram(), 0u);
  EXPECT_TRUE(a->needsRebuild());
}

TEST(ShaderMutatorTest, ShadersAreRegisteredOnceAndCopiedById) {
  auto a = makeShader("a");
  auto b = makeShader("b");
  const ReverseZShaderMutator reverseZ({a.get(), a.get(), b.get()});
  const CompressedNormalsShaderMutator compressed({b.get()});
  EXPECT_EQ(reverseZ.getShaderCount(), 2u);
  ShaderSet collected;
  reverseZ.copyShadersTo(collected);
  compressed.copyShadersTo(collected);
  // The set is keyed by shader id, so b, which both mutators hold, appears once and the total is
  // 2.
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected.at(a->getId()), a.get());
  EXPECT_EQ(collected.at(b->getId()), b.get());
}

TEST(ShaderMutatorTest, AnEmptyListAcceptsBothCalls) {
  auto mutator = makeCompressedNormalsShaderMutator({});
  mutator->setEnabled(true);
  mutator->setCompressedNormals(false);
  ShaderSet collected;
  mutator->copyShadersTo(collected);
  EXPECT_TRUE(collected.empty());
  // Both setters drive the same value and the later call wins, even with no shader to write to.
  EXPECT_EQ(mutator->getDefinitionValue(), "0");
}

// A featured shader's base gets the definition; its stale variants are dropped for a rebuild.
TEST(ShaderMutatorTest, FeaturedShadersGetTheDefinitionOnTheirBase) {
  auto base = makeShader("base");
  quillo::gl::FeaturedShader featured;
  featured.setBaseShader(base.get());
  // The plain shader list is empty, so the definition can reach the base only through the featured
  // shader.
  ReverseZShaderMutator reverseZ({}, {&featured});
  EXPECT_EQ(definition(*base, "PRYD_REVERSE_ZBUFFER"), "1");
  reverseZ.setEnabled(false);
  EXPECT_EQ(definition(*base, "PRYD_REVERSE_ZBUFFER"), "0");
  EXPECT_EQ(featured.getBaseShader(), base.get());
}

}  // namespace
}  // namespace pryden
