/*
 * Checks that createLutParser picks a builder by mode and that the image each one builds describes
 * itself correctly. Mode 0 gives a one-dimensional table of bytes, the other modes tried give a
 * cube of floats. The image's name comes from the scene id stored in the document, its
 * modification hash from the curves in the settings.
 */
#include "plugin/finalrender/CinemaLutParser.h"

#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/values/BaseContainer.h"
#include "plugin/finalrender/FixedSize1DLutParser.h"
#include "plugin/finalrender/Lut3DParser.h"
#include "plugin/finalrender/RendererPlugin.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using quillo::cg::ColorSpace;
using quillo::cg::ImageDataType;

class CinemaLutParserTest : public test::PluginTest {
protected:
  kvhost::fixtures::DocumentBuilder doc;
  kvhost::BaseContainer settings;
};

TEST_F(CinemaLutParserTest, TheModeChoosesTheBuilderAndEachGivesItsImagesMetrics) {
  // A fixed scene id makes the whole image name predictable.
  const auto uuid = quillo::data::uuidFromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  ASSERT_TRUE(RendererPlugin::setSceneUuid(doc.document(), uuid));
  struct Case {
    int mode;
    std::int32_t width, height, depth, bitsPerPixel;
    ImageDataType type;
    std::uint64_t bytes;
  };
  // Bytes are width × height × depth × bits / 8: edge 16 at 128 bits gives 4096 × 16 = 65536. The
  // flat table has depth 0 but still holds 256 × 4 = 1024 bytes, so depth 0 counts as one layer.
  // The modes 5 and -1 fall back to the edge of 16 that mode 1 has.
  const Case cases[] = {
      {0, 256, 1, 0, 32, ImageDataType::Int8, 1024},
      {1, 16, 16, 16, 128, ImageDataType::Float, 16 * 16 * 16 * 16},
      {2, 32, 32, 32, 128, ImageDataType::Float, 32 * 32 * 32 * 16},
      {5, 16, 16, 16, 128, ImageDataType::Float, 16 * 16 * 16 * 16},
      {-1, 16, 16, 16, 128, ImageDataType::Float, 16 * 16 * 16 * 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto parser = createLutParser(c.mode);
    ASSERT_NE(parser, nullptr);
    if (c.mode == 0) {
      // The cast looks at the builder's actual type, which the returned base pointer doesn't show.
      EXPECT_NE(dynamic_cast<FixedSize1DLutParser*>(parser.get()), nullptr);
    } else {
      const auto* cube = dynamic_cast<Lut3DParser*>(parser.get());
      ASSERT_NE(cube, nullptr);
      EXPECT_EQ(cube->edge(), c.width);
    }
    const auto image = parser->build(doc.document(), settings);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->name, "shader://scene/0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d/grading-luttexture");
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->depth, c.depth);
    EXPECT_EQ(image->bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(image->imageDataType, c.type);
    EXPECT_EQ(image->channelCount, 4);
    EXPECT_EQ(image->colorSpace, ColorSpace::Linear);
    EXPECT_FALSE(image->isRgbInversed);
    EXPECT_FALSE(image->isNativeLayout);
    EXPECT_EQ(image->dataSize(), c.bytes);
    EXPECT_EQ(image->expectedDataSize(), c.bytes) << "the metrics declare the pixels the image holds";
  }
}

// The same settings go into both builds, so the hashes agree while the names keep the two scenes'
// images apart.
TEST_F(CinemaLutParserTest, DocumentsWithOtherScenesGetOtherNamesForTheSameCurves) {
  kvhost::fixtures::DocumentBuilder other;
  ASSERT_TRUE(RendererPlugin::setSceneUuid(doc.document(), quillo::data::randomUuid()));
  ASSERT_TRUE(RendererPlugin::setSceneUuid(other.document(), quillo::data::randomUuid()));
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const auto a = createLutParser(mode)->build(doc.document(), settings);
    const auto b = createLutParser(mode)->build(other.document(), settings);
    EXPECT_NE(a->name, b->name);
    EXPECT_EQ(a->modificationHash, b->modificationHash);
    EXPECT_EQ(a->name.find(quillo::data::uuidToString(RendererPlugin::getSceneUuid(doc.document()))), 15u);
  }
}

}  // namespace
}  // namespace pryden
