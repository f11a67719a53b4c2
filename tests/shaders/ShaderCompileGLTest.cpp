/*
 * Builds the programs listed by shaderRows() in the test GL context and checks, by querying each
 * linked program, that the names and layouts of its row are there. The parameterised test expands
 * one row into its variants and mutator values, then runs expectInterface twice on each result,
 * once for the row and once for the variant. A second test compiles nothing: it walks the data
 * folder and fails on a shader file that no row uses. Both take the source tree from
 * KALVO_TEST_DATA and put it in the process-wide data root, which they clear again afterwards.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "detail/ShaderTable.h"
#include "gl/Shader.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace kalvo::test {
namespace {

namespace fs = std::filesystem;
using quillo::gl::MacroDefinitions;
using quillo::gl::Shader;

// Empty when the variable is unset, so callers must check for that before they use the path.
fs::path sourceRoot() {
  const char* root = std::getenv("KALVO_TEST_DATA");
  return root != nullptr ? fs::path(root) : fs::path();
}

// Reads one integer property of a named resource. An inactive name gives -1, which no valid
// binding, offset or stride equals, so a missing name fails the same comparison as a wrong value.
GLint programResource(GLuint program, GLenum interface, const std::string& name, GLenum property) {
  const GLuint index = glGetProgramResourceIndex(program, interface, name.c_str());
  if (index == GL_INVALID_INDEX) {
    return -1;
  }
  GLint value = -1;
  glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
  return value;
}

void expectInterface(GLuint program, const ProgramExpectation& expected) {
  // A unit of -1 in the row asks only that the sampler is active. Any other unit is read back from
  // the program before anything is drawn, so it must already be set by then.
  for (const auto& [name, unit] : expected.samplers) {
    const GLint location = glGetUniformLocation(program, name.c_str());
    EXPECT_GE(location, 0) << "sampler " << name;
    if (location >= 0 && unit >= 0) {
      GLint value = -1;
      glGetUniformiv(program, location, &value);
      EXPECT_EQ(value, unit) << "unit of " << name;
    }
  }
  for (const auto& name : expected.uniforms) {
    EXPECT_GE(glGetUniformLocation(program, name.c_str()), 0) << "uniform " << name;
  }
  for (const auto& [name, location] : expected.attributes) {
    EXPECT_EQ(glGetAttribLocation(program, name.c_str()), location) << "attribute " << name;
  }
  for (const auto& [name, binding] : expected.storageBlocks) {
    EXPECT_EQ(programResource(program, GL_SHADER_STORAGE_BLOCK, name, GL_BUFFER_BINDING), binding)
        << "storage block " << name;
  }
  for (const auto& [name, offset] : expected.bufferOffsets) {
    EXPECT_EQ(programResource(program, GL_BUFFER_VARIABLE, name, GL_OFFSET), offset) << "offset of " << name;
  }
  for (const auto& [name, stride] : expected.arrayStrides) {
    EXPECT_EQ(programResource(program, GL_BUFFER_VARIABLE, name, GL_TOP_LEVEL_ARRAY_STRIDE), stride)
        << "array stride of " << name;
  }
  for (const auto& [name, binding] : expected.uniformBlocks) {
    EXPECT_EQ(programResource(program, GL_UNIFORM_BLOCK, name, GL_BUFFER_BINDING), binding) << "uniform block " << name;
  }
  for (const auto& [name, offset] : expected.blockOffsets) {
    EXPECT_EQ(programResource(program, GL_UNIFORM, name, GL_OFFSET), offset) << "offset of " << name;
  }
}

class ShaderCompileGLTest : public GlTestContext, public testing::WithParamInterface<ShaderRow> {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_FALSE(sourceRoot().empty()) << "KALVO_TEST_DATA names the source tree";
    quillo::data::setDataRoot(sourceRoot());
  }
  void TearDown() override {
    quillo::data::setDataRoot(std::nullopt);
    GlTestContext::TearDown();
  }
};

// Every variant of the program, with every value of the mutator definitions where they apply,
// compiles and links and exposes the names, units, locations, bindings and record layouts its
// users rely on.
TEST_P(ShaderCompileGLTest, CompilesLinksAndExposesItsInterface) {
  const ShaderRow& row = GetParam();
  std::vector<ShaderVariantRow> variants = row.variants;
  if (variants.empty()) {
    variants.push_back({"base", {}, {}});
  }
  // A mutated row loops over {0, 1} twice, which makes four programs per variant. Otherwise the
  // single -1 runs each loop once and neither mutator macro is added.
  const std::vector<int> mutatorValues = row.isMutated ? std::vector<int>{0, 1} : std::vector<int>{-1};
  for (const ShaderVariantRow& variant : variants) {
    for (const int reverseZ : mutatorValues) {
      for (const int compressedNormals : mutatorValues) {
        MacroDefinitions definitions = row.definitions;
        // insert keeps entries that are already there, so the row's value stays for a macro named
        // in both. The assignments below do overwrite.
        definitions.insert(variant.macros.begin(), variant.macros.end());
        if (reverseZ >= 0) {
          definitions["PRYD_REVERSE_ZBUFFER"] = std::to_string(reverseZ);
          definitions["PRYD_COMPRESSED_NORMALS"] = std::to_string(compressedNormals);
        }
        SCOPED_TRACE(row.name + " : " + variant.name + " reverse-Z " + std::to_string(reverseZ) +
                     " compressed normals " + std::to_string(compressedNormals));
        LogCapture capture;
        auto shader = Shader::create(row.name, row.files, definitions, {});
        // The assertion ends the whole row at the first program that fails to build, while
        // mismatches found by expectInterface are collected and the loops go on.
        ASSERT_TRUE(Shader::loadAndCompile(shader.get(), true)) << capture.text();
        ASSERT_TRUE(shader->isReady()) << capture.text();
        expectInterface(shader->getProgram(), row.expected);
        expectInterface(shader->getProgram(), variant.expected);
      }
    }
  }
}

// The id becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(DataFolder, ShaderCompileGLTest, testing::ValuesIn(shaderRows()),
                         [](const testing::TestParamInfo<ShaderRow>& info) { return info.param.id; });

// Compares the ending with its dot and in exact case. Files with other endings need no row.
bool isShaderFile(const fs::path& path) {
  static const std::set<std::string> extensions = {".vs", ".fs", ".gs", ".cs", ".es", ".comp", ".vert", ".frag"};
  return extensions.count(path.extension().string()) != 0;
}

// A shader file without a row would ship untested: each one must be a stage of some program above.
TEST(ShaderTableTest, EveryShaderFileOfTheDataFolderHasARow) {
  const fs::path root = sourceRoot();
  ASSERT_FALSE(root.empty());
  quillo::data::setDataRoot(root);
  std::set<fs::path> used;
  for (const ShaderRow& row : shaderRows()) {
    for (const std::string& file : {row.files.vertexFile, row.files.fragmentFile, row.files.geometryFile,
                                    row.files.tessControlFile, row.files.tessEvaluationFile, row.files.computeFile}) {
      if (!file.empty()) {
        const fs::path resolved = quillo::data::makeAbsoluteDataPath(file);
        EXPECT_TRUE(fs::exists(resolved)) << file;
        // Both sides pass through weakly_canonical, so one file spelled in two ways still compares
        // equal.
        used.insert(fs::weakly_canonical(resolved));
      }
    }
  }
  quillo::data::setDataRoot(std::nullopt);
  for (const auto& entry : fs::recursive_directory_iterator(root / "data")) {
    if (entry.is_regular_file() && isShaderFile(entry.path())) {
      EXPECT_TRUE(used.count(fs::weakly_canonical(entry.path())) != 0)
          << fs::relative(entry.path(), root) << " is not in the shader table";
    }
  }
}

}  // namespace
}  // namespace kalvo::test
