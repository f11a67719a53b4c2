/*
 * Sorts pooled buffers into slots by size, so a buffer's slot follows from its size alone.
 * getSamplerIndex turns a size into a slot number and refuses unsuitable sizes; releaseBuffersImpl
 * does the same arithmetic to find and destroy the buffers on a caller's list. Neither touches a
 * slot's texture array: the returned set tells the caller in which slots layers have moved.
 */
#include "renderer/targets/IRenderToTextureMemoryManager.h"

#include <algorithm>
#include <bit>

#include "logging/Log.h"

namespace pryden {

// A negative slot count becomes 0; cast to an unsigned size it would ask for a huge vector.
IRenderToTextureMemoryManager::IRenderToTextureMemoryManager(int slotCount, const quillo::gl::TextureFormat& format)
    : m_slots(static_cast<std::size_t>(std::max(slotCount, 0))), m_format(format) {}

IRenderToTextureMemoryManager::~IRenderToTextureMemoryManager() = default;

int IRenderToTextureMemoryManager::getSamplerIndex(std::int32_t size) {
  if (size <= 0 || !std::has_single_bit(static_cast<std::uint32_t>(size))) {
    LOG(WARNING) << "[ShadowMemoryManager] Tried to get shadow sampler idx for non-power-of-two size: " << size;
    return -1;
  }
  if (size > MAX_SIZE_PX) {
    LOG(WARNING) << "[ShadowMemoryManager] Tried to get shadow sampler idx > MAX_SIZE_PX = " << MAX_SIZE_PX;
    return -1;
  }
  if (size < MIN_SIZE_PX) {
    LOG(WARNING) << "[ShadowMemoryManager] Tried to get shadow sampler idx < MIN_SIZE_PX = " << MIN_SIZE_PX;
    return -1;
  }
  // A power of two has log2(size) trailing zero bits: 256 has 8 and gives slot 0, 2048 has 11 and
  // gives 3, 16384 has 14 and gives 6.
  return std::countr_zero(static_cast<std::uint32_t>(size)) - 8;
}

// List each buffer once at most: getSize reads it before the lookup, and the erase destroys it.
std::set<int> IRenderToTextureMemoryManager::releaseBuffersImpl(std::vector<RenderToTextureBuffer*>& buffers) {
  std::set<int> affected;
  for (RenderToTextureBuffer* buffer : buffers) {
    if (buffer == nullptr) {
      continue;
    }
    bool isFound = false;
    const std::int32_t size = buffer->getSize();
    // The size was accepted when the buffer was made; no second refusal message for it here.
    const int slot = (size >= MIN_SIZE_PX && size <= MAX_SIZE_PX && std::has_single_bit(static_cast<std::uint32_t>(size)))
                         ? std::countr_zero(static_cast<std::uint32_t>(size)) - 8
                         : -1;
    if (slot >= 0 && slot < getSlotCount()) {
      auto& list = m_slots[static_cast<std::size_t>(slot)].buffers;
      const auto it = std::find_if(list.begin(), list.end(), [&](const auto& owned) { return owned.get() == buffer; });
      if (it != list.end()) {
        list.erase(it);
        affected.insert(slot);
        isFound = true;
      }
    }
    if (!isFound) {
      LOG(WARNING) << "[ShadowMemoryManager] Tried to delete unknown Shadowmap buffer from stash";
    }
  }
  buffers.clear();
  return affected;
}

}  // namespace pryden
