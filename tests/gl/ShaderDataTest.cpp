/*
 * Checks the plain data behind a shader, with no GL context: file name, source text and a changed
 * flag for each of six stages. Setting a source raises the stage's flag only if the text differs,
 * and the flag stays up until it is cleared. That flag is how a build learns which stages are
 * pending. Enums that name no stage must leave the data alone.
 */
#include "gl/ShaderData.h"

#include <sstream>

#include <gtest/gtest.h>

namespace quillo::gl {
namespace {

TEST(ShaderDataTest, SetSourceMarksOnlyRealChanges) {
  ShaderData data;
  EXPECT_FALSE(data.hasChangedSources());
  EXPECT_TRUE(data.setSource(GL_FRAGMENT_SHADER, "void main() {}\n"));
  EXPECT_TRUE(data.fragmentChanged);
  EXPECT_EQ(data.getSource(GL_FRAGMENT_SHADER), "void main() {}\n");

  data.clearSourceChanged(GL_FRAGMENT_SHADER);
  EXPECT_FALSE(data.hasChangedSources());
  // The return value tells whether the stage is known, not whether the text changed: it is true
  // here while the flag stays down.
  EXPECT_TRUE(data.setSource(GL_FRAGMENT_SHADER, "void main() {}\n"));
  EXPECT_FALSE(data.fragmentChanged) << "the same bytes are no change";
  // One added space is enough, since the comparison is of bytes and not of meaning.
  EXPECT_TRUE(data.setSource(GL_FRAGMENT_SHADER, "void main() {} \n"));
  EXPECT_TRUE(data.fragmentChanged);
}

TEST(ShaderDataTest, EveryStageHasItsOwnFields) {
  // Pointers to members tie each enum to its own fields, so a switch case that writes to a
  // neighbouring stage fails for that row.
  const struct {
    GLenum stage;
    std::string ShaderData::*file;
    std::string ShaderData::*source;
    bool ShaderData::*changed;
    const char* shortName;
  } stages[] = {
      {GL_VERTEX_SHADER, &ShaderData::vertexFile, &ShaderData::vertexSource, &ShaderData::vertexChanged, "VS"},
      {GL_FRAGMENT_SHADER, &ShaderData::fragmentFile, &ShaderData::fragmentSource, &ShaderData::fragmentChanged, "FS"},
      {GL_GEOMETRY_SHADER, &ShaderData::geometryFile, &ShaderData::geometrySource, &ShaderData::geometryChanged, "GS"},
      {GL_TESS_CONTROL_SHADER, &ShaderData::tessControlFile, &ShaderData::tessControlSource,
       &ShaderData::tessControlChanged, "TCS"},
      {GL_TESS_EVALUATION_SHADER, &ShaderData::tessEvaluationFile, &ShaderData::tessEvaluationSource,
       &ShaderData::tessEvaluationChanged, "TES"},
      {GL_COMPUTE_SHADER, &ShaderData::computeFile, &ShaderData::computeSource, &ShaderData::computeChanged, "CS"},
  };
  for (const auto& s : stages) {
    SCOPED_TRACE(s.shortName);
    ShaderData data;
    data.setFile(s.stage, "file");
    EXPECT_TRUE(data.setSource(s.stage, "text"));
    EXPECT_EQ(data.*(s.file), "file");
    EXPECT_EQ(data.*(s.source), "text");
    EXPECT_TRUE(data.*(s.changed));
    EXPECT_TRUE(data.isSourceChanged(s.stage));
    EXPECT_STREQ(getStageShortName(s.stage), s.shortName);
    data.clearSourceChanged(s.stage);
    // Looks at all stages at once, so it also shows that setSource raised no flag other than the
    // one just cleared.
    EXPECT_FALSE(data.hasChangedSources());
  }
}

TEST(ShaderDataTest, UnknownStageChangesNothing) {
  ShaderData data;
  // Raised beforehand so that clearing an unknown stage would be noticed if it touched this flag.
  data.vertexChanged = true;
  EXPECT_FALSE(data.setSource(GL_TEXTURE_2D, "text"));
  data.clearSourceChanged(GL_TEXTURE_2D);
  data.setFile(GL_TEXTURE_2D, "x");
  EXPECT_TRUE(data.vertexChanged);
  EXPECT_EQ(data.getSource(GL_TEXTURE_2D), "");
  EXPECT_EQ(data.getFile(GL_TEXTURE_2D), "");
  EXPECT_STREQ(getStageShortName(GL_TEXTURE_2D), "");
}

TEST(ShaderDataTest, FileListOrderAndEmptyStages) {
  ShaderData data;
  // Names go in with the fragment file second, but the listing follows pipeline order and prints
  // it fifth. Stages without a name still get a line, marked Empty.
  data.setFiles({"data/a.vs", "data/a.fs", "", "", "", ""});
  std::ostringstream out;
  data.writeFileList(out);
  EXPECT_EQ(out.str(),
            "Vertex Shader file: data/a.vs\n"
            "Tessellation Control Shader file: Empty\n"
            "Tessellation Evaluation Shader file: Empty\n"
            "Geometry Shader file: Empty\n"
            "Fragment Shader file: data/a.fs\n"
            "Compute Shader file: Empty\n");
}

}  // namespace
}  // namespace quillo::gl
