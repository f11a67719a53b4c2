#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/data/Node.h"
#include "gl/TextureFormat.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferInfo.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {

class IRenderBufferConsumer;

// Lends 2D render textures to BufferedRenderTargets and takes them back when the last handle goes,
// so the intermediate targets of a frame share a few textures per size and format. Free textures
// stay allocated until a purge (releaseOwner, releaseAll).
//
// Textures are keyed by size, internal format and mipmap flag only (makeKey): formats that differ
// in target, pixel layout or data type share textures. Among free textures of one key the one
// returned earliest is lent first.
//
// One pool per process, published through instance() while it lives. Handles may outlive it: they
// then delete their texture themselves. Render thread only; no locks.
class RenderBufferPool : public quillo::data::Singleton<RenderBufferPool> {
public:
  struct FreeBuffer {
    const IRenderBufferConsumer* owner = nullptr;  // who returned it last; compared by address only
    std::unique_ptr<quillo::gl::Texture> texture;
  };
  using Stash = std::multimap<std::uint64_t, FreeBuffer>;

  RenderBufferPool();
  // Deletes the free textures (the GL context must be current); lent ones stay with their handles.
  ~RenderBufferPool();
  RenderBufferPool(const RenderBufferPool&) = delete;
  RenderBufferPool& operator=(const RenderBufferPool&) = delete;

  // A free texture of the key, or a new one of width x height in the format. A key of 0 is computed
  // here. Empty when the texture cannot be created (the texture logs why) or the type is unknown;
  // nothing is recorded then.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> acquire(const IRenderBufferConsumer* owner, int width, int height,
                                                            const quillo::gl::TextureFormat& format,
                                                            RenderBufferType type, std::uint64_t key = 0);
  // Deletes the free textures that this owner returned last (every free texture for null). Lent
  // textures are never touched.
  void releaseOwner(const IRenderBufferConsumer* owner);
  void releaseAll();

  // What the pool lends and takes back, in order: the frame's target lifetimes as they happen.
  // `owner` is the borrower (the one whose handle returned it, for a return); `isNew` says a
  // borrowed texture was created rather than taken from the stash.
  struct Event {
    bool isBorrow = true;
    bool isNew = false;
    const IRenderBufferConsumer* owner = nullptr;
    const quillo::gl::Texture* texture = nullptr;
    RenderBufferType type = RenderBufferType::Color;
    std::uint64_t key = 0;
  };
  // Called on the render thread inside acquire and the return of a handle; an empty one stops it.
  void setObserver(std::function<void(const Event&)> observer) { m_observer = std::move(observer); }

  // Null, with a warning, for a value that names no stash.
  const Stash* getStash(RenderBufferType type) const;
  std::size_t getInUseCount() const { return m_inUse.size(); }
  std::size_t getInUseCount(RenderBufferType type) const;
  // Bytes of free and lent textures alike; the counters (either may be null) are set to the number
  // of colour and depth textures.
  std::uint64_t getMemoryUsage(int* colorCount = nullptr, int* depthCount = nullptr) const;
  // For the buffer panels: every free texture of that type ("stashed"), then every lent one ("used").
  std::vector<RenderBufferInfo> getBufferInfo(RenderBufferType type) const;

  // (width & 0xFFFF) << 33 | (height & 0xFFFF) << 17 | ((internal format - GL_R3_G3_B2) & 0xFFFF) << 1
  // | mipmap flag.
  static std::uint64_t makeKey(int width, int height, const quillo::gl::TextureFormat& format);
  static std::uint64_t textureKey(const quillo::gl::Texture& texture);

private:
  friend class RenderBufferHandle;

  struct InUse {
    const IRenderBufferConsumer* owner = nullptr;
    RenderBufferType type = RenderBufferType::Color;
  };

  Stash* findStash(RenderBufferType type);
  // The destruction of a pooled handle: its texture goes back to the stash of its key.
  void release(RenderBufferHandle& handle);

  Stash m_colorStash;
  Stash m_depthStash;
  std::map<const quillo::gl::Texture*, InUse> m_inUse;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  std::function<void(const Event&)> m_observer;
};

}  // namespace pryden
