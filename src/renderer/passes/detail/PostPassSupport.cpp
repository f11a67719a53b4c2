#include "renderer/passes/detail/PostPassSupport.h"

#include <stdexcept>
#include <string>

#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferPool.h"

namespace pryden::detail {

using quillo::gl::Shader;
using quillo::gl::ShaderBuildStatus;

RenderBufferPool& processPool(const char* passName) {
  RenderBufferPool* pool = RenderBufferPool::instance();
  if (pool == nullptr) {
    throw std::logic_error(std::string(passName) + " needs a RenderBufferPool; none exists");
  }
  return *pool;
}

std::unique_ptr<Shader> createFullscreenShader(const std::string& name, const std::string& fragmentFile,
                                               const char* tag) {
  auto shader = Shader::createFromFiles(name, "data/fullscreen.vs", fragmentFile, {}, {});
  (void)rebuildPostShader(shader.get(), tag);
  return shader;
}

bool rebuildPostShader(Shader* shader, const char* tag) {
  if (shader == nullptr) {
    return false;
  }
  if (!rebuildShader(shader)) {
    LOG(WARNING) << "[" << tag << "] shader \"" << shader->getName() << "\" did not build";
    return false;
  }
  return true;
}

bool isShaderUsable(const Shader* shader) {
  if (shader == nullptr) {
    return false;
  }
  const ShaderBuildStatus status = shader->getBuildStatus();
  return status == ShaderBuildStatus::Linked || status == ShaderBuildStatus::Linking;
}

void beginFullscreenTarget(BufferedRenderTarget& target, bool clearDepth) {
  target.bind();
  glViewport(0, 0, target.getWidth(), target.getHeight());
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  GLbitfield mask = GL_COLOR_BUFFER_BIT;
  if (clearDepth) {
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(mask);
}

void bindMaterialLookupTable(Shader& shader, const quillo::gl::Texture* table, int unit,
                             const quillo::gl::SamplerState* sampler) {
  if (table != nullptr) {
    shader.setTexture2D("uMaterialLookupTable", table, unit, sampler);
  } else {
    shader.setTexture("uMaterialLookupTable", 0, GL_TEXTURE_2D, unit, sampler);
  }
}

}  // namespace pryden::detail
