#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "gl/GL.h"
#include "gl/Texture.h"
#include "gl/TextureFormat.h"
#include "renderer/targets/RenderToTextureBuffer.h"

namespace pryden {

// The pool logic behind pooled texture layers: one slot per power-of-two size (slot i holds layers
// of 256 * 2^i texels square), each slot one texture array whose layer k belongs to the slot's
// k-th buffer. The pool owns every buffer and array; owners keep non-owning lists. Render thread only.
class IRenderToTextureMemoryManager {
public:
  static constexpr int MIN_SIZE_PX = 256;
  static constexpr int MAX_SIZE_PX = 16384;

  struct Slot {
    std::vector<std::unique_ptr<RenderToTextureBuffer>> buffers;  // a buffer's layer is its index
    std::unique_ptr<quillo::gl::Texture> texture;                // none while there are no buffers
  };

  IRenderToTextureMemoryManager(int slotCount, const quillo::gl::TextureFormat& format);
  virtual ~IRenderToTextureMemoryManager();
  IRenderToTextureMemoryManager(const IRenderToTextureMemoryManager&) = delete;
  IRenderToTextureMemoryManager& operator=(const IRenderToTextureMemoryManager&) = delete;

  // The attachment point the layers are attached at.
  virtual GLenum getAttachmentType() const = 0;

  // The slot of a size: log2(size) - 8 for a power of two from 256 to 16384. -1, logged at WARNING,
  // for 0, sizes that are not powers of two, and sizes outside that range.
  static int getSamplerIndex(std::int32_t size);
  static int getSlotSize(int slot) { return MIN_SIZE_PX << slot; }

  int getSlotCount() const { return static_cast<int>(m_slots.size()); }
  const Slot& getSlot(int slot) const { return m_slots.at(static_cast<std::size_t>(slot)); }
  const quillo::gl::TextureFormat& getTextureFormat() const { return m_format; }

protected:
  // Deletes the listed buffers from their slots (later buffers move up one place) and empties the
  // list; returns the slots they came from. A buffer missing from its slot is logged and skipped.
  std::set<int> releaseBuffersImpl(std::vector<RenderToTextureBuffer*>& buffers);

  std::vector<Slot> m_slots;
  quillo::gl::TextureFormat m_format;
};

}  // namespace pryden
