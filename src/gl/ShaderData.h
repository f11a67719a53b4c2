#pragma once

#include <array>
#include <map>
#include <ostream>
#include <string>

#include "gl/GL.h"

namespace quillo::gl {

// Macro name to value (an empty value defines the name alone), ordered byte-wise by name.
using MacroDefinitions = std::map<std::string, std::string>;
// GLSL extension name to behaviour ("enable", "require", ...), ordered by name.
using ShaderExtensions = std::map<std::string, std::string>;

// The stages in the order they are loaded and compiled.
inline constexpr std::array<GLenum, 6> kShaderStages = {GL_VERTEX_SHADER,       GL_FRAGMENT_SHADER,
                                                        GL_GEOMETRY_SHADER,     GL_TESS_CONTROL_SHADER,
                                                        GL_TESS_EVALUATION_SHADER, GL_COMPUTE_SHADER};

// "VS", "FS", "GS", "TCS", "TES", "CS"; empty for a type that names no stage.
const char* getStageShortName(GLenum stage);

// Stage file names relative to the data root; an empty name leaves the stage unused.
struct ShaderFiles {
  std::string vertexFile;
  std::string fragmentFile;
  std::string geometryFile;
  std::string tessControlFile;
  std::string tessEvaluationFile;
  std::string computeFile;
};

// Everything a shader is made of before it becomes GL objects. A plain copyable record; stages
// are addressed by their GL shader type.
struct ShaderData {
  std::string vertexFile;
  std::string fragmentFile;
  std::string geometryFile;
  std::string tessControlFile;
  std::string tessEvaluationFile;
  std::string computeFile;

  MacroDefinitions macroDefinitions;
  ShaderExtensions extensions;

  // The stage's source changed since that stage last compiled successfully.
  bool vertexChanged = false;
  bool fragmentChanged = false;
  bool geometryChanged = false;
  bool tessControlChanged = false;
  bool tessEvaluationChanged = false;
  bool computeChanged = false;

  // Preprocessed stage sources.
  std::string vertexSource;
  std::string fragmentSource;
  std::string geometrySource;
  std::string tessControlSource;
  std::string tessEvaluationSource;
  std::string computeSource;

  // Empty for a type that names no stage.
  std::string getSource(GLenum stage) const;
  // Stores the text and marks the stage changed, unless it equals the stored source byte for byte.
  // Returns false for a type that names no stage.
  bool setSource(GLenum stage, const std::string& text);
  void clearSourceChanged(GLenum stage);
  bool isSourceChanged(GLenum stage) const;
  bool hasChangedSources() const;

  std::string getFile(GLenum stage) const;
  void setFile(GLenum stage, const std::string& file);
  void setFiles(const ShaderFiles& files);
  ShaderFiles getFiles() const;

  // Six labelled lines, "Empty" for unused stages.
  void writeFileList(std::ostream& out) const;

private:
  std::string* fileField(GLenum stage);
  std::string* sourceField(GLenum stage);
  bool* changedField(GLenum stage);
};

}  // namespace quillo::gl
