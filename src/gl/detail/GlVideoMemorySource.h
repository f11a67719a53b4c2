#pragma once

#include "gl/Info.h"

namespace quillo::gl::detail {

// The real queries on the current context (GL_NVX_gpu_memory_info, GLX_AMD_gpu_association).
class GlVideoMemorySource : public IVideoMemorySource {
public:
  bool hasNvxMemoryInfo() const override;
  std::optional<std::int64_t> getNvxTotalAvailableKb() const override;
  bool hasAmdGpuAssociation() const override;
  std::optional<std::uint64_t> getAmdFirstGpuRamMb() const override;
};

}  // namespace quillo::gl::detail
