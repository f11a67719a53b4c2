/*
 * Checks the framebuffer lists and memory figures against real GL objects, which is why the tests
 * run in a fixture with a GL context. One test creates a framebuffer directly, the other borrows
 * buffers from a pool. Attachment lines are read after refreshAttachmentInfo, while pooled buffers
 * are listed directly.
 */
#include "app/windows/FramebufferPanelModel.h"

#include <gtest/gtest.h>

#include "gl/FormatHelper.h"
#include "renderer/targets/FramebufferObject.h"
#include "renderer/targets/IRenderBufferConsumer.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

struct Owner : IRenderBufferConsumer {
  std::string getName() const override { return "panel"; }
};

// Four bytes per texel and no mipmaps, so that the expected size is exact: 1024 * 1024 * 4 bytes
// are 4.00 MByte. A mip chain would add about a third.
quillo::gl::TextureFormat rgba8() {
  quillo::gl::TextureFormat format = defaultColorFormat();
  format.internalFormat = GL_RGBA8;
  format.dataType = GL_UNSIGNED_BYTE;
  format.generateMipmaps = false;
  return format;
}

class FramebufferPanelModelGLTest : public kalvo::test::GlTestContext {};

TEST_F(FramebufferPanelModelGLTest, OneRgba8AttachmentOfAMegapixelIsFourMegabytes) {
  FramebufferObject framebuffer("Panel");
  ASSERT_TRUE(framebuffer.initializeSingleColorBuffer(1024, 1024, rgba8()));
  const FramebufferUsageSummary summary = FramebufferUsageSummary::takeNow();
  EXPECT_NE(summary.text().find("Unmanaged:  4.00 MByte (1 Buffer)\n"), std::string::npos) << summary.text();

  FramebufferObject::refreshAttachmentInfo();
  const std::vector<BufferLine> first = listFramebufferAttachments();
  FramebufferObject::refreshAttachmentInfo();
  const std::vector<BufferLine> second = listFramebufferAttachments();
  // A single entry is expected even though the list was refreshed twice, so each refresh has to
  // replace the earlier entries.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(bufferSectionText(first, {}), bufferSectionText(second, {})) << "a refresh must not add entries";
  const std::string format = quillo::gl::FormatHelper::getInternalFormatName(rgba8());
  EXPECT_EQ(writeBufferLine(first[0]), std::to_string(first[0].key) + " " + format + " 1024x1024 Panel[0]\n");
}

TEST_F(FramebufferPanelModelGLTest, PooledBuffersListFreeOnesFirstThenLentOnes) {
  RenderBufferPool pool;
  Owner owner;
  auto kept = pool.acquire(&owner, 32, 16, rgba8(), RenderBufferType::Color);
  {
    // The handle ends with this scope and its buffer goes back to the pool, so it is listed as
    // stashed. The buffer in kept is still lent out and counts as used.
    auto returned = pool.acquire(&owner, 8, 8, rgba8(), RenderBufferType::Color);
  }
  ASSERT_TRUE(kept);
  const std::vector<BufferLine> lines = listPooledBuffers(RenderBufferType::Color);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].state, "stashed");
  EXPECT_EQ(lines[0].width, 8);
  EXPECT_EQ(lines[1].state, "used");
  EXPECT_EQ(lines[1].width, 32);
  EXPECT_EQ(lines[1].ownerName, "---");
  EXPECT_TRUE(listPooledBuffers(RenderBufferType::Depth).empty());
  EXPECT_EQ(bufferSectionText(listPooledBuffers(RenderBufferType::Color), {}),
            bufferSectionText(lines, {})) << "two refreshes give the same list";
}

}  // namespace
}  // namespace pryden
