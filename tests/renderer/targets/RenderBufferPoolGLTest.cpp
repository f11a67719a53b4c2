/*
 * Follows render textures as the pool lends them and takes them back. acquire answers with a
 * handle, and when its last reference goes, the texture moves to the free stash of its buffer
 * type, under a key made from size and format. The next request with that key is served from the
 * stash before a new texture is created. The stash, the in-use count and the memory totals have to
 * agree along this path. Handles to external textures, and handles that outlive the pool, end
 * without a stash.
 */
#include "renderer/targets/RenderBufferPool.h"

#include "detail/TargetTestHelpers.h"
#include "gl/Helper.h"
#include "gl/Texture.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::gl::Texture;
using quillo::gl::TextureFormat;
using quillo::logging::Level;
using test::NamedConsumer;

// The two consumers serve as owners, told apart by their addresses. As fixture members they
// outlive the pools, which are local to each test.
class RenderBufferPoolGLTest : public kalvo::test::GlTestContext {
protected:
  // Several free textures may share a key, so this can be more than 1. The stash pointer is used
  // unchecked, so only the known buffer types may be asked for.
  static std::size_t stashCount(const RenderBufferPool& pool, RenderBufferType type, std::uint64_t key) {
    return pool.getStash(type)->count(key);
  }

  NamedConsumer m_owner{"owner"};
  NamedConsumer m_other{"other"};
};

TEST_F(RenderBufferPoolGLTest, AcquireCreatesTheTextureAsAsked) {
  RenderBufferPool pool;
  // Width and height differ on purpose, so that swapping them would be noticed.
  const auto handle = pool.acquire(&m_owner, 24, 12, defaultColorFormat(), RenderBufferType::Color);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle->getTexture(), nullptr);
  GLint width = 0, height = 0, format = 0;
  glGetTextureLevelParameteriv(handle->getTexture()->getTextureId(), 0, GL_TEXTURE_WIDTH, &width);
  glGetTextureLevelParameteriv(handle->getTexture()->getTextureId(), 0, GL_TEXTURE_HEIGHT, &height);
  glGetTextureLevelParameteriv(handle->getTexture()->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(width, 24);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(format, GL_RGBA16F);
  EXPECT_EQ(handle->getKey(), RenderBufferPool::makeKey(24, 12, defaultColorFormat()));
  EXPECT_EQ(handle->getOwner(), &m_owner);
  EXPECT_FALSE(handle->isExternal());
  EXPECT_EQ(pool.getInUseCount(RenderBufferType::Color), 1u);
}

TEST_F(RenderBufferPoolGLTest, FreeTexturesOfOneKeyAreLentFirstInFirstOut) {
  RenderBufferPool pool;
  const std::uint64_t key = RenderBufferPool::makeKey(16, 16, defaultColorFormat());
  auto first = pool.acquire(&m_owner, 16, 16, defaultColorFormat(), RenderBufferType::Color);
  auto second = pool.acquire(&m_owner, 16, 16, defaultColorFormat(), RenderBufferType::Color);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The raw pointers stay valid after the resets below, because the textures move into the stash
  // and are not deleted.
  Texture* firstTexture = first->getTexture();
  Texture* secondTexture = second->getTexture();
  EXPECT_NE(firstTexture, secondTexture);

  first.reset();
  second.reset();
  // Dropping a handle is the whole return: 2 free and 0 in use, with no call to the pool.
  EXPECT_EQ(stashCount(pool, RenderBufferType::Color, key), 2u);
  EXPECT_EQ(pool.getInUseCount(), 0u);

  // Another owner may receive a texture that the first one gave back. Ownership does not limit
  // reuse.
  const auto again = pool.acquire(&m_other, 16, 16, defaultColorFormat(), RenderBufferType::Color);
  EXPECT_EQ(again->getTexture(), firstTexture);
  // The previous handle has to be held meanwhile; otherwise its texture would be back in the stash
  // and could be lent again.
  const auto andAgain = pool.acquire(&m_other, 16, 16, defaultColorFormat(), RenderBufferType::Color);
  EXPECT_EQ(andAgain->getTexture(), secondTexture);
  EXPECT_EQ(stashCount(pool, RenderBufferType::Color, key), 0u);
}

TEST_F(RenderBufferPoolGLTest, FormatsDifferingOnlyInLayoutShareTextures) {
  RenderBufferPool pool;
  auto handle = pool.acquire(&m_owner, 8, 8, defaultColorFormat(), RenderBufferType::Color);
  Texture* texture = handle->getTexture();
  handle.reset();
  TextureFormat halfFloat = defaultColorFormat();
  // Data type and pixel format describe the layout of uploaded pixels, not the storage of the
  // texture, so the key leaves them out.
  halfFloat.dataType = GL_HALF_FLOAT;
  halfFloat.pixelFormat = GL_BGRA;
  // The temporary handle lives to the end of the full expression, so its texture can still be
  // compared.
  EXPECT_EQ(pool.acquire(&m_owner, 8, 8, halfFloat, RenderBufferType::Color)->getTexture(), texture);
}

TEST_F(RenderBufferPoolGLTest, ColourAndDepthStashesAreSeparate) {
  RenderBufferPool pool;
  auto depth = pool.acquire(&m_owner, 8, 8, defaultDepthFormat(), RenderBufferType::Depth);
  Texture* texture = depth->getTexture();
  depth.reset();
  // Both requests below use this one key, so only the buffer type can keep them apart.
  const std::uint64_t key = RenderBufferPool::makeKey(8, 8, defaultDepthFormat());
  EXPECT_EQ(stashCount(pool, RenderBufferType::Depth, key), 1u);
  EXPECT_EQ(stashCount(pool, RenderBufferType::Color, key), 0u);
  // The same key asked as colour makes a new texture.
  EXPECT_NE(pool.acquire(&m_owner, 8, 8, defaultDepthFormat(), RenderBufferType::Color)->getTexture(), texture);
}

TEST_F(RenderBufferPoolGLTest, ReleaseOwnerDeletesOnlyThatOwnersFreeTextures) {
  RenderBufferPool pool;
  const std::uint64_t key = RenderBufferPool::makeKey(8, 8, defaultColorFormat());
  // Three colour textures share a key, and a depth texture joins them. All but stillMine are given
  // back below, which leaves free textures of both owners and one that is still lent.
  auto mine = pool.acquire(&m_owner, 8, 8, defaultColorFormat(), RenderBufferType::Color);
  auto theirs = pool.acquire(&m_other, 8, 8, defaultColorFormat(), RenderBufferType::Color);
  auto stillMine = pool.acquire(&m_owner, 8, 8, defaultColorFormat(), RenderBufferType::Color);
  auto myDepth = pool.acquire(&m_owner, 8, 8, defaultDepthFormat(), RenderBufferType::Depth);
  // Names are noted while the handles exist, since later only GL can tell whether these textures
  // are alive.
  const GLuint theirName = theirs->getTexture()->getTextureId();
  const GLuint stillMineName = stillMine->getTexture()->getTextureId();
  mine.reset();
  theirs.reset();
  myDepth.reset();

  // An owner that never acquired anything: releasing it must leave both free colour textures in
  // place.
  NamedConsumer nobody("nobody");
  pool.releaseOwner(&nobody);
  EXPECT_EQ(stashCount(pool, RenderBufferType::Color, key), 2u);

  pool.releaseOwner(&m_owner);
  // Of the two free colour textures only the other owner's is left. The entry still records who
  // had it last, and the depth stash was searched as well.
  ASSERT_EQ(stashCount(pool, RenderBufferType::Color, key), 1u);
  EXPECT_EQ(pool.getStash(RenderBufferType::Color)->begin()->second.owner, &m_other);
  EXPECT_TRUE(pool.getStash(RenderBufferType::Depth)->empty());
  EXPECT_TRUE(glIsTexture(theirName));
  // Lent buffers are never touched.
  EXPECT_TRUE(glIsTexture(stillMineName));
  EXPECT_EQ(pool.getInUseCount(), 1u);

  // This one goes by no owner, so the other consumer's free texture is deleted too, while the lent
  // one again stays.
  pool.releaseAll();
  EXPECT_TRUE(pool.getStash(RenderBufferType::Color)->empty());
  EXPECT_FALSE(glIsTexture(theirName));
  EXPECT_TRUE(glIsTexture(stillMineName));
}

TEST_F(RenderBufferPoolGLTest, FailedCreateLeavesThePoolUnchanged) {
  RenderBufferPool pool;
  // One lent and one free texture, so that a change to either part of the pool's records would be
  // seen.
  auto kept = pool.acquire(&m_owner, 8, 8, defaultColorFormat(), RenderBufferType::Color);
  auto free = pool.acquire(&m_owner, 4, 4, defaultColorFormat(), RenderBufferType::Color);
  free.reset();
  int colors = 0;
  // A count that is not wanted may be passed as null.
  const std::uint64_t bytes = pool.getMemoryUsage(&colors, nullptr);
  const std::size_t liveTextures = Texture::getLiveTextureCount();

  const GLint largest = quillo::gl::Helper::getInteger(GL_MAX_TEXTURE_SIZE, 16384);
  // One texel wider than GL allows, so the texture cannot be created and the caller gets null
  // instead of a handle.
  EXPECT_EQ(pool.acquire(&m_owner, largest + 1, 4, defaultColorFormat(), RenderBufferType::Color), nullptr);

  int colorsAfter = 0;
  EXPECT_EQ(pool.getMemoryUsage(&colorsAfter, nullptr), bytes);
  EXPECT_EQ(colorsAfter, colors);
  EXPECT_EQ(pool.getInUseCount(), 1u);
  EXPECT_EQ(pool.getStash(RenderBufferType::Color)->size(), 1u);
  // No half-made texture is left over from the failed attempt.
  EXPECT_EQ(Texture::getLiveTextureCount(), liveTextures);
}

TEST_F(RenderBufferPoolGLTest, MemoryCountsFreeAndLentBuffersAlike) {
  RenderBufferPool pool;
  auto lent = pool.acquire(&m_owner, 16, 16, defaultColorFormat(), RenderBufferType::Color);
  auto free = pool.acquire(&m_owner, 16, 16, defaultColorFormat(), RenderBufferType::Color);
  auto depth = pool.acquire(&m_owner, 16, 16, defaultDepthFormat(), RenderBufferType::Depth);
  free.reset();
  // Starting at -1 shows that both counts are really written.
  int colors = -1;
  int depths = -1;
  // RGBA16F takes 8 bytes a pixel and the 32-bit depth format 4, so 2 x 256 x 8 + 256 x 4 = 5120
  // bytes, whether lent or free.
  EXPECT_EQ(pool.getMemoryUsage(&colors, &depths), 2u * 16 * 16 * 8 + 16 * 16 * 4);
  EXPECT_EQ(colors, 2);
  EXPECT_EQ(depths, 1);

  const auto records = pool.getBufferInfo(RenderBufferType::Color);
  ASSERT_EQ(records.size(), 2u);
  // Free buffers are listed before lent ones, whatever the order in which they were acquired.
  EXPECT_EQ(records[0].status, "stashed");
  EXPECT_EQ(records[1].status, "used");
  EXPECT_EQ(records[1].texture, lent->getTexture());
  EXPECT_EQ(records[1].name, "---");
  EXPECT_EQ(records[1].stashKey, RenderBufferPool::makeKey(16, 16, defaultColorFormat()));
  EXPECT_EQ(records[1].framebuffer, nullptr);
}

TEST_F(RenderBufferPoolGLTest, ExternalHandlesLeaveThePoolAlone) {
  RenderBufferPool pool;
  std::shared_ptr<Texture> texture = Texture::create2d(8, 8, defaultColorFormat());
  {
    // A borrowed handle only refers to the texture. Leaving the scope must neither delete it nor
    // hand it to the pool.
    const auto borrowed = RenderBufferHandle::makeBorrowed(*texture, RenderBufferType::Color);
    EXPECT_TRUE(borrowed->isExternal());
    EXPECT_EQ(borrowed->getOwner(), nullptr);
    EXPECT_EQ(borrowed->getKey(), RenderBufferPool::textureKey(*texture));
    EXPECT_EQ(borrowed->getTexture(), texture.get());
  }
  EXPECT_TRUE(glIsTexture(texture->getTextureId()));
  EXPECT_TRUE(pool.getStash(RenderBufferType::Color)->empty());

  // Read before the move below, which leaves the shared pointer empty.
  const GLuint name = texture->getTextureId();
  auto shared = RenderBufferHandle::makeExternal(std::move(texture), RenderBufferType::Color);
  shared.reset();
  // The handle was the last owner.
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_TRUE(pool.getStash(RenderBufferType::Color)->empty());
  EXPECT_EQ(pool.getInUseCount(), 0u);
}

TEST_F(RenderBufferPoolGLTest, UnknownTypeIsRefusedWithAWarning) {
  RenderBufferPool pool;
  kalvo::test::LogCapture capture;
  // The cast gives a value that is neither colour nor depth. It is turned down before anything is
  // counted as lent.
  EXPECT_EQ(pool.acquire(&m_owner, 8, 8, defaultColorFormat(), static_cast<RenderBufferType>(7)), nullptr);
  EXPECT_TRUE(capture.contains(Level::Warning, "Tried to access render-buffer stash of unknown buffer-type: 7"))
      << capture.text();
  EXPECT_EQ(pool.getInUseCount(), 0u);
}

TEST_F(RenderBufferPoolGLTest, HandlesMayOutliveThePool) {
  std::shared_ptr<RenderBufferHandle> handle;
  GLuint name = 0;
  {
    RenderBufferPool pool;
    // A pool registers itself as the instance when it is made and is taken off again when it is
    // destroyed.
    EXPECT_EQ(RenderBufferPool::instance(), &pool);
    handle = pool.acquire(&m_owner, 8, 8, defaultColorFormat(), RenderBufferType::Color);
    name = handle->getTexture()->getTextureId();
  }
  EXPECT_EQ(RenderBufferPool::instance(), nullptr);
  EXPECT_TRUE(glIsTexture(name));
  // With no pool to go back to, the texture is deleted together with its handle.
  handle.reset();
  EXPECT_FALSE(glIsTexture(name));
}

}  // namespace
}  // namespace pryden
