/*
 * Runs a compute program over a 2D or 3D texture and reads back the TextureNanInfStats from its
 * result buffer. initialize() has to come first, as it builds the program and the buffer that
 * release() later frees. checkTextureForNanInf then resets the buffer, dispatches one work group
 * per texel, waits for the GPU and copies the result out. A texture or program it cannot use gives
 * a value-initialised result, the same as the reset state, so only the return value cannot tell a
 * skipped check apart.
 */
#include "gl/TextureHealthChecker.h"

#include <cstring>
#include <utility>

#include "gl/Helper.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Its bytes are copied into the buffer, so the struct's layout has to match the storage block in
// the compute shader.
const TextureNanInfStats kZeroStats{};

}  // namespace

TextureHealthChecker::TextureHealthChecker() = default;

TextureHealthChecker::~TextureHealthChecker() { release(); }

// Assignment calls release() on this new object, so m_resultBuffer has to start out as 0.
TextureHealthChecker::TextureHealthChecker(TextureHealthChecker&& other) noexcept { *this = std::move(other); }

TextureHealthChecker& TextureHealthChecker::operator=(TextureHealthChecker&& other) noexcept {
  if (this != &other) {
    release();
    m_maxWorkGroups = other.m_maxWorkGroups;
    m_resultBuffer = std::exchange(other.m_resultBuffer, 0);
    m_sampler = std::exchange(other.m_sampler, nullptr);
    m_shader = std::move(other.m_shader);
  }
  return *this;
}

bool TextureHealthChecker::initialize(const SamplerState* sampler) {
  for (GLuint axis = 0; axis < 3; ++axis) {
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &m_maxWorkGroups[axis]);
  }
  // The sampler is borrowed: release() does not free it and later checks pass it on, so it has to
  // outlive them.
  m_sampler = sampler;
  // Lets initialize() be called again without leaking the earlier buffer.
  release();

  ShaderFiles files;
  files.computeFile = "data/Debug/TextureHealthChecker.comp";
  m_shader = Shader::create("health-check", files, {}, {});
  const bool isBuilding = Shader::loadAndCompile(m_shader.get(), false);
  LOG_IF(WARNING, !isBuilding) << "[TextureHealthChecker] Could not build the texture health checker program";

  glCreateBuffers(1, &m_resultBuffer);
  glObjectLabel(GL_BUFFER, m_resultBuffer, -1, "texture-health");
  // Immutable storage fixes its permitted uses now: GL_DYNAMIC_STORAGE_BIT is needed for the reset
  // through glNamedBufferSubData, GL_MAP_READ_BIT for reading back.
  glNamedBufferStorage(m_resultBuffer, sizeof(TextureNanInfStats), &kZeroStats,
                       GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT | GL_DYNAMIC_STORAGE_BIT);
  return isBuilding;
}

void TextureHealthChecker::release() {
  m_shader.reset();
  if (m_resultBuffer != 0) {
    glDeleteBuffers(1, &m_resultBuffer);
    m_resultBuffer = 0;
  }
}

TextureNanInfStats TextureHealthChecker::checkTextureForNanInf(const Texture* texture) {
  if (texture == nullptr || m_resultBuffer == 0 || m_shader == nullptr) {
    return {};
  }
  const int width = texture->getWidth();
  const int height = texture->getHeight();
  // A signed 64-bit value holds the full unsigned depth, so a huge one stays positive in the
  // comparison below.
  const auto depth = static_cast<std::int64_t>(texture->getDepth());
  if (width > m_maxWorkGroups[0] || height > m_maxWorkGroups[1] || depth > m_maxWorkGroups[2]) {
    LOG(WARNING) << "[TextureHealthChecker] Exceeded max. dispatch workgroup count in TextureHealthChecker ("
                 << width << ", " << height << ", " << depth << ")";
    return {};
  }
  const GLenum target = texture->getFormat().target;
  const char* uniform = nullptr;
  int dimensions = 2;
  int unit = 0;
  if (target == GL_TEXTURE_2D) {
    uniform = "uInputTexture2D";
  } else if (target == GL_TEXTURE_3D) {
    uniform = "uInputTexture3D";
    dimensions = 3;
    // GL does not let samplers of different types in one program refer to the same unit, so the 3D
    // input is kept apart from the 2D one on unit 0.
    unit = 1;
  } else {
    // Without a sampler of the texture's type the program would read whatever sits on its units.
    LOG(WARNING) << "[TextureHealthChecker] Cannot check a texture of target "
                 << FormatHelper::getTargetName(target) << " " << texture->toString();
    return {};
  }
  if (texture->getTextureId() == 0 || width <= 0 || height <= 0 || depth <= 0) {
    return {};
  }
  if (!m_shader->isReady()) {
    // Still linking in the background, or the build failed: nothing to dispatch yet.
    LOG(DEBUG) << "[TextureHealthChecker] The health-check program is not ready";
    return {};
  }

  glNamedBufferSubData(m_resultBuffer, 0, sizeof(TextureNanInfStats), &kZeroStats);
  if (Helper::hasError()) {
    LOG(DEBUG) << "[TextureHealthChecker] " << Helper::getErrorString("Unable to clear texture-health buffer");
  }

  m_shader->use();
  m_shader->setUniform("uIsArray", GLint{0});
  m_shader->setUniform("uNumDims", GLint{dimensions});
  m_shader->setUniform("uNumSlices", GLint{1});
  m_shader->setTextureTarget(uniform, texture, target, unit, m_sampler);
  m_shader->setShaderStorageBuffer(m_resultBuffer, 0);
  glDispatchCompute(static_cast<GLuint>(width), static_cast<GLuint>(height), static_cast<GLuint>(depth));
  m_shader->setTextureTarget(uniform, nullptr, target, unit, nullptr);
  m_shader->setShaderStorageBuffer(0, 0);

  // Shader writes become visible to the mapping only after a barrier.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_CLIENT_MAPPED_BUFFER_BARRIER_BIT);
  TextureNanInfStats stats;
  // The mapping is not unsynchronised, so the call waits for the dispatch and stalls this thread
  // until the GPU is done.
  const void* mapped = glMapNamedBufferRange(m_resultBuffer, 0, sizeof(TextureNanInfStats), GL_MAP_READ_BIT);
  if (mapped == nullptr) {
    LOG(WARNING) << "[TextureHealthChecker] " << (Helper::hasError() ? Helper::getErrorString("Could not map the texture-health buffer") : "Could not map the texture-health buffer");
    return {};
  }
  // Copied before unmapping, which invalidates the pointer.
  std::memcpy(&stats, mapped, sizeof(stats));
  glUnmapNamedBuffer(m_resultBuffer);
  return stats;
}

}  // namespace quillo::gl
