/*
 * Takes shaders through their life cycle: allocate, set parameters, InitRender, Sample,
 * FreeRender. The tests cover type defaults, image loading and pixel lookup, the colour arithmetic
 * of filter and fusion shaders over linked child shaders, failing preparation and the dirty count.
 * A shader that is not prepared samples black, so Sample gives useful colours only between a
 * successful InitRender and FreeRender. Settings live in the data container, and a filter or
 * fusion shader names its inputs through links in it.
 */
#include "host/nodes/BaseShader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/imageio/OpenImageLoader.h"
#include "detail/HostTest.h"
#include "detail/ShaderTestSupport.h"
#include "host/draw/BaseBitmap.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/TestShaderBehaviour.h"
#include "host/render/ChannelData.h"
#include "host/render/InitRenderStruct.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using BaseShaderTest = test::ScenarioTest;

using test::alloc;
using test::at;
using test::expectNear;
using test::Shader;

// A 4 × 2 RGB image whose pixel (x, y) is (60 x, 100 y, 7).
std::filesystem::path writeImage(const kalvo::test::ScratchFolder& folder, const std::string& name) {
  // Pixels go in row by row with three bytes each, which fixes y as the outer loop. The largest
  // value is 60 * 3 = 180, so the casts to a byte lose nothing.
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(60 * x), static_cast<std::uint8_t>(100 * y), 7});
    }
  }
  const auto path = folder.file(name);
  // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
  // value; the path comes back even when saving fails.
  EXPECT_TRUE(quillo::imageio::OpenImageLoader::saveImage(path.string(), bytes.data(), 4, 2, 3, false, false, false));
  return path;
}

TEST_F(BaseShaderTest, TypesAllocateWithTheirDefaultsAndUnknownOnesNothing) {
  struct Case {
    Int32 type;
    const char* name;
  };
  for (const Case& c : {Case{kShaderColor, "Color"}, Case{kShaderBitmap, "Bitmap"}, Case{kShaderFusion, "Fusion"},
                        Case{kShaderFilter, "Filter"}, Case{kShaderTest, "Test Shader"}}) {
    SCOPED_TRACE(c.name);
    Shader shader = alloc(c.type);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->IsInstanceOf(kShaderBase));
    EXPECT_EQ(shader->GetTypeName().utf8(), c.name);
    EXPECT_FALSE(shader->isRendering());
    EXPECT_EQ(shader->GetBitmap(), nullptr);
  }
  Shader bitmap = alloc(kShaderBitmap);
  EXPECT_EQ(bitmap->GetDataInstance()->GetType(kBitmapShaderFile), kDataFilename);
  // The fallback of -1 tells a stored 0 from an entry that does not exist.
  EXPECT_EQ(bitmap->GetDataInstance()->GetInt32(kBitmapShaderSequenceStart, -1), 0);
  EXPECT_EQ(bitmap->GetDataInstance()->GetInt32(kBitmapShaderSequenceEnd, -1), 0);

  kalvo::test::LogCapture log;
  EXPECT_EQ(BaseShader::Alloc(5999), nullptr);
  EXPECT_EQ(BaseShader::Alloc(kMaterialStandard), nullptr);
  EXPECT_TRUE(log.contains("[Host] BaseShader::Alloc: 5999 is no shader type")) << log.text();
}

TEST_F(BaseShaderTest, BitmapShaderLoadsItsFileAndSamplesItsPixels) {
  kalvo::test::ScratchFolder folder;
  writeImage(folder, "wood.png");
  BaseDocument* document = host.newDocument("Scene");
  document->SetDocumentPath(Filename(String(folder.path().string())));
  // The file as a text relative to the document (the texture search finds it), and as a file name;
  // a static shader (2000 = 2001) and a sequence load the same first frame.
  struct Case {
    const char* what;
    GeData file;
    Int32 sequenceEnd;
  };
  const Case cases[] = {
      {"relative text, static", GeData(String("wood.png")), 0},
      {"absolute file name, sequence", GeData(Filename(String(folder.file("wood.png").string()))), 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shader shader = alloc(kShaderBitmap);
    shader->GetDataInstance()->SetData(kBitmapShaderFile, c.file);
    shader->GetDataInstance()->SetInt32(kBitmapShaderSequenceEnd, c.sequenceEnd);
    EXPECT_EQ(shader->Sample(nullptr), Vector());
    ASSERT_EQ(shader->InitRender(InitRenderStruct(document)), kInitRenderResultOk);
    ASSERT_NE(shader->GetBitmap(), nullptr);
    EXPECT_EQ(shader->GetBitmap()->GetWidth(), 4);
    EXPECT_EQ(shader->GetBitmap()->GetHeight(), 2);
    // (0.6, 0.75) is pixel (2, 1); (1.3, -0.4) tiles to (0.3, 0.6): pixel (1, 1).
    ChannelData first = at(0.6, 0.75);
    // 0.6 * 4 = 2.4 gives column 2 and 0.75 * 2 = 1.5 gives row 1. That pixel was written as (120,
    // 100, 7), and bytes become colours by division by 255.
    expectNear(shader->Sample(&first), Vector(120 / 255.0, 100 / 255.0, 7 / 255.0));
    ChannelData tiled = at(1.3, -0.4);
    // Only the position within the tile counts: 0.3 * 4 = 1.2 and 0.6 * 2 = 1.2 give column 1 and
    // row 1, written as (60, 100, 7).
    expectNear(shader->Sample(&tiled), Vector(60 / 255.0, 100 / 255.0, 7 / 255.0));
    shader->FreeRender();
    EXPECT_EQ(shader->Sample(&first), Vector()) << "a released shader samples black";
    EXPECT_NE(shader->GetBitmap(), nullptr) << "its image stays until the next InitRender";
  }

  // A file that does not load fails the initialisation with the host's code and text.
  Shader missing = alloc(kShaderBitmap);
  missing->SetName("Missing");
  missing->GetDataInstance()->SetFilename(kBitmapShaderFile, Filename("nowhere.png"));
  kalvo::test::LogCapture log;
  EXPECT_EQ(missing->InitRender(InitRenderStruct(document)), kInitRenderResultFailed);
  EXPECT_TRUE(log.contains("[Host] BaseShader::InitRender: the bitmap shader \"Missing\" cannot load \"nowhere.png\": "
                           "File not found (-1)"))
      << log.text();
  EXPECT_EQ(missing->GetBitmap(), nullptr);
  ChannelData sample = at(0.5, 0.5);
  EXPECT_EQ(missing->Sample(&sample), Vector());
}

TEST_F(BaseShaderTest, FilterFusionAndColourCombineTheirShaders) {
  // A filter whose filtered shader is its own child; a copy samples through the copy's child.
  Shader filter = alloc(kShaderFilter);
  BaseShader* colour = BaseShader::Alloc(kShaderColor);
  colour->GetDataInstance()->SetVector(kColorShaderColor, Vector(0.25, 0.5, 1.0));
  ASSERT_TRUE(filter->InsertShader(colour));
  filter->GetDataInstance()->SetLink(kFilterShaderTexture, colour);
  struct Case {
    const char* what;
    Float brightness, contrast, gamma;
    bool invert;
    Vector expected;
  };
  // For an input c the expected values follow c + brightness, (c - 0.5) * 2 + 0.5 at contrast 1,
  // and c to the power 1 / gamma. An input of 0.25 becomes 0.5 at brightness 0.25, 0.0 at contrast
  // 1 and 0.5 at gamma 2. Results above 1 are kept, as the 1.25 and 1.5 show.
  const Case cases[] = {
      {"neutral", 0.0, 0.0, 1.0, false, Vector(0.25, 0.5, 1.0)},
      {"inverted", 0.0, 0.0, 1.0, true, Vector(0.75, 0.5, 0.0)},
      {"brighter", 0.25, 0.0, 1.0, false, Vector(0.5, 0.75, 1.25)},
      {"contrast", 0.0, 1.0, 1.0, false, Vector(0.0, 0.5, 1.5)},
      {"gamma 2", 0.0, 0.0, 2.0, false, Vector(0.5, std::sqrt(0.5), 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer& data = *filter->GetDataInstance();
    data.SetFloat(kFilterShaderBrightness, c.brightness);
    data.SetFloat(kFilterShaderContrast, c.contrast);
    data.SetFloat(kFilterShaderGamma, c.gamma);
    // Inversion is expressed as a range that runs from 1 down to 0, so 0.25 becomes 0.75. The
    // other cases write the plain range back, because all cases share one filter and would
    // otherwise inherit the swapped ends.
    data.SetInt32(kFilterShaderRangeOn, c.invert ? 1 : 0);
    data.SetFloat(kFilterShaderRangeLow, c.invert ? 1.0 : 0.0);
    data.SetFloat(kFilterShaderRangeHigh, c.invert ? 0.0 : 1.0);
    ASSERT_EQ(filter->InitRender(InitRenderStruct()), kInitRenderResultOk);
    EXPECT_TRUE(colour->isRendering()) << "the filtered shader is prepared with the filter";
    ChannelData sample = at(0.5, 0.5);
    expectNear(filter->Sample(&sample), c.expected);
    filter->FreeRender();
    EXPECT_FALSE(colour->isRendering());
  }

  Shader copy(filter->GetClone(0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetFirstShader(), nullptr);
  EXPECT_NE(copy->GetFirstShader(), colour);
  // The copied link has to lead to the copied child. If it still led to the original colour
  // shader, the copy would depend on a child of another filter.
  EXPECT_EQ(copy->GetDataInstance()->GetDataPointer(kFilterShaderTexture)->GetBaseLink()->ForceGetLink(),
            copy->GetFirstShader());
  // White on the copy's child only, so the sample below cannot come from the original, which would
  // give (0.25, 0.5, 1.0).
  copy->GetFirstShader()->GetDataInstance()->SetVector(kColorShaderColor, Vector(1, 1, 1));
  ASSERT_EQ(copy->InitRender(InitRenderStruct()), kInitRenderResultOk);
  EXPECT_FALSE(colour->isRendering()) << "the copy prepares its own child only";
  ChannelData sample = at(0.5, 0.5);
  expectNear(copy->Sample(&sample), Vector(1, 1, 1));

  // Fusion: base (0, 0, 1) and blend (1, 1, 0) at strength 0.25; without a blend the base alone.
  Shader fusion = alloc(kShaderFusion);
  BaseShader* base = BaseShader::Alloc(kShaderColor);
  base->GetDataInstance()->SetVector(kColorShaderColor, Vector(0, 0, 1));
  BaseShader* blend = BaseShader::Alloc(kShaderColor);
  blend->GetDataInstance()->SetVector(kColorShaderColor, Vector(1, 1, 0));
  fusion->InsertShader(base);
  fusion->InsertShader(blend, base);
  fusion->GetDataInstance()->SetLink(kFusionShaderBase, base);
  fusion->GetDataInstance()->SetLink(kFusionShaderBlend, blend);
  fusion->GetDataInstance()->SetFloat(kFusionShaderStrength, 0.25);
  ASSERT_EQ(fusion->InitRender(InitRenderStruct()), kInitRenderResultOk);
  // A linear mix: 0.75 * (0, 0, 1) + 0.25 * (1, 1, 0) = (0.25, 0.25, 0.75).
  expectNear(fusion->Sample(&sample), Vector(0.25, 0.25, 0.75));
  // Taken out of the fusion's children before it is freed. The fusion is not prepared again
  // afterwards, so a shader that is already prepared has to cope with a link whose target has
  // gone.
  blend->Remove();
  BaseShader::Free(blend);
  SCOPED_TRACE("a link to a freed shader resolves to none");
  expectNear(fusion->Sample(&sample), Vector(0, 0, 1));
  EXPECT_EQ(fusion->GetDataInstance()->GetDataPointer(kFusionShaderBlend)->GetBaseLink()->ForceGetLink(), nullptr);
}

TEST_F(BaseShaderTest, InitRenderFailsWithTheCodeItWasGiven) {
  struct Case {
    const char* what;
    bool onlyClones;
    Int32 originalResult;
  };
  for (const Case& c : {Case{"always", false, -102}, Case{"clones only", true, kInitRenderResultOk}}) {
    SCOPED_TRACE(c.what);
    Shader shader = alloc(kShaderTest);
    // The behaviour is shared by the shader and its clone, so setting the failure once covers
    // both; onlyClones decides whether the original fails too.
    shader->testBehaviour()->setInitRenderFailure(-102, c.onlyClones);
    Shader clone(shader->GetClone(0));
    EXPECT_EQ(shader->InitRender(InitRenderStruct()), c.originalResult);
    EXPECT_EQ(clone->InitRender(InitRenderStruct()), -102);
    EXPECT_FALSE(clone->isRendering());
    ChannelData data = at(0.5, 0.5);
    EXPECT_EQ(clone->Sample(&data), Vector()) << "a shader that failed samples black";
    const auto records = shader->testBehaviour()->records();
    // One record per InitRender, in call order with the original first. The Sample on the failed
    // clone adds none.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].shader, clone.get());
    EXPECT_EQ(records[1].result, -102);
  }
}

TEST_F(BaseShaderTest, DirtyCountRisesWithEveryParameterChange) {
  BaseMaterial* material = BaseMaterial::Alloc(kMaterialStandard);
  BaseShader* shader = BaseShader::Alloc(kShaderBitmap);
  ASSERT_TRUE(material->InsertShader(shader));
  EXPECT_EQ(material->GetFirstShader(), shader);
  UInt32 previous = shader->GetDirty(100);
  // Compares with the count of the previous step and then moves on to the new one, so every step
  // must raise the count by itself. Only a rise is required, not a rise by one.
  const auto expectRise = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_GT(shader->GetDirty(100), previous);
    previous = shader->GetDirty(100);
  };
  ASSERT_TRUE(shader->SetParameter(DescID(kBitmapShaderFile), GeData(Filename("a.png"))));
  expectRise("parameter write");
  shader->GetDataInstance()->SetInt32(kBitmapShaderSequenceEnd, 4);
  expectRise("container write");
  ASSERT_TRUE(shader->SetParameter(DescID(kBitmapShaderFile), GeData(Filename("b.png"))));
  expectRise("second write");
  // Even a preparation that fails must leave the count as it was, or rendering would look like an
  // edit.
  ASSERT_EQ(shader->InitRender(InitRenderStruct()), kInitRenderResultFailed);
  EXPECT_EQ(shader->GetDirty(100), previous) << "rendering changes no parameter";
  // Taken out of the material and freed: the material keeps no shader.
  shader->Remove();
  EXPECT_EQ(material->GetFirstShader(), nullptr);
  BaseShader::Free(shader);
  // Free also clears the caller's pointer.
  EXPECT_EQ(shader, nullptr);
  BaseMaterial::Free(material);
}

}  // namespace
}  // namespace kvhost
