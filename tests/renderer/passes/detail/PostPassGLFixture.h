#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTextures.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// The debug-buffer registry as the renderer keeps it: names with their producer and attachment.
class RecordingDebugRegistry : public IDebugBufferRegistry {
public:
  struct Entry {
    std::string name;
    IRenderResultProducer* producer = nullptr;
    std::uint8_t attachment = 0;
  };
  void add(const std::string& name, IRenderResultProducer& producer, std::uint8_t attachment,
           const DebugBufferDisplay&) override {
    entries.push_back({name, &producer, attachment});
  }
  int indexOf(const std::string& name) const override {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name == name) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // Exactly one entry: that name, on colour attachment 0 of that producer.
  void expectOnly(const std::string& name, const IRenderResultProducer* producer) const {
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    EXPECT_EQ(entries[0].producer, producer);
    EXPECT_EQ(entries[0].attachment, 0);
  }

  std::vector<Entry> entries;
};

// GL context, data root, full-screen quad, pool and sampler cache for the post-pass tests. Inputs
// are RGBA32F so that test values reach the shaders exactly.
class PostPassGLFixture : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    FullscreenQuad::instance().initialize();
  }

  static quillo::gl::TextureFormat floatFormat() {
    quillo::gl::TextureFormat format = defaultColorFormat();
    format.internalFormat = GL_RGBA32F;
    return format;
  }
  template <typename F>
  static std::shared_ptr<quillo::gl::Texture> makeInput(int width, int height, F colour) {
    return kalvo::test::makeRgbaTexture(width, height, floatFormat(), colour);
  }
  static std::shared_ptr<RenderBufferHandle> wrap(const std::shared_ptr<quillo::gl::Texture>& texture) {
    return RenderBufferHandle::makeExternal(texture, RenderBufferType::Color);
  }
  static std::vector<glm::vec4> read(const std::shared_ptr<RenderBufferHandle>& handle) {
    EXPECT_TRUE(handle && handle->getTexture());
    return handle && handle->getTexture() ? kalvo::test::readRgbaTexels(*handle->getTexture())
                                          : std::vector<glm::vec4>();
  }

  RenderBufferPool m_pool;
  SamplerCache m_samplers;
};

}  // namespace pryden::test
