#include "renderer/targets/IRenderToTextureMemoryManager.h"

#include <bit>

#include "logging/Log.h"

namespace pryden {

std::int32_t IRenderToTextureMemoryManager::getSamplerIndex(std::int32_t size) {
  if (size <= 0 || !std::has_single_bit(static_cast<std::uint32_t>(size))) {
    LOG(WARNING) << "Tried to get shadow sampler idx for non-power-of-two size: " << size;
    return -1;
  }
  if (size > MAX_SIZE_PX) {
    LOG(WARNING) << "Tried to get shadow sampler idx > MAX_SIZE_PX = " << MAX_SIZE_PX;
    return -1;
  }
  if (size < MIN_SIZE_PX) {
    LOG(WARNING) << "Tried to get shadow sampler idx < MIN_SIZE_PX = " << MIN_SIZE_PX;
    return -1;
  }
  return std::countr_zero(static_cast<std::uint32_t>(size)) - 8;
}

}  // namespace pryden
