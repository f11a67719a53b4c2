/*
 * Keeps named buffers in a sorted map and hands out the texture of the one chosen for display.
 * Additions all end in insert. select then registers the container with the entry's producer, and
 * getTexture either reads the matching handle or calls the entry's source. Indices are positions
 * in the map, so an addition that sorts earlier shifts the ones behind it, and a stored index
 * keeps its meaning only while the set of names stays the same.
 */
#include "renderer/core/TextureContainer.h"

#include <iterator>

#include "settings/RenderDebugSettings.h"
#include "renderer/targets/IRenderResultProducer.h"

namespace pryden {

TextureContainer::TextureContainer(RenderDebugSettings* debugSettings) : m_debugSettings(debugSettings) {}

TextureContainer::~TextureContainer() = default;

void TextureContainer::insert(const std::string& name, Entry entry, const std::optional<ChannelSwizzle>& swizzle) {
  m_entries.emplace(name, std::move(entry));
  if (swizzle && m_debugSettings != nullptr) {
    m_debugSettings->channelSwizzles[name] = *swizzle;
  }
}

void TextureContainer::addTextureSource(const std::string& name, TextureSource source,
                                        const std::optional<ChannelSwizzle>& swizzle) {
  insert(name, Entry{Kind::TextureSource, std::move(source), nullptr, 0}, swizzle);
}

void TextureContainer::addColorAttachment(const std::string& name, IRenderResultProducer* producer,
                                          std::uint8_t attachment, const std::optional<ChannelSwizzle>& swizzle) {
  insert(name, Entry{Kind::ColorAttachment, {}, producer, attachment}, swizzle);
}

void TextureContainer::addDepthAttachment(const std::string& name, IRenderResultProducer* producer,
                                          const std::optional<ChannelSwizzle>& swizzle) {
  insert(name, Entry{Kind::DepthAttachment, {}, producer, 0}, swizzle);
}

void TextureContainer::add(const std::string& name, IRenderResultProducer& producer, std::uint8_t colorAttachment,
                           const DebugBufferDisplay& display) {
  // Without isStored the swizzle stays empty, so insert leaves a channel setting already kept
  // under this name as it was.
  std::optional<ChannelSwizzle> swizzle;
  if (display.isStored) {
    swizzle = display.swizzle;
  }
  addColorAttachment(name, &producer, colorAttachment, swizzle);
}

void TextureContainer::addWithSetup(const std::string& name, std::function<const quillo::gl::Texture*()> texture) {
  addTextureSource(name, std::move(texture));
}

void TextureContainer::clear() { m_entries.clear(); }

void TextureContainer::release() {
  m_colorHandle.release();
  m_depthHandle.release();
  m_entries.clear();
  // After this getSelectedTexture returns null, instead of reading whichever entry later lands on
  // the old index.
  m_selected = -1;
}

int TextureContainer::indexOf(const std::string& name) const {
  const auto found = m_entries.find(name);
  // The position is counted by walking the map, so the cost grows with the number of entries. With
  // "A", "B" and "D" stored, "D" gives 2; adding "C" makes it 3.
  return found == m_entries.end() ? -1 : static_cast<int>(std::distance(m_entries.begin(), found));
}

std::string TextureContainer::nameAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
    return {};
  }
  return std::next(m_entries.begin(), index)->first;
}

// The names come in map order, so element i is the name nameAt(i) returns.
std::vector<std::string> TextureContainer::names() const {
  std::vector<std::string> result;
  result.reserve(m_entries.size());
  for (const auto& [name, entry] : m_entries) {
    result.push_back(name);
  }
  return result;
}

const TextureContainer::Entry* TextureContainer::findEntry(int index) const {
  // This also turns away -1, the value for no selection, so m_selected can be passed in unchecked.
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
    return nullptr;
  }
  return &std::next(m_entries.begin(), index)->second;
}

const quillo::gl::Texture* TextureContainer::getTexture(int index) const {
  const Entry* entry = findEntry(index);
  if (entry == nullptr) {
    return nullptr;
  }
  switch (entry->kind) {
    case Kind::TextureSource:
      // Calling an empty std::function throws, so an entry without a source yields null instead.
      return entry->source ? entry->source() : nullptr;
    case Kind::ColorAttachment:
      // select asks for a single attachment, so it is read at position 0 of the handle whatever
      // its attachment number on the producer is.
      return m_colorHandle.getTexture(0);
    case Kind::DepthAttachment:
      return m_depthHandle.getTexture();
  }
  return nullptr;
}

void TextureContainer::select(int index) {
  const Entry* entry = findEntry(index);
  if (entry == nullptr) {
    return;
  }
  // Entries backed by a source, or without a producer, have nothing to register with; for them
  // only the index is recorded.
  if (entry->producer != nullptr) {
    if (entry->kind == Kind::ColorAttachment) {
      (void)entry->producer->registerColorConsumer(*this, m_colorHandle, {entry->attachment}, true);
    } else if (entry->kind == Kind::DepthAttachment) {
      (void)entry->producer->registerDepthConsumer(*this, m_depthHandle, false);
    }
  }
  m_selected = index;
}

void TextureContainer::deselect() {
  if (m_selected <= 0) {
    return;
  }
  // The producer is found again through the index, so unregistering reaches the right one only if
  // the entries are still those select saw.
  if (const Entry* entry = findEntry(m_selected); entry != nullptr && entry->producer != nullptr) {
    if (entry->kind == Kind::ColorAttachment) {
      entry->producer->unregisterColorConsumer(*this);
    } else if (entry->kind == Kind::DepthAttachment) {
      entry->producer->unregisterDepthConsumer(*this);
    }
  }
  m_colorHandle.releaseTextures();
  m_depthHandle.releaseTexture();
  m_selected = -1;
}

const quillo::gl::Texture* TextureContainer::getSelectedTexture() const {
  return m_selected <= 0 ? nullptr : getTexture(m_selected);
}

}  // namespace pryden
