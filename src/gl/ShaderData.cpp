/*
 * Stores the per-stage file names, sources and change flags that a build works from. Three private
 * selectors turn a GL shader type into a pointer to the matching member, and the accessors taking
 * a stage go through them. A type that names no stage gives a null pointer, which the accessors
 * turn into an empty string, false or no action. A new stage has to be added to every selector and
 * also to the functions that list the members by hand.
 */
#include "gl/ShaderData.h"

namespace quillo::gl {

const char* getStageShortName(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER:
      return "VS";
    case GL_FRAGMENT_SHADER:
      return "FS";
    case GL_GEOMETRY_SHADER:
      return "GS";
    case GL_TESS_CONTROL_SHADER:
      return "TCS";
    case GL_TESS_EVALUATION_SHADER:
      return "TES";
    case GL_COMPUTE_SHADER:
      return "CS";
    default:
      return "";
  }
}

std::string* ShaderData::fileField(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER:
      return &vertexFile;
    case GL_FRAGMENT_SHADER:
      return &fragmentFile;
    case GL_GEOMETRY_SHADER:
      return &geometryFile;
    case GL_TESS_CONTROL_SHADER:
      return &tessControlFile;
    case GL_TESS_EVALUATION_SHADER:
      return &tessEvaluationFile;
    case GL_COMPUTE_SHADER:
      return &computeFile;
    default:
      return nullptr;
  }
}

std::string* ShaderData::sourceField(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER:
      return &vertexSource;
    case GL_FRAGMENT_SHADER:
      return &fragmentSource;
    case GL_GEOMETRY_SHADER:
      return &geometrySource;
    case GL_TESS_CONTROL_SHADER:
      return &tessControlSource;
    case GL_TESS_EVALUATION_SHADER:
      return &tessEvaluationSource;
    case GL_COMPUTE_SHADER:
      return &computeSource;
    default:
      return nullptr;
  }
}

// Has to cover the same stages as sourceField(), because setSource() checks only that pointer
// before it writes through this one.
bool* ShaderData::changedField(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER:
      return &vertexChanged;
    case GL_FRAGMENT_SHADER:
      return &fragmentChanged;
    case GL_GEOMETRY_SHADER:
      return &geometryChanged;
    case GL_TESS_CONTROL_SHADER:
      return &tessControlChanged;
    case GL_TESS_EVALUATION_SHADER:
      return &tessEvaluationChanged;
    case GL_COMPUTE_SHADER:
      return &computeChanged;
    default:
      return nullptr;
  }
}

// The const_cast lets one selector serve const and non-const callers; the member is only read and
// then copied.
std::string ShaderData::getSource(GLenum stage) const {
  const std::string* field = const_cast<ShaderData*>(this)->sourceField(stage);
  return field != nullptr ? *field : std::string();
}

// The comparison is with the stored text, not with the last compiled one. Going from "a" to "b"
// and back to "a" therefore leaves the stage marked as changed.
bool ShaderData::setSource(GLenum stage, const std::string& text) {
  std::string* field = sourceField(stage);
  if (field == nullptr) {
    return false;
  }
  if (*field != text) {
    *field = text;
    *changedField(stage) = true;
  }
  return true;
}

void ShaderData::clearSourceChanged(GLenum stage) {
  if (bool* changed = changedField(stage)) {
    *changed = false;
  }
}

bool ShaderData::isSourceChanged(GLenum stage) const {
  const bool* changed = const_cast<ShaderData*>(this)->changedField(stage);
  return changed != nullptr && *changed;
}

// Lists the flags by hand; one left out would let a build be skipped although its source is new.
bool ShaderData::hasChangedSources() const {
  return vertexChanged || fragmentChanged || geometryChanged || tessControlChanged || tessEvaluationChanged ||
         computeChanged;
}

std::string ShaderData::getFile(GLenum stage) const {
  const std::string* field = const_cast<ShaderData*>(this)->fileField(stage);
  return field != nullptr ? *field : std::string();
}

// Changes the name alone. The stored source and its change flag stay as they are until new text is
// set.
void ShaderData::setFile(GLenum stage, const std::string& file) {
  if (std::string* field = fileField(stage)) {
    *field = file;
  }
}

// Replaces all six names, so an empty one in files clears that stage's name.
void ShaderData::setFiles(const ShaderFiles& files) {
  vertexFile = files.vertexFile;
  fragmentFile = files.fragmentFile;
  geometryFile = files.geometryFile;
  tessControlFile = files.tessControlFile;
  tessEvaluationFile = files.tessEvaluationFile;
  computeFile = files.computeFile;
}

ShaderFiles ShaderData::getFiles() const {
  // Filled by position, so the order must match the declaration of ShaderFiles. All members are
  // strings, and a swapped pair would still compile.
  return {vertexFile, fragmentFile, geometryFile, tessControlFile, tessEvaluationFile, computeFile};
}

void ShaderData::writeFileList(std::ostream& out) const {
  const auto line = [&out](const char* label, const std::string& file) {
    out << label << (file.empty() ? std::string("Empty") : file) << '\n';
  };
  // Tessellation and geometry come before fragment here, unlike in kShaderStages.
  line("Vertex Shader file: ", vertexFile);
  line("Tessellation Control Shader file: ", tessControlFile);
  line("Tessellation Evaluation Shader file: ", tessEvaluationFile);
  line("Geometry Shader file: ", geometryFile);
  line("Fragment Shader file: ", fragmentFile);
  line("Compute Shader file: ", computeFile);
}

}  // namespace quillo::gl
