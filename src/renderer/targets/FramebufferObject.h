#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/Framebuffer.h"
#include "gl/TextureFormat.h"
#include "renderer/targets/IFramebufferObject.h"
#include "renderer/targets/IRenderResourceView.h"
#include "renderer/targets/RenderBufferInfo.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {

// The kind of colour textures a FramebufferObject holds, set by the initialisation used.
enum class FramebufferLayout : std::int32_t {
  None = 0,
  Texture2d = 1,
  Cube = 2,
  Array2d = 3,
  Texture3d = 4,
};

// A named framebuffer that owns its attachment textures outright, for targets whose contents must
// survive from frame to frame, volume textures and composed result images. Colour texture i is
// attached at colour attachment i. Textures are shared: whoever fetched one may keep it after the
// framebuffer replaced it (resize) or dropped it (destroy).
//
// Set-up and resize edit the framebuffer with DSA and leave the current framebuffer binding alone.
// Every live object is entered in a process-wide registry that the buffer panels read. Not movable
// (the registry holds its address). Render thread only, including the registry.
class FramebufferObject : public quillo::gl::Framebuffer, public IFramebufferObject, public IRenderResourceView {
public:
  explicit FramebufferObject(std::string name);
  ~FramebufferObject() override;
  FramebufferObject(FramebufferObject&&) = delete;
  FramebufferObject& operator=(FramebufferObject&&) = delete;

  // Drops every texture and deletes the GL framebuffer; the object can be initialised again.
  void destroy() override;

  // Initialising colour again replaces the colour textures held before.
  [[nodiscard]] bool initializeColorBuffer(int width, int height,
                                           const std::vector<quillo::gl::TextureFormat>& formats) override;
  [[nodiscard]] bool initializeColorBuffer(int width, int height, const quillo::gl::TextureFormat& format,
                                           int count) override;
  [[nodiscard]] bool initializeSingleColorBuffer(int width, int height,
                                                 const quillo::gl::TextureFormat& format) override;
  // Needs the GL framebuffer (a colour initialisation first); false without it.
  [[nodiscard]] bool attachDepthBuffer(const quillo::gl::TextureFormat& format) override;
  [[nodiscard]] bool attachDefaultDepthBuffer() override;
  // Recreates every texture, keeping its format; the depth value is the layer count of arrays and
  // the depth of 3D textures. False also when the size is unchanged.
  [[nodiscard]] bool resize(int width, int height, int depth) override;

  // One 3D colour texture attached layered at colour attachment 0.
  [[nodiscard]] bool initialize3dColorBuffer(int width, int height, int depth, const quillo::gl::TextureFormat& format);
  // One cube colour texture attached layered at colour attachment 0.
  [[nodiscard]] bool initializeCubeColorBuffer(int width, int height, const quillo::gl::TextureFormat& format);

  std::shared_ptr<quillo::gl::Texture> getColorTexture(std::uint8_t index) const override;
  std::shared_ptr<quillo::gl::Texture> getDepthTexture() const override;
  std::size_t getColorTextureCount() const { return m_colorTextures.size(); }

  const std::string& getName() const { return m_name; }
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  int getDepth() const { return m_depth; }
  FramebufferLayout getLayout() const { return m_layout; }

  // Bytes of level 0 of every texture; adds one to the counters per colour and per depth texture
  // (either counter may be null).
  std::uint64_t getMemoryUsage(int* colorCount = nullptr, int* depthCount = nullptr) const;
  // One record per colour texture into the colour map and one for the depth texture into the depth
  // map, each under the texture's stash key.
  void collectAttachmentInfo(std::multimap<std::uint64_t, RenderBufferInfo>& colorInfo,
                             std::multimap<std::uint64_t, RenderBufferInfo>& depthInfo) const;

  // The registry: sum over every live FramebufferObject; the counters start at 0.
  static std::uint64_t getTotalMemoryUsage(int* colorCount = nullptr, int* depthCount = nullptr);
  static std::size_t getRegisteredCount();
  // Collects the attachment records of every registered framebuffer anew.
  static void refreshAttachmentInfo();
  // What the last refreshAttachmentInfo collected.
  static const std::multimap<std::uint64_t, RenderBufferInfo>& getColorAttachmentInfo();
  static const std::multimap<std::uint64_t, RenderBufferInfo>& getDepthAttachmentInfo();

private:
  bool initializeColorTextures(int width, int height, const std::vector<quillo::gl::TextureFormat>& formats);
  void detachColorTextures();
  void label(quillo::gl::Texture& texture, const std::string& role) const;

  std::string m_name;
  int m_width = 0;
  int m_height = 0;
  int m_depth = 0;
  FramebufferLayout m_layout = FramebufferLayout::None;
  std::vector<std::shared_ptr<quillo::gl::Texture>> m_colorTextures;
  std::shared_ptr<quillo::gl::Texture> m_depthTexture;
};

}  // namespace pryden
