/*
 * Common ground for the full-screen passes: finding the buffer pool, building and checking
 * shaders, and preparing a target for a draw. A pass derives a state block with fullscreenState,
 * hands it to beginFullscreenTarget and only then puts its own shader in use and draws.
 */
#include "renderer/passes/detail/PostPassSupport.h"

#include <stdexcept>
#include <string>

#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/RenderBufferPool.h"

namespace pryden::detail {

using quillo::gl::Shader;
using quillo::gl::ShaderBuildStatus;

// Throws instead of returning null, so callers can bind the reference without a check.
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
  // A program still linking counts as usable, so a pass is not skipped while its link is pending.
  return status == ShaderBuildStatus::Linked || status == ShaderBuildStatus::Linking;
}

RenderState fullscreenState(const RenderState& base, const BufferedRenderTarget& target) {
  RenderState state = fullscreenState(base);
  state.viewport = {0, 0, target.getWidth(), target.getHeight()};
  return state;
}

// Leaves the viewport as the base has it; the overload with a target replaces it afterwards.
RenderState fullscreenState(const RenderState& base) {
  RenderState state = base;
  state.isDepthTest = false;
  state.isDepthWrite = false;
  for (auto& blend : state.blend) {
    blend.isEnabled = false;
  }
  for (auto& mask : state.colorMask) {
    mask = {true, true, true, true};
  }
  state.isCullFace = false;
  state.isScissorTest = false;
  return state;
}

void beginFullscreenTarget(RenderStateScope& states, RenderState block, BufferedRenderTarget& target,
                           bool clearDepth) {
  target.bind();
  if (clearDepth) {
    // glClear obeys the depth write mask, so without this the depth would keep its old values. The
    // block is a copy, so the caller's state is unchanged, and with the depth test off the draw
    // that follows writes no depth.
    block.isDepthWrite = true;
  }
  // Must come before the clear, which is also limited by the colour masks and the scissor test.
  states.use(block);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}

void bindMaterialLookupTable(Shader& shader, const quillo::gl::Texture* table, int unit,
                             const quillo::gl::SamplerState* sampler) {
  if (table != nullptr) {
    shader.setTexture2D("uMaterialLookupTable", table, unit, sampler);
  } else {
    // Texture 0 replaces whatever an earlier pass left on this unit, so the shader does not sample
    // a stale table.
    shader.setTexture("uMaterialLookupTable", 0, GL_TEXTURE_2D, unit, sampler);
  }
}

}  // namespace pryden::detail
