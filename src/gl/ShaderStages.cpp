/*
 * Compiles the stages of a shader, attaches them to a GL program and keeps the process-wide
 * extension list that goes into their prologues. The two-argument compileShader walks the stages
 * and hands each source to the five-argument one, which puts buildPrologue's text in front,
 * compiles and attaches. Success clears the stage's changed flag; a failed compile leaves the flag
 * alone and logs a listing made by ShaderErrorReport. Linking is not done here, and a change to
 * the extension list reaches only stages compiled afterwards.
 */
#include <algorithm>
#include <sstream>

#include "gl/Shader.h"
#include "gl/ShaderErrorReport.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Changed at renderer set-up and clean-up only, on the render thread.
std::vector<ShaderExtensionDirective>& globalExtensions() {
  static std::vector<ShaderExtensionDirective> list;
  return list;
}

// GL reports the length with the terminating null but returns the written count without it, so the
// string is cut to that count: a reported 42 gives at most 41 characters. A length of zero gives
// an empty string without fetching anything.
std::string readInfoLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) {
    return {};
  }
  std::string log(static_cast<std::size_t>(length) + 1, '\0');
  GLsizei written = 0;
  glGetShaderInfoLog(shader, length + 1, &written, log.data());
  log.resize(static_cast<std::size_t>(std::max<GLsizei>(written, 0)));
  return log;
}

}  // namespace

std::string Shader::getStageName(GLenum type) {
  switch (type) {
    case GL_VERTEX_SHADER:
      return "Vertex";
    case GL_FRAGMENT_SHADER:
      return "Fragment";
    case GL_GEOMETRY_SHADER:
      return "Geometry";
    case GL_TESS_CONTROL_SHADER:
      return "Tesselation Control";
    case GL_TESS_EVALUATION_SHADER:
      return "Tesselation Evaluation";
    case GL_COMPUTE_SHADER:
      return "Compute";
    default:
      return {};
  }
}

// Entries are matched by name alone: adding a listed name again returns false and leaves its
// require and enabled values as they were.
bool Shader::addGlobalExtension(const ShaderExtensionDirective& directive) {
  auto& list = globalExtensions();
  const bool isListed = std::any_of(list.begin(), list.end(),
                                    [&](const ShaderExtensionDirective& entry) { return entry.name == directive.name; });
  if (isListed) {
    return false;
  }
  list.push_back(directive);
  return true;
}

bool Shader::removeGlobalExtension(const std::string& name) {
  auto& list = globalExtensions();
  const auto entry = std::find_if(list.begin(), list.end(),
                                  [&](const ShaderExtensionDirective& candidate) { return candidate.name == name; });
  if (entry == list.end()) {
    return false;
  }
  list.erase(entry);
  return true;
}

// Returns a copy, so editing the result does not change the list used for prologues.
std::vector<ShaderExtensionDirective> Shader::getGlobalExtensions() {
  return globalExtensions();
}

// GLSL allows only comments and blank space before #version, so the file banner may precede it,
// while #extension lines have to come ahead of ordinary code. A macro with an empty value becomes
// a bare "#define NAME".
std::string Shader::buildPrologue(const std::string& fileName, const ShaderData& data) {
  const std::string bar = "//" + std::string(80, '-') + "\n";
  std::string text = bar + "// SHADER-FILE: " + fileName + "\n" + bar + "#version 450 core\n";
  for (const auto& [name, behaviour] : data.extensions) {
    text += "#extension " + name + " : " + behaviour + "\n";
  }
  for (const ShaderExtensionDirective& directive : globalExtensions()) {
    text += directive.toDirective() + "\n";
  }
  text += "\n";
  for (const auto& [name, value] : data.macroDefinitions) {
    text += "#define " + name;
    if (!value.empty()) {
      text += " " + value;
    }
    text += "\n";
  }
  text += "\n#line 1\n";
  return text;
}

bool Shader::compileShader(GLuint program, ShaderData* data) {
  if (data == nullptr) {
    LOG(WARNING) << "[Shader] Missing ShaderData. ";
    return false;
  }
  if (program == 0) {
    LOG(WARNING) << "[Shader] No program to attach shader to. ";
    return false;
  }
  bool hasFailedStage = false;
  // A failed stage does not end the loop, so one call logs the errors of the remaining stages too.
  for (const GLenum stage : kShaderStages) {
    const std::string source = data->getSource(stage);
    const std::string file = data->getFile(stage);
    if (source.empty()) {
      // Nothing to compile, so nothing is pending for this stage.
      data->clearSourceChanged(stage);
      if (!file.empty()) {
        // A named stage that never loaded would otherwise link a program without it.
        LOG(WARNING) << "[Shader] No source for " << getStageShortName(stage) << ": " << file;
        hasFailedStage = true;
      }
      continue;
    }
    if (!compileShader(program, stage, source, file, data)) {
      LOG(WARNING) << "[Shader] Could not compile " << getStageShortName(stage) << ": " << file;
      hasFailedStage = true;
    }
  }
  // Stages that did compile stay attached to the program even when this returns false.
  return !hasFailedStage && !data->hasChangedSources();
}

bool Shader::compileShader(GLuint program, GLenum type, const std::string& source, const std::string& fileName,
                           ShaderData* data) {
  if (program == 0 || type == 0 || source.empty() || data == nullptr) {
    return false;
  }
  const std::string prologue = buildPrologue(fileName, *data);
  const GLuint shader = glCreateShader(type);
  if (shader == 0) {
    LOG(WARNING) << "[Shader] Could not create " << getStageName(type) << " shader object: " << fileName;
    return false;
  }
  // GL compiles the two strings as one concatenated text. With explicit lengths it does not search
  // for a terminating null.
  const GLchar* strings[2] = {prologue.c_str(), source.c_str()};
  const GLint lengths[2] = {static_cast<GLint>(prologue.size()), static_cast<GLint>(source.size())};
  glShaderSource(shader, 2, strings, lengths);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) {
    data->clearSourceChanged(type);
    glAttachShader(program, shader);
    // The program keeps the attached object alive; it is the only reference from now on.
    glDeleteShader(shader);
    return true;
  }

  // The log belongs to the shader object, so it has to be fetched before glDeleteShader below.
  const std::string infoLog = readInfoLog(shader);
  ShaderErrorReport report;
  // The prologue ends with "#line 1", so the driver counts lines from the first source line.
  report.sourceText = source;
  report.fileName = fileName;
  report.errorLines = ShaderErrorReport::parseErrorLines(infoLog);
  std::ostringstream listing;
  report.writeListing(listing);
  LOG(WARNING) << "[Shader] " << getStageName(type) << " Shader Compilation failed: " << fileName;
  LOG(DEBUG) << "[Shader] Source: \n" << listing.str();
  LOG(DEBUG) << "[Shader] " << infoLog << "===";
  glDeleteShader(shader);
  return false;
}

}  // namespace quillo::gl
