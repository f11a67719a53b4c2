/*
 * Gathers memory figures and buffer descriptions from the framebuffer objects, the render buffer
 * pool and the shadow memory manager, and turns them into text. Figures pass from takeNow through
 * of, which scales them, to text. Buffer records become BufferLine values first, and
 * bufferSectionText then writes those out, so the formatting itself does not touch a texture or
 * the pool. A pool or shadow manager that does not exist counts as empty.
 */
#include "app/windows/FramebufferPanelModel.h"

#include <algorithm>

#include <fmt/format.h>

#include "gl/Texture.h"
#include "renderer/targets/FramebufferObject.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/ShadowMemoryManager.h"

namespace pryden {

ScaledMemory ScaledMemory::of(std::uint64_t bytes, std::int32_t count) {
  ScaledMemory scaled;
  scaled.value = static_cast<double>(bytes);
  scaled.count = count;
  // Each division by 1024 moves one unit up. The comparison is strict, so exactly 1024 is left
  // undivided, and at index 4 the value simply keeps growing.
  while (scaled.value > 1024.0 && scaled.unitIndex < 4) {
    scaled.value /= 1024.0;
    ++scaled.unitIndex;
  }
  return scaled;
}

const char* ScaledMemory::unitName() const {
  static constexpr const char* names[] = {"Byte", "kByte", "MByte", "GByte"};
  // Indices 1 to 4 map onto the four names; the clamp keeps any other index inside the array.
  return names[std::clamp(unitIndex, 1, 4) - 1];
}

FramebufferUsageSummary FramebufferUsageSummary::of(std::uint64_t unmanagedBytes, std::int32_t unmanagedCount,
                                                    std::uint64_t managedBytes, std::int32_t managedCount,
                                                    std::uint64_t shadowBytes, std::int32_t shadowCount) {
  FramebufferUsageSummary summary;
  summary.unmanaged = ScaledMemory::of(unmanagedBytes, unmanagedCount);
  summary.managed = ScaledMemory::of(managedBytes, managedCount);
  summary.shadows = ScaledMemory::of(shadowBytes, shadowCount);
  // The total is scaled from the raw byte sum, because the three scaled values may be in different
  // units and cannot be added.
  summary.total = ScaledMemory::of(unmanagedBytes + managedBytes + shadowBytes,
                                   unmanagedCount + managedCount + shadowCount);
  return summary;
}

// The queries return bytes and fill the buffer counts through pointers, so they run as separate
// statements before the counts are added up in the final call.
FramebufferUsageSummary FramebufferUsageSummary::takeNow() {
  int colors = 0;
  int depths = 0;
  const std::uint64_t unmanaged = FramebufferObject::getTotalMemoryUsage(&colors, &depths);
  int pooledColors = 0;
  int pooledDepths = 0;
  std::uint64_t managed = 0;
  // Without a pool the bytes and both counts keep their zeros, and the summary still has its
  // "Managed" line.
  if (RenderBufferPool* pool = RenderBufferPool::instance()) {
    managed = pool->getMemoryUsage(&pooledColors, &pooledDepths);
  }
  int shadowBuffers = 0;
  std::uint64_t shadows = 0;
  if (ShadowMemoryManager* memory = ShadowMemoryManager::instance()) {
    shadows = memory->getMemoryStatistics(&shadowBuffers);
  }
  return of(unmanaged, colors + depths, managed, pooledColors + pooledDepths, shadows, shadowBuffers);
}

std::string FramebufferUsageSummary::text() const {
  auto line = [](const char* label, const ScaledMemory& m) {
    // Only a count of exactly 1 is singular: "1 Buffer", but "0 Buffers".
    return fmt::format("{}:  {:.2f} {} ({} Buffer{})", label, m.value, m.unitName(), m.count, m.count == 1 ? "" : "s");
  };
  return "FBO VRAM-Usage:\n" + line("Unmanaged", unmanaged) + "\n" + line("Managed", managed) + "\n" +
         line("Shadows", shadows) + "\n" + line("Total", total);
}

BufferLine BufferLine::of(const RenderBufferInfo& info) {
  BufferLine line;
  line.key = info.stashKey;
  line.formatName = info.formatName;
  line.ownerName = info.name;
  line.attachmentIndex = info.attachmentIndex;
  line.state = info.status;
  // A record without a texture still gives a line with its key, format, owner and state; size and
  // mip fields then keep their defaults.
  if (info.texture != nullptr) {
    line.width = info.texture->getWidth();
    line.height = info.texture->getHeight();
    line.depth = info.texture->getDepth();
    line.hasMips = info.texture->getFormat().generateMipmaps;
  }
  return line;
}

std::string writeBufferLine(const BufferLine& line) {
  std::string text = fmt::format("{} {} {}x{}", line.key, line.formatName, line.width, line.height);
  // Depth appears only above 1: 512x512 with depth 1 reads "512x512", with depth 4 "512x512x4".
  if (line.depth > 1) {
    text += fmt::format("x{}", line.depth);
  }
  text += fmt::format(" {}[{}]", line.ownerName, line.attachmentIndex);
  // State and mip mark bring their own leading space, so leaving either out leaves no gap.
  if (!line.state.empty()) {
    text += " " + line.state;
  }
  if (line.hasMips) {
    text += " [Mips]";
  }
  return text + "\n";
}

// Both headings appear even for empty lists, with a count of 0. Every line ends in a newline, so
// the parts join without separators.
std::string bufferSectionText(const std::vector<BufferLine>& textureBuffers, const std::vector<BufferLine>& depthBuffers) {
  std::string text = fmt::format("Texture-Buffers: ({})\n", textureBuffers.size());
  for (const BufferLine& line : textureBuffers) {
    text += writeBufferLine(line);
  }
  text += fmt::format("Depth-Buffers: ({})\n", depthBuffers.size());
  for (const BufferLine& line : depthBuffers) {
    text += writeBufferLine(line);
  }
  return text;
}

// Without a pool the list is empty, which looks the same to the caller as a pool with no buffers
// of this type.
std::vector<BufferLine> listPooledBuffers(RenderBufferType type) {
  std::vector<BufferLine> lines;
  if (RenderBufferPool* pool = RenderBufferPool::instance()) {
    for (const RenderBufferInfo& info : pool->getBufferInfo(type)) {
      lines.push_back(BufferLine::of(info));
    }
  }
  return lines;
}

std::vector<BufferLine> listFramebufferAttachments() {
  std::vector<BufferLine> lines;
  // The map's key is not used; the key shown comes from the record's stashKey, as for pooled
  // buffers.
  for (const auto& [key, info] : FramebufferObject::getColorAttachmentInfo()) {
    lines.push_back(BufferLine::of(info));
  }
  return lines;
}

}  // namespace pryden
