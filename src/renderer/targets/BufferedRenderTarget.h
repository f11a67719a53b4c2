#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl/Framebuffer.h"
#include "gl/TextureFormat.h"
#include "renderer/targets/IFramebufferObject.h"
#include "renderer/targets/IRenderBufferConsumer.h"
#include "renderer/targets/IRenderResultProducer.h"

namespace pryden {

class ColorConsumerHandle;
class DepthConsumerHandle;
class RenderBufferHandle;
class RenderBufferPool;

// A named framebuffer whose textures are borrowed from the RenderBufferPool only while it is drawn
// into. Initialisation records formats and stash keys and creates no texture; the first bind of a
// step borrows the missing buffers and attaches them; unbind detaches them, publishes them to the
// registered consumers and gives back those that are not retained. A texture therefore lives as
// long as this target (retained) or a consumer (until it releases its handle) needs it.
//
// The pool must outlive the target. Consumers should unregister before the target dies; when they
// do not, the destructor resets their handles. Not movable (the pool and the consumers' handles
// hold its address). Render thread only.
class BufferedRenderTarget : public quillo::gl::Framebuffer,
                             public IFramebufferObject,
                             public IRenderBufferConsumer,
                             public IRenderResultProducer {
public:
  // Borrows from the process's pool (RenderBufferPool::instance(), which must exist).
  explicit BufferedRenderTarget(std::string name);
  BufferedRenderTarget(std::string name, RenderBufferPool& pool);
  ~BufferedRenderTarget() override;
  BufferedRenderTarget(BufferedRenderTarget&&) = delete;
  BufferedRenderTarget& operator=(BufferedRenderTarget&&) = delete;

  // Each gives back every borrowed buffer and forgets the depth format. True unless refused.
  [[nodiscard]] bool initializeColorBuffer(int width, int height,
                                           const std::vector<quillo::gl::TextureFormat>& formats) override;
  [[nodiscard]] bool initializeColorBuffer(int width, int height, const quillo::gl::TextureFormat& format,
                                           int count) override;
  [[nodiscard]] bool initializeSingleColorBuffer(int width, int height,
                                                 const quillo::gl::TextureFormat& format) override;
  // Records the depth format (once; needs the GL framebuffer) and answers whether the target is
  // complete with its buffers attached. When the target is not bound, the check runs a whole bind
  // and unbind, which publishes to the consumers.
  [[nodiscard]] bool attachDepthBuffer(const quillo::gl::TextureFormat& format) override;
  [[nodiscard]] bool attachDefaultDepthBuffer() override;
  // Gives back every buffer, deletes the free textures this target returned to the pool and
  // recomputes the keys; the next bind borrows at the new size.
  [[nodiscard]] bool resize(int width, int height, int depth) override;
  // A target with a depth attachment only.
  [[nodiscard]] bool initializeDepthOnly(int width, int height, const quillo::gl::TextureFormat& format);

  // Binds for drawing; the first bind after an unbind borrows and attaches the buffers.
  void bind() override;
  // Detaches, publishes to the consumers, gives back what is not retained, binds framebuffer 0.
  void unbind() override;

  // Empty when the index is out of range or nothing is borrowed there.
  std::shared_ptr<RenderBufferHandle> getColorBuffer(int index) const;
  std::shared_ptr<RenderBufferHandle> getDepthBuffer() const { return m_depthBuffer; }

  // A retained buffer survives unbind and is used again by the next bind. Indices out of range
  // are ignored.
  void setColorRetained(int index, bool retained);
  void setAllColorRetained(bool retained);
  void retainColorAttachments(const std::vector<int>& indices);
  void setDepthRetained(bool retained);
  void retainAll();
  bool isColorRetained(int index) const;
  bool isDepthRetained() const { return m_depthRetained; }
  // Clears the retention; `now` gives the buffer back at once instead of at the next unbind.
  void dropColorAttachment(int index, bool now);
  void dropColorAttachments(const std::vector<int>& indices, bool now);
  void dropAllColorAttachments(bool now);
  void dropDepthAttachment(bool now);
  void dropAllAttachments(bool now);

  // A consumer's index at or beyond the number of colour attachments receives an empty buffer.
  [[nodiscard]] bool registerColorConsumer(const IRenderBufferConsumer& consumer, ColorConsumerHandle& handle,
                                           const std::vector<std::uint8_t>& indices,
                                           bool warnOnDuplicate = true) override;
  void unregisterColorConsumer(const IRenderBufferConsumer& consumer) override;
  void unregisterAllColorConsumers() override;
  [[nodiscard]] bool registerDepthConsumer(const IRenderBufferConsumer& consumer, DepthConsumerHandle& handle,
                                           bool warnOnDuplicate = true) override;
  void unregisterDepthConsumer(const IRenderBufferConsumer& consumer) override;
  void unregisterAllDepthConsumers() override;
  void unregisterConsumer(const IRenderBufferConsumer& consumer) override;
  void unregisterAllConsumers() override;

  std::string getName() const override { return m_name; }
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  int getDepth() const { return m_depth; }
  bool isAllocated() const { return m_isAllocated; }
  std::size_t getColorAttachmentCount() const { return m_colorFormats.size(); }
  const std::vector<quillo::gl::TextureFormat>& getColorFormats() const { return m_colorFormats; }
  const std::optional<quillo::gl::TextureFormat>& getDepthFormat() const { return m_depthFormat; }
  // 0 when the index is out of range.
  std::uint64_t getColorKey(int index) const;
  std::uint64_t getDepthKey() const { return m_depthKey; }

private:
  // The handles are owned by the consumers; never null.
  struct ColorRegistration {
    ColorConsumerHandle* handle = nullptr;
    std::vector<std::uint8_t> indices;
  };
  struct DepthRegistration {
    DepthConsumerHandle* handle = nullptr;
  };

  template <typename Registrations>
  bool isRegistered(const Registrations& registrations, const IRenderBufferConsumer& consumer, bool warnOnDuplicate,
                    const char* kind) const;
  template <typename Registrations>
  static void unregisterFrom(Registrations& registrations, const IRenderBufferConsumer& consumer);
  template <typename Registrations>
  static void unregisterEvery(Registrations& registrations);

  bool isColorIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < m_colorFormats.size(); }
  void allocate();
  void detachAll();
  void giveBackAll();
  void giveBackColor(std::size_t index);
  void publish();
  [[nodiscard]] bool isCompleteWithBuffers();

  std::string m_name;
  RenderBufferPool& m_pool;
  int m_width = 0;
  int m_height = 0;
  int m_depth = 0;
  std::map<const IRenderBufferConsumer*, ColorRegistration> m_colorConsumers;
  std::map<const IRenderBufferConsumer*, DepthRegistration> m_depthConsumers;
  bool m_isAllocated = false;
  std::vector<quillo::gl::TextureFormat> m_colorFormats;
  std::vector<std::shared_ptr<RenderBufferHandle>> m_colorBuffers;
  std::vector<bool> m_colorRetained;
  std::vector<std::uint64_t> m_colorKeys;
  std::optional<quillo::gl::TextureFormat> m_depthFormat;
  std::shared_ptr<RenderBufferHandle> m_depthBuffer;
  bool m_depthRetained = false;
  std::uint64_t m_depthKey = 0;
};

}  // namespace pryden
