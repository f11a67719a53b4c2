/*
 * Creates the attachment textures of a framebuffer, attaches them with DSA calls and holds them
 * until they are replaced or dropped. A colour initialiser stores size and layout, calls
 * createNamedFramebuffer, then swaps the old colour textures for new ones; attachDepthBuffer() and
 * resize() build on that stored state, so a colour initialisation comes first. Each object enters
 * a static registry on construction and leaves it on destruction. The static functions walk this
 * registry to sum memory or to rebuild two record maps, which stay a snapshot until the next
 * refresh.
 */
#include "renderer/targets/FramebufferObject.h"

#include <unordered_set>

#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/targets/detail/NamedFramebuffer.h"
#include "renderer/targets/RenderTargetFormats.h"

namespace pryden {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;

namespace {

// A function-local static is built on first use, here inside the first constructor, so the set
// exists before any framebuffer is entered and outlives framebuffers that have static storage
// themselves.
std::unordered_set<FramebufferObject*>& registry() {
  static std::unordered_set<FramebufferObject*> framebuffers;
  return framebuffers;
}

// A multimap, because textures with equal stash keys must each keep their own record.
std::multimap<std::uint64_t, RenderBufferInfo>& colorInfo() {
  static std::multimap<std::uint64_t, RenderBufferInfo> records;
  return records;
}

std::multimap<std::uint64_t, RenderBufferInfo>& depthInfo() {
  static std::multimap<std::uint64_t, RenderBufferInfo> records;
  return records;
}

// GL numbers the colour attachment enums consecutively, so index 2 gives GL_COLOR_ATTACHMENT2.
GLenum colorAttachment(std::size_t index) { return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index); }

}  // namespace

FramebufferObject::FramebufferObject(std::string name) : m_name(std::move(name)) { registry().insert(this); }

// Leaves the registry first, then frees the GL objects. Virtual dispatch cannot reach a derived
// override from a destructor, and the qualified call makes that explicit.
FramebufferObject::~FramebufferObject() {
  registry().erase(this);
  FramebufferObject::destroy();
}

// Name, size, layout and registry entry stay, so a destroyed object still counts in
// getRegisteredCount() but adds 0 bytes to the memory total.
void FramebufferObject::destroy() {
  m_colorTextures.clear();
  m_depthTexture.reset();
  quillo::gl::Framebuffer::destroy();
}

void FramebufferObject::label(Texture& texture, const std::string& role) const { texture.setName(m_name + " " + role); }

void FramebufferObject::detachColorTextures() {
  // A texture dropped while still attached would stay attached as a dead name.
  if (getId() != 0) {
    // Walks the textures held now, so it must run before the vector is refilled: going from 4
    // formats to 2 would otherwise leave attachments 2 and 3 occupied by the old textures.
    for (std::size_t i = 0; i < m_colorTextures.size(); ++i) {
      glNamedFramebufferTexture(getId(), colorAttachment(i), 0, 0);
    }
  }
  m_colorTextures.clear();
}

bool FramebufferObject::initializeColorTextures(int width, int height, const std::vector<TextureFormat>& formats) {
  m_width = width;
  m_height = height;
  // resize() reads the layout to choose which kind of texture to recreate.
  m_layout = FramebufferLayout::Texture2d;
  detail::createNamedFramebuffer(*this, m_name);
  detachColorTextures();
  std::vector<GLenum> drawBuffers;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    std::shared_ptr<Texture> texture = Texture::create2d(width, height, formats[i]);
    // A failure at i = 2 returns with textures 0 and 1 still held; the next successful
    // initialisation detaches and replaces them.
    if (!texture) {
      LOG(WARNING) << "[FramebufferObject] Could not create Framebuffer texture, Framebuffer is incomplete: "
                   << m_name << " attachment " << i << ", " << width << " x " << height;
      return false;
    }
    label(*texture, "colour " + std::to_string(i));
    glNamedFramebufferTexture(getId(), colorAttachment(i), texture->getTextureId(), 0);
    m_colorTextures.push_back(std::move(texture));
    drawBuffers.push_back(colorAttachment(i));
  }
  // A new framebuffer object draws to colour attachment 0 only, so fragment outputs 1 and up would
  // be discarded without this list. Three formats give attachments 0, 1 and 2 in that order.
  glNamedFramebufferDrawBuffers(getId(), static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
  return isFramebufferComplete();
}

bool FramebufferObject::initializeColorBuffer(int width, int height, const std::vector<TextureFormat>& formats) {
  // Refused before any member or GL state changes, so the existing set-up survives.
  if (formats.empty()) {
    return false;
  }
  return initializeColorTextures(width, height, formats);
}

bool FramebufferObject::initializeColorBuffer(int width, int height, const TextureFormat& format, int count) {
  // Must come before the cast below: a count of -1 would turn into a huge unsigned size for the
  // vector.
  if (count < 1) {
    return false;
  }
  return initializeColorTextures(width, height, std::vector<TextureFormat>(static_cast<std::size_t>(count), format));
}

bool FramebufferObject::initializeSingleColorBuffer(int width, int height, const TextureFormat& format) {
  return initializeColorBuffer(width, height, format, 1);
}

bool FramebufferObject::initialize3dColorBuffer(int width, int height, int depth, const TextureFormat& format) {
  m_width = width;
  m_height = height;
  m_depth = depth;
  m_layout = FramebufferLayout::Texture3d;
  detail::createNamedFramebuffer(*this, m_name);
  std::shared_ptr<Texture> texture = Texture::create3d(width, height, depth, format);
  if (!texture) {
    return false;  // the texture said why
  }
  detachColorTextures();
  label(*texture, "volume");
  // Attaching a 3D texture without naming a slice makes the attachment layered; a draw picks its
  // slice through gl_Layer.
  glNamedFramebufferTexture(getId(), GL_COLOR_ATTACHMENT0, texture->getTextureId(), 0);
  m_colorTextures.push_back(std::move(texture));
  return isFramebufferComplete();
}

bool FramebufferObject::initializeCubeColorBuffer(int width, int height, const TextureFormat& format) {
  m_width = width;
  m_height = height;
  m_layout = FramebufferLayout::Cube;
  detail::createNamedFramebuffer(*this, m_name);
  std::shared_ptr<Texture> texture = Texture::createCube(width, height, format);
  if (texture) {
    detachColorTextures();
    label(*texture, "cube");
    // Layered as well: gl_Layer 0 to 5 selects the cube face.
    glNamedFramebufferTexture(getId(), GL_COLOR_ATTACHMENT0, texture->getTextureId(), 0);
    m_colorTextures.push_back(std::move(texture));
  }
  return isFramebufferComplete();
}

bool FramebufferObject::attachDepthBuffer(const TextureFormat& format) {
  // An existing depth texture is kept even when the requested format differs, and the call then
  // only reports completeness. A new one takes the stored size, which a colour initialisation has
  // set.
  if (!m_depthTexture && getId() != 0) {
    std::shared_ptr<Texture> texture = Texture::create2d(m_width, m_height, format);
    if (!texture) {
      LOG(WARNING) << "[FramebufferObject] Could not create framebuffer depth texture, Framebuffer is incomplete: "
                   << m_name << ", " << m_width << " x " << m_height;
      return false;
    }
    label(*texture, "depth");
    glNamedFramebufferTexture(getId(), GL_DEPTH_ATTACHMENT, texture->getTextureId(), 0);
    m_depthTexture = std::move(texture);
  }
  return isFramebufferComplete();
}

bool FramebufferObject::attachDefaultDepthBuffer() { return attachDepthBuffer(defaultDepthFormat()); }

bool FramebufferObject::resize(int width, int height, int depth) {
  // The depth value counts even for 2D layouts: a 2D target holding 800 x 600 x 0 recreates its
  // textures when asked for 800 x 600 x 1.
  if (width == m_width && height == m_height && depth == m_depth) {
    return false;
  }
  m_width = width;
  m_height = height;
  m_depth = depth;
  std::vector<GLenum> drawBuffers;
  for (std::size_t i = 0; i < m_colorTextures.size(); ++i) {
    if (!m_colorTextures[i]) {
      continue;
    }
    // The old texture is the only record of its format, so it is read before the slot is
    // overwritten.
    const TextureFormat format = m_colorTextures[i]->getFormat();
    std::shared_ptr<Texture> texture;
    switch (m_layout) {
      case FramebufferLayout::Texture2d: texture = Texture::create2d(width, height, format); break;
      case FramebufferLayout::Cube: texture = Texture::createCube(width, height, format); break;
      case FramebufferLayout::Array2d: texture = Texture::create2dArray(width, height, depth, format); break;
      case FramebufferLayout::Texture3d: texture = Texture::create3d(width, height, depth, format); break;
      default:
        LOG(WARNING) << "[FramebufferObject] Invalid FBO layout during resize: " << m_name << " layout "
                     << static_cast<int>(m_layout);
        break;
    }
    if (!texture) {
      LOG(WARNING) << "[FramebufferObject] Could not create framebuffer texture for resize: " << m_name
                   << " attachment " << i << ", " << width << " x " << height << " x " << depth;
      return false;
    }
    label(*texture, "colour " + std::to_string(i));
    // Attaching to an occupied point replaces what was there, so no detach is needed. The old
    // texture is let go only afterwards and lives on if someone else still shares it.
    glNamedFramebufferTexture(getId(), colorAttachment(i), texture->getTextureId(), 0);
    m_colorTextures[i] = std::move(texture);
    drawBuffers.push_back(colorAttachment(i));
  }
  // A single colour attachment needs no list, since attachment 0 is already the default draw
  // buffer.
  if (drawBuffers.size() >= 2) {
    glNamedFramebufferDrawBuffers(getId(), static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
  }
  if (m_depthTexture) {
    const TextureFormat format = m_depthTexture->getFormat();
    std::shared_ptr<Texture> texture;
    // The depth texture's own format decides its kind, not m_layout, so a cube colour layout may
    // keep a 2D depth texture. Any target other than cube or 2D array takes the 2D path.
    if (format.target == GL_TEXTURE_CUBE_MAP) {
      texture = Texture::createCube(width, height, format);
    } else if (format.target == GL_TEXTURE_2D_ARRAY) {
      texture = Texture::create2dArray(width, height, depth, format);
    } else {
      texture = Texture::create2d(width, height, format);
    }
    if (!texture) {
      LOG(WARNING) << "[FramebufferObject] Could not create framebuffer depth texture, Framebuffer is incomplete: "
                   << m_name << ", " << width << " x " << height;
      return false;
    }
    label(*texture, "depth");
    glNamedFramebufferTexture(getId(), GL_DEPTH_ATTACHMENT, texture->getTextureId(), 0);
    m_depthTexture = std::move(texture);
  }
  return isFramebufferComplete();
}

std::shared_ptr<Texture> FramebufferObject::getColorTexture(std::uint8_t index) const {
  return index < m_colorTextures.size() ? m_colorTextures[index] : nullptr;
}

std::shared_ptr<Texture> FramebufferObject::getDepthTexture() const { return m_depthTexture; }

std::uint64_t FramebufferObject::getMemoryUsage(int* colorCount, int* depthCount) const {
  std::uint64_t bytes = 0;
  for (const auto& texture : m_colorTextures) {
    if (texture) {
      bytes += texture->getSizeInBytes();
      // The counters are only incremented, never cleared, which lets getTotalMemoryUsage() pass
      // the same pair through every framebuffer.
      if (colorCount != nullptr) {
        ++*colorCount;
      }
    }
  }
  if (m_depthTexture) {
    bytes += m_depthTexture->getSizeInBytes();
    if (depthCount != nullptr) {
      ++*depthCount;
    }
  }
  return bytes;
}

void FramebufferObject::collectAttachmentInfo(std::multimap<std::uint64_t, RenderBufferInfo>& colorRecords,
                                              std::multimap<std::uint64_t, RenderBufferInfo>& depthRecords) const {
  for (std::size_t i = 0; i < m_colorTextures.size(); ++i) {
    if (m_colorTextures[i]) {
      const auto info = RenderBufferInfo::fromAttachment(*this, static_cast<std::int32_t>(i), *m_colorTextures[i]);
      colorRecords.emplace(info.stashKey, info);
    }
  }
  if (m_depthTexture) {
    // There is a single depth attachment, so its index is 0.
    const auto info = RenderBufferInfo::fromAttachment(*this, 0, *m_depthTexture);
    depthRecords.emplace(info.stashKey, info);
  }
}

std::uint64_t FramebufferObject::getTotalMemoryUsage(int* colorCount, int* depthCount) {
  // Cleared once before the walk: two framebuffers with 2 and 3 colour textures then give 5,
  // whatever the caller's variable held before.
  if (colorCount != nullptr) {
    *colorCount = 0;
  }
  if (depthCount != nullptr) {
    *depthCount = 0;
  }
  std::uint64_t bytes = 0;
  for (const FramebufferObject* framebuffer : registry()) {
    bytes += framebuffer->getMemoryUsage(colorCount, depthCount);
  }
  return bytes;
}

std::size_t FramebufferObject::getRegisteredCount() { return registry().size(); }

void FramebufferObject::refreshAttachmentInfo() {
  // emplace on a multimap never replaces an entry, so without clearing, each refresh would add
  // every record again.
  colorInfo().clear();
  depthInfo().clear();
  for (const FramebufferObject* framebuffer : registry()) {
    framebuffer->collectAttachmentInfo(colorInfo(), depthInfo());
  }
}

// The reference stays valid across refreshes, but iterators into the map do not survive the clear
// in refreshAttachmentInfo(). The map is empty until the first refresh.
const std::multimap<std::uint64_t, RenderBufferInfo>& FramebufferObject::getColorAttachmentInfo() {
  return colorInfo();
}

const std::multimap<std::uint64_t, RenderBufferInfo>& FramebufferObject::getDepthAttachmentInfo() {
  return depthInfo();
}

}  // namespace pryden
