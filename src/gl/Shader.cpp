/*
 * Covers a shader's life apart from its build: construction, release, binding, macro definitions
 * and source loading. Loading runs a file through ResourceLoader and stores the expanded text in
 * ShaderData; nothing here compiles it. The program name, the finished flag and the build status
 * belong together: use and isReady read them, and releaseProgram resets all three at once.
 */
#include "gl/Shader.h"

#include <filesystem>
#include <system_error>

#include "base/data/Folders.h"
#include "gl/ResourceLoader.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Shaders are created on the render thread only.
std::uint64_t g_lastShaderId = 0;

}  // namespace

Shader::Shader(const std::string& name) : m_data(std::make_unique<ShaderData>()) {
  setId(data::Identifier(++g_lastShaderId));
  setName(name);
  CHECK(m_data != nullptr);
}

Shader::Shader(const std::string& name, const std::string& vertexFile, const std::string& fragmentFile,
               const MacroDefinitions& macroDefinitions, const ShaderExtensions& extensions)
    : Shader(name) {
  m_data->vertexFile = vertexFile;
  m_data->fragmentFile = fragmentFile;
  m_data->macroDefinitions = macroDefinitions;
  m_data->extensions = extensions;
}

Shader::~Shader() {
  releaseProgram();
}

void Shader::releaseProgram() {
  if (m_program == 0) {
    return;
  }
  // The compiling list holds raw pointers, so a shader whose link is outstanding has to leave it
  // before its program, or the shader itself, goes away.
  if (!m_compileFinished) {
    removeFromCompilingList(this);
  }
  glDeleteProgram(m_program);
  m_program = 0;
  m_compileFinished = false;
  m_buildStatus = ShaderBuildStatus::None;
}

std::unique_ptr<Shader> Shader::create(const std::string& name, const ShaderFiles& files,
                                       const MacroDefinitions& macroDefinitions, const ShaderExtensions& extensions) {
  LOG(DEBUG) << "[Shader] Creating shader " << name;
  auto shader = std::make_unique<Shader>(name);
  shader->m_data->setFiles(files);
  shader->m_data->macroDefinitions = macroDefinitions;
  shader->m_data->extensions = extensions;
  return shader;
}

std::unique_ptr<Shader> Shader::createFromFiles(const std::string& name, const std::string& vertexFile,
                                                const std::string& fragmentFile,
                                                const MacroDefinitions& macroDefinitions,
                                                const ShaderExtensions& extensions) {
  return std::make_unique<Shader>(name, vertexFile, fragmentFile, macroDefinitions, extensions);
}

void Shader::use() const {
  if (m_data == nullptr) {
    LOG(WARNING) << "[Shader] Missing ShaderData. " << toString();
    return;
  }
  if (m_program == 0) {
    LOG(WARNING) << "[Shader] Shader has no OpenGL program " << toString();
    return;
  }
  if (m_buildStatus == ShaderBuildStatus::Failed) {
    // Binding a program that did not link raises GL_INVALID_OPERATION and draws nothing useful.
    LOG(WARNING) << "[Shader] Shader failed to build, not binding it " << toString();
    return;
  }
  // Only a warning: GL commands take effect in order, so binding may block until the link ends,
  // but it is still valid if the link succeeds.
  if (!m_compileFinished) {
    LOG(WARNING) << "[Shader] Shader is not done compiling. " << toString();
  }
  glUseProgram(m_program);
}

bool Shader::isReady() const {
  return m_program != 0 && m_compileFinished && m_buildStatus == ShaderBuildStatus::Linked;
}

// Looks at loaded sources, not file names, so it is false until both stages have been loaded or
// added.
bool Shader::hasTessellation() const {
  return m_data != nullptr && !m_data->tessControlSource.empty() && !m_data->tessEvaluationSource.empty();
}

MacroDefinitions Shader::getMacroDefinitions() const {
  return m_data != nullptr ? m_data->macroDefinitions : MacroDefinitions();
}

void Shader::setMacroDefinitions(const MacroDefinitions& definitions) {
  if (m_data == nullptr) {
    LOG(WARNING) << "[Shader] Cannot add macro definitions since data is null. " << toString();
    return;
  }
  for (const auto& [name, value] : definitions) {
    // try_emplace leaves an existing entry untouched, so the old value can still be compared. With
    // A=1 and B=2 defined, passing B=3 and C=4 gives A=1, B=3, C=4 and marks a rebuild; passing
    // B=2 alone marks nothing.
    auto [entry, isNew] = m_data->macroDefinitions.try_emplace(name, value);
    if (isNew) {
      m_needsRebuild = true;
    } else if (entry->second != value) {
      entry->second = value;
      m_needsRebuild = true;
    }
  }
}

void Shader::addSource(GLenum stage, const std::string& text) {
  if (m_data == nullptr) {
    LOG(WARNING) << "[Shader] Missing ShaderData. " << toString();
    return;
  }
  if (!m_data->setSource(stage, text)) {
    LOG(DEBUG) << "[Shader] Unknown shader type " << toString();
  }
}

bool Shader::loadSource(GLenum stage, const std::string& fileName) {
  const std::filesystem::path absolute = data::makeAbsoluteDataPath(fileName);
  // The error_code overload does not throw for file system errors, so a failed lookup ends as a
  // warning and false, like a missing file.
  std::error_code error;
  const bool exists = std::filesystem::exists(absolute, error);
  if (error) {
    LOG(WARNING) << "[Shader] Shader src not found! " << fileName << " - " << error.message();
    return false;
  }
  if (!exists) {
    LOG(WARNING) << "[Shader] Shader src not found! " << fileName;
    return false;
  }
  const std::string path = absolute.string();
  // A new set for each call, so every stage expands its own copy of a shared include; a set kept
  // across stages would leave the later ones without it.
  IncludeSet includes;
  const std::string expanded = ResourceLoader::preprocessShader(ResourceLoader::readFromFile(path), includes, path);
  // Checked before the shader data is touched, which is how a failed load keeps the stage's
  // previous file and source.
  if (expanded.empty()) {
    LOG(WARNING) << "[Shader] Empty or missing shader source file: " << fileName << " " << getId().value;
    return false;
  }
  // A stage type with an empty short name is turned away here, before setFile could record a file
  // for it.
  if (getStageShortName(stage)[0] == '\0' || m_data == nullptr) {
    return false;
  }
  m_data->setFile(stage, fileName);
  addSource(stage, expanded);
  return true;
}

}  // namespace quillo::gl
