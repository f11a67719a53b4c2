#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {

class IRenderResultProducer;
struct RenderDebugSettings;

// The intermediate buffers the developer view can show instead of the final image, by name. Names
// sort byte-wise and an entry's index is its position; "FinalFramebuffer" sorts first and holds
// index 0, which means "show the final image". For the one selected entry the container registers
// itself as consumer of the producing target, so it holds that buffer after every frame. Producers
// must outlive their entries. Render thread only.
class TextureContainer : public IRenderBufferConsumer, public IDebugBufferRegistry {
public:
  using TextureSource = std::function<const quillo::gl::Texture*()>;
  using ChannelSwizzle = std::array<std::int32_t, 4>;

  enum class Kind : std::int32_t { TextureSource = 0, ColorAttachment = 1, DepthAttachment = 2 };
  struct Entry {
    Kind kind = Kind::TextureSource;
    TextureSource source;
    IRenderResultProducer* producer = nullptr;  // may be null
    std::uint8_t attachment = 0;
  };

  // The swizzles of additions that carry one go into these settings (null: none are stored).
  explicit TextureContainer(RenderDebugSettings* debugSettings = nullptr);
  ~TextureContainer() override;
  TextureContainer(const TextureContainer&) = delete;
  TextureContainer& operator=(const TextureContainer&) = delete;

  std::string getName() const override { return "TextureContainer"; }
  void setDebugSettings(RenderDebugSettings* debugSettings) { m_debugSettings = debugSettings; }

  // A name that exists already keeps its first entry; a given swizzle is stored in every case.
  void addTextureSource(const std::string& name, TextureSource source,
                        const std::optional<ChannelSwizzle>& swizzle = std::nullopt);
  void addColorAttachment(const std::string& name, IRenderResultProducer* producer, std::uint8_t attachment,
                          const std::optional<ChannelSwizzle>& swizzle = std::nullopt);
  void addDepthAttachment(const std::string& name, IRenderResultProducer* producer,
                          const std::optional<ChannelSwizzle>& swizzle = std::nullopt);

  // The passes' form of the additions.
  void add(const std::string& name, IRenderResultProducer& producer, std::uint8_t colorAttachment,
           const DebugBufferDisplay& display) override;
  void addWithSetup(const std::string& name, std::function<const quillo::gl::Texture*()> texture) override;

  // Empties the entries only; the current registration stays.
  void clear();
  // Unregisters from the selected producer, drops the held textures and empties the entries.
  void release();

  int indexOf(const std::string& name) const override;
  // Empty text outside 0..size-1.
  std::string nameAt(int index) const;
  std::vector<std::string> names() const;
  std::size_t size() const { return m_entries.size(); }
  const Entry* findEntry(int index) const;

  // Kind 0 calls the source; kinds 1 and 2 return what the container's own handle holds.
  const quillo::gl::Texture* getTexture(int index) const;
  // Registers for the entry's buffer; an index that names no entry changes nothing.
  void select(int index);
  // Undoes the registration of a selection above 0 and drops what it held; selection becomes -1.
  void deselect();
  int getSelectedIndex() const { return m_selected; }
  // Null while the selection is 0 or less.
  const quillo::gl::Texture* getSelectedTexture() const;

private:
  void insert(const std::string& name, Entry entry, const std::optional<ChannelSwizzle>& swizzle);

  std::map<std::string, Entry> m_entries;
  int m_selected = -1;
  ColorConsumerHandle m_colorHandle;
  DepthConsumerHandle m_depthHandle;
  RenderDebugSettings* m_debugSettings = nullptr;
};

}  // namespace pryden
