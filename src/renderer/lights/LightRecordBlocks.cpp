/*
 * Gathers the records of a few lights, scattered over the scene's buffers, into two small uniform
 * buffers for one draw. bind checks every index first, creates the buffers on first use, then
 * copies on the GPU and binds. Each failure returns 0 before any copy, so the draw lights nothing.
 */
#include "renderer/lights/LightRecordBlocks.h"

#include "logging/Log.h"
#include "renderer/lights/GpuLightData.h"
#include "renderer/lights/LightModel.h"
#include "renderer/lights/PrydenLightBuffer.h"

namespace pryden {

namespace {

static_assert(LightRecordBlocks::kMaxLights == LightModel::kMaxLightsPerDraw);

constexpr std::size_t kLightSize = sizeof(GpuLightData);
constexpr std::size_t kCascadesSize = sizeof(GpuCascadeData) * PrydenLightBuffer::kCascadesPerLight;

// The size stays 0 if the query fails, and every index is then rejected.
GLint64 bufferSize(GLuint buffer) {
  GLint64 size = 0;
  glGetNamedBufferParameteri64v(buffer, GL_BUFFER_SIZE, &size);
  return size;
}

}  // namespace

std::size_t LightRecordBlocks::bind(GLuint lightBuffer, GLuint cascadeBuffer,
                                    std::span<const std::int32_t> bufferIndices) {
  if (lightBuffer == 0 || cascadeBuffer == 0 || bufferIndices.empty() || bufferIndices.size() > kMaxLights) {
    return 0;
  }
  const GLint64 lightBytes = bufferSize(lightBuffer);
  const GLint64 cascadeBytes = bufferSize(cascadeBuffer);
  for (const std::int32_t index : bufferIndices) {
    const auto i = static_cast<GLint64>(index);
    // The end of the record must fit: with four records, index 3 passes and index 4 fails. The
    // 64-bit arithmetic keeps large indices from overflowing.
    if (index < 0 || (i + 1) * static_cast<GLint64>(kLightSize) > lightBytes ||
        (i + 1) * static_cast<GLint64>(kCascadesSize) > cascadeBytes) {
      LOG(DEBUG) << "[LightRecordBlocks] light-buffer index " << index << " lies outside the light records";
      return 0;
    }
  }
  // Sized for the largest draw once, so later calls reuse both buffers whatever their light count.
  if (m_lights.getId() == 0 &&
      (!m_lights.create(kMaxLights * kLightSize, nullptr, GL_DYNAMIC_STORAGE_BIT, "Draw light records") ||
       !m_cascades.create(kMaxLights * kCascadesSize, nullptr, GL_DYNAMIC_STORAGE_BIT, "Draw cascade records"))) {
    // If only the second buffer failed, keeping the first would make the next call skip creation.
    m_lights.destroy();
    return 0;
  }
  GLintptr slot = 0;
  for (const std::int32_t index : bufferIndices) {
    const auto i = static_cast<GLintptr>(index);
    // Records are packed in list order: for indices 5 and 2, light 5 lands in slot 0 and light 2
    // in slot 1.
    glCopyNamedBufferSubData(lightBuffer, m_lights.getId(), i * static_cast<GLintptr>(kLightSize),
                             slot * static_cast<GLintptr>(kLightSize), static_cast<GLsizeiptr>(kLightSize));
    glCopyNamedBufferSubData(cascadeBuffer, m_cascades.getId(), i * static_cast<GLintptr>(kCascadesSize),
                             slot * static_cast<GLintptr>(kCascadesSize), static_cast<GLsizeiptr>(kCascadesSize));
    ++slot;
  }
  // Uniform and storage bindings are numbered separately, so these do not displace the storage
  // buffers that LightModel binds at 0 and 1.
  glBindBufferBase(GL_UNIFORM_BUFFER, kLightBinding, m_lights.getId());
  glBindBufferBase(GL_UNIFORM_BUFFER, kCascadeBinding, m_cascades.getId());
  return bufferIndices.size();
}

}  // namespace pryden
