/*
 * Runs a framebuffer whose textures are borrowed from a pool for the time between bind and unbind.
 * Initialization records formats and pool keys; bind fills the empty slots from the pool and
 * attaches the textures; unbind detaches them, publishes them to the registered consumer handles
 * and drops the target's own references, except to retained buffers. A published buffer is shared,
 * so it can outlast the pass that drew it. Registrations and handles refer to each other, and both
 * sides have to be untied together.
 */
#include "renderer/targets/BufferedRenderTarget.h"

#include <stdexcept>

#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/targets/detail/NamedFramebuffer.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"

namespace pryden {

using quillo::gl::TextureFormat;

namespace {

// Returns a reference, so a missing pool has to be caught here. A pool must therefore exist before
// a target is constructed from a name alone.
RenderBufferPool& processPool() {
  RenderBufferPool* pool = RenderBufferPool::instance();
  if (pool == nullptr) {
    throw std::logic_error("BufferedRenderTarget needs a RenderBufferPool; none exists");
  }
  return *pool;
}

// GL numbers the colour attachments consecutively: index 2 gives GL_COLOR_ATTACHMENT2.
GLenum colorAttachment(std::size_t index) { return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index); }

}  // namespace

BufferedRenderTarget::BufferedRenderTarget(std::string name) : BufferedRenderTarget(std::move(name), processPool()) {}

BufferedRenderTarget::BufferedRenderTarget(std::string name, RenderBufferPool& pool)
    : m_name(std::move(name)), m_pool(pool) {}

BufferedRenderTarget::~BufferedRenderTarget() {
  detachAll();
  // Handles that outlive this target must not call back into it.
  unregisterEvery(m_colorConsumers);
  unregisterEvery(m_depthConsumers);
  m_colorBuffers.clear();
  m_depthBuffer.reset();
}

// Starts the target over. An earlier depth format is forgotten too, so depth has to be attached
// again afterwards, while registered consumers stay registered. An empty format list is refused
// before anything changes. The buffer slots stay null until the next bind.
bool BufferedRenderTarget::initializeColorBuffer(int width, int height, const std::vector<TextureFormat>& formats) {
  if (formats.empty()) {
    return false;
  }
  // This has to run while m_colorFormats still lists the old attachments: detachAll walks that
  // list and would detach no colour texture if it were cleared first.
  giveBackAll();
  m_colorFormats.clear();
  m_colorKeys.clear();
  m_depthFormat.reset();
  m_depthKey = 0;
  m_width = width;
  m_height = height;
  detail::createNamedFramebuffer(*this, m_name);
  m_colorFormats = formats;
  // Formats, buffers, retained flags and keys are parallel lists sharing one index, so they must
  // keep the same length.
  m_colorBuffers.assign(formats.size(), nullptr);
  m_colorRetained.assign(formats.size(), false);
  for (const TextureFormat& format : formats) {
    m_colorKeys.push_back(RenderBufferPool::makeKey(width, height, format));
  }
  return true;
}

bool BufferedRenderTarget::initializeColorBuffer(int width, int height, const TextureFormat& format, int count) {
  // Refused before the cast, in which -1 would turn into a huge unsigned size.
  if (count < 1) {
    return false;
  }
  return initializeColorBuffer(width, height, std::vector<TextureFormat>(static_cast<std::size_t>(count), format));
}

bool BufferedRenderTarget::initializeSingleColorBuffer(int width, int height, const TextureFormat& format) {
  return initializeColorBuffer(width, height, format, 1);
}

// Only the first depth format is taken. If one is set already, or there is no framebuffer yet,
// nothing is recorded and the call merely reports completeness. Another format needs a fresh
// initialization.
bool BufferedRenderTarget::attachDepthBuffer(const TextureFormat& format) {
  if (!m_depthFormat && getId() != 0) {
    m_depthFormat = format;
    m_depthBuffer.reset();
    m_depthRetained = false;
    m_depthKey = RenderBufferPool::makeKey(m_width, m_height, format);
  }
  return isCompleteWithBuffers();
}

bool BufferedRenderTarget::attachDefaultDepthBuffer() { return attachDepthBuffer(defaultDepthFormat()); }

// Unlike initializeColorBuffer, this ends in a completeness check, so the result says whether the
// framebuffer is usable and not just whether the arguments were accepted.
bool BufferedRenderTarget::initializeDepthOnly(int width, int height, const TextureFormat& format) {
  giveBackAll();
  m_colorFormats.clear();
  m_colorBuffers.clear();
  m_colorRetained.clear();
  m_colorKeys.clear();
  m_depthFormat.reset();
  m_depthKey = 0;
  m_width = width;
  m_height = height;
  detail::createNamedFramebuffer(*this, m_name);
  return attachDepthBuffer(format);
}

// False means the size is unchanged and the buffers, retained ones included, were left alone. On a
// change the contents of retained buffers are given up as well, but their flags stay set and apply
// to the buffers of the new size.
bool BufferedRenderTarget::resize(int width, int height, int depth) {
  if (width == m_width && height == m_height && depth == m_depth) {
    return false;
  }
  giveBackAll();
  m_pool.releaseOwner(this);
  for (std::size_t i = 0; i < m_colorFormats.size(); ++i) {
    // The keys are made from the size, so they have to follow it; allocate passes key and size to
    // the pool together.
    m_colorKeys[i] = RenderBufferPool::makeKey(width, height, m_colorFormats[i]);
  }
  if (m_depthFormat) {
    m_depthKey = RenderBufferPool::makeKey(width, height, *m_depthFormat);
  }
  m_width = width;
  m_height = height;
  m_depth = depth;
  return true;
}

bool BufferedRenderTarget::isCompleteWithBuffers() {
  if (getId() == 0) {
    return false;
  }
  // While bound, the buffers are in place already. Going through unbind here would detach them in
  // the middle of a pass.
  if (isBound()) {
    return isFramebufferComplete();
  }
  // Unbound, the target has nothing attached: the answer needs its buffers in place.
  bind();
  // This is a full bind and unbind, so consumers registered by now are handed the buffers acquired
  // for the check.
  const bool isComplete = isFramebufferComplete();
  unbind();
  return isComplete;
}

void BufferedRenderTarget::bind() {
  quillo::gl::Framebuffer::bind();
  // A second bind without an unbind between them keeps the buffers of the first.
  if (!m_isAllocated) {
    allocate();
    m_isAllocated = true;
  }
}

void BufferedRenderTarget::allocate() {
  std::vector<GLenum> drawBuffers;
  for (std::size_t i = 0; i < m_colorFormats.size(); ++i) {
    // A retained buffer is still in its slot and is attached again; only an empty slot asks the
    // pool.
    if (!m_colorBuffers[i]) {
      m_colorBuffers[i] = m_pool.acquire(this, m_width, m_height, m_colorFormats[i], RenderBufferType::Color,
                                         m_colorKeys[i]);
    }
    // Listed even if no texture was obtained, so that fragment output i stays paired with
    // attachment i.
    drawBuffers.push_back(colorAttachment(i));
    if (m_colorBuffers[i] && m_colorBuffers[i]->getTexture() != nullptr) {
      glNamedFramebufferTexture(getId(), colorAttachment(i), m_colorBuffers[i]->getTexture()->getTextureId(), 0);
    }
  }
  if (!drawBuffers.empty()) {
    glNamedFramebufferDrawBuffers(getId(), static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
  }
  if (m_depthFormat) {
    if (!m_depthBuffer) {
      m_depthBuffer = m_pool.acquire(this, m_width, m_height, *m_depthFormat, RenderBufferType::Depth, m_depthKey);
    }
    if (m_depthBuffer && m_depthBuffer->getTexture() != nullptr) {
      glNamedFramebufferTexture(getId(), GL_DEPTH_ATTACHMENT, m_depthBuffer->getTexture()->getTextureId(), 0);
    }
  }
}

void BufferedRenderTarget::detachAll() {
  if (getId() == 0) {
    return;
  }
  // Walks the formats, not the buffers, so it also clears attachments whose slot has been reset
  // already. Texture 0 means detach.
  for (std::size_t i = 0; i < m_colorFormats.size(); ++i) {
    glNamedFramebufferTexture(getId(), colorAttachment(i), 0, 0);
  }
  if (m_depthFormat) {
    glNamedFramebufferTexture(getId(), GL_DEPTH_ATTACHMENT, 0, 0);
  }
}

void BufferedRenderTarget::publish() {
  for (auto& [consumer, registration] : m_colorConsumers) {
    // k is the place in the handle and indices[k] the attachment: a consumer registered with {2,
    // 0} finds attachment 2 at place 0 and attachment 0 at place 1. An index past the last buffer
    // yields null.
    for (std::size_t k = 0; k < registration.indices.size(); ++k) {
      const std::size_t index = registration.indices[k];
      registration.handle->m_buffers[k] = index < m_colorBuffers.size() ? m_colorBuffers[index] : nullptr;
    }
  }
  for (auto& [consumer, registration] : m_depthConsumers) {
    registration.handle->m_buffer = m_depthBuffer;
  }
}

// The order matters: publish has to run before the references are dropped, or consumers would
// receive null. After the reset, a handle may be what keeps a buffer out of the pool.
void BufferedRenderTarget::unbind() {
  detachAll();
  publish();
  for (std::size_t i = 0; i < m_colorBuffers.size(); ++i) {
    if (!m_colorRetained[i]) {
      m_colorBuffers[i].reset();
    }
  }
  if (!m_depthRetained) {
    m_depthBuffer.reset();
  }
  m_isAllocated = false;
  quillo::gl::Framebuffer::unbind();
}

// Stronger than unbind: retained buffers go as well, and nothing is published, so consumer handles
// keep what the last unbind gave them. The slots are emptied, not removed, which keeps the
// parallel lists aligned.
void BufferedRenderTarget::giveBackAll() {
  // Nothing may stay attached that the pool can lend to somebody else.
  detachAll();
  for (auto& buffer : m_colorBuffers) {
    buffer.reset();
  }
  m_depthBuffer.reset();
  m_isAllocated = false;
}

void BufferedRenderTarget::giveBackColor(std::size_t index) {
  if (getId() != 0) {
    glNamedFramebufferTexture(getId(), colorAttachment(index), 0, 0);
  }
  m_colorBuffers[index].reset();
}

// Also null after unbind for a buffer that is not retained, so a pass that returns its image has
// to ask while the target is still bound.
std::shared_ptr<RenderBufferHandle> BufferedRenderTarget::getColorBuffer(int index) const {
  return isColorIndex(index) ? m_colorBuffers[static_cast<std::size_t>(index)] : nullptr;
}

std::uint64_t BufferedRenderTarget::getColorKey(int index) const {
  return isColorIndex(index) ? m_colorKeys[static_cast<std::size_t>(index)] : 0;
}

// Only sets the flag that unbind reads; a buffer dropped earlier does not come back.
void BufferedRenderTarget::setColorRetained(int index, bool retained) {
  if (isColorIndex(index)) {
    m_colorRetained[static_cast<std::size_t>(index)] = retained;
  }
}

void BufferedRenderTarget::setAllColorRetained(bool retained) { m_colorRetained.assign(m_colorFormats.size(), retained); }

void BufferedRenderTarget::retainColorAttachments(const std::vector<int>& indices) {
  for (const int index : indices) {
    setColorRetained(index, true);
  }
}

void BufferedRenderTarget::setDepthRetained(bool retained) { m_depthRetained = retained; }

void BufferedRenderTarget::retainAll() {
  setAllColorRetained(true);
  m_depthRetained = true;
}

bool BufferedRenderTarget::isColorRetained(int index) const {
  return isColorIndex(index) && m_colorRetained[static_cast<std::size_t>(index)];
}

// Without now, only the flag is cleared and the buffer goes at the next unbind. With now, it is
// detached and released at once.
void BufferedRenderTarget::dropColorAttachment(int index, bool now) {
  if (!isColorIndex(index)) {
    return;
  }
  m_colorRetained[static_cast<std::size_t>(index)] = false;
  if (now) {
    giveBackColor(static_cast<std::size_t>(index));
  }
}

void BufferedRenderTarget::dropColorAttachments(const std::vector<int>& indices, bool now) {
  for (const int index : indices) {
    dropColorAttachment(index, now);
  }
}

void BufferedRenderTarget::dropAllColorAttachments(bool now) {
  for (std::size_t i = 0; i < m_colorFormats.size(); ++i) {
    dropColorAttachment(static_cast<int>(i), now);
  }
}

void BufferedRenderTarget::dropDepthAttachment(bool now) {
  m_depthRetained = false;
  if (now) {
    if (getId() != 0 && m_depthFormat) {
      glNamedFramebufferTexture(getId(), GL_DEPTH_ATTACHMENT, 0, 0);
    }
    m_depthBuffer.reset();
  }
}

void BufferedRenderTarget::dropAllAttachments(bool now) {
  dropAllColorAttachments(now);
  dropDepthAttachment(now);
}

template <typename Registrations>
bool BufferedRenderTarget::isRegistered(const Registrations& registrations, const IRenderBufferConsumer& consumer,
                                        bool warnOnDuplicate, const char* kind) const {
  // The key is the consumer's address, so two consumers of the same name do not collide.
  if (registrations.count(&consumer) == 0) {
    return false;
  }
  LOG_IF(WARNING, warnOnDuplicate) << "[BufferedRenderTarget] A " << kind << "-dependency for this BRT consumer ("
                                   << consumer.getName() << ") already exists for this buffer (" << getName() << ")";
  return true;
}

template <typename Registrations>
void BufferedRenderTarget::unregisterFrom(Registrations& registrations, const IRenderBufferConsumer& consumer) {
  const auto found = registrations.find(&consumer);
  if (found == registrations.end()) {
    return;
  }
  // The pointer is copied out first because erase destroys the registration. Erasing before the
  // reset means that a handle calling back finds no entry and the call returns early.
  auto* handle = found->second.handle;
  registrations.erase(found);
  handle->reset();
}

template <typename Registrations>
void BufferedRenderTarget::unregisterEvery(Registrations& registrations) {
  // Taken out first: a reset handle must not find itself registered any more.
  auto taken = std::move(registrations);
  // A container that was moved from is valid but its contents are unspecified, hence the explicit
  // clear.
  registrations.clear();
  for (auto& [consumer, registration] : taken) {
    registration.handle->reset();
  }
}

// A consumer that is registered already is refused and its old indices stay; to change them,
// unregister it first.
bool BufferedRenderTarget::registerColorConsumer(const IRenderBufferConsumer& consumer, ColorConsumerHandle& handle,
                                                 const std::vector<std::uint8_t>& indices, bool warnOnDuplicate) {
  if (isRegistered(m_colorConsumers, consumer, warnOnDuplicate, "color")) {
    return false;
  }
  // A handle serves one producer at a time.
  handle.release();
  handle.bind(consumer, *this, indices.size());
  // The map keeps the handle's address, so the handle must neither move nor die while it is
  // registered.
  m_colorConsumers[&consumer] = ColorRegistration{&handle, indices};
  return true;
}

void BufferedRenderTarget::unregisterColorConsumer(const IRenderBufferConsumer& consumer) {
  unregisterFrom(m_colorConsumers, consumer);
}

void BufferedRenderTarget::unregisterAllColorConsumers() { unregisterEvery(m_colorConsumers); }

bool BufferedRenderTarget::registerDepthConsumer(const IRenderBufferConsumer& consumer, DepthConsumerHandle& handle,
                                                 bool warnOnDuplicate) {
  if (isRegistered(m_depthConsumers, consumer, warnOnDuplicate, "depth")) {
    return false;
  }
  handle.release();
  handle.bind(consumer, *this);
  // Registering publishes nothing by itself: the depth buffer reaches the handle at the next
  // unbind.
  m_depthConsumers[&consumer] = DepthRegistration{&handle};
  return true;
}

void BufferedRenderTarget::unregisterDepthConsumer(const IRenderBufferConsumer& consumer) {
  unregisterFrom(m_depthConsumers, consumer);
}

void BufferedRenderTarget::unregisterAllDepthConsumers() { unregisterEvery(m_depthConsumers); }

// The consumer may be in either map, both or neither; a map without it is left unchanged.
void BufferedRenderTarget::unregisterConsumer(const IRenderBufferConsumer& consumer) {
  unregisterColorConsumer(consumer);
  unregisterDepthConsumer(consumer);
}

void BufferedRenderTarget::unregisterAllConsumers() {
  unregisterAllColorConsumers();
  unregisterAllDepthConsumers();
}

}  // namespace pryden
