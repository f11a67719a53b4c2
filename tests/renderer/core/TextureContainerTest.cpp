/*
 * Checks a container that lists render textures by name and, when one is selected, registers with
 * the producer that renders it. A recording producer turns the register and unregister calls into
 * strings, so a test can compare the exact sequence a selection causes. The shared fill step adds
 * four entries out of order, and the tests then rely on their sorted positions: final image 0,
 * albedo 1, depth 2, normals 3. Swizzles passed while adding end up in the debug settings object
 * that the container was given.
 */
#include "renderer/core/TextureContainer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/RenderDebugSettings.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderResultProducer.h"

namespace pryden {
namespace {

// Records what the container registers and unregisters.
class RecordingProducer : public IRenderResultProducer {
public:
  bool registerColorConsumer(const IRenderBufferConsumer&, ColorConsumerHandle&, const std::vector<std::uint8_t>& indices,
                             bool warn) override {
    // at(0) throws on an empty index list, so a color registration without an attachment fails the
    // test instead of being recorded.
    calls.push_back("color " + std::to_string(indices.at(0)) + (warn ? " warn" : ""));
    return true;
  }
  void unregisterColorConsumer(const IRenderBufferConsumer&) override { calls.emplace_back("-color"); }
  // Records nothing, like the other empty overrides, so a call here would not show up in the
  // compared sequences.
  void unregisterAllColorConsumers() override {}
  bool registerDepthConsumer(const IRenderBufferConsumer&, DepthConsumerHandle&, bool warn) override {
    calls.push_back(std::string("depth") + (warn ? " warn" : ""));
    return true;
  }
  void unregisterDepthConsumer(const IRenderBufferConsumer&) override { calls.emplace_back("-depth"); }
  void unregisterAllDepthConsumers() override {}
  void unregisterConsumer(const IRenderBufferConsumer&) override {}
  void unregisterAllConsumers() override {}

  std::vector<std::string> calls;
};

class TextureContainerTest : public ::testing::Test {
protected:
  void fill() {
    // An empty source, so the final image has no texture to return and no producer to register
    // with.
    container.addTextureSource("FinalFramebuffer", {});
    container.addColorAttachment("Gbuffer::Normals", &producer, 1);
    container.addDepthAttachment("Gbuffer::Depth", &producer);
    container.addColorAttachment("Gbuffer::Albedo", &producer, 0);
  }

  // Declared before the container, which gets its address, so it is built first and destroyed
  // last.
  RenderDebugSettings debug;
  TextureContainer container{&debug};
  RecordingProducer producer;
};

TEST_F(TextureContainerTest, NamesSortByteWiseWithTheFinalImageFirst) {
  fill();
  // After the shared "PP:" the next byte decides: ':' (0x3A) is below 'S' (0x53), so "PP::Bloom"
  // comes first.
  container.addTextureSource("PP:Simple Fog", {});
  container.addTextureSource("PP::Bloom", {});
  const std::vector<std::string> expected{"FinalFramebuffer", "Gbuffer::Albedo", "Gbuffer::Depth", "Gbuffer::Normals",
                                          "PP::Bloom", "PP:Simple Fog"};
  EXPECT_EQ(container.names(), expected);
  EXPECT_EQ(container.indexOf("FinalFramebuffer"), 0);
  EXPECT_EQ(container.indexOf("Gbuffer::Normals"), 3);
  EXPECT_EQ(container.indexOf("Shadowmap"), -1);
  EXPECT_EQ(container.nameAt(-1), "");
  EXPECT_EQ(container.nameAt(6), "");
  EXPECT_EQ(container.nameAt(1), "Gbuffer::Albedo");
  EXPECT_EQ(container.findEntry(99), nullptr);
}

TEST_F(TextureContainerTest, AddingANameTwiceKeepsTheFirstEntryButStoresTheSwizzle) {
  container.addColorAttachment("X", &producer, 2);
  container.addDepthAttachment("X", &producer, TextureContainer::ChannelSwizzle{0, 0, 0, 3});
  ASSERT_NE(container.findEntry(0), nullptr);
  EXPECT_EQ(container.findEntry(0)->kind, TextureContainer::Kind::ColorAttachment);
  EXPECT_EQ(container.findEntry(0)->attachment, 2);
  ASSERT_TRUE(debug.channelSwizzles.contains("X"));
  EXPECT_EQ(debug.channelSwizzles["X"], (TextureContainer::ChannelSwizzle{0, 0, 0, 3}));
}

TEST_F(TextureContainerTest, SelectionRegistersForTheEntryAndDeselectionUndoesIt) {
  fill();
  container.select(container.indexOf("Gbuffer::Normals"));
  container.deselect();
  container.select(container.indexOf("Gbuffer::Depth"));
  container.deselect();
  // Attachment 1 registers with the warn flag set, depth with it off.
  const std::vector<std::string> expected{"color 1 warn", "-color", "depth", "-depth"};
  EXPECT_EQ(producer.calls, expected);
  EXPECT_EQ(container.getSelectedIndex(), -1);
}

TEST_F(TextureContainerTest, SelectionOfAMissingIndexOrOfTheFinalImageChangesNothing) {
  fill();
  container.select(2);
  // Drops the "depth" call made by select(2), so the final comparison sees only what follows.
  producer.calls.clear();
  container.select(42);
  EXPECT_EQ(container.getSelectedIndex(), 2);
  container.deselect();
  container.select(0);
  EXPECT_EQ(container.getSelectedIndex(), 0);
  EXPECT_EQ(container.getSelectedTexture(), nullptr);
  container.deselect();
  EXPECT_EQ(container.getSelectedIndex(), 0) << "a selection of 0 is not undone";
  // The one call comes from deselecting index 2; index 42 and both steps on index 0 reach no
  // producer.
  EXPECT_EQ(producer.calls, std::vector<std::string>{"-depth"});
}

TEST_F(TextureContainerTest, TextureSourcesAreCalledOnlyWhenAsked) {
  int calls = 0;
  container.addTextureSource("A", [&calls]() -> const quillo::gl::Texture* {
    ++calls;
    return nullptr;
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(container.getTexture(0), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(container.getTexture(7), nullptr);
}

TEST_F(TextureContainerTest, ClearKeepsTheRegistrationReleaseDropsIt) {
  fill();
  container.select(container.indexOf("Gbuffer::Albedo"));
  container.clear();
  EXPECT_EQ(container.size(), 0u);
  // The index outlives the entries: albedo's 1 stays although nothing is left to look up, until
  // release sets -1.
  EXPECT_EQ(container.getSelectedIndex(), 1);
  container.release();
  EXPECT_EQ(container.getSelectedIndex(), -1);
}

}  // namespace
}  // namespace pryden
