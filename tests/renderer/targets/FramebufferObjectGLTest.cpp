/*
 * Checks framebuffer objects against the live GL context instead of trusting their own
 * bookkeeping. The tests create or resize attachments through the wrapper, then query GL for
 * object names, sizes, formats and layering and compare the answers. Framebuffers register
 * themselves in shared state that feeds the memory totals and the attachment info, so each test
 * starts from an empty registry and its framebuffers go out of scope at the end. Texture handles
 * kept by a test outlive resize and destroy, which is how replacement is told apart from reuse.
 */
#include "renderer/targets/FramebufferObject.h"

#include <vector>

#include "gl/Helper.h"
#include "gl/Texture.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;
using quillo::logging::Level;

// Starts from the default colour format and changes only the storage and component type, leaving
// the other fields alone. A texel takes 4 bytes here against 8 for the default RGBA16F, so the two
// formats can be told apart by internal format and by memory.
TextureFormat rgba8() {
  TextureFormat format = defaultColorFormat();
  format.internalFormat = GL_RGBA8;
  format.dataType = GL_UNSIGNED_BYTE;
  return format;
}

class FramebufferObjectGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    // The memory totals cover every registered framebuffer, so one left over from an earlier test
    // would add to the exact figures expected below.
    ASSERT_EQ(FramebufferObject::getRegisteredCount(), 0u);
  }

  // Queries by framebuffer name, so nothing has to be bound and the current binding is not
  // disturbed. The value stays -1 if GL rejects the query, which matches neither a texture name
  // nor GL_NONE.
  static GLint attachmentParameter(const FramebufferObject& framebuffer, GLenum attachment, GLenum name) {
    GLint value = -1;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer.getId(), attachment, name, &value);
    return value;
  }
  static GLint attachedName(const FramebufferObject& framebuffer, GLenum attachment) {
    return attachmentParameter(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
  }
  // Reads level 0 only. A rejected query leaves 0, which then fails the size and format
  // expectations instead of passing by chance.
  static GLint levelParameter(GLuint texture, GLenum name) {
    GLint value = 0;
    glGetTextureLevelParameteriv(texture, 0, name, &value);
    return value;
  }

  // Bytes per texel of the storage GL reports, independent of the wrapper's format table.
  static std::uint64_t glBytesPerTexel(GLuint texture) {
    // A format missing from this list fails the test instead of quietly counting as 0 bytes. A
    // test that reads back a new format needs a case here first.
    switch (levelParameter(texture, GL_TEXTURE_INTERNAL_FORMAT)) {
      case GL_RGBA16F: return 8;
      case GL_RGBA8: return 4;
      case GL_R32F: return 4;
      case GL_DEPTH_COMPONENT32F: return 4;
      default: ADD_FAILURE() << "unexpected internal format"; return 0;
    }
  }

  // Memory and attachment counts of every attachment, as GL reports them.
  struct GlFigures {
    std::uint64_t bytes = 0;
    int colors = 0;
    int depths = 0;
  };
  // Walks every colour attachment point the driver offers plus depth, so a texture left on a point
  // the wrapper no longer tracks would still be counted.
  static GlFigures readBack(const FramebufferObject& framebuffer) {
    GlFigures figures;
    GLint maxAttachments = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &maxAttachments);
    std::vector<GLenum> attachments;
    for (GLint i = 0; i < maxAttachments; ++i) {
      attachments.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
    }
    attachments.push_back(GL_DEPTH_ATTACHMENT);
    for (const GLenum attachment : attachments) {
      // Unused points report GL_NONE and have no texture to measure, so they are skipped before
      // any level query is made.
      if (attachmentParameter(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_TEXTURE) {
        continue;
      }
      const auto texture = static_cast<GLuint>(attachedName(framebuffer, attachment));
      // Width and height are widened to 64 bits before multiplying. Depth slices, cube faces and
      // further mip levels are not counted, so the figure holds for single-level 2D textures.
      figures.bytes += static_cast<std::uint64_t>(levelParameter(texture, GL_TEXTURE_WIDTH)) *
                       static_cast<std::uint64_t>(levelParameter(texture, GL_TEXTURE_HEIGHT)) * glBytesPerTexel(texture);
      (attachment == GL_DEPTH_ATTACHMENT ? figures.depths : figures.colors) += 1;
    }
    return figures;
  }
};

TEST_F(FramebufferObjectGLTest, MemoryTotalsAndCountsMatchWhatGlHolds) {
  FramebufferObject first("first");
  FramebufferObject second("second");
  ASSERT_TRUE(first.initializeSingleColorBuffer(1024, 1024, defaultColorFormat()));
  ASSERT_TRUE(second.initializeSingleColorBuffer(1024, 1024, defaultColorFormat()));
  ASSERT_TRUE(second.attachDefaultDepthBuffer());

  // Starting at 99 shows that the call overwrites the counters; adding to them would give 101 and
  // 100.
  int colors = 99;
  int depths = 99;
  // Each 1024 x 1024 texture has 1,048,576 texels. Two RGBA16F colour textures at 8 bytes make
  // 16,777,216 and one 32-bit float depth texture makes 4,194,304, together 20,971,520.
  EXPECT_EQ(FramebufferObject::getTotalMemoryUsage(&colors, &depths), 20'971'520u);
  EXPECT_EQ(colors, 2);
  EXPECT_EQ(depths, 1);

  const GlFigures a = readBack(first);
  const GlFigures b = readBack(second);
  EXPECT_EQ(a.bytes + b.bytes, 20'971'520u);
  EXPECT_EQ(a.colors + b.colors, 2);
  EXPECT_EQ(a.depths + b.depths, 1);
  int ownColors = 0;
  // Either counter may be null when the caller does not need it. The second framebuffer alone
  // holds 8,388,608 colour bytes and 4,194,304 depth bytes.
  EXPECT_EQ(second.getMemoryUsage(&ownColors, nullptr), b.bytes);
  EXPECT_EQ(ownColors, 1);
}

TEST_F(FramebufferObjectGLTest, ColourTexturesAreAttachedInListOrderAndDrawable) {
  FramebufferObject framebuffer("gbuffer");
  // The middle format differs from its neighbours, so a swapped order shows up in the internal
  // format check after the loop.
  ASSERT_TRUE(framebuffer.initializeColorBuffer(8, 4, {rgba8(), defaultColorFormat(), rgba8()}));
  EXPECT_EQ(framebuffer.getLayout(), FramebufferLayout::Texture2d);
  ASSERT_EQ(framebuffer.getColorTextureCount(), 3u);
  for (std::uint8_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    const auto texture = framebuffer.getColorTexture(i);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(attachedName(framebuffer, GL_COLOR_ATTACHMENT0 + i), static_cast<GLint>(texture->getTextureId()));
    EXPECT_EQ(levelParameter(texture->getTextureId(), GL_TEXTURE_WIDTH), 8);
    // The draw buffer setting belongs to the bound framebuffer, so it must be bound while
    // GL_DRAW_BUFFER0 + i is read. Without the bind the query would describe the default
    // framebuffer.
    framebuffer.bind();
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawBuffer);
    framebuffer.unbind();
    EXPECT_EQ(drawBuffer, static_cast<GLint>(GL_COLOR_ATTACHMENT0 + i));
  }
  // Valid indices are 0 to 2; one past the end gives null.
  EXPECT_EQ(framebuffer.getColorTexture(3), nullptr);
  EXPECT_EQ(levelParameter(framebuffer.getColorTexture(1)->getTextureId(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);

  // Clearing draw buffer 2 reaches the third texture.
  const float value[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  glClearNamedFramebufferfv(framebuffer.getId(), GL_COLOR, 2, value);
  // 8 x 4 texels with 4 bytes each, 128 bytes in all. Byte 0 is the red and byte 3 the alpha of
  // the first texel, and a clear value of 1.0 is stored as 255.
  std::vector<std::uint8_t> texels(8 * 4 * 4);
  glGetTextureImage(framebuffer.getColorTexture(2)->getTextureId(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    static_cast<GLsizei>(texels.size()), texels.data());
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(texels[3], 255);
}

TEST_F(FramebufferObjectGLTest, EmptyFormatListOrZeroCountChangesNothing) {
  FramebufferObject framebuffer("empty");
  EXPECT_FALSE(framebuffer.initializeColorBuffer(4, 4, std::vector<TextureFormat>{}));
  EXPECT_FALSE(framebuffer.initializeColorBuffer(4, 4, rgba8(), 0));
  // Id, size and layout all keep their initial values, so the refusal comes before any state is
  // stored or a GL framebuffer is left behind.
  EXPECT_EQ(framebuffer.getId(), 0u);
  EXPECT_EQ(framebuffer.getWidth(), 0);
  EXPECT_EQ(framebuffer.getLayout(), FramebufferLayout::None);
}

TEST_F(FramebufferObjectGLTest, InitialisingAgainReplacesTheColourTextures) {
  FramebufferObject framebuffer("again");
  ASSERT_TRUE(framebuffer.initializeColorBuffer(4, 4, rgba8(), 3));
  ASSERT_TRUE(framebuffer.initializeSingleColorBuffer(8, 8, rgba8()));
  ASSERT_EQ(framebuffer.getColorTextureCount(), 1u);
  EXPECT_EQ(attachedName(framebuffer, GL_COLOR_ATTACHMENT0),
            static_cast<GLint>(framebuffer.getColorTexture(0)->getTextureId()));
  // Attachment 1 was filled by the earlier three-texture setup. It must be detached and not merely
  // forgotten, or GL would go on using a texture the wrapper no longer lists.
  EXPECT_EQ(attachmentParameter(framebuffer, GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
}

TEST_F(FramebufferObjectGLTest, ResizeToTheSameSizeMakesNothing) {
  FramebufferObject framebuffer("same");
  ASSERT_TRUE(framebuffer.initializeColorBuffer(16, 8, rgba8(), 2));
  ASSERT_TRUE(framebuffer.attachDefaultDepthBuffer());
  const auto color = framebuffer.getColorTexture(0);
  const auto depth = framebuffer.getDepthTexture();
  const std::size_t liveTextures = Texture::getLiveTextureCount();

  // False here means there was nothing to do. A resize that cannot create its textures returns
  // false as well, so the result alone does not tell the two apart.
  EXPECT_FALSE(framebuffer.resize(16, 8, 0));
  EXPECT_EQ(framebuffer.getColorTexture(0), color);
  EXPECT_EQ(framebuffer.getDepthTexture(), depth);
  EXPECT_EQ(Texture::getLiveTextureCount(), liveTextures);
}

TEST_F(FramebufferObjectGLTest, ResizeRecreatesEveryTextureAtTheNewSize) {
  struct Case {
    const char* name;
    int width, height, depth;
  };
  // The second case keeps 16 x 8 and changes only the depth value from 0 to 3. That alone counts
  // as a new size and recreates the textures, even in a 2D layout.
  const Case cases[] = {{"new width and height", 32, 16, 0}, {"depth value only", 16, 8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramebufferObject framebuffer("resized");
    ASSERT_TRUE(framebuffer.initializeColorBuffer(16, 8, rgba8(), 2));
    ASSERT_TRUE(framebuffer.attachDefaultDepthBuffer());
    // Holding the old textures keeps their addresses in use, so the inequality checks below cannot
    // be fooled by a new texture allocated at a freed address.
    const auto oldColor = framebuffer.getColorTexture(1);
    const auto oldDepth = framebuffer.getDepthTexture();

    ASSERT_TRUE(framebuffer.resize(c.width, c.height, c.depth));
    EXPECT_EQ(framebuffer.getDepth(), c.depth);
    for (std::uint8_t i = 0; i < 2; ++i) {
      const auto texture = framebuffer.getColorTexture(i);
      EXPECT_EQ(attachedName(framebuffer, GL_COLOR_ATTACHMENT0 + i), static_cast<GLint>(texture->getTextureId()));
      EXPECT_EQ(levelParameter(texture->getTextureId(), GL_TEXTURE_WIDTH), c.width);
      EXPECT_EQ(levelParameter(texture->getTextureId(), GL_TEXTURE_HEIGHT), c.height);
    }
    EXPECT_NE(framebuffer.getColorTexture(1), oldColor);
    EXPECT_NE(framebuffer.getDepthTexture(), oldDepth);
    // The depth texture must be attached again as well as recreated; otherwise GL would still
    // point at the old one.
    EXPECT_EQ(attachedName(framebuffer, GL_DEPTH_ATTACHMENT),
              static_cast<GLint>(framebuffer.getDepthTexture()->getTextureId()));
    // Whoever held the old textures still has them.
    EXPECT_TRUE(glIsTexture(oldColor->getTextureId()));
  }
}

TEST_F(FramebufferObjectGLTest, DepthAttachmentRules) {
  FramebufferObject framebuffer("depth");
  // No GL framebuffer yet: nothing can be complete.
  EXPECT_FALSE(framebuffer.attachDefaultDepthBuffer());
  EXPECT_EQ(framebuffer.getDepthTexture(), nullptr);

  ASSERT_TRUE(framebuffer.initializeSingleColorBuffer(4, 4, rgba8()));
  ASSERT_TRUE(framebuffer.attachDefaultDepthBuffer());
  const auto depth = framebuffer.getDepthTexture();
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(levelParameter(depth->getTextureId(), GL_TEXTURE_INTERNAL_FORMAT), GL_DEPTH_COMPONENT32F);

  // A second attach keeps the first texture.
  EXPECT_TRUE(framebuffer.attachDepthBuffer(rgba8()));
  // The format passed to the second attach is a colour format, yet the call succeeds: with a depth
  // texture present, the argument has no effect.
  EXPECT_EQ(framebuffer.getDepthTexture(), depth);
}

TEST_F(FramebufferObjectGLTest, DestroyDropsTexturesThatHoldersKeep) {
  FramebufferObject framebuffer("destroyed");
  ASSERT_TRUE(framebuffer.initializeSingleColorBuffer(4, 4, rgba8()));
  ASSERT_TRUE(framebuffer.attachDefaultDepthBuffer());
  const auto held = framebuffer.getColorTexture(0);

  framebuffer.destroy();
  EXPECT_EQ(framebuffer.getId(), 0u);
  EXPECT_EQ(framebuffer.getColorTexture(0), nullptr);
  EXPECT_EQ(framebuffer.getDepthTexture(), nullptr);
  EXPECT_TRUE(glIsTexture(held->getTextureId()));
  // The total follows what framebuffers hold, not what GL has allocated. The held colour texture
  // still exists but no longer counts.
  EXPECT_EQ(FramebufferObject::getTotalMemoryUsage(), 0u);

  // It can be initialised again.
  EXPECT_TRUE(framebuffer.initializeSingleColorBuffer(4, 4, rgba8()));
}

TEST_F(FramebufferObjectGLTest, FailedTextureCreationIsLoggedAndLeavesItUnbound) {
  const GLint largest = quillo::gl::Helper::getInteger(GL_MAX_TEXTURE_SIZE, 16384);
  kalvo::test::LogCapture capture;
  FramebufferObject framebuffer("too large");
  // One texel beyond the driver's limit makes texture creation fail on any hardware, while the
  // height stays valid.
  EXPECT_FALSE(framebuffer.initializeSingleColorBuffer(largest + 1, 4, rgba8()));
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not create Framebuffer texture, Framebuffer is incomplete"))
      << capture.text();
  EXPECT_EQ(framebuffer.getColorTextureCount(), 0u);
  // Starts at -1 so that the 0 checked below must come from GL. The failure path has to unbind
  // too, or later drawing would land in the incomplete framebuffer.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  // Starts from a valid small size so that the failure happens in resize, which logs its own
  // message.
  FramebufferObject small("small depth");
  ASSERT_TRUE(small.initializeSingleColorBuffer(4, 4, rgba8()));
  EXPECT_FALSE(small.resize(largest + 1, 4, 0));
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not create framebuffer texture for resize")) << capture.text();
}

TEST_F(FramebufferObjectGLTest, VolumeAndCubeLayoutsAttachLayered) {
  TextureFormat r32f = defaultColorFormat();
  r32f.internalFormat = GL_R32F;
  r32f.pixelFormat = GL_RED;

  FramebufferObject volume("volume");
  ASSERT_TRUE(volume.initialize3dColorBuffer(8, 8, 4, r32f));
  EXPECT_EQ(volume.getLayout(), FramebufferLayout::Texture3d);
  // Layered means the whole level is attached and not a single slice or face, so a shader can
  // choose the layer it writes to.
  EXPECT_EQ(attachmentParameter(volume, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED), GL_TRUE);
  EXPECT_EQ(levelParameter(volume.getColorTexture(0)->getTextureId(), GL_TEXTURE_DEPTH), 4);
  // Only the depth changes, from 4 to 6; for a volume this is the real slice count of the texture.
  ASSERT_TRUE(volume.resize(8, 8, 6));
  EXPECT_EQ(levelParameter(volume.getColorTexture(0)->getTextureId(), GL_TEXTURE_DEPTH), 6);

  FramebufferObject cube("cube");
  ASSERT_TRUE(cube.initializeCubeColorBuffer(8, 8, r32f));
  EXPECT_EQ(cube.getLayout(), FramebufferLayout::Cube);
  EXPECT_EQ(cube.getColorTexture(0)->getFormat().target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(attachmentParameter(cube, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED), GL_TRUE);
  // Resizing has to go by the layout to create the new texture. A plain 2D texture would have the
  // right width but fail the target check.
  ASSERT_TRUE(cube.resize(16, 16, 0));
  EXPECT_EQ(cube.getColorTexture(0)->getFormat().target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(levelParameter(cube.getColorTexture(0)->getTextureId(), GL_TEXTURE_WIDTH), 16);
}

TEST_F(FramebufferObjectGLTest, AttachmentInfoListsEveryTextureUnderItsKey) {
  FramebufferObject framebuffer("panel");
  ASSERT_TRUE(framebuffer.initializeColorBuffer(32, 16, {rgba8(), defaultColorFormat()}));
  ASSERT_TRUE(framebuffer.attachDefaultDepthBuffer());
  // Refreshed after the depth buffer is attached, so that all three textures exist when the info
  // is gathered.
  FramebufferObject::refreshAttachmentInfo();

  const auto& colors = FramebufferObject::getColorAttachmentInfo();
  ASSERT_EQ(colors.size(), 2u);
  // The key is built from size and format, so the 32 x 16 RGBA16F entry is found without knowing
  // its place in the map. The attachment index then shows it was second in the list.
  const auto half = colors.find(RenderBufferPool::makeKey(32, 16, defaultColorFormat()));
  ASSERT_NE(half, colors.end());
  EXPECT_EQ(half->second.name, "panel");
  EXPECT_EQ(half->second.attachmentIndex, 1);
  EXPECT_EQ(half->second.formatName, "RGBA16F");
  EXPECT_EQ(half->second.framebuffer, &framebuffer);
  EXPECT_EQ(half->second.texture, framebuffer.getColorTexture(1).get());
  EXPECT_TRUE(half->second.status.empty());

  const auto& depths = FramebufferObject::getDepthAttachmentInfo();
  ASSERT_EQ(depths.size(), 1u);
  EXPECT_EQ(depths.begin()->second.formatName, "DEPTH_COMPONENT32F");
  EXPECT_EQ(depths.begin()->second.attachmentIndex, 0);
}

}  // namespace
}  // namespace pryden
