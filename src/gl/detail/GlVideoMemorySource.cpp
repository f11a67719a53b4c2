#include "gl/detail/GlVideoMemorySource.h"

#include <vector>

#include <GL/glxew.h>

#include "gl/Helper.h"

namespace quillo::gl::detail {

bool GlVideoMemorySource::hasNvxMemoryInfo() const { return Info::isExtensionSupported("GL_NVX_gpu_memory_info"); }

std::optional<std::int64_t> GlVideoMemorySource::getNvxTotalAvailableKb() const {
  GLint value = 0;
  glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &value);
  if (Helper::hasError()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

bool GlVideoMemorySource::hasAmdGpuAssociation() const {
  // The entry points are only loaded when the extension is there; calling an absent one would crash.
  return GLXEW_AMD_gpu_association && glXGetGPUIDsAMD != nullptr && glXGetGPUInfoAMD != nullptr;
}

std::optional<std::uint64_t> GlVideoMemorySource::getAmdFirstGpuRamMb() const {
  if (!hasAmdGpuAssociation()) {
    return std::nullopt;
  }
  const unsigned int count = glXGetGPUIDsAMD(0, nullptr);
  if (count == 0) {
    return std::nullopt;
  }
  std::vector<unsigned int> ids(count);
  glXGetGPUIDsAMD(count, ids.data());
  // The size counts elements of the data type, not bytes: room for eight values, of which the RAM
  // query fills the first.
  alignas(8) std::uint32_t values[8] = {};
  glXGetGPUInfoAMD(ids[0], GLX_GPU_RAM_AMD, GL_UNSIGNED_INT, 8, values);
  return static_cast<std::uint64_t>(values[0]);
}

}  // namespace quillo::gl::detail
