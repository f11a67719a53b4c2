/*
 * Hands out shadow layers grouped by size and keeps one depth array per size just large enough for
 * them. Requests and releases first change the buffer lists of the slots, then rebuild the array
 * of each slot touched, which attaches every buffer again and asks its owner to render. Binding
 * walks the slots in index order, so slot i matches element i of the shader's uniform arrays.
 */
#include "renderer/targets/ShadowMemoryManager.h"

#include <string>

#include "gl/Helper.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/targets/IRenderToTextureObject.h"
#include "renderer/targets/RenderTargetFormats.h"

namespace pryden {

quillo::gl::TextureFormat ShadowMemoryManager::shadowTextureFormat() {
  quillo::gl::TextureFormat format = defaultDepthFormat();
  format.target = GL_TEXTURE_2D_ARRAY;
  return format;
}

quillo::gl::SamplerStateDesc ShadowMemoryManager::compareSamplerDesc(bool isLinear) {
  const quillo::gl::SamplerStateDesc& desc = samplers::directionalShadowmapCompareSampler();
  return isLinear ? desc : samplers::nearestForm(desc);
}

quillo::gl::SamplerStateDesc ShadowMemoryManager::depthSamplerDesc(bool isLinear) {
  const quillo::gl::SamplerStateDesc& desc = samplers::directionalShadowmapDepthSampler();
  return isLinear ? desc : samplers::nearestForm(desc);
}

ShadowMemoryManager::ShadowMemoryManager(const ShadowSamplers& samplers)
    : IRenderToTextureMemoryManager(kSlotCount, shadowTextureFormat()), m_samplers(samplers) {
  // Has the same format and target as the real arrays, so a slot without layers can still offer
  // its shader samplers a matching texture. Creation may fail, hence the null checks wherever it
  // is read.
  m_placeholder = quillo::gl::Texture::create2dArray(1, 1, 1, m_format);
  if (m_placeholder != nullptr) {
    m_placeholder->setName("Shadow placeholder");
  }
}

ShadowMemoryManager::~ShadowMemoryManager() {
  // Buffers before arrays: a framebuffer should not outlive what it has attached.
  for (Slot& slot : m_slots) {
    slot.buffers.clear();
    slot.texture.reset();
  }
}

void ShadowMemoryManager::requestBuffers(std::int32_t size, int count, std::vector<RenderToTextureBuffer*>& buffers,
                                         IRenderToTextureObject* owner) {
  // Releasing comes before the limit check, so layers the owner is replacing do not count against
  // the new request. The slots they came from must be rebuilt even if nothing new is granted.
  std::set<int> affected = releaseBuffersImpl(buffers);
  const int slot = getSamplerIndex(size);
  // A size without a slot, or a count of 0 or less, makes the call a plain release.
  if (slot >= 0 && slot < getSlotCount() && count > 0) {
    auto& list = m_slots[static_cast<std::size_t>(slot)].buffers;
    const int layerLimit = quillo::gl::Helper::getInteger(GL_MAX_ARRAY_TEXTURE_LAYERS, 256);
    // With a limit of 256 and 254 layers in the list, a request for 2 passes and one for 3 is
    // turned down as a whole.
    if (static_cast<int>(list.size()) + count > layerLimit) {
      LOG(WARNING) << "[ShadowMemoryManager] Shadow layers of size " << size << " would exceed the "
                   << layerLimit << " array layers the GL allows: " << count << " requested, " << list.size()
                   << " in use";
    } else {
      for (int i = 0; i < count; ++i) {
        list.push_back(std::make_unique<RenderToTextureBuffer>(size, owner));
        // The borrowed pointer stays good when the list grows, because the list moves unique_ptrs
        // and not the buffers themselves.
        buffers.push_back(list.back().get());
      }
      affected.insert(slot);
    }
  }
  // The set holds a slot once even when layers were both returned to it and taken from it, so
  // going from 1 to 3 layers of one size costs a single rebuild.
  for (const int index : affected) {
    rebuildSlotTexture(index);
  }
}

void ShadowMemoryManager::releaseBuffers(std::vector<RenderToTextureBuffer*>& buffers) {
  for (const int index : releaseBuffersImpl(buffers)) {
    rebuildSlotTexture(index);
  }
}

void ShadowMemoryManager::rebuildSlotTexture(int slot) {
  Slot& entry = m_slots.at(static_cast<std::size_t>(slot));
  // The old array goes before the new one is made, so the two never need memory together.
  // Remaining buffers still point at the old array until the loop below attaches them again; they
  // must not be used in between.
  entry.texture.reset();
  if (entry.buffers.empty()) {
    return;
  }
  const int size = getSlotSize(slot);
  entry.texture = quillo::gl::Texture::create2dArray(size, size, static_cast<int>(entry.buffers.size()), m_format);
  if (entry.texture == nullptr) {
    // The layers keep no texture: their maps render nothing and bind none until the next rebuild.
    LOG(WARNING) << "[ShadowMemoryManager] Could not create the shadow array of " << entry.buffers.size()
                 << " layers of " << size << " x " << size;
  } else {
    entry.texture->setName("Shadow array " + std::to_string(size));
  }
  // The position in the list is the layer number, so a buffer can change layer when one before it
  // has gone. After a failed creation attach receives null and the buffer reports layer -1.
  for (std::size_t i = 0; i < entry.buffers.size(); ++i) {
    RenderToTextureBuffer& buffer = *entry.buffers[i];
    buffer.attach(entry.texture.get(), static_cast<int>(i), getAttachmentType());
    // The new array starts without the old contents, so owners that requested nothing themselves
    // must render again too.
    if (buffer.getOwner() != nullptr) {
      buffer.getOwner()->setNeedsUpdate(true);
    }
  }
}

void ShadowMemoryManager::bindShadowSamplers(quillo::gl::Shader& shader, int& unit, bool isLinear) const {
  const quillo::gl::SamplerState* compare = isLinear ? m_samplers.linearCompare : m_samplers.nearestCompare;
  const quillo::gl::SamplerState* depth = isLinear ? m_samplers.linearDepth : m_samplers.nearestDepth;
  // Each array takes two neighbouring units because a unit holds one sampler: the first compares,
  // the second reads depth. Starting at unit 13, slot 2 gets units 17 and 18, and the loop ends
  // with unit at 27.
  for (int i = 0; i < getSlotCount(); ++i) {
    const quillo::gl::Texture* texture = m_slots[static_cast<std::size_t>(i)].texture.get();
    if (texture == nullptr) {
      texture = m_placeholder.get();
    }
    // Name 0 leaves the unit without a texture, and sampler 0 below makes the texture's own
    // parameters apply.
    const GLuint name = texture != nullptr ? texture->getTextureId() : 0;
    const std::string element = "[" + std::to_string(i) + "]";
    glBindTextureUnit(static_cast<GLuint>(unit), name);
    glBindSampler(static_cast<GLuint>(unit), compare != nullptr ? compare->getSamplerId() : 0);
    shader.setUniform("uShadowMap" + element, static_cast<GLint>(unit));
    ++unit;
    glBindTextureUnit(static_cast<GLuint>(unit), name);
    glBindSampler(static_cast<GLuint>(unit), depth != nullptr ? depth->getSamplerId() : 0);
    shader.setUniform("uShadowMapDepth" + element, static_cast<GLint>(unit));
    ++unit;
  }
}

void ShadowMemoryManager::resetShadowTextureUnits(int& unit) const {
  const GLuint name = m_placeholder != nullptr ? m_placeholder->getTextureId() : 0;
  for (int i = 0; i < getSlotCount(); ++i) {
    glBindTextureUnit(static_cast<GLuint>(unit), name);
    glBindSampler(static_cast<GLuint>(unit), quillo::gl::SamplerState::getDefaultSampler());
    ++unit;
  }
}

std::uint64_t ShadowMemoryManager::getMemoryStatistics(int* bufferCount) const {
  std::uint64_t bytes = 0;
  int buffers = 0;
  for (const Slot& slot : m_slots) {
    if (slot.texture != nullptr) {
      bytes += slot.texture->getSizeInBytes();
    }
    // Counted even when the slot has no array, so the count can be above zero while the bytes are
    // 0.
    buffers += static_cast<int>(slot.buffers.size());
  }
  if (bufferCount != nullptr) {
    *bufferCount = buffers;
  }
  return bytes;
}

}  // namespace pryden
