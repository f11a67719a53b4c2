/*
 * Tests a cache that finds images by name without owning them: an entry works only while somebody
 * holds the image. Decoding adds ownership, since the cache keeps decoded results alive until a
 * collection finds them unused. Collection also erases expired entries and rebuilds the list of
 * live names, so that list can lag behind the entries. Tests that check for silence start the log
 * capture after the first add, so only the call in question is recorded.
 */
#include "renderer/targets/ImageCache.h"

#include <gtest/gtest.h>

#include "detail/ImageFixtures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::cg::ColorSpace;
using quillo::logging::Level;
using test::makeImage;

TEST(ImageCacheTest, AddedImagesAreFoundByNameWhileHeld) {
  ImageCache cache;
  auto image = makeImage("shader://scene/a", 1);
  EXPECT_TRUE(cache.addImage(image));
  EXPECT_EQ(cache.getImage("shader://scene/a"), image);
  EXPECT_EQ(cache.getImage("shader://scene/b"), nullptr);

  // Drops the last owner. The lookup fails at once, without a collection.
  image.reset();
  EXPECT_EQ(cache.getImage("shader://scene/a"), nullptr);
}

TEST(ImageCacheTest, ImagesWithoutPixelsAreRefused) {
  ImageCache cache;
  EXPECT_FALSE(cache.addImage(test::makeImageWithoutPixels("a", 1)));
  EXPECT_FALSE(cache.addImage(nullptr));
  EXPECT_EQ(cache.getEntryCount(), 0u);
}

TEST(ImageCacheTest, SameHashKeepsTheCachedImage) {
  ImageCache cache;
  const auto first = makeImage("a", 7);
  const auto second = makeImage("a", 7);
  ASSERT_TRUE(cache.addImage(first));
  kalvo::test::LogCapture capture;
  // False means the image offered was not stored. Equal hashes count as equal content, so existing
  // holders and later lookups keep sharing the first object.
  EXPECT_FALSE(cache.addImage(second));
  EXPECT_EQ(cache.getImage("a"), first);
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
}

TEST(ImageCacheTest, AnotherHashReplacesTheHeldImageAndSaysSo) {
  ImageCache cache;
  const auto first = makeImage("a", 7);
  const auto second = makeImage("a", 8);
  ASSERT_TRUE(cache.addImage(first));
  kalvo::test::LogCapture capture;
  EXPECT_TRUE(cache.addImage(second));
  EXPECT_EQ(cache.getImage("a"), second);
  EXPECT_TRUE(capture.contains(Level::Info, "Replacing image: a h: 7with: 8")) << capture.text();
}

TEST(ImageCacheTest, AnExpiredEntryIsReplacedSilently) {
  ImageCache cache;
  // The temporary dies at the end of this statement, leaving an expired entry with hash 7. The
  // next image has the same hash but is accepted, because only a living image can make an add
  // redundant.
  ASSERT_TRUE(cache.addImage(makeImage("a", 7)));  // nobody holds it
  kalvo::test::LogCapture capture;
  const auto second = makeImage("a", 7);
  EXPECT_TRUE(cache.addImage(second));
  EXPECT_EQ(cache.getImage("a"), second);
  EXPECT_TRUE(capture.messages().empty()) << capture.text();
}

TEST(ImageCacheTest, GarbageCollectionErasesExpiredEntriesAndListsTheLiveOnes) {
  ImageCache cache;
  const auto kept = makeImage("kept", 1);
  auto dropped = makeImage("dropped", 1);
  ASSERT_TRUE(cache.addImage(kept));
  ASSERT_TRUE(cache.addImage(dropped));
  // The live names are gathered here; adding images alone is not what the list is read from.
  cache.collectGarbage();
  EXPECT_EQ(cache.getLiveImageNames().size(), 2u);

  dropped.reset();
  EXPECT_EQ(cache.getImage("dropped"), nullptr);
  // Until the next collection the name is still listed.
  EXPECT_EQ(cache.getLiveImageNames().size(), 2u);
  cache.collectGarbage();
  EXPECT_EQ(cache.getLiveImageNames(), std::vector<std::string>{"kept"});
  EXPECT_EQ(cache.getEntryCount(), 1u);
}

TEST(ImageCacheTest, RemoveAndClear) {
  ImageCache cache;
  const auto image = makeImage("a", 1);
  ASSERT_TRUE(cache.addImage(image));
  EXPECT_FALSE(cache.removeImage("absent"));
  EXPECT_TRUE(cache.removeImage("a"));
  EXPECT_EQ(cache.getImage("a"), nullptr);

  ASSERT_TRUE(cache.addImage(image));
  // Puts the name in the live list before the clear, which the last check depends on.
  cache.collectGarbage();
  cache.clear();
  EXPECT_EQ(cache.getEntryCount(), 0u);
  EXPECT_EQ(cache.getImage("a"), nullptr);
  // Clearing drops the entries but leaves the list from the last collection, so a listed name may
  // no longer be found.
  EXPECT_EQ(cache.getLiveImageNames(), std::vector<std::string>{"a"});
}

TEST(ImageCacheTest, LinearViewOfALinearImageIsTheImage) {
  ImageCache cache;
  const auto linear = makeImage("linear", 1, ColorSpace::Linear);
  const auto unspecified = makeImage("unspecified", 1, ColorSpace::NotSet);
  ASSERT_TRUE(cache.addImage(linear));
  ASSERT_TRUE(cache.addImage(unspecified));
  EXPECT_EQ(cache.getDecodedImage("linear"), linear);
  // An image with no colour space set is treated as linear and returned unconverted.
  EXPECT_EQ(cache.getDecodedImage("unspecified"), unspecified);
  EXPECT_EQ(cache.getDecodedImage("absent"), nullptr);
}

TEST(ImageCacheTest, EightBitSrgbNeedsNoConversionAndIsNotKeptAliveByIt) {
  ImageCache cache;
  auto image = makeImage("srgb8", 1, ColorSpace::SRGB, 2, 2, 3, 8);
  ASSERT_TRUE(cache.addImage(image));
  auto decoded = cache.getDecodedImage("srgb8");
  EXPECT_EQ(decoded, image);
  EXPECT_EQ(cache.getDecodedImage("srgb8"), decoded);

  // Both handles point to the same image, so both must go before the cache is its only owner.
  image.reset();
  decoded.reset();
  // Held only by the keep-alive until the next collection, which releases and erases it.
  EXPECT_NE(cache.getImage("srgb8"), nullptr);
  cache.collectGarbage();
  EXPECT_EQ(cache.getImage("srgb8"), nullptr);
  EXPECT_EQ(cache.getEntryCount(), 0u);
}

TEST(ImageCacheTest, SixteenBitSrgbIsConvertedOnceAndKeepsItsSourceWhileTheCopyLives) {
  ImageCache cache;
  auto source = makeImage("srgb16", 1, ColorSpace::SRGB, 2, 2, 3, 16, 0x40);
  // A raw address allows the identity check later without keeping the source alive, which would
  // defeat the test.
  quillo::cg::Image* sourceAddress = source.get();
  ASSERT_TRUE(cache.addImage(source));
  auto decoded = cache.getDecodedImage("srgb16");
  ASSERT_NE(decoded, nullptr);
  EXPECT_NE(decoded, source);
  EXPECT_EQ(decoded->colorSpace, ColorSpace::Linear);
  EXPECT_EQ(cache.getDecodedImage("srgb16"), decoded);
  // sRGB 0x4040 / 65535 = 0.251 decodes to about 0.0513 linear.
  const auto* values = reinterpret_cast<const std::uint16_t*>(decoded->data());
  // The exact value is ((0.251 + 0.055) / 1.055)^2.4, about 0.0513. The tolerance of 0.002 leaves
  // room for rounding but rejects the unconverted 0.251.
  EXPECT_NEAR(values[0] / 65535.0, 0.0513, 0.002);

  source.reset();
  cache.collectGarbage();
  // The test no longer holds the source, yet it survives the collection because the converted copy
  // is still in use.
  EXPECT_EQ(cache.getImage("srgb16").get(), sourceAddress);

  // With the copy released, a single collection frees both it and the source.
  decoded.reset();
  cache.collectGarbage();
  EXPECT_EQ(cache.getImage("srgb16"), nullptr);
  EXPECT_EQ(cache.getDecodedImage("srgb16"), nullptr);
}

}  // namespace
}  // namespace pryden
