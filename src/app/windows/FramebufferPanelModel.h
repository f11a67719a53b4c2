#pragma once

// The developer window's render-target panel: how much video memory the framebuffer objects, the
// render-buffer pool and the shadow maps hold, and which textures they are. Figures are taken only
// when the developer asks for them (the panel never walks the targets on its own). Main thread
// only, like the targets it reads.

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/targets/RenderBufferInfo.h"
#include "renderer/targets/RenderBufferHandle.h"

namespace pryden {

// A byte count scaled by 1024 while it exceeds 1024, with its unit: 1 "Byte" to 4 "GByte".
struct ScaledMemory {
  double value = 0.0;
  std::int32_t unitIndex = 1;
  std::int32_t count = 0;

  static ScaledMemory of(std::uint64_t bytes, std::int32_t count);
  const char* unitName() const;
};

struct FramebufferUsageSummary {
  ScaledMemory unmanaged;  // textures of the framebuffer objects that passes own
  ScaledMemory managed;    // every render-pool buffer, free or lent
  ScaledMemory shadows;    // the shadow-map memory's textures
  ScaledMemory total;

  static FramebufferUsageSummary of(std::uint64_t unmanagedBytes, std::int32_t unmanagedCount,
                                    std::uint64_t managedBytes, std::int32_t managedCount, std::uint64_t shadowBytes,
                                    std::int32_t shadowCount);
  // Reads the three sources now.
  static FramebufferUsageSummary takeNow();
  // "FBO VRAM-Usage:" and the four lines "Unmanaged:  4.00 MByte (1 Buffer)".
  std::string text() const;
};

// One listed texture, as a plain value so that the lines can be written without GL.
struct BufferLine {
  std::uint64_t key = 0;
  std::string formatName;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t depth = 1;
  std::string ownerName;
  std::int32_t attachmentIndex = 0;
  std::string state;  // "stashed", "used", or empty for a framebuffer attachment
  bool hasMips = false;

  static BufferLine of(const RenderBufferInfo& info);
};

// "<key> <format> <w>x<h>[x<d>] <owner>[<index>][ <state>][ [Mips]]" and a line break.
std::string writeBufferLine(const BufferLine& line);
// "Texture-Buffers: (n)", a line per first entry, "Depth-Buffers: (m)", a line per second entry.
std::string bufferSectionText(const std::vector<BufferLine>& textureBuffers, const std::vector<BufferLine>& depthBuffers);

// The pool's buffers of one type: the free ones first in stash-key order ("stashed"), then the
// lent ones ("used").
std::vector<BufferLine> listPooledBuffers(RenderBufferType type);
// The colour attachments that the last refresh of the framebuffer registry collected, by key.
std::vector<BufferLine> listFramebufferAttachments();

}  // namespace pryden
