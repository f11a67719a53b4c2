/*
 * Runs the manager against a real GL context and follows a texture from its image to its deletion.
 * A handle is made for a key and an image, answered again while somebody holds it and the image
 * hash stays the same, and replaced when the hash differs. The manager does not keep a texture
 * alive by itself: once the last holder lets go, the texture is gone and a look-up of its key
 * gives null. The list of live keys is brought up to date by collectGarbage alone, so the tests
 * collect before they read it.
 */
#include "renderer/targets/ImageResourceManager.h"

#include <algorithm>

#include "base/cg/Image.h"
#include "detail/ImageFixtures.h"
#include "gl/FormatHelper.h"
#include "gl/Texture.h"
#include "renderer/targets/TextureHandle.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using quillo::cg::ColorSpace;
using test::makeImage;

class ImageResourceManagerGLTest : public kalvo::test::GlTestContext {
protected:
  static quillo::gl::TextureFormat formatOf(const quillo::cg::Image& image) {
    return quillo::gl::FormatHelper::createTextureFormat(image, true);
  }
  // Answers from the list made by the last collectGarbage, not from the present state of the
  // handles. Without a collection first, the answer is out of date.
  bool isLive(const TextureKey& key) const {
    const auto& keys = m_manager.getLiveTextureKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  ImageResourceManager m_manager;
};

TEST_F(ImageResourceManagerGLTest, TheTextureHoldsTheImagesPixels) {
  auto image = makeImage("a.png", 1, ColorSpace::Linear, 2, 2, 4, 8, 0);
  // The bytes run 0, 10, 20 up to 150 for the 16 that are compared, all different and without
  // overflow, so a swapped row or channel would show.
  for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
    image->data()[i] = static_cast<std::uint8_t>(i * 10);
  }
  const auto handle = m_manager.createTextureHandle(image);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->getImage(), image);
  EXPECT_EQ(handle->getWidth(), 2);
  EXPECT_EQ(handle->getHeight(), 2);
  EXPECT_EQ(handle->getImageHash(), 1u);
  std::vector<std::uint8_t> texels(16);
  // The 16 is the size of the target buffer, 2 x 2 texels of 4 bytes. GL reports an error rather
  // than write past it, and rows of 8 bytes need no padding under the default pack alignment of 4.
  glGetTextureImage(handle->getTexture()->getTextureId(), 0, GL_RGBA, GL_UNSIGNED_BYTE, 16, texels.data());
  EXPECT_EQ(texels, std::vector<std::uint8_t>(image->data(), image->data() + 16));
  // Creating the handle also enters it under the image's name and colour profile, so no separate
  // registration is needed.
  EXPECT_EQ(m_manager.fetchTexture(TextureKey("a.png", TextureColorProfile::Linear)), handle);
}

TEST_F(ImageResourceManagerGLTest, SrgbImagesGetSrgbStorageUnderTheirOwnKey) {
  const auto image = makeImage("srgb.png", 1, ColorSpace::SRGB);
  const auto handle = m_manager.createTextureHandle(image);
  GLint format = 0;
  glGetTextureLevelParameteriv(handle->getTexture()->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_SRGB8_ALPHA8);
  EXPECT_EQ(m_manager.fetchTexture(TextureKey("srgb.png", TextureColorProfile::Srgb)), handle);
  // The colour profile is part of the key: the same name asked as linear finds nothing, though the
  // sRGB texture is alive.
  EXPECT_EQ(m_manager.fetchTexture(TextureKey("srgb.png", TextureColorProfile::Linear)), nullptr);
  EXPECT_EQ(m_manager.createTextureHandle(nullptr), nullptr);
}

TEST_F(ImageResourceManagerGLTest, HandlesAreSharedWhileHeldAndRemadeAfterwards) {
  const TextureKey key("wood.png", 2);
  const auto image = makeImage("wood.png", 5);
  auto first = m_manager.getTextureHandle(key, image, formatOf(*image));
  ASSERT_NE(first, nullptr);
  // Counted after the first upload, so an equal count further down proves that the second request
  // made no texture, not even a short-lived one that leaked.
  const std::size_t liveTextures = quillo::gl::Texture::getLiveTextureCount();
  // A second image object with the same name and hash. Sharing goes by the hash, not by the
  // image's address.
  const auto sameVersion = makeImage("wood.png", 5);
  EXPECT_EQ(m_manager.getTextureHandle(key, sameVersion, formatOf(*sameVersion)), first);
  EXPECT_EQ(quillo::gl::Texture::getLiveTextureCount(), liveTextures);

  // The name has to be read while the handle exists. GL may give a deleted name out again, so the
  // remade texture is not compared with it.
  const GLuint oldName = first->getTexture()->getTextureId();
  first.reset();
  // The texture goes with its last holder, before any collection.
  EXPECT_FALSE(glIsTexture(oldName));
  EXPECT_EQ(m_manager.fetchTexture(key), nullptr);
  const auto remade = m_manager.getTextureHandle(key, image, formatOf(*image));
  ASSERT_NE(remade, nullptr);
  EXPECT_TRUE(glIsTexture(remade->getTexture()->getTextureId()));
}

TEST_F(ImageResourceManagerGLTest, AnotherImageHashReplacesTheEntry) {
  const TextureKey key("wood.png", 2);
  const auto oldImage = makeImage("wood.png", 5);
  const auto old = m_manager.getTextureHandle(key, oldImage, formatOf(*oldImage));
  const auto newImage = makeImage("wood.png", 6);
  const auto replaced = m_manager.getTextureHandle(key, newImage, formatOf(*newImage));
  ASSERT_NE(replaced, nullptr);
  // The old handle is still held here, so its entry has not expired. Only the change of hash from
  // 5 to 6 can have led to a new one.
  EXPECT_NE(replaced, old);
  EXPECT_EQ(replaced->getImageHash(), 6u);
  EXPECT_EQ(m_manager.fetchTexture(key), replaced);
  // The old holder keeps its texture.
  EXPECT_TRUE(glIsTexture(old->getTexture()->getTextureId()));
  EXPECT_NE(old->getTexture()->getTextureId(), replaced->getTexture()->getTextureId());
}

TEST_F(ImageResourceManagerGLTest, ImagesWithoutPixelsMakeNoTexture) {
  const TextureKey key("empty.png", 2);
  const auto withoutPixels = test::makeImageWithoutPixels("empty.png", 5);
  EXPECT_EQ(m_manager.getTextureHandle(key, withoutPixels, formatOf(*withoutPixels)), nullptr);
  // Collecting rebuilds the key list, which shows that the refused request left no entry behind.
  m_manager.collectGarbage();
  EXPECT_TRUE(m_manager.getLiveTextureKeys().empty());

  // A live entry of the same version is answered all the same.
  const auto image = makeImage("empty.png", 5);
  const auto live = m_manager.getTextureHandle(key, image, formatOf(*image));
  EXPECT_EQ(m_manager.getTextureHandle(key, withoutPixels, formatOf(*withoutPixels)), live);
  const auto otherVersion = test::makeImageWithoutPixels("empty.png", 6);
  // Hash 6 would need an upload, and there are no pixels for it. The request fails without pushing
  // out the live entry of hash 5.
  EXPECT_EQ(m_manager.getTextureHandle(key, otherVersion, formatOf(*otherVersion)), nullptr);
  EXPECT_EQ(m_manager.fetchTexture(key), live);
}

TEST_F(ImageResourceManagerGLTest, GarbageCollectionDropsExpiredKeys) {
  const auto image = makeImage("a.png", 1);
  // One image under two keys that differ only in their number gives two entries, which can expire
  // independently.
  auto dropped = m_manager.getTextureHandle(TextureKey("a.png", 1), image, formatOf(*image));
  const auto kept = m_manager.getTextureHandle(TextureKey("a.png", 2), image, formatOf(*image));
  // The image cache is filled separately from the textures; making handles is not what puts the
  // name into its list.
  ASSERT_TRUE(m_manager.addImage(image));
  m_manager.collectGarbage();
  EXPECT_TRUE(isLive(TextureKey("a.png", 1)));
  EXPECT_TRUE(isLive(TextureKey("a.png", 2)));
  EXPECT_EQ(m_manager.getImageCache().getLiveImageNames(), std::vector<std::string>{"a.png"});

  dropped.reset();
  // A look-up notices the expiry at once, while the key list changes only with the collection that
  // follows.
  EXPECT_EQ(m_manager.fetchTexture(TextureKey("a.png", 1)), nullptr);
  m_manager.collectGarbage();
  EXPECT_FALSE(isLive(TextureKey("a.png", 1)));
  EXPECT_TRUE(isLive(TextureKey("a.png", 2)));

  // Clearing empties both the texture entries and the image cache, even though one of the handles
  // is still held.
  m_manager.clear();
  EXPECT_EQ(m_manager.fetchTexture(TextureKey("a.png", 2)), nullptr);
  EXPECT_EQ(m_manager.getImage("a.png"), nullptr);
  // The lists of the last collection stay for the panels.
  EXPECT_TRUE(isLive(TextureKey("a.png", 2)));
  // The handle keeps its texture and image after the clear.
  EXPECT_TRUE(glIsTexture(kept->getTexture()->getTextureId()));
}

}  // namespace
}  // namespace pryden
