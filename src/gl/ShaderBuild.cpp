/*
 * Builds GL programs from ShaderData and tracks links that may still be running. compile() creates
 * the program, compiles the stages, starts the link and puts the shader on a global list. The
 * result is learned later, either by waiting or by polling through updateCompilingShaders(), and
 * moves the build status from Linking to Linked or Failed. A shader leaves the list once its
 * result is known, and m_compileFinished mirrors that membership.
 */
#include <algorithm>
#include <list>
#include <mutex>
#include <sstream>
#include <thread>

#include "gl/Helper.h"
#include "gl/Shader.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Guards the list below. updateCompilingShaders() calls isCompiling() with it held, so nothing
// reached from there, the link query included, may lock it again: std::mutex is not recursive.
std::mutex g_compilingMutex;
// The pointers do not own their shaders, so a shader has to leave the list before it is destroyed.
std::list<Shader*> g_compilingShaders;

// One query serves all shaders. As a function-local static it is created on first use, whatever
// the order in which other globals are initialised.
std::shared_ptr<IProgramLinkQuery>& linkQuery() {
  static std::shared_ptr<IProgramLinkQuery> query = std::make_shared<GlProgramLinkQuery>();
  return query;
}

std::string readProgramInfoLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) {
    return {};
  }
  // GL counts the terminating null in length but not in written. For the log "abc" length is 4,
  // the buffer holds 5 characters and the final resize to 3 leaves just the text.
  std::string log(static_cast<std::size_t>(length) + 1, '\0');
  GLsizei written = 0;
  glGetProgramInfoLog(program, length + 1, &written, log.data());
  log.resize(static_cast<std::size_t>(std::max<GLsizei>(written, 0)));
  return log;
}

std::string fileList(const ShaderData* data) {
  std::ostringstream text;
  if (data != nullptr) {
    data->writeFileList(text);
  }
  return text.str();
}

}  // namespace

// Handing back the previous query lets a caller restore it afterwards; passing null reinstates the
// GL default.
std::shared_ptr<IProgramLinkQuery> Shader::setLinkQuery(std::shared_ptr<IProgramLinkQuery> query) {
  auto previous = linkQuery();
  linkQuery() = query != nullptr ? std::move(query) : std::make_shared<GlProgramLinkQuery>();
  return previous;
}

// Stages without a file name are not loaded and keep the source they have. A shader without
// ShaderData goes straight to compile(), which reports it and returns false.
bool Shader::loadAndCompile(Shader* shader, bool wait) {
  if (shader == nullptr) {
    return false;
  }
  if (ShaderData* data = shader->getData()) {
    for (const GLenum stage : kShaderStages) {
      const std::string file = data->getFile(stage);
      if (!file.empty()) {
        // A stage that does not load keeps its previous source; the build below decides.
        (void)shader->loadSource(stage, file);
      }
    }
  }
  return shader->compile(wait);
}

// m_data must not be null here; compile() checks it first. Definitions and extensions are compared
// with the copies taken after the stages last compiled successfully.
bool Shader::needsRebuild() const {
  return m_needsRebuild || m_data->hasChangedSources() || m_data->macroDefinitions != m_compiledDefinitions ||
         m_data->extensions != m_compiledExtensions;
}

// With wait set, true means linked. Without it, true may also mean that the link is still running,
// so its failure shows up only in a later poll.
bool Shader::compile(bool wait) {
  if (m_data == nullptr) {
    LOG(WARNING) << "[Shader] Missing ShaderData. " << toString();
    return false;
  }
  if (m_program != 0) {
    if (!m_compileFinished) {
      LOG(WARNING) << "[Shader] Trying to compile a shader that is compiling right now. " << toString();
      return false;
    }
    if (!needsRebuild()) {
      // Building the same inputs again would fail the same way.
      return m_buildStatus != ShaderBuildStatus::Failed;
    }
    releaseProgram();
  }
  // Stays set if program creation fails below, and is lowered only once a build attempt has run
  // through.
  m_needsRebuild = true;
  m_buildStatus = ShaderBuildStatus::None;

  m_program = glCreateProgram();
  const bool hasGlError = Helper::hasError();
  if (hasGlError || m_program == 0) {
    const std::string message = "Could not create OpenGL program for " + toString();
    LOG(WARNING) << "[Shader] " << (hasGlError ? Helper::getErrorString(message) : message);
    // An error can be pending although an id was returned. Zeroing the id keeps the next call from
    // taking it for an existing program.
    if (m_program != 0) {
      glDeleteProgram(m_program);
      m_program = 0;
    }
    m_buildStatus = ShaderBuildStatus::Failed;
    return false;
  }
  LOG(DEBUG) << "[Shader] Created program " << m_program << ", " << toString();

  // Has to precede the stage compilation, because both outcomes end in compilingFinished(), which
  // expects to find the shader on the list.
  addToCompilingList(this);
  if (compileShader(m_program, m_data.get())) {
    m_compiledDefinitions = m_data->macroDefinitions;
    m_compiledExtensions = m_data->extensions;
    glLinkProgram(m_program);
    // Must be set before isCompiling() is asked, since any other status makes it answer false
    // without looking at the link.
    m_buildStatus = ShaderBuildStatus::Linking;
    if (wait) {
      LOG(DEBUG) << "[Shader] Waiting for program to be finished compiling. Program: " << m_program << ", "
                 << toString();
      waitUntilCompiled();
      LOG(DEBUG) << "[Shader] Program finished compiling. Program: " << m_program << ", " << toString();
    }
    // A link still running without wait leaves the shader listed for updateCompilingShaders() to
    // finish.
    if (!isCompiling()) {
      compilingFinished();
    }
    m_uniformLocations.clear();
  } else {
    // Set first so that compilingFinished() does not ask for the link status of a program that was
    // never linked.
    m_buildStatus = ShaderBuildStatus::Failed;
    compilingFinished();
  }
  m_needsRebuild = false;
  if (wait) {
    return m_buildStatus == ShaderBuildStatus::Linked;
  }
  return m_buildStatus == ShaderBuildStatus::Linking || m_buildStatus == ShaderBuildStatus::Linked;
}

void Shader::resolveLinkStatus() {
  if (checkProgramStatus(m_program, GL_LINK_STATUS)) {
    m_buildStatus = ShaderBuildStatus::Linked;
    LOG(DEBUG) << "[Shader] Compiling program finished " << m_program << " : " << toString();
    return;
  }
  m_buildStatus = ShaderBuildStatus::Failed;
  const std::string infoLog = readProgramInfoLog(m_program);
  LOG(WARNING) << "[Shader] Shader Linking failed. " << toString();
  LOG(WARNING) << "[Shader] " << infoLog;
  LOG(DEBUG) << "[Shader] " << fileList(m_data.get());
}

// More than a query: the call that first sees the link complete also records its result and logs
// any failure.
bool Shader::isCompiling() {
  if (m_compileFinished) {
    return false;
  }
  if (m_program == 0) {
    LOG(WARNING) << "[Shader] Checking if finished compiling on a shader without program. " << toString();
    return false;
  }
  if (m_buildStatus != ShaderBuildStatus::Linking) {
    // The link result is already known; asking GL again would only repeat its report.
    return false;
  }
  if (!linkQuery()->isLinkComplete(m_program)) {
    LOG(DEBUG) << "[Shader] Compiling program " << m_program << " : " << toString();
    return true;
  }
  resolveLinkStatus();
  return false;
}

// The timeout limits the polling, not the total wait. With 0 ms an unfinished link is polled once
// and then read directly, which blocks. The shader stays on the compiling list; the caller has to
// take it off.
void Shader::waitUntilCompiled(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (isCompiling()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      LOG(WARNING) << "[Shader] Link did not report completion within " << timeout.count()
                   << " ms, reading its status directly " << toString();
      // GL_LINK_STATUS blocks until the link has ended.
      resolveLinkStatus();
      return;
    }
    std::this_thread::yield();
  }
}

bool Shader::compilingFinished() {
  if (m_compileFinished) {
    LOG(WARNING) << "[Shader] Shader has finished compiling already. " << toString();
  } else if (m_program != 0 && m_buildStatus == ShaderBuildStatus::Linking) {
    // Off the list nobody polls the link again: learn its result now (the query waits for it).
    resolveLinkStatus();
  }
  if (removeFromCompilingList(this)) {
    return true;
  }
  LOG(WARNING) << "[Shader] Shader could not be removed from list of compiling shaders since it was not found it "
                  "the list. "
               << toString();
  return false;
}

bool Shader::checkProgramStatus(GLuint program, GLenum statusName) {
  GLint status = GL_FALSE;
  glGetProgramiv(program, statusName, &status);
  if (status == GL_TRUE) {
    return true;
  }
  LOG(WARNING) << "[Shader] ERROR: Shader Program Linking: ";
  LOG(WARNING) << "[Shader] " << readProgramInfoLog(program);
  LOG(WARNING) << "[Shader] ===";
  return false;
}

// GL validates against its current state, so the answer holds only for the bindings and state in
// place at this moment.
bool Shader::validate() const {
  if (m_program != 0) {
    glValidateProgram(m_program);
    if (checkProgramStatus(m_program, GL_VALIDATE_STATUS)) {
      return true;
    }
  }
  LOG(WARNING) << "[Shader] Shader Validation failed. " << toString();
  LOG(DEBUG) << "[Shader] " << fileList(m_data.get());
  return false;
}

void Shader::addToCompilingList(Shader* shader) {
  if (shader == nullptr) {
    return;
  }
  std::lock_guard lock(g_compilingMutex);
  g_compilingShaders.push_back(shader);
  shader->m_compileFinished = false;
}

// The flag is raised only for a shader that was found, in the same locked section as the removal.
bool Shader::removeFromCompilingList(Shader* shader) {
  std::lock_guard lock(g_compilingMutex);
  const auto entry = std::find(g_compilingShaders.begin(), g_compilingShaders.end(), shader);
  if (entry == g_compilingShaders.end()) {
    return false;
  }
  g_compilingShaders.erase(entry);
  shader->m_compileFinished = true;
  return true;
}

// Polls each listed shader once and returns how many are still linking: with three listed and two
// done, it returns 1. It needs a current GL context.
std::size_t Shader::updateCompilingShaders() {
  std::lock_guard lock(g_compilingMutex);
  for (auto entry = g_compilingShaders.begin(); entry != g_compilingShaders.end();) {
    Shader* shader = *entry;
    if (shader->isCompiling()) {
      ++entry;
      continue;
    }
    // Finished directly here, because compilingFinished() would lock the mutex that is already
    // held.
    shader->m_compileFinished = true;
    entry = g_compilingShaders.erase(entry);
  }
  return g_compilingShaders.size();
}

// Does not poll, so links that have ended since the last update are still counted.
std::size_t Shader::getCompilingShaderCount() {
  std::lock_guard lock(g_compilingMutex);
  return g_compilingShaders.size();
}

}  // namespace quillo::gl
