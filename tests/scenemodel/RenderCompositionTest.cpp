/*
 * Checks how a render composition is turned into JSON and read back. writeRenderComposition()
 * describes the scene id, info, target and image metrics, and parseRenderComposition() rebuilds a
 * composition whose image has a size but no pixel memory. Ticket, trace and pixels stay out of the
 * JSON, so they come back empty or zero. The reader distinguishes absent content, which gives
 * defaults or no composition, from malformed content, which throws.
 */
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderCompositionJson.h"

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "detail/ImageChecks.h"

namespace pryden::shared {
namespace {

using quillo::cg::ColorSpace;
using quillo::cg::Image;
using quillo::cg::ImageDataType;
using web::json::json_exception;

const quillo::data::Uuid sceneId = quillo::data::uuidFromString("6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b");

std::unique_ptr<Image> rgbaImage(int width, int height) {
  auto image = std::make_unique<Image>();
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->channelCount = 4;
  image->bitsPerPixel = 32;
  image->imageDataType = ImageDataType::Int8;
  image->colorSpace = ColorSpace::SRGB;
  image->gamma = 2.2f;
  image->isRgbInversed = true;
  // The expected size is asked of the image itself, so the metrics have to be set first. A 2 x 2
  // image with 32 bits per pixel gives 16 bytes.
  EXPECT_TRUE(image->allocateData(image->expectedDataSize()));
  return image;
}

// Compares the description only. Pixel contents are left out because a parsed image has none.
void expectSameDescription(const Image& actual, const Image& expected) {
  test::expectSameMetrics(actual, expected);
  EXPECT_EQ(actual.depth, expected.depth);
  EXPECT_EQ(actual.dataSize(), expected.dataSize());
}

TEST(RenderCompositionTest, ConstructorKeepsSceneAndImage) {
  RenderComposition composition(sceneId, rgbaImage(2, 2));
  EXPECT_EQ(composition.id, sceneId);
  EXPECT_EQ(composition.ticket, 0u);
  EXPECT_EQ(composition.target, (RenderTargetId{0, 0}));
  EXPECT_TRUE(composition.info.empty());
  EXPECT_TRUE(composition.traceStatistics.empty());
  EXPECT_EQ(composition.getDataSize(), 16u);
  // A composition may exist without an image, and its data size is then 0.
  EXPECT_EQ(RenderComposition(sceneId, nullptr).getDataSize(), 0u);
}

// Comparing the serialized text also fixes member order and number format: the float 2.2f is
// written as the double 2.2000000476837158. Without an image the "Image" member disappears instead
// of becoming null.
TEST(RenderCompositionTest, WritesTheImageDescriptionWithoutPixels) {
  RenderComposition composition(sceneId, rgbaImage(2, 2));
  composition.info = "i";
  composition.target = {128, 7};
  composition.ticket = 99;
  composition.traceStatistics = "not in JSON";
  EXPECT_EQ(writeRenderComposition(composition).serialize(),
            R"({"RenderComposition":{"Id":"6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b","Image":{"BitsPerPixel":32,)"
            R"("ChannelCount":4,"ColorSpace":1,"DataSize":16,"Depth":1,"Gamma":2.2000000476837158,"Height":2,)"
            R"("ImageDataType":2,"Width":2,"isRgbInversed":true},"Info":"i","MultiPassType":128,"TargetId":7}})");
  composition.image.reset();
  EXPECT_EQ(writeRenderComposition(composition).serialize(),
            R"({"RenderComposition":{"Id":"6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b","Info":"i","MultiPassType":128,)"
            R"("TargetId":7}})");
}

TEST(RenderCompositionTest, RoundTripKeepsEverythingButTicketTraceAndPixels) {
  const struct {
    const char* name;
    std::function<void(RenderComposition&)> change;
  } cases[] = {
      {"defaults", [](RenderComposition&) {}},
      {"beauty with info", [](RenderComposition& c) {
         c.target = {1, 0};
         c.info = "Frame 12 \xE2\x80\x93 0.4 s";
       }},
      {"object buffer", [](RenderComposition& c) { c.target = {128, 2147483647}; }},
      {"negative object-buffer id", [](RenderComposition& c) { c.target = {128, -3}; }},
      {"float image of an unknown bit", [](RenderComposition& c) {
         // Bit 20, with the value 1048576, has to survive as a plain number, since neither writer
         // nor reader may reject a target they do not know.
         c.target = {1 << 20, 0};
         c.image->imageDataType = ImageDataType::Float;
         c.image->bitsPerPixel = 128;
         c.image->colorSpace = ColorSpace::Linear;
         c.image->gamma = 1.0f;
         c.image->isRgbInversed = false;
       }},
      {"no image", [](RenderComposition& c) { c.image.reset(); }},
      {"nil scene", [](RenderComposition& c) { c.id = quillo::data::nilUuid(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenderComposition sent(sceneId, rgbaImage(3, 2));
    c.change(sent);
    sent.ticket = 5;
    sent.traceStatistics = "trace";
    // The view points into a temporary string that lives until the end of this statement, so the
    // parsed composition must not keep references into the text.
    const auto back = parseRenderComposition(std::string_view(writeRenderComposition(sent).serialize()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, sent.id);
    EXPECT_EQ(back->info, sent.info);
    EXPECT_EQ(back->target, sent.target);
    EXPECT_EQ(back->ticket, 0u);
    EXPECT_TRUE(back->traceStatistics.empty());
    // Either both images exist or neither does, which makes the dereferences below valid for the
    // case without an image too.
    ASSERT_EQ(back->image != nullptr, sent.image != nullptr);
    if (sent.image) {
      expectSameDescription(*back->image, *sent.image);
      EXPECT_FALSE(back->image->hasData());
    }
  }
}

// Members that are missing keep their defaults: nil id, target {0, 0}, height 0. The type number
// 263 is 256 + 7, so its low byte is 7, which selects Float.
TEST(RenderCompositionTest, ReaderTakesOnlyWhatIsPresent) {
  const auto composition = parseRenderComposition(
      std::string_view(R"({"RenderComposition": {"Info": "x", "Image": {"Width": 4, "ImageDataType": 263}}})"));
  ASSERT_TRUE(composition);
  EXPECT_EQ(composition->id, quillo::data::nilUuid());
  EXPECT_EQ(composition->info, "x");
  EXPECT_EQ(composition->target, (RenderTargetId{0, 0}));
  ASSERT_TRUE(composition->image);
  EXPECT_EQ(composition->image->width, 4);
  EXPECT_EQ(composition->image->height, 0);
  EXPECT_EQ(composition->image->imageDataType, ImageDataType::Float);  // low byte of 263
  EXPECT_EQ(composition->image->dataSize(), 0u);

  // 6000000000 exceeds the 32-bit maximum of 4294967295, so the size must be kept in a wider type.
  // Reading it must not allocate that much memory either.
  const auto large = parseRenderComposition(
      std::string_view(R"({"RenderComposition": {"Image": {"DataSize": 6000000000}}})"));
  ASSERT_TRUE(large && large->image);
  EXPECT_EQ(large->image->dataSize(), 6000000000u);
  EXPECT_FALSE(large->image->hasData());
}

// An empty, null or non-object composition and an empty text give a null result without an
// exception, so callers have to test the pointer.
TEST(RenderCompositionTest, DocumentsWithoutACompositionGiveNothing) {
  for (const char* json : {R"({})", R"({"RenderComposition": {}})", R"({"RenderComposition": null})",
                           R"({"RenderComposition": 3})", R"({"Camera": {"Info": "x"}})", "null", "[]"}) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(parseRenderComposition(std::string_view(json)));
  }
  EXPECT_FALSE(parseRenderComposition(std::string_view()));
}

// A member of the wrong type is not converted, not even the string "1" to a number. A bad id
// throws std::runtime_error, which json_exception does not derive from, so a caller has to handle
// both kinds.
TEST(RenderCompositionTest, MalformedMembersThrow) {
  const struct {
    const char* json;
    bool isJsonError;
  } cases[] = {
      {R"({"RenderComposition")", true},
      {R"({"RenderComposition": {"Info": 3}})", true},
      {R"({"RenderComposition": {"MultiPassType": "1"}})", true},
      {R"({"RenderComposition": {"Image": 5}})", true},
      {R"({"RenderComposition": {"Image": {"Width": true}}})", true},
      {R"({"RenderComposition": {"Id": "not-a-uuid"}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.isJsonError) {
      EXPECT_THROW((void)parseRenderComposition(std::string_view(c.json)), json_exception);
    } else {
      EXPECT_THROW((void)parseRenderComposition(std::string_view(c.json)), std::runtime_error);
    }
  }
}

}  // namespace
}  // namespace pryden::shared
